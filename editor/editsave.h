#pragma once

#include "editor/editsession.h"

#include <QString>

struct AppContext;

enum class SaveOutcome { Cancelled, Failed, Kept, Emptied };

// The save of an editor: the question when there is one (an empty text asks
// nothing, and No cancels), then the save within the busy state. An error is
// shown and nothing in the editor changes. `save` returns whether any record
// remains.
SaveOutcome RunEditorSave(AppContext& context, const QString& question, int maximum,
                          const std::function<bool(const EditProgress&)>& save);
