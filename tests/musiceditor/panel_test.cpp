#include "app/kestrixfrm.h"
#include "common/audiofixtures.h"
#include "common/editorwindow.h"
#include "common/playback.h"
#include "common/scriptedplayer.h"
#include "common/scriptedprompts.h"
#include "media/readproblem.h"
#include "musiceditor/tracklengths.h"
#include "musiclibrary.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

namespace {

const std::vector<TestMusic> kMusic = {
    {"M1.wav", "春", "甲"},
    {"M2.wav", "夏", "乙"},
    {"M3.wav", "秋", "甲"},
};

// A catalogue of `n` items named M1.wav, M2.wav… without their files.
void WriteNumberedItems(const MusicLibraryDir& lib, int n) {
    std::vector<QByteArray> names;
    for (int i = 1; i <= n; ++i)
        names.push_back("M" + QByteArray::number(i) + ".wav");
    std::vector<TestMusic> items;
    for (const QByteArray& name : names)
        items.push_back({name.constData()});
    lib.write(items, false);
}

struct Editor : EditorWindow {
    MusicLibraryDir lib;

    Editor() : EditorWindow("EMLst") {}
    // The window goes before its program folder.
    ~Editor() { frm.reset(); }
    void open(const std::vector<TestMusic>& items = kMusic) {
        lib.write(items);
        show(lib.dir.path(), "IntoMusicEditBtn");
    }
    void tick(int row) const {
        list()->model()->setData(list()->model()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    }
    QString play() const { return child<QPushButton>("EMPlayBtn")->text(); }
    QString title() const { return child<QLabel>("EMNowTSPnl")->text(); }
};

// The main road on the real window and the real player: edit a name, a year and
// a number, mark an item, re-order, preview with Next and Previous, save, and
// see the files and the reloaded list.
TEST(MusicEditorWindow, EditMarkReorderPreviewAndSave) {
    Editor e;
    e.open();
    ASSERT_EQ(e.shown(), "MusicEditPnl");
    EXPECT_EQ(e.child<QLabel>("NowDoPnl")->text(), "编辑音乐信息");
    EXPECT_EQ(e.child<QLabel>("EMListTSPnl")->text(), "系统音乐库全部曲目列表( 共3首 )");
    EXPECT_EQ(e.title(), "编辑当前曲目信息( 第1首 )");
    ASSERT_EQ(e.rows(), 3);
    const QStringList header = {"选",       "待删",     "序号",     "曲目名称", "曲目类型",
                                "曲目演唱", "曲目风格", "曲目年代", "来源地区"};
    for (int c = 0; c < header.size(); ++c)
        EXPECT_EQ(e.list()->model()->headerData(c, Qt::Horizontal).toString(), header[c]);
    EXPECT_TRUE(e.child<QRadioButton>("EMSelectFLBtn")->isChecked());
    EXPECT_EQ(e.child<QComboBox>("EMycCmb")->count(), 2);

    // Row 1: a new name, a cleared singer, a year and a number.
    e.typeChinese(e.edit("EMmcEdt"), "新春");
    e.typeChinese(e.edit("EMycEdt"), "");
    e.edit("EMsjEdt")->setFocus();
    e.edit("EMsjEdt")->setCursorPosition(0);
    QTest::keyClicks(e.edit("EMsjEdt"), "19");
    e.type(e.edit("EMxhEdt"), "0012");
    EXPECT_EQ(e.edit("EMxhEdt")->text(), "12");
    EXPECT_EQ(e.edit("EMsjEdt")->text(), "1900年");
    EXPECT_EQ(e.edit("EMycEdt")->text(), "");
    EXPECT_EQ(e.cell(0, 3), "新春");
    EXPECT_EQ(e.cell(0, 5), "未输入");
    EXPECT_EQ(e.cell(0, 7), "1900年");
    EXPECT_EQ(e.cell(0, 2), "12");
    // A cell too narrow for its text shows it whole in its tool tip, above the
    // row's length.
    EXPECT_EQ(e.list()->model()->index(0, 3).data(Qt::ToolTipRole).toString(), "新春\n时长：0:01");
    // A number that is no whole number is refused and changes nothing.
    e.typeChinese(e.edit("EMxhEdt"), "1.5");
    ASSERT_EQ(e.prompts.messages.size(), 1);
    EXPECT_EQ(e.cell(0, 2), "12");
    e.prompts.messages.clear();

    // Row 2 is marked for deletion.
    e.select(1);
    EXPECT_EQ(e.title(), "编辑当前曲目信息( 第2首 )");
    EXPECT_EQ(e.edit("EMmcEdt")->text(), "夏");
    e.child<QCheckBox>("EMscChk")->click();
    EXPECT_EQ(e.cell(1, 1), "√");

    // Re-ordering by number moves the first item (12) to the end.
    e.child<QPushButton>("EMShortBtn")->click();
    EXPECT_EQ(e.cell(0, 3), "夏");
    EXPECT_EQ(e.cell(2, 3), "新春");
    EXPECT_EQ(e.current(), 0);

    // Preview through the real player: Next and Previous move the row and play on.
    e.child<QPushButton>("EMPlayBtn")->click();
    EXPECT_EQ(e.play(), "<");
    e.child<QPushButton>("EMNextBtn")->click();
    EXPECT_EQ(e.current(), 1);
    EXPECT_EQ(e.play(), "<");
    e.child<QPushButton>("EMPrevBtn")->click();
    EXPECT_EQ(e.current(), 0);
    EXPECT_EQ(e.play(), "<");
    EXPECT_TRUE(WaitFor([&] { return e.play() == "4"; }));
    EXPECT_TRUE(e.prompts.errors.isEmpty()) << e.prompts.errors.join('\n').toStdString();

    e.prompts.answers = {true};
    e.child<QPushButton>("EMSaveBtn")->click();
    EXPECT_EQ(e.prompts.questions,
              QStringList({"根据你的编辑，有1首曲目将从系统音乐库中删除，确定吗？"}));
    EXPECT_EQ(e.prompts.messages, QStringList({"系统音乐库编辑信息已保存完毕！"}));
    const std::vector<TMusicInfoRec> saved = e.lib.catalogue();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].fileName.text(), "M3.wav");
    EXPECT_EQ(saved[1].mc.text(), Gbk("新春"));
    EXPECT_EQ(saved[1].sj.text(), Gbk("1900年"));
    EXPECT_FALSE(QFile::exists(e.lib.libFile("M2.wav")));
    // Reloaded from what was written: the deleted item is gone from the list.
    EXPECT_EQ(e.rows(), 2);
    EXPECT_EQ(e.child<QLabel>("EMListTSPnl")->text(), "系统音乐库全部曲目列表( 共2首 )");
    EXPECT_EQ(e.cell(1, 2), "2");
}

// Deleting every item: the question, the message, the start panel with the
// music editor's button disabled.
TEST(MusicEditorWindow, DeletingEverythingReturnsToTheStartPanel) {
    Editor e;
    e.open();
    e.child<QAction>("EMDelAllFile")->trigger();
    EXPECT_TRUE(e.child<QCheckBox>("EMscChk")->isChecked());
    // No answers No first: nothing happens.
    e.prompts.answers = {false};
    e.child<QPushButton>("EMSaveBtn")->click();
    EXPECT_TRUE(QFile::exists(e.lib.dir.file("MusicInfo")));
    EXPECT_EQ(e.shown(), "MusicEditPnl");
    e.prompts.answers = {true};
    e.child<QPushButton>("EMSaveBtn")->click();
    EXPECT_EQ(e.prompts.questions.last(), "根据你的编辑，将删除系统音乐库中的全部曲目，确定吗？");
    EXPECT_EQ(e.prompts.messages, QStringList({"系统音乐库中的全部曲目已被删除,即将返回主界面！"}));
    EXPECT_FALSE(QFile::exists(e.lib.dir.file("MusicInfo")));
    EXPECT_FALSE(QFile::exists(e.lib.libFile("M1.wav")));
    EXPECT_EQ(e.shown(), "MainPnl");
    EXPECT_FALSE(e.child<QPushButton>("IntoMusicEditBtn")->isEnabled());
}

// Switching a tick is a change of the list: a playing preview stops and the form
// shows the current row again, dropping what the program's fill would not show.
TEST(MusicEditorWindow, TickingARowStopsThePreviewAndRefillsTheForm) {
    Editor e;
    std::vector<TestMusic> items = kMusic;
    e.open(items);
    WriteWav(e.lib.libFile("M1.wav"), 3000, 8000);
    e.child<QPushButton>("EMPlayBtn")->click();
    ASSERT_EQ(e.play(), "<");
    e.typeChinese(e.edit("EMmcEdt"), "");
    EXPECT_EQ(e.edit("EMmcEdt")->text(), "");
    e.tick(2);
    EXPECT_EQ(e.play(), "4");
    EXPECT_EQ(e.edit("EMmcEdt")->text(), "未输入");
    // Batch entry into the ticked rows reaches the form only for a ticked current row.
    e.tick(0);
    e.child<QRadioButton>("EMSelectYCBtn")->click();
    e.edit("EMyctyEdt")->setText("合唱团");
    e.child<QPushButton>("EMInputtyBtn")->click();
    EXPECT_EQ(e.edit("EMycEdt")->text(), "合唱团");
    EXPECT_EQ(e.cell(1, 5), "乙");
    EXPECT_EQ(e.cell(2, 5), "合唱团");
    EXPECT_GE(e.child<QComboBox>("EMycCmb")->findText("合唱团"), 0);
    // Leaving without saving drops the edits; entering again shows the file.
    e.prompts.saveAnswers = {SaveChoice::Discard};
    e.child<QPushButton>("EMExitBtn")->click();
    EXPECT_EQ(e.prompts.saveQuestions, QStringList{"编辑的内容还没有保存，要保存吗？"});
    EXPECT_EQ(e.shown(), "MainPnl");
    e.child<QPushButton>("IntoMusicEditBtn")->click();
    EXPECT_EQ(e.cell(0, 5), "甲");
    EXPECT_EQ(e.cell(0, 3), "春");
}

// The music editor asks before unsaved work is left, by its button or by
// closing the window; work undone by restoring is no work.
TEST(MusicEditorWindow, LeavingWithUnsavedWorkAsksFirst) {
    Editor e;
    e.open();
    e.type(e.edit("EMycEdt"), "Choir");
    e.trigger("EMRestoreAllData");
    e.child<QPushButton>("EMExitBtn")->click();
    EXPECT_TRUE(e.prompts.saveQuestions.isEmpty());
    e.child<QPushButton>("IntoMusicEditBtn")->click();

    e.child<QCheckBox>("EMscChk")->click();
    e.prompts.saveAnswers = {SaveChoice::Cancel};
    e.child<QPushButton>("EMExitBtn")->click();
    EXPECT_EQ(e.shown(), "MusicEditPnl");

    e.prompts.saveAnswers = {SaveChoice::Cancel};
    EXPECT_FALSE(e.frm->close());
    e.prompts.saveAnswers = {SaveChoice::Save};
    e.prompts.answers = {true};
    EXPECT_TRUE(e.frm->close());
    EXPECT_EQ(e.prompts.saveQuestions.size(), 3);
    EXPECT_EQ(e.prompts.messages.value(0), "系统音乐库编辑信息已保存完毕！");
    const std::vector<TMusicInfoRec> kept = e.lib.catalogue();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(FromGbk(kept[0].mc.text()), "夏");
}

// A library file that is gone or damaged is told when it is previewed, by the
// row's place and name, and the preview is idle again; a name pointing outside
// the library is never opened.
TEST(MusicEditorWindow, MissingOrForeignFileIsToldAndThePreviewStaysIdle) {
    Editor e;
    e.open({{"gone.wav", "一"}, {"../../etc/passwd", "二"}, {"bad.mp3"}});
    QFile::remove(e.lib.libFile("gone.wav"));
    WriteAll(e.lib.libFile("bad.mp3"), QByteArray("not music\n").repeated(90));
    const QString said[] = {
        "第1首(一)不能播放：找不到音乐文件。",
        "第2首(二)不能播放：" + InvalidFileNameReason(),
        "第3首不能播放：" + CauseSentence(ReadCause::WrongKind, MediaKind::Music),
    };
    for (int row : {0, 1, 2}) {
        e.select(row);
        e.prompts.errors.clear();
        e.child<QPushButton>("EMPlayBtn")->click();
        EXPECT_EQ(e.play(), "4") << row;
        ASSERT_EQ(e.prompts.errors.size(), 1) << row;
        EXPECT_TRUE(e.prompts.errors[0].startsWith(said[row])) << e.prompts.errors[0].toStdString();
        for (const char* file : {"gone", "passwd", "bad.mp3"})
            EXPECT_FALSE(e.prompts.errors[0].contains(file)) << e.prompts.errors[0].toStdString();
    }
    EXPECT_TRUE(e.frm->isEnabled());
}

// Every cell's tool tip ends with the row's length, which the real player
// measures; a file it cannot read has the reason instead.
TEST(MusicEditorWindow, RowToolTipsTellTheLength) {
    Editor e;
    e.open({{"M1.wav", "春"}, {"M2.mp3", "夏"}, {"M3.wav", "秋"}});
    WriteWav(e.lib.libFile("M1.wav"), 3000, 8000);
    WriteMp3(e.lib.libFile("M2.mp3"), 2300); // 60 s of 26.1 ms frames
    QFile::remove(e.lib.libFile("M3.wav"));
    const auto tip = [&](int row, int column) {
        return e.list()->model()->index(row, column).data(Qt::ToolTipRole).toString();
    };
    EXPECT_EQ(tip(0, 0), "时长：0:03");
    EXPECT_EQ(tip(0, 3), "春\n时长：0:03");
    EXPECT_EQ(tip(1, 8), "中国内地\n时长：1:00");
    EXPECT_EQ(tip(2, 0), "时长：不详\n找不到音乐文件。");
    EXPECT_EQ(e.list()->model()->columnCount(), 9) << "no column is squeezed in";
}

// Opening a large library measures nothing; a length is measured when its row's
// tip is first shown and is kept by its item through a save and reload.
TEST(MusicEditorWindow, LengthsAreMeasuredWhenFirstShownAndKept) {
    Editor e;
    WriteNumberedItems(e.lib, 10000);
    auto owned = std::make_unique<ScriptedPlayer>();
    ScriptedPlayer& player = *owned;
    player.lengths[e.lib.libFile("M10000.wav")] = 205'000;
    e.frm = std::make_unique<TKestrixFrm>(e.lib.dir.path(), e.prompts, std::move(owned));
    e.frm->show();
    e.child<QPushButton>("IntoMusicEditBtn")->click();
    ASSERT_EQ(e.rows(), 10000);
    e.list()->scrollToBottom();
    QCoreApplication::processEvents();
    EXPECT_TRUE(player.measured.isEmpty());

    for (int column = 0; column < 9; ++column)
        EXPECT_TRUE(e.list()
                        ->model()
                        ->index(9999, column)
                        .data(Qt::ToolTipRole)
                        .toString()
                        .endsWith("时长：3:25"))
            << column;
    EXPECT_EQ(player.measured, QStringList{e.lib.libFile("M10000.wav")});
    e.child<QPushButton>("EMSaveBtn")->click();
    ASSERT_EQ(e.prompts.messages.value(0), "系统音乐库编辑信息已保存完毕！");
    e.list()->model()->index(9999, 3).data(Qt::ToolTipRole);
    EXPECT_EQ(player.measured.size(), 1);
}

// The list's menu fills the ticked rows from their files' tags: their cells, the
// form of a ticked current row as it will be stored, one message for the files
// that gave nothing and the characters left out. Restoring all undoes it.
TEST(MusicEditorWindow, MenuFillsTickedRowsFromTheirTags) {
    Editor e;
    const char* none = "未输入";
    e.open({{"A.mp3", none, none}, {"B.mp3", none, none}, {"C.wav", none, none}});
    const auto tag =
        Id3v2Tag(3, {Utf16Frame("TIT2", QString::fromUtf8("甜蜜蜜😀")),
                     Utf16Frame("TPE1", QString::fromUtf8("邓丽君")), Utf16Frame("TYER", "1979")});
    WriteMp3(e.lib.libFile("A.mp3"), 20, tag, {});
    WriteMp3(e.lib.libFile("B.mp3"), 20, tag, {});
    auto* fill = e.child<QAction>("EMFillFromTags");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->text(), "用音乐文件的标签填入名称和歌手");
    EXPECT_TRUE(e.child<QMenu>("EMMenu")->actions().contains(fill));

    e.tick(0);
    e.tick(2);
    fill->trigger();
    EXPECT_TRUE(e.frm->isEnabled());
    EXPECT_EQ(e.cell(0, 3), "甜蜜蜜");
    EXPECT_EQ(e.cell(0, 5), "邓丽君");
    EXPECT_EQ(e.cell(0, 7), "1979年");
    EXPECT_EQ(e.cell(1, 3), none); // not ticked
    EXPECT_EQ(e.cell(2, 3), none);
    EXPECT_EQ(e.current(), 0);
    EXPECT_EQ(e.edit("EMmcEdt")->text(), "甜蜜蜜");
    EXPECT_EQ(e.edit("EMycEdt")->text(), "邓丽君");
    EXPECT_EQ(e.edit("EMsjEdt")->text(), "1979年");
    ASSERT_EQ(e.prompts.messages.size(), 1);
    EXPECT_TRUE(e.prompts.messages[0].contains("音乐文件中没有标签：第3首\n"))
        << e.prompts.messages[0].toStdString();
    EXPECT_TRUE(e.prompts.messages[0].contains("已略去这些字符：第1首(甜蜜蜜)"))
        << e.prompts.messages[0].toStdString();

    e.trigger("EMRestoreAllData");
    EXPECT_EQ(e.cell(0, 3), none);
    EXPECT_EQ(e.edit("EMmcEdt")->text(), none);
    EXPECT_EQ(e.edit("EMsjEdt")->text(), "0000年");
}

// The form's limits are for typing: a text longer than its edit takes, stored
// so, filled in from the tags or given by the batch box, shows whole in the
// form as in the list. An edit of another field and a save keep it as its field
// holds it, and typing into it adds nothing.
TEST(MusicEditorWindow, TextsLongerThanTheFormTakesStayWhole) {
    enum class From { Catalogue, Tags, Batch };
    const char* none = "未输入";
    const struct {
        const char* name;
        From from;
        TestMusic item;
        const char* edit; // the form's edit, whose limit the text passes
        int column;
        QString whole;
        QString stored; // what its field holds
    } cases[] = {
        // 25 bytes into a name edit of 20 and a field of 30
        {"a stored name",
         From::Catalogue,
         {"A.wav", "Butterfly Lovers Concerto"},
         "EMmcEdt",
         3,
         "Butterfly Lovers Concerto",
         "Butterfly Lovers Concerto"},
        {"a name from the tags",
         From::Tags,
         {"A.mp3", none},
         "EMmcEdt",
         3,
         "If You're Going to the City",
         "If You're Going to the City"},
        // 12 bytes into a type of 8: the field keeps what fits
        {"a type from the batch box",
         From::Batch,
         {"A.wav", "春"},
         "EMflEdt",
         4,
         "流行歌曲精选",
         "流行歌曲"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e.open({c.item});
        if (c.from == From::Tags) {
            WriteMp3(e.lib.libFile("A.mp3"), 20, Id3v2Tag(3, {Utf16Frame("TIT2", c.whole)}), {});
            e.tick(0);
            e.trigger("EMFillFromTags");
        } else if (c.from == From::Batch) {
            e.tick(0);
            e.edit("EMfltyEdt")->setText(c.whole);
            e.child<QPushButton>("EMInputtyBtn")->click();
        }
        QLineEdit* edit = e.edit(c.edit);
        EXPECT_EQ(edit->text(), c.whole);
        EXPECT_EQ(e.cell(0, c.column), c.whole);

        e.type(e.edit("EMycEdt"), "Choir");
        EXPECT_EQ(edit->text(), c.whole);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, "x");
        EXPECT_EQ(edit->text(), c.whole);
        EXPECT_EQ(e.cell(0, c.column), c.whole);

        e.child<QPushButton>("EMSaveBtn")->click();
        EXPECT_EQ(e.prompts.messages.last(), "系统音乐库编辑信息已保存完毕！");
        const std::vector<TMusicInfoRec> saved = e.lib.catalogue();
        ASSERT_EQ(saved.size(), 1u);
        const TMusicInfoRec& r = saved[0];
        EXPECT_EQ(FromGbk(c.column == 3 ? r.mc.text() : r.fl.text()), c.stored);
        EXPECT_EQ(r.yc.text(), "Choir");
        EXPECT_EQ(edit->text(), c.stored);
    }
}

// The order number's edit takes four digits from typing; the 10 000th item's
// number shows whole, can be shortened and does not grow.
TEST(MusicEditorWindow, OrderNumberPastTheEditsDigitsShowsWhole) {
    Editor e;
    WriteNumberedItems(e.lib, 10000);
    e.show(e.lib.dir.path(), "IntoMusicEditBtn");
    ASSERT_EQ(e.rows(), 10000);
    e.list()->scrollToBottom();
    e.select(9999);
    QLineEdit* number = e.edit("EMxhEdt");
    EXPECT_EQ(number->text(), "10000");
    number->setFocus();
    QTest::keyClick(number, Qt::Key_End);
    QTest::keyClicks(number, "7");
    EXPECT_EQ(number->text(), "10000");
    EXPECT_EQ(e.cell(9999, 2), "10000");
    QTest::keyClick(number, Qt::Key_Backspace);
    EXPECT_EQ(number->text(), "1000");
    EXPECT_EQ(e.cell(9999, 2), "1000");
}

// A catalogue with no whole record opens an empty editor that can be left.
TEST(MusicEditorWindow, EmptyCatalogueOpensEmpty) {
    Editor e;
    e.open({});
    WriteAll(e.lib.dir.file("MusicInfo"), QByteArray(50, 'x'));
    e.child<QPushButton>("EMExitBtn")->click();
    e.child<QPushButton>("IntoMusicEditBtn")->click();
    EXPECT_EQ(e.shown(), "MusicEditPnl");
    EXPECT_EQ(e.rows(), 0);
    EXPECT_EQ(e.child<QLabel>("EMListTSPnl")->text(), "系统音乐库全部曲目列表( 共0首 )");
    e.child<QAction>("EMRestoreNowData")->trigger();
    e.child<QPushButton>("EMPlayBtn")->click();
    EXPECT_EQ(e.play(), "4");
    EXPECT_TRUE(e.frm->isEnabled());
    e.child<QPushButton>("EMExitBtn")->click();
    EXPECT_EQ(e.shown(), "MainPnl");
}

} // namespace
