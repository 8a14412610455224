#pragma once

#include "toolkit/busy.h"

#include <QString>

struct AppContext;
class SaveJournal;

enum class SaveOutcome { Cancelled, Failed, Kept, Emptied };

// The save of an editor: the question when there is one (an empty text asks
// nothing, and No cancels), then the save within the busy state. An error is
// shown and nothing in the editor changes. `save` returns whether any record
// remains.
SaveOutcome RunEditorSave(AppContext& context, const QString& question, int maximum,
                          const std::function<bool(const Progress&)>& save);

// Before an editor with unsaved changes is left: asks "save?". Returns whether
// the editor may go: after "不保存", or after "保存" when `save` saved. With no
// change nothing is asked.
bool MayLeaveEditor(AppContext& context, bool modified, const std::function<bool()>& save);

// Writes an editor's catalogue through one save journal: `stage` stages the
// new files and names what goes, and the journal is committed. The error says
// whether the save stands: before the commit nothing was saved and the edits
// stay; after it the save is finished at the next start. `items` names what the
// editor holds ("图片" or "音乐").
void CommitEditorSave(const QString& programDir, const QString& items,
                      const std::function<void(SaveJournal&)>& stage);
