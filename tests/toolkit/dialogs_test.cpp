#include "common/playback.h"
#include "common/programdir.h"
#include "toolkit/opener.h"
#include "toolkit/prompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

namespace {

// Runs `inspect` on the file dialog once it is open, then closes it with `accept`.
void WhenDialogOpens(const std::function<void(QFileDialog&)>& inspect, bool accept) {
    QTimer::singleShot(0, [=] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible()) {
                inspect(*dialog);
                QDialog* box = dialog;
                accept ? box->accept() : box->reject();
                return;
            }
        }
        ADD_FAILURE() << "no file dialog opened";
    });
}

// The first dialog opens in the folder it is given; a later one, given another,
// opens where the last one was left.
TEST(FileDialog, ShowsFiltersPreviewsPicturesAndReopensWhereLeft) {
    ProgramDir dir, pictures, music;
    QImage(40, 30, QImage::Format_RGB888).save(dir.file("a.jpg"), "JPG");
    DialogPrompts prompts;
    const QStringList filters = {QStringLiteral("All (*.jpg;*.jpeg;*.bmp)"),
                                 QStringLiteral("Bitmaps (*.bmp)")};

    QString openedIn;
    WhenDialogOpens(
        [&](QFileDialog& d) {
            EXPECT_EQ(d.directory().absolutePath() + QLatin1Char('/'), pictures.path());
            EXPECT_EQ(d.windowTitle(), QStringLiteral("调入图片文件"));
            EXPECT_EQ(d.nameFilters(),
                      (QStringList{"All (*.jpg *.jpeg *.bmp)", "Bitmaps (*.bmp)"}));
            d.setDirectory(dir.path());
            d.selectFile(dir.file("a.jpg"));
            emit d.currentChanged(dir.file("a.jpg"));
            auto* image = d.findChild<QLabel*>("FilePreviewImg");
            ASSERT_NE(image, nullptr);
            EXPECT_FALSE(image->isHidden());
            EXPECT_EQ(image->size(), QSize(164, 123));
        },
        true);
    EXPECT_EQ(prompts.openFiles(QStringLiteral("调入图片文件"), filters, pictures.path()),
              QStringList{dir.file("a.jpg")});

    WhenDialogOpens(
        [&](QFileDialog& d) {
            openedIn = d.directory().absolutePath() + QLatin1Char('/');
            EXPECT_EQ(d.findChild<QWidget*>("FilePreviewPnl"), nullptr) << "music has no preview";
        },
        false);
    EXPECT_TRUE(
        prompts.openFiles(QStringLiteral("调入音乐文件"), {"Mp3 File (*.mp3)"}, music.path())
            .isEmpty());
    EXPECT_EQ(openedIn, dir.path());
}

// Every question deletes or overwrites on Yes, so Enter and Esc answer No; the
// buttons speak the program's language once Qt's translation is loaded.
TEST(QuestionBox, DefaultsToNoAndSpeaksChinese) {
    ASSERT_TRUE(LoadQtTranslation(*QCoreApplication::instance()))
        << "Qt's Chinese translation (qt6-translations-l10n) is not installed";
    const auto box = MakeQuestionBox(nullptr, QStringLiteral("确定吗？"));
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::No));
    EXPECT_TRUE(box->button(QMessageBox::Yes)->text().contains(QStringLiteral("是")))
        << box->button(QMessageBox::Yes)->text().toStdString();
    EXPECT_TRUE(box->button(QMessageBox::No)->text().contains(QStringLiteral("否")))
        << box->button(QMessageBox::No)->text().toStdString();
}

// A key ("Return", "Enter", "Escape") or the button with that text, pressed on a box.
void Press(QMessageBox& box, const char* press) {
    const QString what = QString::fromUtf8(press);
    const std::pair<const char*, Qt::Key> keys[] = {
        {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Escape", Qt::Key_Escape}};
    for (const auto& [name, key] : keys)
        if (what == QLatin1String(name)) {
            QTest::keyClick(&box, key);
            return;
        }
    for (QAbstractButton* b : box.buttons())
        if (b->text() == what)
            b->click();
}

// The question before leaving unsaved work: Enter saves, Esc stays, and the
// third button drops the work.
TEST(SaveQuestionBox, EnterSavesEscapeCancels) {
    const struct {
        const char* press;
        SaveChoice answer;
    } cases[] = {{"Return", SaveChoice::Save},
                 {"Enter", SaveChoice::Save},
                 {"Escape", SaveChoice::Cancel},
                 {"不保存", SaveChoice::Discard}};
    for (const auto& c : cases) {
        const auto box =
            MakeSaveQuestionBox(nullptr, QStringLiteral("编辑的内容还没有保存，要保存吗？"));
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        Press(*box, c.press);
        EXPECT_FALSE(box->isVisible()) << c.press;
        EXPECT_EQ(SaveQuestionAnswer(*box), c.answer) << c.press;
    }
}

// An offer of choices: each choice is its button, and Enter and Esc, pressed
// out of habit after the message before it, choose nothing.
TEST(ChoiceBox, EachButtonIsItsChoiceAndKeysChooseNothing) {
    const QStringList choices = {QStringLiteral("观看像册"), QStringLiteral("用浏览器观看"),
                                 QStringLiteral("打开像册文件夹")};
    const struct {
        const char* press;
        std::optional<int> answer;
    } cases[] = {{"Return", std::nullopt},
                 {"Escape", std::nullopt},
                 {"观看像册", 0},
                 {"打开像册文件夹", 2},
                 {"关闭", std::nullopt}};
    for (const auto& c : cases) {
        const auto box = MakeChoiceBox(nullptr, QStringLiteral("要现在打开这本像册吗？"), choices);
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        QStringList texts;
        for (QAbstractButton* b : box->buttons())
            texts << b->text();
        texts.sort();
        QStringList expected = choices + QStringList{QStringLiteral("关闭")};
        expected.sort();
        EXPECT_EQ(texts, expected);
        Press(*box, c.press);
        EXPECT_FALSE(box->isVisible()) << c.press;
        EXPECT_EQ(ChoiceAnswer(*box), c.answer) << c.press;
    }
}

// The desktop's opener starts a program apart from this one, in the folder
// given: the program here writes where it runs and its argument.
TEST(DesktopOpener, StartsTheProgramInItsWorkingFolder) {
    QTemporaryDir folder;
    const QString told = folder.filePath(QStringLiteral("told"));
    DesktopOpener opener;
    ASSERT_TRUE(
        opener.startProgram(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"),
                             QStringLiteral("printf '%s %s' \"$(pwd -P)\" \"$0\" > told.part "
                                            "&& mv told.part told"),
                             QStringLiteral("像册")},
                            folder.path()));
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(told); }, 20000));
    EXPECT_EQ(QString::fromUtf8(ReadAll(told)),
              QFileInfo(folder.path()).canonicalFilePath() + QStringLiteral(" 像册"));
    EXPECT_FALSE(opener.startProgram(folder.filePath(QStringLiteral("none")), {}, folder.path()));
}

} // namespace
