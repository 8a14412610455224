#include "editor/editsave.h"

#include "store/error.h"
#include "store/savejournal.h"
#include "toolkit/busy.h"
#include "toolkit/prompts.h"
#include "toolkit/workpanel.h"

SaveOutcome RunEditorSave(AppContext& context, const QString& question, int maximum,
                          const std::function<bool(const Progress&)>& save) {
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

bool MayLeaveEditor(AppContext& context, bool modified, const std::function<bool()>& save) {
    if (!modified)
        return true;
    switch (context.prompts.askSave(QStringLiteral("编辑的内容还没有保存，要保存吗？"))) {
    case SaveChoice::Save:
        return save();
    case SaveChoice::Discard:
        return true;
    case SaveChoice::Cancel:
        break;
    }
    return false;
}

void CommitEditorSave(const QString& programDir, const QString& items,
                      const std::function<void(SaveJournal&)>& stage) {
    try {
        SaveJournal journal(programDir);
        stage(journal);
        journal.commit();
    } catch (const UnfinishedSave& e) {
        throw AppError(e.text() + QStringLiteral("\n%1信息已经保存，但还没有全部写进%1库；"
                                                 "下次启动程序或打开编辑器时会自动完成。")
                                      .arg(items));
    } catch (const AppError& e) {
        throw AppError(e.text() + QStringLiteral("\n%1信息没有保存，库中的%1都还在；"
                                                 "编辑的内容仍然保留，可以再次保存。")
                                      .arg(items));
    }
}
