#include "store/choices.h"
#include "store/textfield.h"
#include "toolkit/widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <QWidget>

namespace {

qsizetype Gbk(const QString& text) {
    return ToGbk(text).size();
}
// Line ends count as CR LF, as descriptions are stored.
qsizetype Stored(const QString& text) {
    return Gbk(text) + text.count(QLatin1Char('\n'));
}

// An insertion past the limit keeps what fits of its start; what was there
// before stays, and the cursor ends after what was kept.
TEST(FitInsertion, KeepsTheStartOfWhatWasInsertedThatFits) {
    const QString han = QStringLiteral("一二三四五六七八九十");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // outside the BMP
    const int oneEmoji = 1 + int(Gbk(emoji));
    const struct {
        const char* name;
        QString before, after;
        int limit;
        qsizetype (*bytes)(const QString&);
        QString fits;
        int cursor;
    } cases[] = {
        {"fits as it is", "ab", "abc", 4, Gbk, "abc", 3},
        {"typed at the end", "abcd", "abcde", 4, Gbk, "abcd", 4},
        {"pasted at the end", "", han + han, 20, Gbk, han, 10},
        {"a two-byte character is not halved", "abc", "abc" + han, 8, Gbk, "abc一二", 5},
        {"pasted in the middle", "ab|cd", "ab|" + han + "cd", 10, Gbk, "ab|一二cd", 5},
        {"over a selection", "ab[xy]cd", "ab" + han + "cd", 10, Gbk, "ab一二三cd", 5},
        {"a longer text may not grow", han + "xx", han + "xxy", 20, Gbk, han + "xx", 12},
        {"a full field takes nothing more", han, "一二" + han.mid(2, 1) + "ab" + han.mid(3), 20,
         Gbk, han, 3},
        {"surrogate pair kept whole", "a", "a" + emoji + emoji, oneEmoji, Gbk, "a" + emoji, 3},
        {"line ends count twice", "abc", "abc\nd\n", 7, Stored, "abc\nd", 5},
    };
    for (const auto& c : cases) {
        int cursor = -1;
        EXPECT_EQ(FitInsertion(c.before, c.after, c.limit, c.bytes, &cursor), c.fits) << c.name;
        EXPECT_EQ(cursor, c.cursor) << c.name;
    }
}

// The real edit: a paste, an input method's commit and typing past the field's
// limit insert what fits and tell the limit beside the edit; the limit is in
// the tool tip all along.
TEST(LimitedEdit, InsertsWhatFitsAndTellsTheLimit) {
    QWidget window;
    QLineEdit* edit = MakeEdit(&window, "TitleEdt", QRect(10, 10, 200, 22), 20);
    window.resize(300, 100);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(edit->toolTip(), "最多 10 个汉字（20 个字母或数字）");
    edit->setFocus();

    const QString fifteen = QStringLiteral("老城区街景老城区街景老城区街");
    QApplication::clipboard()->setText(fifteen);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), fifteen.left(10));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "最多 10 个汉字（20 个字母或数字）");
    QToolTip::hideText();

    edit->clear();
    QTest::keyClicks(edit, "abcdefghijklmnopqr");
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("街景"));
    QApplication::sendEvent(edit, &commit);
    EXPECT_EQ(edit->text(), "abcdefghijklmnopqr街");
    QTest::keyClicks(edit, "xyz");
    EXPECT_EQ(edit->text(), "abcdefghijklmnopqr街");
    EXPECT_EQ(edit->cursorPosition(), 19);
}

// The limit binds typing only. A text the program shows past it stays whole:
// the user may shorten it, and typing into it cannot make it longer. A number's
// edit keeps its digits the same way and takes no other character.
TEST(LimitedEdit, ProgramTextPastTheLimitStaysWholeAndCannotGrow) {
    const QString digits = QStringLiteral("-.0123456789");
    const QString name = QStringLiteral("Butterfly Lovers Concerto"); // 25 bytes
    const struct {
        const char* name;
        int bytes;
        QString only;
        QString shown;
        Qt::Key at;
        int erased; // backspaces before typing
        const char* typed;
        QString result;
    } cases[] = {
        {"as shown", 20, {}, name, Qt::Key_End, 0, "", name},
        {"typed at the end", 20, {}, name, Qt::Key_End, 0, "x", name},
        {"typed at the start", 20, {}, name, Qt::Key_Home, 0, "x", name},
        {"shortened", 20, {}, name, Qt::Key_End, 3, "", name.left(22)},
        {"shortened, then typed at", 20, {}, name, Qt::Key_End, 2, "ing", name.left(23)},
        {"a short text typed past the limit",
         20,
         {},
         "Lovers",
         Qt::Key_End,
         0,
         "Butterfly Concerto",
         "LoversButterfly Conc"},
        {"a number typed at", 4, digits, "10000", Qt::Key_End, 0, "7", "10000"},
        {"a number shortened", 4, digits, "10000", Qt::Key_End, 1, "", "1000"},
        {"a number takes digits only", 4, digits, "12", Qt::Key_End, 0, "a3x", "123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        QLineEdit* edit = MakeEdit(&window, "TitleEdt", QRect(10, 10, 200, 22), c.bytes);
        if (!c.only.isEmpty())
            edit->setValidator(new GbkLimit(c.bytes, edit, c.only));
        ShowWhole(edit, c.shown);
        window.resize(300, 100);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_EQ(edit->text(), c.shown);
        edit->setFocus();
        QTest::keyClick(edit, c.at);
        for (int i = 0; i < c.erased; ++i)
            QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->text(), c.result);
        QToolTip::hideText();
    }
}

// A field showing its placeholder is selected when the focus comes by a click
// or by Tab, so typing replaces it; any other text keeps the click's cursor.
TEST(LimitedEdit, PlaceholderIsSelectedOnFocus) {
    const struct {
        const char* text;
        bool byTab;
        const char* typed;
        const char* result;
    } cases[] = {
        {"未输入", false, "Old town", "Old town"},
        {"待定", false, "Trip", "Trip"},
        {"未输入", true, "Old town", "Old town"},
        {"Lake", false, "s", "Lakes"},
    };
    for (const auto& c : cases) {
        QWidget window;
        QLineEdit* before = MakeEdit(&window, "BeforeEdt", QRect(10, 10, 200, 22), 20);
        QLineEdit* edit = MakeEdit(&window, "TitleEdt", QRect(10, 40, 200, 22), 20);
        edit->setText(QString::fromUtf8(c.text));
        window.resize(300, 100);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        if (c.byTab) {
            before->setFocus();
            QTest::keyClick(before, Qt::Key_Tab);
        } else {
            const QPoint end(edit->width() - 4, edit->height() / 2);
            QTest::mouseClick(edit, Qt::LeftButton, {}, end);
        }
        ASSERT_TRUE(edit->hasFocus()) << c.text;
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.result)) << c.text << " tab " << c.byTab;
    }
}

// A date box refuses the keystroke that makes its date impossible and tells why
// beside it; a stored impossible date shows without a word and can be mended
// a digit at a time.
TEST(DateBox, RefusesImpossibleDatesAndTellsWhy) {
    QWidget window;
    QLineEdit* date = MakeMaskedBox(&window, "DateEdt", QStringLiteral("0000年00月00日;_"),
                                    QStringLiteral("0000年00月00日"), QRect(10, 10, 110, 20),
                                    NormaliseDateText, DateProblem);
    window.resize(300, 100);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    date->setFocus();
    date->clear();
    date->setCursorPosition(0);
    QTest::keyClicks(date, "20241345");
    EXPECT_EQ(MaskedBoxText(date), QStringLiteral("2024年1 月  日")) << "13, 14 and 15 refused";
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "没有“2024年15月00日”这一天：月份是 01 到 12，不知道时写 00。");
    QTest::keyClicks(date, "2");
    QTest::keyClicks(date, "31");
    EXPECT_EQ(date->text(), QStringLiteral("2024年12月31日"));
    QToolTip::hideText();

    ShowWhole(date, QStringLiteral("2023年02月30日"));
    EXPECT_EQ(date->text(), QStringLiteral("2023年02月30日")) << "shown as stored";
    EXPECT_FALSE(QToolTip::text().contains(QStringLiteral("2023年02月30日"))) << "without a word";
    date->setCursorPosition(9);
    QTest::keyClicks(date, "9");
    EXPECT_EQ(date->text(), QStringLiteral("2023年02月39日")) << "still impossible, not stuck";
    EXPECT_EQ(QToolTip::text(), "没有“2023年02月39日”这一天：2023年02月只有 28 天。");
    date->setCursorPosition(8);
    QTest::keyClicks(date, "1");
    EXPECT_EQ(date->text(), QStringLiteral("2023年02月19日"));
    date->setCursorPosition(8);
    QTest::keyClicks(date, "3");
    EXPECT_EQ(date->text(), QStringLiteral("2023年02月19日")) << "a date again: refused as typed";
    QToolTip::hideText();
}

} // namespace
