#include "app/kestrixfrm.h"
#include "common/editorwindow.h"
#include "common/jpegfixtures.h"
#include "common/playback.h"
#include "common/scriptedprompts.h"
#include "media/jpegcodec.h"
#include "piclibrary.h"
#include "store/records.h"
#include "toolkit/previewloader.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

namespace {

const std::vector<TestPic> kPictures = {
    {"P0", "家人", "早晨", "风景", "北京", "2004年01月01日", "第一张"},
    {"P1", "家人", "午后", "人物", "北京"},
    {"P2", "游", "海边", "风景", "青岛", "2005年07月02日", "海边的说明"},
};

struct Editor : EditorWindow {
    PicLibraryDir lib;

    Editor() : EditorWindow("EPLst") {}
    // The window goes before its program folder.
    ~Editor() { frm.reset(); }
    void open(const std::vector<TestPic>& pics = kPictures) {
        lib.write(pics);
        show(lib.dir.path(), "IntoPicEditBtn");
    }
};

// The main road: open, edit, mark, re-order, save, and see the result on disk
// and in the reloaded list.
TEST(PicEditorWindow, EditMarkReorderAndSave) {
    Editor e;
    e.open();
    ASSERT_EQ(e.shown(), "PicEditPnl");
    EXPECT_EQ(e.child<QLabel>("NowDoPnl")->text(), "编辑图片信息");
    EXPECT_EQ(e.child<QLabel>("EListTSPnl")->text(), "系统图片库全部图片信息列表( 共3张 )");
    EXPECT_EQ(e.child<QLabel>("ENowTSPnl")->text(), "编辑当前显示图片的相关信息( 正在第1张位置 )");
    ASSERT_EQ(e.rows(), 3);
    const QStringList header = {"选",   "待删", "序号", "所属像册", "题目",
                                "时间", "地点", "分类", "说明"};
    const int minimum[] = {24, 36, 36, 60, 58, 65, 58, 58, 36};
    int total = 0;
    for (int c = 0; c < header.size(); ++c) {
        EXPECT_EQ(e.list()->model()->headerData(c, Qt::Horizontal).toString(), header[c]);
        EXPECT_GE(e.list()->columnWidth(c), minimum[c]) << c;
        total += e.list()->columnWidth(c);
    }
    // A whole date shows, and every column fits beside the scroll bar.
    const auto dateFont =
        qvariant_cast<QFont>(e.list()->model()->data(e.list()->model()->index(0, 5), Qt::FontRole));
    EXPECT_GE(e.list()->columnWidth(5),
              QFontMetrics(dateFont).horizontalAdvance(QStringLiteral("0000年00月00日")) + 4);
    EXPECT_LE(total + e.list()->verticalScrollBar()->sizeHint().width(),
              e.list()->width() - 2 * e.list()->frameWidth());
    EXPECT_EQ(e.cell(0, 2), "1");
    EXPECT_EQ(e.cell(1, 8), "无");
    EXPECT_EQ(e.edit("EPtmEdt")->text(), "早晨");
    EXPECT_EQ(e.child<QPlainTextEdit>("EPsmEdt")->toPlainText(), "第一张");
    auto* preview = e.child<QLabel>("EPImg");
    EXPECT_TRUE(WaitFor([&] { return preview->isVisible(); }));
    EXPECT_EQ(preview->geometry(), QRect(0, 0, 230, 173)); // 64 x 48 fitted into 231 x 173
    EXPECT_TRUE(e.prompts.messages.isEmpty());

    // Program-filled texts write nothing back; the user's typing does.
    e.select(2);
    EXPECT_EQ(e.current(), 2);
    EXPECT_EQ(e.edit("EPtmEdt")->text(), "海边");
    e.type(e.edit("EPtmEdt"), "Sea");
    EXPECT_EQ(e.cell(2, 4), "Sea");
    auto* memo = e.child<QPlainTextEdit>("EPsmEdt");
    e.type(memo, "Waves");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "and sand  ");
    e.typeChinese(e.edit("EPmcEdt"), "  ");
    EXPECT_EQ(e.cell(2, 3), "待定");
    EXPECT_EQ(e.edit("EPmcEdt")->text(), "  ");
    e.type(e.edit("EPxhEdt"), "-");
    EXPECT_EQ(e.prompts.messages.value(0), "\"-\"不是有效的整数！");
    EXPECT_EQ(e.cell(2, 2), "3");
    e.type(e.edit("EPxhEdt"), "07");
    EXPECT_EQ(e.cell(2, 2), "07");

    // Mark the second picture.
    e.select(1);
    e.child<QCheckBox>("EPscChk")->click();
    EXPECT_EQ(e.cell(1, 1), "√");
    e.select(2);
    EXPECT_FALSE(e.child<QCheckBox>("EPscChk")->isChecked());
    e.select(1);
    EXPECT_TRUE(e.child<QCheckBox>("EPscChk")->isChecked());

    // Album names of equal length: byte order puts 待 (B4 FD) before 家 (BC D2).
    e.child<QPushButton>("EPShortBtn")->click();
    EXPECT_EQ(e.cell(0, 4), "Sea");
    EXPECT_EQ(e.cell(1, 4), "早晨");
    EXPECT_EQ(e.cell(2, 4), "午后");
    EXPECT_EQ(e.current(), 0);
    EXPECT_EQ(e.edit("EPtmEdt")->text(), "Sea");

    e.prompts.answers = {true};
    e.child<QPushButton>("EPSaveBtn")->click();
    EXPECT_EQ(e.prompts.questions.value(0),
              "根据你的编辑标记，有1张图片将从系统图片库中删除并不能恢复，确定吗？");
    EXPECT_EQ(e.prompts.messages.last(), "编辑后的系统图片库信息已保存完毕！");
    EXPECT_TRUE(e.prompts.errors.isEmpty()) << e.prompts.errors.join('\n').toStdString();
    EXPECT_EQ(e.lib.catalogue(),
              (std::vector<std::pair<QString, QString>>{{"P2", "Sea"}, {"P0", "早晨"}}));
    EXPECT_FALSE(QFile::exists(e.lib.stored("P1")));
    EXPECT_FALSE(QFile::exists(e.lib.thumbnail("P1")));
    EXPECT_EQ(ReadAll(e.lib.description("P2")), "Waves\r\nand sand");

    EXPECT_EQ(e.child<QLabel>("EListTSPnl")->text(), "系统图片库全部图片信息列表( 共2张 )");
    ASSERT_EQ(e.rows(), 2);
    EXPECT_EQ(e.cell(0, 2), "1");
    EXPECT_EQ(e.cell(1, 2), "2");
    EXPECT_EQ(e.cell(0, 3), "待定");
    EXPECT_EQ(e.current(), 0);

    e.child<QPushButton>("EPExitBtn")->click();
    EXPECT_EQ(e.shown(), "MainPnl");
    EXPECT_TRUE(e.child<QPushButton>("IntoPicEditBtn")->isEnabled());
}

TEST(PicEditorWindow, NoAnswerChangesNothing) {
    Editor e;
    e.open();
    const QByteArray before = ReadAll(e.lib.dir.file("PicInfo"));
    e.trigger("EPDelAllFile");
    e.prompts.answers = {false};
    e.child<QPushButton>("EPSaveBtn")->click();
    EXPECT_EQ(ReadAll(e.lib.dir.file("PicInfo")), before);
    EXPECT_EQ(e.cell(2, 1), "√");
    EXPECT_TRUE(e.lib.hasFiles("P0"));
}

// A save keeps the picture the user was on current, wherever the save moved
// it; one the save deleted leaves the first row current.
TEST(PicEditorWindow, SaveKeepsThePictureTheUserWasOn) {
    Editor e;
    e.open();
    e.select(0);
    e.child<QCheckBox>("EPscChk")->click(); // P0 goes at the save
    e.select(2);
    e.type(e.edit("EPtmEdt"), "Sea");
    e.prompts.answers = {true};
    e.child<QPushButton>("EPSaveBtn")->click();
    EXPECT_TRUE(e.prompts.errors.isEmpty()) << e.prompts.errors.join('\n').toStdString();
    ASSERT_EQ(e.rows(), 2);
    EXPECT_EQ(e.current(), 1);
    EXPECT_EQ(e.edit("EPtmEdt")->text(), "Sea");
    EXPECT_EQ(e.child<QLabel>("ENowTSPnl")->text(), "编辑当前显示图片的相关信息( 正在第2张位置 )");

    e.child<QCheckBox>("EPscChk")->click(); // the current picture itself goes
    e.prompts.answers = {true};
    e.child<QPushButton>("EPSaveBtn")->click();
    ASSERT_EQ(e.rows(), 1);
    EXPECT_EQ(e.current(), 0);
    EXPECT_EQ(e.edit("EPtmEdt")->text(), "午后");
}

TEST(PicEditorWindow, DeletingEveryPictureReturnsToStart) {
    Editor e;
    e.open();
    e.trigger("EPDelAllFile");
    EXPECT_TRUE(e.child<QCheckBox>("EPscChk")->isChecked());
    e.prompts.answers = {true};
    e.child<QPushButton>("EPSaveBtn")->click();
    EXPECT_EQ(e.prompts.questions.value(0),
              "根据你的编辑标记，即将删除系统图片库中的全部图片并不能恢复，确定吗？");
    EXPECT_EQ(e.prompts.messages.value(0), "已删除系统图片库中全部图片，即将返回主界面！");
    EXPECT_EQ(e.shown(), "MainPnl");
    EXPECT_FALSE(e.child<QPushButton>("IntoPicEditBtn")->isEnabled());
    EXPECT_FALSE(e.child<QPushButton>("IntoCreateAlbumBtn")->isEnabled());
    EXPECT_FALSE(QFile::exists(e.lib.dir.file("PicInfo")));
    EXPECT_FALSE(QFile::exists(e.lib.stored("P0")));
    EXPECT_FALSE(QFile::exists(e.lib.description("P2")));
}

// Leaving with typed work asks first: Cancel stays, Don't save drops the work,
// Save saves through the normal question and leaves only when it saved. With
// nothing changed, or a change restored, nothing is asked.
TEST(PicEditorWindow, LeavingWithUnsavedWorkAsksFirst) {
    const QString question = QStringLiteral("编辑的内容还没有保存，要保存吗？");
    Editor e;
    e.open();
    auto leave = [&] {
        e.child<QPushButton>("EPExitBtn")->click();
    };
    auto reopen = [&] {
        ASSERT_EQ(e.shown(), "MainPnl");
        e.child<QPushButton>("IntoPicEditBtn")->click();
        ASSERT_EQ(e.shown(), "PicEditPnl");
    };

    e.select(1);
    leave();
    EXPECT_TRUE(e.prompts.saveQuestions.isEmpty()) << "moving through the list is no change";
    reopen();

    e.type(e.edit("EPtmEdt"), "Old town");
    e.prompts.saveAnswers = {SaveChoice::Cancel};
    leave();
    EXPECT_EQ(e.prompts.saveQuestions, QStringList{question});
    EXPECT_EQ(e.shown(), "PicEditPnl");
    EXPECT_EQ(e.cell(0, 4), "Old town");

    // Save, but No to the save's own question: the editor stays with the work.
    e.prompts.saveAnswers = {SaveChoice::Save};
    e.prompts.answers = {false};
    leave();
    EXPECT_EQ(e.shown(), "PicEditPnl");
    EXPECT_EQ(e.cell(0, 4), "Old town");

    e.prompts.saveAnswers = {SaveChoice::Save};
    e.prompts.answers = {true};
    leave();
    EXPECT_EQ(e.prompts.messages.value(0), "编辑后的系统图片库信息已保存完毕！");
    EXPECT_EQ(e.lib.catalogue()[0].second, "Old town");
    reopen();

    e.type(e.edit("EPtmEdt"), "Gone");
    e.prompts.saveAnswers = {SaveChoice::Discard};
    leave();
    EXPECT_EQ(e.lib.catalogue()[0].second, "Old town");
    reopen();
    EXPECT_EQ(e.cell(0, 4), "Old town");

    // A change undone, by restoring or by typing the old text, is no change.
    e.type(e.edit("EPtmEdt"), "Again");
    e.trigger("EPRestoreNowData");
    e.child<QCheckBox>("EPscChk")->click();
    e.child<QCheckBox>("EPscChk")->click();
    e.type(e.edit("EPddEdt"), "Elsewhere");
    e.typeChinese(e.edit("EPddEdt"), "北京");
    e.type(e.edit("EPxhEdt"), "9"); // an order number alone is never saved
    const int asked = e.prompts.saveQuestions.size();
    leave();
    EXPECT_EQ(e.prompts.saveQuestions.size(), asked);
    reopen();

    // A new order is a change.
    e.type(e.edit("EPxhEdt"), "9");
    e.child<QPushButton>("EPShortBtn")->click();
    e.prompts.saveAnswers = {SaveChoice::Cancel};
    leave();
    EXPECT_EQ(e.prompts.saveQuestions.size(), asked + 1);
    EXPECT_EQ(e.shown(), "PicEditPnl");
}

// The turn buttons over the preview's lower corners, and Ctrl+L and Ctrl+R,
// turn the picture shown at once; the turn stays with its picture while the
// user moves through the list, restoring undoes it, leaving asks as for any
// edit, and the save writes the picture turned.
TEST(PicEditorWindow, TurnButtonsTurnThePreviewUntilTheSave) {
    Editor e;
    e.lib.write(kPictures);
    WriteBytes(e.lib.stored("P0"), QuartersJpeg(96, 64));
    e.show(e.lib.dir.path(), "IntoPicEditBtn");
    auto* left = e.child<QPushButton>("EPTurnLeftBtn");
    auto* right = e.child<QPushButton>("EPTurnRightBtn");
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->toolTip(), "向左转90度");
    EXPECT_EQ(right->toolTip(), "向右转90度");
    EXPECT_EQ(left->parentWidget(), e.child<QWidget>("EPPnl"));
    EXPECT_EQ(left->geometry(), QRect(3, 148, 22, 22));
    EXPECT_EQ(right->geometry(), QRect(206, 148, 22, 22));
    EXPECT_TRUE(left->isVisible() && right->isVisible());

    auto* image = e.child<QLabel>("EPImg");
    const QRect wide(0, 9, 231, 154), tall(58, 0, 115, 173); // 96 x 64 and 64 x 96 fitted
    const auto shows = [&](const QRect& where, const char* quarters) {
        return WaitFor([&] {
            return image->isVisible() && image->geometry() == where &&
                   Quarters(image->pixmap().toImage()) == quarters;
        });
    };
    EXPECT_TRUE(shows(wide, "RGBY"));
    right->click();
    EXPECT_TRUE(shows(tall, "BRYG"));
    QTest::keyClick(e.list(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(shows(wide, "RGBY"));
    left->click();
    EXPECT_TRUE(shows(tall, "GYRB"));
    e.trigger("EPRestoreNowData");
    EXPECT_TRUE(shows(wide, "RGBY"));
    e.child<QPushButton>("EPExitBtn")->click();
    EXPECT_TRUE(e.prompts.saveQuestions.isEmpty());
    ASSERT_EQ(e.shown(), "MainPnl");

    e.child<QPushButton>("IntoPicEditBtn")->click();
    QTest::keyClick(e.list(), Qt::Key_R, Qt::ControlModifier);
    e.select(1);
    e.select(0);
    EXPECT_TRUE(shows(tall, "BRYG"));
    e.prompts.saveAnswers = {SaveChoice::Save};
    e.prompts.answers = {true};
    e.child<QPushButton>("EPExitBtn")->click();
    EXPECT_EQ(e.prompts.saveQuestions.size(), 1);
    EXPECT_EQ(e.prompts.messages.value(0), "编辑后的系统图片库信息已保存完毕！");
    EXPECT_EQ(Quarters(DecodeJpeg(ReadAll(e.lib.stored("P0")), {})), "BRYG");
    EXPECT_TRUE(e.prompts.errors.isEmpty()) << e.prompts.errors.join('\n').toStdString();
}

// Closing the window over an editor with unsaved work asks the same question.
TEST(PicEditorWindow, ClosingTheWindowAsksForUnsavedWork) {
    Editor e;
    e.open();
    e.type(e.child<QPlainTextEdit>("EPsmEdt"), "A description typed and not saved");
    e.prompts.saveAnswers = {SaveChoice::Cancel};
    EXPECT_FALSE(e.frm->close());
    EXPECT_TRUE(e.frm->isVisible());

    e.prompts.saveAnswers = {SaveChoice::Save};
    e.prompts.answers = {true};
    EXPECT_TRUE(e.frm->close());
    EXPECT_FALSE(e.frm->isVisible());
    EXPECT_EQ(ReadAll(e.lib.description("P0")), "A description typed and not saved");
    EXPECT_TRUE(e.prompts.errors.isEmpty()) << e.prompts.errors.join('\n').toStdString();
}

TEST(PicEditorWindow, SearchStopsAtTheEndsWithItsMessages) {
    Editor e;
    e.open();
    auto* key = e.child<QComboBox>("EPSearchKeyCmb");
    EXPECT_EQ(key->count(), 10);
    EXPECT_EQ(key->currentText(), "全部图片");
    e.child<QToolButton>("EPSearchUpBtn")->click();
    EXPECT_EQ(e.prompts.messages.value(0), "前面已没有符合搜索条件的图片了！");
    key->setCurrentText("未输入说明的图片");
    e.child<QToolButton>("EPSearchDownBtn")->click();
    EXPECT_EQ(e.current(), 1);
    EXPECT_EQ(e.edit("EPtmEdt")->text(), "午后");
    e.child<QToolButton>("EPSearchDownBtn")->click();
    EXPECT_EQ(e.prompts.messages.value(1), "后面已没有符合搜索条件的图片了！");
    EXPECT_EQ(e.current(), 1);
    auto* album = e.child<QComboBox>("EPSearchMCCmb");
    EXPECT_EQ(album->count(), 3);
    album->setCurrentText("游");
    key->setCurrentIndex(0);
    e.child<QToolButton>("EPSearchDownBtn")->click();
    EXPECT_EQ(e.current(), 2);
}

TEST(PicEditorWindow, BatchEntryReachesTickedRowsAndTheForm) {
    Editor e;
    e.open();
    auto* model = e.list()->model();
    model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    model->setData(model->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    e.typeChinese(e.child<QLineEdit>("EPmctyEdt"), "旅行");
    e.child<QPushButton>("EPInputtyBtn")->click();
    EXPECT_EQ(e.cell(0, 3), "旅行");
    EXPECT_EQ(e.cell(1, 3), "家人");
    EXPECT_EQ(e.cell(2, 3), "旅行");
    EXPECT_EQ(e.edit("EPmcEdt")->text(), "旅行"); // row 0 is current and ticked
    EXPECT_EQ(e.child<QComboBox>("EPmcCmb")->itemText(3), "旅行");

    e.child<QRadioButton>("EPSelectSJBtn")->setChecked(true);
    auto* date = e.child<QLineEdit>("EPsjtyEdt");
    date->setFocus();
    date->setCursorPosition(0);
    QTest::keyClicks(date, "19");
    EXPECT_EQ(date->text(), "1900年00月00日");
    e.child<QPushButton>("EPInputtyBtn")->click();
    EXPECT_EQ(e.cell(2, 5), "1900年00月00日");
    EXPECT_EQ(e.cell(1, 5), "0000年00月00日");

    e.trigger("EPAllUnChecked");
    EXPECT_EQ(model->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    e.trigger("EPRestoreNowData");
    EXPECT_EQ(e.cell(0, 3), "家人");
    EXPECT_EQ(e.edit("EPmcEdt")->text(), "家人");
}

// The form's and the batch box's date boxes refuse the digit that makes a
// date impossible, and tell why; the list only ever gets real dates.
TEST(PicEditorWindow, ImpossibleDatesAreRefusedWhereTyped) {
    Editor e;
    e.open();
    e.type(e.edit("EPsjEdt"), "20230229");
    EXPECT_EQ(QToolTip::text(), "没有“2023年02月29日”这一天：2023年02月只有 28 天。");
    EXPECT_EQ(e.cell(0, 5), "2023年02月20日");
    QToolTip::hideText();

    auto* model = e.list()->model();
    model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    e.child<QRadioButton>("EPSelectSJBtn")->setChecked(true);
    auto* batch = e.edit("EPsjtyEdt");
    e.type(batch, "20240431");
    EXPECT_EQ(QToolTip::text(), "没有“2024年04月31日”这一天：2024年04月只有 30 天。");
    EXPECT_EQ(batch->text(), "2024年04月30日");
    e.child<QPushButton>("EPInputtyBtn")->click();
    EXPECT_EQ(e.cell(1, 5), "2024年04月30日");
    QToolTip::hideText();
}

TEST(PicEditorWindow, DateWithBlanksStoresZeros) {
    Editor e;
    e.open();
    auto* date = e.edit("EPsjEdt");
    date->setFocus();
    date->setCursorPosition(7);
    QTest::keyClick(date, Qt::Key_Backspace);
    QTest::keyClick(date, Qt::Key_Backspace);
    const QString shown = date->displayText();
    EXPECT_EQ(shown.count('_'), 2);
    EXPECT_EQ(e.cell(0, 5), QString(shown).replace('_', '0'));
    EXPECT_EQ(date->displayText(), shown);
}

TEST(PicEditorWindow, MemoRefusesTypingPastThreeHundredBytes) {
    Editor e;
    e.open();
    auto* memo = e.child<QPlainTextEdit>("EPsmEdt");
    memo->setFocus();
    memo->selectAll();
    memo->insertPlainText(QString(149, QChar(0x4E00))); // 298 bytes
    QTest::keyClicks(memo, "abcd");
    EXPECT_EQ(memo->toPlainText(), QString(149, QChar(0x4E00)) + "ab");
    EXPECT_EQ(e.cell(0, 8), "有");
}

// A paste past a field's limit keeps what fits, tells the limit, and reaches
// the record; every limited field names its limit in its tool tip.
TEST(PicEditorWindow, PastesKeepWhatFitsAndTellTheLimit) {
    Editor e;
    e.open();
    for (const char* name :
         {"EPmcEdt", "EPtmEdt", "EPddEdt", "EPflEdt", "EPmctyEdt", "EPfltyEdt", "EPddtyEdt"})
        EXPECT_EQ(e.edit(name)->toolTip(), "最多 10 个汉字（20 个字母或数字）") << name;
    auto* memo = e.child<QPlainTextEdit>("EPsmEdt");
    EXPECT_EQ(memo->toolTip(), "最多 150 个汉字（300 个字母或数字）");

    const QString title = QStringLiteral("老城区街景老城区街景老城区街景");
    QApplication::clipboard()->setText(title);
    e.edit("EPtmEdt")->setFocus();
    e.edit("EPtmEdt")->selectAll();
    QTest::keyClick(e.edit("EPtmEdt"), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.cell(0, 4), title.left(10));

    const QString description = QString(161, QChar(0x4E09));
    QApplication::clipboard()->setText(description);
    memo->setFocus();
    memo->selectAll();
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), description.left(150));
    EXPECT_EQ(QToolTip::text(), "最多 150 个汉字（300 个字母或数字）");
    EXPECT_EQ(memo->textCursor().position(), 150);
    e.prompts.saveAnswers = {SaveChoice::Save};
    e.prompts.answers = {true};
    e.child<QPushButton>("EPExitBtn")->click();
    EXPECT_EQ(ReadAll(e.lib.description("P0")), ToGbk(description.left(150)));
}

// A description file may hold more than the memo lets one type: it is shown
// whole, an edit of another field and a save keep it byte for byte, it cannot
// grow, and it can be shortened. Its line ends count as the two bytes stored.
TEST(PicEditorWindow, LongDescriptionFromItsFileCanBeShortened) {
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << QString(14, QLatin1Char('a'));
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"400 bytes", QString(200, QChar(0x4E8C))},
        {"299 characters, 318 bytes", lines.join(QStringLiteral("\r\n"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        const std::string utf8 = c.text.toStdString();
        e.open({{"P0", "家人", "早晨", "风景", "北京", "2004年01月01日", utf8.c_str()}});
        const QString shown = QString(c.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        auto* memo = e.child<QPlainTextEdit>("EPsmEdt");
        ASSERT_EQ(memo->toPlainText(), shown);

        e.type(e.edit("EPtmEdt"), "Sea");
        e.prompts.answers = {true};
        e.child<QPushButton>("EPSaveBtn")->click();
        EXPECT_EQ(ReadAll(e.lib.description("P0")), ToGbk(c.text));
        EXPECT_EQ(e.edit("EPtmEdt")->text(), "Sea");
        EXPECT_EQ(memo->toPlainText(), shown);

        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        QTest::keyClicks(memo, "x");
        EXPECT_EQ(memo->toPlainText(), shown);
        QTest::keyClick(memo, Qt::Key_Backspace);
        EXPECT_EQ(memo->toPlainText(), shown.chopped(1));
        memo->selectAll();
        QTest::keyClick(memo, Qt::Key_Backspace);
        EXPECT_EQ(memo->toPlainText(), "");
        EXPECT_EQ(e.cell(0, 8), "无");
    }
}

// What a user of the list expects of the mouse and the keyboard.
TEST(PicEditorWindow, ListFollowsMouseAndKeyboard) {
    Editor e;
    e.open();
    auto* list = e.list();
    auto* title = e.edit("EPtmEdt");
    auto* caption = e.child<QLabel>("ENowTSPnl");
    auto selectedRows = [&] {
        return list->selectionModel()->selectedRows().size();
    };

    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(e.current(), 1);
    EXPECT_EQ(title->text(), "午后");
    EXPECT_EQ(caption->text(), "编辑当前显示图片的相关信息( 正在第2张位置 )");
    // Home and End go to the first and the last picture.
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(e.current(), 2);
    EXPECT_EQ(title->text(), "海边");
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(e.current(), 0);
    QTest::keyClick(list, Qt::Key_End);
    // A cut date shows whole in its tool tip.
    EXPECT_EQ(list->model()->index(2, 5).data(Qt::ToolTipRole).toString(), "2005年07月02日");

    // The space bar ticks the current row, whichever of its cells has the focus.
    e.select(1);
    ASSERT_EQ(list->currentIndex().column(), 3);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // And so does the mouse on the tick box.
    const QRect tick = list->visualRect(list->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, tick.center());
    EXPECT_EQ(list->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    e.select(2);

    // Header clicks neither select nor sort.
    QHeaderView* header = list->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(4) + 5, header->height() / 2));
    EXPECT_EQ(e.current(), 2);
    EXPECT_EQ(selectedRows(), 1);
    EXPECT_EQ(e.cell(0, 4), "早晨");

    // A right click below the rows keeps the current picture for the popup menu.
    const QPoint below(200, list->viewport()->height() - 4);
    ASSERT_FALSE(list->indexAt(below).isValid());
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, below);
    EXPECT_EQ(e.current(), 2);
    EXPECT_EQ(selectedRows(), 1);
    // The test clicks bring no context menu event of their own.
    QContextMenuEvent request(QContextMenuEvent::Mouse, below,
                              list->viewport()->mapToGlobal(below));
    QApplication::sendEvent(list->viewport(), &request);
    auto* menu = e.child<QMenu>("EPMenu");
    EXPECT_TRUE(menu->isVisible());
    menu->hide();

    // A click that leaves no row selected selects the first row, and the form
    // shows it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(selectedRows(), 1);
    EXPECT_EQ(e.current(), 0);
    EXPECT_EQ(title->text(), "早晨");
    e.select(2);
    const QRect row2 = list->visualRect(list->model()->index(2, 3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, row2.center());
    EXPECT_EQ(selectedRows(), 1);
    EXPECT_EQ(e.current(), 0);
    EXPECT_EQ(title->text(), "早晨");
    EXPECT_EQ(caption->text(), "编辑当前显示图片的相关信息( 正在第1张位置 )");
}

// d = current row - first visible row, v = fully visible rows: d >= v scrolls
// down by d - v + 1, d < 0 scrolls up by -d, anything else leaves the list.
TEST(PicEditorWindow, CurrentRowIsScrolledIntoView) {
    std::vector<std::string> ids;
    for (int i = 0; i < 40; ++i)
        ids.push_back("Q" + std::to_string(i));
    std::vector<TestPic> pics;
    for (const std::string& id : ids)
        pics.push_back({id.c_str(), "家人"});
    Editor e;
    e.open(pics);
    auto* list = e.list();
    auto* bar = list->verticalScrollBar();
    const int v = list->viewport()->height() / list->verticalHeader()->defaultSectionSize();
    ASSERT_GE(v, 3);
    auto down = [&] {
        e.child<QToolButton>("EPSearchDownBtn")->click();
    };
    auto up = [&] {
        e.child<QToolButton>("EPSearchUpBtn")->click();
    };
    for (int row = 1; row < v; ++row)
        down();
    EXPECT_EQ(e.current(), v - 1);
    EXPECT_EQ(bar->value(), 0);
    down();
    EXPECT_EQ(bar->value(), 1);

    // A search that lands further down makes its row the last fully visible one.
    auto* key = e.child<QComboBox>("EPSearchKeyCmb");
    list->model()->setData(list->model()->index(30, 0), Qt::Checked, Qt::CheckStateRole);
    list->model()->setData(list->model()->index(5, 0), Qt::Checked, Qt::CheckStateRole);
    key->setCurrentText("有选择标记的图片");
    down();
    EXPECT_EQ(e.current(), 30);
    EXPECT_EQ(bar->value(), 30 - v + 1);
    up();
    EXPECT_EQ(e.current(), 5);
    EXPECT_EQ(bar->value(), 5);
    key->setCurrentText("全部图片");
    down();
    EXPECT_EQ(bar->value(), 5);
    EXPECT_TRUE(e.prompts.messages.isEmpty());
}

// Tick all, mark all and batch entry tell the list once for all its rows: a
// catalogue of 100 000 pictures must not send 100 000 notices.
TEST(PicEditorWindow, WholeColumnChangesAreOneNotice) {
    Editor e;
    e.open();
    auto* model = e.list()->model();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    const auto rows = [&](const QList<QVariant>& notice) {
        return std::pair(notice[0].value<QModelIndex>().row(),
                         notice[1].value<QModelIndex>().row());
    };
    for (const char* action : {"EPAllChecked", "EPDelAllFile"}) {
        changed.clear();
        e.trigger(action);
        ASSERT_EQ(changed.size(), 1) << action;
        EXPECT_EQ(rows(changed.first()), std::pair(0, 2)) << action;
    }
    changed.clear();
    e.child<QPushButton>("EPInputtyBtn")->click();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(rows(changed.first()), std::pair(0, 2));
}

// Filling the form as another row becomes current writes nothing back: the
// delete box follows the row without telling the list of a change.
TEST(PicEditorWindow, MovingThroughTheListChangesNothing) {
    Editor e;
    e.open();
    e.select(1);
    e.child<QCheckBox>("EPscChk")->click();
    QSignalSpy changed(e.list()->model(), &QAbstractItemModel::dataChanged);
    for (int row : {0, 1, 2, 1})
        e.select(row);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_TRUE(e.child<QCheckBox>("EPscChk")->isChecked());
    EXPECT_EQ(e.cell(1, 1), "√");
    EXPECT_EQ(e.cell(0, 1), "");
}

// A missing description file and a picture that does not decode: the editor
// opens all the same and says so, once each, when the picture is first shown.
TEST(PicEditorWindow, DamagedLibraryOpensAndTellsOnce) {
    Editor e;
    e.lib.write(kPictures);
    QFile::remove(e.lib.description("P2"));
    WriteAll(e.lib.stored("P1"), "not a picture");
    e.frm = std::make_unique<TKestrixFrm>(e.lib.dir.path(), e.prompts);
    e.frm->show();
    e.child<QPushButton>("IntoPicEditBtn")->click();
    ASSERT_EQ(e.shown(), "PicEditPnl");
    EXPECT_TRUE(e.prompts.messages.isEmpty());
    e.select(2);
    e.select(0);
    e.select(2);
    ASSERT_EQ(e.prompts.messages.size(), 1);
    EXPECT_TRUE(e.prompts.messages[0].startsWith(
        "图片\"P2\"的说明文件无法读取，说明暂按空白显示；只要不编辑说明，"
        "保存时不会用空白覆盖它：\n"));
    EXPECT_TRUE(e.prompts.messages[0].contains(QDir::toNativeSeparators(e.lib.description("P2"))));
    EXPECT_FALSE(e.prompts.messages[0].contains("P1"));
    e.select(1);
    e.select(0);
    e.select(1);
    ASSERT_TRUE(WaitFor([&] { return e.prompts.messages.size() == 2; }));
    // The visit again: the panel has heard of the failure once the loader
    // answers the newest request, and tells nothing new.
    QSignalSpy failed(e.child<QWidget>("PicEditPnl")->findChild<PreviewLoader*>(),
                      &PreviewLoader::failed);
    e.select(0);
    e.select(1);
    const QString p1 = e.lib.library().storedPicturePath("P1");
    ASSERT_TRUE(
        WaitFor([&] { return !failed.isEmpty() && failed.last().value(0).toString() == p1; }));
    ASSERT_EQ(e.prompts.messages.size(), 2);
    EXPECT_TRUE(e.prompts.messages[1].contains("P1"));
    EXPECT_FALSE(e.child<QLabel>("EPImg")->isVisible());
    EXPECT_EQ(e.edit("EPtmEdt")->text(), "午后");
    e.select(2);
    EXPECT_EQ(e.cell(2, 8), "有");
    EXPECT_EQ(e.child<QPlainTextEdit>("EPsmEdt")->toPlainText(), "");
    EXPECT_EQ(e.prompts.messages.size(), 2);
    EXPECT_TRUE(e.prompts.errors.isEmpty());
}

TEST(PicEditorWindow, EmptyCatalogueOpensAnEmptyEditor) {
    Editor e;
    e.open();
    e.child<QPushButton>("EPExitBtn")->click();
    WriteAll(e.lib.dir.file("PicInfo"), QByteArray());
    e.child<QPushButton>("IntoPicEditBtn")->click();
    ASSERT_EQ(e.shown(), "PicEditPnl");
    EXPECT_EQ(e.rows(), 0);
    // Nothing of the last visit's picture is left in the form.
    EXPECT_EQ(e.edit("EPtmEdt")->text(), "");
    EXPECT_EQ(e.child<QPlainTextEdit>("EPsmEdt")->toPlainText(), "");
    EXPECT_EQ(e.child<QLabel>("ENowTSPnl")->text(), "");
    e.child<QToolButton>("EPSearchDownBtn")->click();
    e.child<QPushButton>("EPShortBtn")->click();
    e.trigger("EPRestoreNowData");
    EXPECT_EQ(e.prompts.messages.value(0), "后面已没有符合搜索条件的图片了！");
    EXPECT_TRUE(e.prompts.errors.isEmpty());
}

// A description file holding bytes that are no GBK character (a lone first byte
// left by a cut, a byte no character starts with) keeps them: untouched, it is
// written back byte for byte; typed into, only what was typed changes.
TEST(PicEditorWindow, DescriptionBytesThatAreNoCharacterSurviveEditing) {
    Editor e;
    e.open();
    const QByteArray odd =
        Gbk("海边") + QByteArray("\x81\r\n\xFF", 4) + Gbk("说明") + QByteArray("\xB5", 1);
    WriteAll(e.lib.description("P0"), odd);
    e.child<QPushButton>("EPExitBtn")->click();
    e.child<QPushButton>("IntoPicEditBtn")->click();

    e.select(2);
    e.type(e.edit("EPtmEdt"), "Sea");
    e.prompts.answers = {true};
    e.child<QPushButton>("EPSaveBtn")->click();
    EXPECT_EQ(ReadAll(e.lib.description("P0")), odd);

    e.select(0);
    auto* memo = e.child<QPlainTextEdit>("EPsmEdt");
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, "!");
    e.prompts.answers = {true};
    e.child<QPushButton>("EPSaveBtn")->click();
    EXPECT_EQ(ReadAll(e.lib.description("P0")), odd + "!");
    EXPECT_TRUE(e.prompts.errors.isEmpty()) << e.prompts.errors.join('\n').toStdString();
}

} // namespace
