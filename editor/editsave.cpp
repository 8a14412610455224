#include "editor/editsave.h"

#include "toolkit/busy.h"
#include "toolkit/prompts.h"
#include "toolkit/workpanel.h"

SaveOutcome RunEditorSave(AppContext& context, const QString& question, int maximum,
                          const std::function<bool(const EditProgress&)>& save) {
    if (!question.isEmpty() && !context.prompts.confirm(question))
        return SaveOutcome::Cancelled;
    bool remains = false;
    const bool done = RunGuarded(context.prompts, [&] {
        BusyScope busy(context.busy, maximum);
        remains = save([&](int p) { busy.progress(p); });
    });
    if (!done)
        return SaveOutcome::Failed;
    return remains ? SaveOutcome::Kept : SaveOutcome::Emptied;
}
