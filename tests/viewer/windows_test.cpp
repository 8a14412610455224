/*
 * Drives the two album viewer windows, TSee1Frm and TSee2Frm, over a temporary AlbumFolder and a
 * real SdlMusicPlayer, and reads what they show through the probe helpers Find, Text, Picture and
 * Notice, which look up child controls by object name. Each test writes an album into the folder
 * before the window is built on its path and the player, shows the window, then sends keys, button
 * clicks, mouse events or model edits. It then compares label texts, playback and slideshow state.
 * The parameterised BadAlbums suite spoils one part of a freshly written album per case and checks
 * the text in the picture's place and the notice bar.
 */
#include "viewer/albumfolder.h"
#include "viewer/viewerprobe.h"

#include "media/musicplayer.h"
#include "viewer/windows/see1frm.h"
#include "viewer/windows/see2frm.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

TEST(StandardViewer, ShowsThePictureWithItsTextsAndStepsOn) {
    AlbumFolder folder;
    WriteStandardAlbum(folder);
    SdlMusicPlayer player;
    TSee1Frm window(folder.path(), player);
    window.show();

    // ShowsPicture keeps polling until the picture view holds a non-null picture; the assert ends
    // the test there if it never does, since every label check below assumes the first record is
    // on screen.
    ASSERT_TRUE(ShowsPicture(window));
    EXPECT_EQ(Text(window, "PtmLab"), QStringLiteral("外婆的生日"));
    EXPECT_EQ(Text(window, "PsjLab"), QStringLiteral("2019年05月01日"));
    EXPECT_EQ(Text(window, "PddLab"), QStringLiteral("杭州"));
    EXPECT_EQ(Text(window, "PflLab"), QStringLiteral("家庭"));
    // The standard album holds three records, so the position label counts from 1 of 3.
    EXPECT_EQ(Text(window, "PPosLab"), QStringLiteral("第 1 张，共 3 张"));
    EXPECT_EQ(Find<QPlainTextEdit>(window, "PsmMemo")->toPlainText(),
              QStringLiteral("那天全家都来了。\n外婆笑得很开心。"));
    EXPECT_EQ(Text(window, "MmcLab"), QStringLiteral("♪  茉莉花"));
    EXPECT_TRUE(window.music().isPlaying());
    EXPECT_TRUE(window.pictures().slideshow().isRunning());
    EXPECT_TRUE(Notice(window).isEmpty());

    // Waits until record 1, the second picture, is prepared, so the non-null check after the key
    // press tests the picture made ready ahead rather than racing its load.
    ASSERT_TRUE(WaitFor([&] { return window.pictures().isPrepared(1); }));
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_EQ(Text(window, "PtmLab"), QStringLiteral("登长城"));
    EXPECT_EQ(Text(window, "PddLab"), QStringLiteral("北京八达岭"));
    EXPECT_TRUE(Find<QPlainTextEdit>(window, "PsmMemo")->toPlainText().isEmpty());
    EXPECT_FALSE(Picture(window).picture().isNull()) << "prepared ahead";

    QTest::keyClick(&window, Qt::Key_End);
    EXPECT_EQ(Text(window, "PPosLab"), QStringLiteral("第 3 张，共 3 张"));
    // The last record has no date or place entered, and both labels show a dash instead of staying
    // empty.
    EXPECT_EQ(Text(window, "PsjLab"), QStringLiteral("—")) << "no date entered";
    EXPECT_EQ(Text(window, "PddLab"), QStringLiteral("—"));
    QTest::keyClick(&window, Qt::Key_Home);
    EXPECT_EQ(Text(window, "PtmLab"), QStringLiteral("外婆的生日"));

    // Space stops the running slideshow; the play button then pauses the music, and the music
    // label gains a paused suffix after the title.
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_FALSE(window.pictures().slideshow().isRunning());
    Find<QPushButton>(window, "MPlayBtn")->click();
    EXPECT_TRUE(window.music().isPaused());
    EXPECT_EQ(Text(window, "MmcLab"), QStringLiteral("♪  茉莉花（已暂停）"));
}

TEST(StandardViewer, ThousandPicturesReadOnlyTheThumbnailsInSight) {
    AlbumFolder folder;
    QByteArray records;
    // Every record gets a numbered title and its number as id bytes, but only picture 1 gets a
    // full picture while all 1000 get thumbnails, so a list that read every thumbnail would drive
    // reads() to 1000.
    for (int n = 1; n <= 1000; ++n)
        records +=
            PicRecord(QStringLiteral("第%1张").arg(n), {}, {}, {}, false, QByteArray::number(n));
    folder.writePic(records);
    folder.writePicture(1);
    for (int n = 1; n <= 1000; ++n)
        folder.writeThumbnail(n);
    SdlMusicPlayer player;
    TSee1Frm window(folder.path(), player);
    window.show();
    ASSERT_TRUE(ShowsPicture(window));
    EXPECT_EQ(window.thumbnails().rowCount(), 1000);
    // Fewer than 40 reads means only the rows in sight were loaded.
    EXPECT_LT(window.thumbnails().reads(), 40);
    QTest::keyClick(&window, Qt::Key_End);
    // A WaitFor whose condition never holds serves as a fixed pause, letting the rows near the end
    // load after End is pressed; the bound of 80 allows about one more screenful.
    WaitFor([] { return false; }, 50);
    EXPECT_EQ(Text(window, "PtmLab"), QStringLiteral("第1000张"));
    EXPECT_LT(window.thumbnails().reads(), 80);
}

TEST(MusicViewer, IsTheBorderlessWindowWithItsControls) {
    AlbumFolder folder;
    WriteMusicCollection(folder);
    SdlMusicPlayer player;
    TSee2Frm window(folder.path(), player);
    window.show();

    // The music viewer has a fixed size and no platform frame, so BTPnl carries the title text in
    // place of the system title bar.
    EXPECT_EQ(window.size(), QSize(625, 384));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(Text(window, "BTPnl"), window.windowTitle()) << "its own title bar";
    EXPECT_EQ(Find(window, "Pnl")->size(), QSize(400, 300));
    // Pairs of object name and expected caption; each caption is decoded from UTF-8 and compared
    // exactly.
    const std::pair<const char*, const char*> buttons[] = {
        {"FlatButton1", "r"},      {"FlatButton6", "0"},
        {"MPrevBtn", "9"},         {"MNextBtn", ":"},
        {"MOneRotateBtn", "q"},    {"MSelectBtn", "点播"},
        {"PPrevBtn", "上一张"},    {"PAutoBtn", "停止自动"},
        {"PNextBtn", "下一张"},    {"MPlaySelectBtn", "播放已点播的曲目"},
        {"MUnSelectBtn", "放 弃"}, {"FlatButton2", "r"}};
    for (const auto& [name, caption] : buttons) {
        // Find already records a failure for a missing control, so the if only skips the caption
        // check for it.
        if (auto* b = Find<QPushButton>(window, name)) {
            EXPECT_EQ(b->text(), QString::fromUtf8(caption)) << name;
        }
    }
    EXPECT_NE(Find<QPushButton>(window, "MAllRotateBtn"), nullptr);
    EXPECT_EQ(Find(window, "MRotateTSPnl")->toolTip(), QStringLiteral("正在单曲循环模式"));
    for (const char* name : {"FLIndexCmb", "FGIndexCmb", "LYIndexCmb", "SJIndexCmb", "YCIndexCmb"})
        EXPECT_NE(Find<QComboBox>(window, name), nullptr);
}

// Each window's look is compiled into the program and Qt reads all of it: a
// sheet left out of the build or a rule it cannot parse would leave the window
// in the platform's colours.
TEST(ViewerLooks, StyleSheetsAreCompiledInAndRead) {
    // Static because the handler is a captureless lambda turned into a plain function pointer and
    // cannot capture a local; cleared because a static outlives one run of the test.
    static QStringList refused;
    refused.clear();
    // Keeps the previous handler for the restore below; any message mentioning stylesheet, in any
    // case, is collected as refused.
    const QtMessageHandler before =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (text.contains(QLatin1String("stylesheet"), Qt::CaseInsensitive))
                refused << text;
        });
    const auto check = [](QWidget& window) {
        window.show();
        // Lets the events queued by show run, so warnings raised while the sheet is applied arrive
        // while this handler is installed.
        QApplication::processEvents();
        // The window's sheet must name the window's own class, so an empty sheet or one meant for
        // the other window fails.
        EXPECT_TRUE(window.styleSheet().contains(QLatin1String(window.metaObject()->className())));
        EXPECT_TRUE(Find(window, "NoticeLab")->styleSheet().startsWith(QLatin1String("/*")));
    };
    {
        AlbumFolder folder;
        WriteStandardAlbum(folder);
        SdlMusicPlayer player;
        TSee1Frm window(folder.path(), player);
        check(window);
    }
    {
        AlbumFolder folder;
        WriteMusicCollection(folder);
        SdlMusicPlayer player;
        TSee2Frm window(folder.path(), player);
        check(window);
    }
    // Restored before the final check, so later tests log through the original handler.
    qInstallMessageHandler(before);
    EXPECT_TRUE(refused.isEmpty()) << refused.join(QLatin1Char('\n')).toStdString();
}

TEST(MusicViewer, ShowsTitleAndPositionAndStepsOn) {
    AlbumFolder folder;
    WriteMusicCollection(folder);
    SdlMusicPlayer player;
    TSee2Frm window(folder.path(), player);
    window.show();

    ASSERT_TRUE(ShowsPicture(window));
    EXPECT_EQ(Text(window, "PtmTSPnl"), QStringLiteral("海边日出"));
    EXPECT_EQ(Text(window, "PPosTSPnl"), QStringLiteral("1 / 3"));
    // The picture fits the 400-pixel width of the Pnl panel checked in the borderless-window test.
    EXPECT_LE(Picture(window).picture().width(), 400);
    auto* slideshow = Find<QPushButton>(window, "PAutoBtn");
    EXPECT_TRUE(slideshow->isChecked()) << "the slideshow runs";
    EXPECT_EQ(slideshow->text(), QStringLiteral("停止自动"));

    Find<QPushButton>(window, "PNextBtn")->click();
    EXPECT_EQ(Text(window, "PtmTSPnl"), QStringLiteral("雪后的院子"));
    EXPECT_EQ(Text(window, "PPosTSPnl"), QStringLiteral("2 / 3"));
    // Two steps back from 2 of 3 go to 1 and then wrap to the last picture, 3 of 3.
    Find<QPushButton>(window, "PPrevBtn")->click();
    Find<QPushButton>(window, "PPrevBtn")->click();
    EXPECT_EQ(Text(window, "PPosTSPnl"), QStringLiteral("3 / 3"));

    EXPECT_TRUE(window.music().isPlaying()) << "music starts with the album";
    EXPECT_EQ(Text(window, "MmcTSPnl"), QStringLiteral("茉莉花"));
    // startsWith because the label holds more after the track position.
    EXPECT_TRUE(Text(window, "MPosTSPnl").startsWith(QStringLiteral("1 / 4")));
    Find<QPushButton>(window, "MNextBtn")->click();
    EXPECT_EQ(Text(window, "MmcTSPnl"), QStringLiteral("月亮代表我的心"));

    // One-track repeat shows the MRotateTSPnl marker, and all-track repeat hides it again.
    Find<QPushButton>(window, "MOneRotateBtn")->click();
    EXPECT_EQ(window.music().playlist().repeat(), Repeat::One);
    EXPECT_FALSE(Find(window, "MRotateTSPnl")->isHidden());
    Find<QPushButton>(window, "MAllRotateBtn")->click();
    EXPECT_EQ(window.music().playlist().repeat(), Repeat::All);
    EXPECT_TRUE(Find(window, "MRotateTSPnl")->isHidden());

    // Clicking unchecks the toggle button, stops the slideshow and swaps the caption; Space then
    // restarts it and restores the caption.
    slideshow->click();
    EXPECT_FALSE(window.pictures().slideshow().isRunning());
    EXPECT_FALSE(slideshow->isChecked());
    EXPECT_EQ(slideshow->text(), QStringLiteral("进入自动"));
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_TRUE(window.pictures().slideshow().isRunning());
    EXPECT_EQ(slideshow->text(), QStringLiteral("停止自动"));
}

TEST(MusicViewer, OnDemandChoiceBecomesThePlaylist) {
    AlbumFolder folder;
    WriteMusicCollection(folder);
    SdlMusicPlayer player;
    TSee2Frm window(folder.path(), player);
    window.show();

    Find<QPushButton>(window, "MSelectBtn")->click();
    ASSERT_FALSE(Find(window, "SelectPnl")->isHidden());
    auto* type = Find<QComboBox>(window, "FLIndexCmb");
    auto* style = Find<QComboBox>(window, "FGIndexCmb");
    // The type list opens with an item that applies no filter.
    EXPECT_EQ(type->itemText(0), QStringLiteral("全部"));
    type->setCurrentText(QStringLiteral("流行"));
    style->setCurrentText(QStringLiteral("抒情"));

    QAbstractItemModel* list = Find<QListView>(window, "MusicLst")->model();
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->index(0, 0).data().toString(), QStringLiteral("月亮代表我的心"));
    EXPECT_EQ(list->index(1, 0).data().toString(), QStringLiteral("东方之珠"));
    EXPECT_EQ(Text(window, "MSearchCountTSLab"), QStringLiteral("符合点播条件的曲目：2首"));
    // The play-selection button stays disabled while no track is checked.
    EXPECT_FALSE(Find<QPushButton>(window, "MPlaySelectBtn")->isEnabled());

    // Row 1 is checked first; narrowing by singer then leaves one row, and the count of 2 shows a
    // checked track stays chosen after it leaves the list.
    list->setData(list->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    Find<QComboBox>(window, "YCIndexCmb")->setCurrentText(QStringLiteral("邓丽君"));
    ASSERT_EQ(list->rowCount(), 1);
    list->setData(list->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(Text(window, "MCheckedCountTSLab"), QStringLiteral("已选择将播放的曲目：2首"));

    Find<QPushButton>(window, "MPlaySelectBtn")->click();
    EXPECT_TRUE(Find(window, "SelectPnl")->isHidden());
    // The playlist lists the chosen tracks as 1 and 3 and starts with the track that was checked
    // second.
    EXPECT_EQ(window.music().playlist().tracks(), (QList<int>{1, 3}));
    EXPECT_EQ(Text(window, "MmcTSPnl"), QStringLiteral("月亮代表我的心"));
    EXPECT_TRUE(Text(window, "MPosTSPnl").startsWith(QStringLiteral("1 / 2")));

    Find<QPushButton>(window, "MSelectBtn")->click();
    // Giving up hides the panel and clears the checks but leaves the playlist chosen before.
    Find<QPushButton>(window, "MUnSelectBtn")->click();
    EXPECT_TRUE(Find(window, "SelectPnl")->isHidden());
    EXPECT_EQ(Text(window, "MCheckedCountTSLab"), QStringLiteral("已选择将播放的曲目：0首"));
    EXPECT_EQ(window.music().playlist().tracks(), (QList<int>{1, 3})) << "giving up plays on";
}

// The frameless window moves by its title bar, while the left button holds it.
TEST(MusicViewer, TitleBarDragsTheWindow) {
    AlbumFolder folder;
    WriteMusicCollection(folder);
    SdlMusicPlayer player;
    TSee2Frm window(folder.path(), player);
    window.show();
    QWidget* bar = Find(window, "BTPnl");
    ASSERT_NE(bar, nullptr);
    // Sends a synthetic event straight to the title bar, with the local point mapped from the
    // global one; a release holds no buttons, while a press or move holds the given one.
    const auto mouse = [bar](QEvent::Type type, QPoint global, Qt::MouseButton button) {
        QMouseEvent event(type, bar->mapFromGlobal(QPointF(global)), QPointF(global), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                          Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    const QPoint start = window.pos();
    // A point inside the title bar, away from its buttons.
    const QPoint grip = bar->mapToGlobal(QPoint(40, 10));

    mouse(QEvent::MouseButtonPress, grip, Qt::RightButton);
    mouse(QEvent::MouseMove, grip + QPoint(30, 20), Qt::RightButton);
    EXPECT_EQ(window.pos(), start) << "the right button does not hold the window";
    mouse(QEvent::MouseButtonRelease, grip + QPoint(30, 20), Qt::RightButton);

    mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    mouse(QEvent::MouseMove, grip + QPoint(30, 20), Qt::LeftButton);
    // While the left button holds, the window follows the pointer by the exact delta, 30 across
    // and 20 down.
    EXPECT_EQ(window.pos(), start + QPoint(30, 20));
    mouse(QEvent::MouseButtonRelease, grip + QPoint(30, 20), Qt::LeftButton);
    // A move with no button held after the release must not move the window again.
    mouse(QEvent::MouseMove, grip + QPoint(90, 90), Qt::NoButton);
    EXPECT_EQ(window.pos(), start + QPoint(30, 20)) << "released, it stays";
}

// One spoiled-album case: which album to write, how to damage it, and what the window should then
// show.
struct BadAlbum {
    const char* name;
    AlbumKind kind;
    std::function<void(const AlbumFolder&)> spoil;
    const char* pictureText; // part of the text in the picture's place, or empty: a picture shows
    const char* notice;      // part of the notices, or empty for none
};

// Gives Google Test the case's name to print instead of a dump of the struct's bytes.
void PrintTo(const BadAlbum& c, std::ostream* os) {
    *os << c.name;
}

class BadAlbums : public ::testing::TestWithParam<BadAlbum> {};

TEST_P(BadAlbums, SayWhatIsWrongAndGoOn) {
    const BadAlbum& c = GetParam();
    AlbumFolder folder;
    if (c.kind == AlbumKind::Standard)
        WriteStandardAlbum(folder);
    else
        WriteMusicCollection(folder);
    // Damages the freshly written album before the window is built, so the window only ever opens
    // the spoiled folder.
    c.spoil(folder);
    SdlMusicPlayer player;
    // Held as a QWidget so that either window type goes through the same checks.
    std::unique_ptr<QWidget> window;
    if (c.kind == AlbumKind::Standard)
        window = std::make_unique<TSee1Frm>(folder.path(), player);
    else
        window = std::make_unique<TSee2Frm>(folder.path(), player);
    window->show();

    // An empty pictureText means a real picture must show; the first character tells the two cases
    // apart.
    if (*c.pictureText) {
        EXPECT_TRUE(WaitFor([&] {
            return Picture(*window).text().contains(QString::fromUtf8(c.pictureText));
        })) << Picture(*window).text().toStdString();
    } else {
        EXPECT_TRUE(ShowsPicture(*window));
    }
    // Likewise, an empty notice means the bar must stay hidden.
    if (*c.notice) {
        EXPECT_TRUE(WaitFor([&] { return Notice(*window).contains(QString::fromUtf8(c.notice)); }))
            << Notice(*window).toStdString();
        // The bar is one line, even for a message that ends with a library's text.
        EXPECT_FALSE(Find<QLabel>(*window, "NoticeLab")->text().contains(QLatin1Char('\n')))
            << Notice(*window).toStdString();
    } else {
        EXPECT_TRUE(Notice(*window).isEmpty()) << Notice(*window).toStdString();
    }

    // Stepping through a bad album neither hangs nor crashes.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(window.get(), Qt::Key_Right);
    // A fixed pause lets work queued by the key presses run before the window, player and folder
    // are destroyed.
    WaitFor([] { return false; }, 100);
}

namespace {

// Deletes one file of the album's data folder by name; a failed removal is ignored.
void Remove(const AlbumFolder& f, const char* name) {
    QFile::remove(f.data(QString::fromUtf8(name)));
}

} // namespace

// Each case is named by its name field through the last lambda, so a failure reads as
// Cases/BadAlbums.SayWhatIsWrongAndGoOn/NoPicFile and so on.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadAlbums,
    ::testing::Values(
        BadAlbum{"NoPicFile", AlbumKind::Standard,
                 [](const AlbumFolder& f) { QFile::remove(f.path() + "pic"); },
                 "没有像册的图片目录", ""},
        BadAlbum{"EmptyPicFile", AlbumKind::MusicCollection,
                 [](const AlbumFolder& f) { f.writePic({}); }, "没有图片", ""},
        BadAlbum{"MissingPicture", AlbumKind::Standard,
                 [](const AlbumFolder& f) { Remove(f, "p1.jpg"); }, "缺失或已损坏", "p1.jpg"},
        BadAlbum{"UndecodablePicture", AlbumKind::MusicCollection,
                 [](const AlbumFolder& f) { f.writeData("p1.jpg", "garbage"); }, "缺失或已损坏",
                 "p1.jpg"},
        BadAlbum{"MissingThumbnail", AlbumKind::Standard,
                 [](const AlbumFolder& f) { Remove(f, "s2.jpg"); }, "", "s2.jpg"},
        BadAlbum{"MissingDescription", AlbumKind::Standard,
                 [](const AlbumFolder& f) { Remove(f, "w1"); }, "", "w1"},
        BadAlbum{"MissingMusic", AlbumKind::Standard,
                 [](const AlbumFolder& f) { Remove(f, "m1.wav"); }, "", "m1.wav"},
        BadAlbum{"UndecodableMusic", AlbumKind::MusicCollection,
                 [](const AlbumFolder& f) { f.writeData("m2.wav", "RIFF nonsense"); }, "",
                 "m2.wav"},
        BadAlbum{
            "TornPicIndex", AlbumKind::Standard,
            [](const AlbumFolder& f) { f.writePic(ReadAll(f.path() + "pic").left(90 * 2 + 17)); },
            "", "只显示其中完整的 2 张图片"},
        BadAlbum{"TornMusicIndex", AlbumKind::MusicCollection,
                 [](const AlbumFolder& f) { f.writeMusic(ReadAll(f.path() + "music").left(150)); },
                 "", "只播放其中完整的 1 首"},
        BadAlbum{"NumberLeavingTheAlbum", AlbumKind::MusicCollection,
                 [](const AlbumFolder& f) {
                     // A picture record whose file name climbs out of the album folder; opening it
                     // is refused, with a notice, and the picture's place shows the
                     // missing-or-damaged text.
                     f.writePic(LiteRecord(QStringLiteral("逃出"), "../../p1"));
                 },
                 "缺失或已损坏", "已拒绝打开"},
        BadAlbum{"AbsoluteMusicName", AlbumKind::MusicCollection,
                 [](const AlbumFolder& f) {
                     // A track whose file name is an absolute path; the window refuses to open it
                     // and says so, while its pictures still show.
                     f.writeMusic(
                         MusicRecord(QStringLiteral("外面"), {}, {}, {}, {}, {}, "/dev/zero"));
                 },
                 "", "已拒绝打开"}),
    [](const auto& test) { return std::string(test.param.name); });
