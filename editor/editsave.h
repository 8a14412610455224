#pragma once

#include <QString>
#include <functional>

class SaveJournal;

// Writes an editor's catalogue through one save journal: `stage` stages the
// new files and names what goes, and the journal is committed. The error says
// whether the save stands: before the commit nothing was saved and the edits
// stay; after it the save is finished at the next start. `items` names what the
// editor holds ("图片" or "音乐").
void CommitEditorSave(const QString& programDir, const QString& items,
                      const std::function<void(SaveJournal&)>& stage);
