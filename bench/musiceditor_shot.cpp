#include "app/kestrixfrm.h"
#include "store/library.h"
#include "store/records.h"
#include "store/safefile.h"
#include "toolkit/prompts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

// Draws the music editor on a small sample catalogue and saves it as a PNG:
//   musiceditor_shot <file.png>

namespace {

QByteArray gbk(const char* utf8) {
    return ToGbk(QString::fromUtf8(utf8));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString png = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("music.png");
    QTemporaryDir dir;
    const Library lib(dir.path());
    lib.ensureMusicLib();

    struct Song {
        const char *name, *type, *singer, *style, *year, *region;
    };
    const Song songs[] = {
        {"茉莉花", "音乐", "未输入", "民族", "1998年", "中国内地"},
        {"大海啊故乡", "歌曲", "合唱团", "通俗", "1983年", "中国内地"},
        {"月光奏鸣曲第一乐章", "音乐", "钢琴独奏", "轻音乐", "2001年", "国外"},
        {"外婆的澎湖湾", "歌曲", "校园歌手", "通俗", "1979年", "港澳台地区"},
        {"春江花月夜", "音乐", "民乐团", "民族", "0000年", "中国内地"},
        {"送别", "歌曲", "未输入", "通俗", "0000年", "中国内地"},
        {"天鹅湖", "音乐", "交响乐团", "交响乐", "1995年", "国外"},
        {"贵妃醉酒", "戏剧", "未输入", "京剧", "0000年", "中国内地"},
        {"生日快乐", "歌曲", "全家", "通俗", "2025年", "中国内地"},
        {"未输入", "歌曲", "未输入", "通俗", "0000年", "中国内地"},
    };
    QByteArray catalogue;
    int n = 0;
    for (const Song& s : songs) {
        TMusicInfoRec r;
        r.mc.set(gbk(s.name));
        r.fl.set(gbk(s.type));
        r.yc.set(gbk(s.singer));
        r.fg.set(gbk(s.style));
        r.sj.set(gbk(s.year));
        r.ly.set(gbk(s.region));
        r.fileName.set("1B4E2B" + QByteArray::number(++n) + ".mid");
        catalogue.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    WriteFileWhole(lib.musicInfoPath(), catalogue);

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
