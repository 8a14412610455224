#include "app/kestrixfrm.h"
#include "samplemusic.h"
#include "store/library.h"
#include "toolkit/prompts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>

// Draws the music editor on a small sample catalogue and saves it as a PNG, and
// with a second file name also the editor with the question before unsaved work
// is left over it:
//   musiceditor_shot <file.png> [<question.png>]

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString png = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("music.png");
    QTemporaryDir dir;
    const Library lib(dir.path());
    lib.ensureMusicLib();

    lib.music().rewrite(SampleMusic(10, ".mid"));

    DialogPrompts prompts;
    TKestrixFrm frm(dir.path(), prompts);
    prompts.setParent(&frm);
    frm.show();
    frm.findChild<QPushButton*>(QStringLiteral("IntoMusicEditBtn"))->click();
    auto* list = frm.findChild<QAbstractItemView*>(QStringLiteral("EMLst"));
    for (int row : {0, 5, 7})
        list->model()->setData(list->model()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    list->setCurrentIndex(list->model()->index(6, 3));
    frm.findChild<QCheckBox*>(QStringLiteral("EMscChk"))->click();
    list->setCurrentIndex(list->model()->index(2, 3));
    frm.findChild<QLineEdit*>(QStringLiteral("EMyctyEdt"))->setText(QStringLiteral("未输入"));
    list->setFocus();
    list->scrollToTop();
    QApplication::processEvents();
    const QPixmap editor = frm.grab();
    if (!editor.save(png))
        return 1;
    if (argc < 3)
        return 0;

    // The box is a window of its own: it is drawn where it opens, over the editor.
    const auto box = MakeSaveQuestionBox(&frm, QStringLiteral("编辑的内容还没有保存，要保存吗？"));
    box->show();
    QApplication::processEvents();
    QPixmap both = editor;
    QPainter painter(&both);
    const QPoint at = frm.mapFromGlobal(box->geometry().topLeft());
    painter.fillRect(both.rect(), QColor(0, 0, 0, 40));
    painter.drawPixmap(at, box->grab());
    painter.end();
    return both.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
