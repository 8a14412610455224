#include "app/kestrixfrm.h"
#include "samplemusic.h"
#include "store/library.h"
#include "toolkit/prompts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

// Draws the music editor on a small sample catalogue and saves it as a PNG:
//   musiceditor_shot <file.png>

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
    return frm.grab().save(png) ? 0 : 1;
}
