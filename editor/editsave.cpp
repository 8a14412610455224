/*
 * Runs an editor's save through one save journal and turns any failure into an AppError whose text
 * also tells the user whether the save stands, with `items` filling the message.
 */
#include "editor/editsave.h"

#include "store/error.h"
#include "store/savejournal.h"

void CommitEditorSave(const QString& programDir, const QString& items,
                      const std::function<void(SaveJournal&)>& stage) {
    try {
        SaveJournal journal(programDir);
        stage(journal);
        journal.commit();
    } catch (const UnfinishedSave& e) {
        // UnfinishedSave gets its own note, that the save completes at the next start. Any other
        // AppError, from staging or committing, gets the note that nothing was saved and the edits
        // remain.
        throw AppError(e.text() + QStringLiteral("\n%1信息已经保存，但还没有全部写进%1库；"
                                                 "下次启动程序或打开编辑器时会自动完成。")
                                      .arg(items));
    } catch (const AppError& e) {
        throw AppError(e.text() + QStringLiteral("\n%1信息没有保存，库中的%1都还在；"
                                                 "编辑的内容仍然保留，可以再次保存。")
                                      .arg(items));
    }
}
