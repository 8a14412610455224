/*
 * Checks that both album viewers answer the same keys. Each key from a table is pressed on a
 * freshly reset window, and the test then reads back the shown position, whether the slideshow
 * runs and whether the window is full screen. Open writes an album of the chosen kind and builds
 * the matching window. Position and PositionOf read and format the position the way each window
 * shows it. The parameterised test runs once per kind, and a second test checks that the music
 * viewer's on-demand part takes the keys until Escape closes it.
 */
#include "viewer/albumfolder.h"
#include "viewer/viewerprobe.h"

#include "media/musicplayer.h"
#include "viewer/windows/see1frm.h"
#include "viewer/windows/see2frm.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// Both windows follow the one key map of viewer/core/viewerkeys.h.

namespace {

// One row per key, giving what the window should show after that key.
struct KeyCase {
    Qt::Key key;
    int picture; // shown after the key, from 1
    bool slideshow;
    bool fullScreenInStandard; // the music viewer has no full screen
};

// Each key is pressed on the second of three pictures, the slideshow running.
constexpr KeyCase kKeys[] = {
    {Qt::Key_Left, 1, true, false},      {Qt::Key_PageUp, 1, true, false},
    {Qt::Key_Backspace, 1, true, false}, {Qt::Key_Right, 3, true, false},
    {Qt::Key_PageDown, 3, true, false},  {Qt::Key_Home, 1, true, false},
    {Qt::Key_End, 3, true, false},       {Qt::Key_Space, 2, false, false},
    {Qt::Key_F11, 2, true, true},        {Qt::Key_Escape, 2, true, false},
    {Qt::Key_A, 2, true, false},
};

std::unique_ptr<ViewerWindow> Open(AlbumKind kind, const AlbumFolder& folder, MusicPlayer& player) {
    if (kind == AlbumKind::Standard) {
        WriteStandardAlbum(folder);
        return std::make_unique<TSee1Frm>(folder.path(), player);
    }
    WriteMusicCollection(folder);
    return std::make_unique<TSee2Frm>(folder.path(), player);
}

// Each window shows the position in its own label: "PPosLab" in the standard viewer and
// "PPosTSPnl" in the music viewer.
QString Position(AlbumKind kind, ViewerWindow& window) {
    return kind == AlbumKind::Standard ? Text(window, "PPosLab") : Text(window, "PPosTSPnl");
}

// For picture 2 this gives "第 2 张，共 3 张" in the standard viewer and "2 / 3" in the music viewer.
QString PositionOf(AlbumKind kind, int picture) {
    return kind == AlbumKind::Standard ? QStringLiteral("第 %1 张，共 3 张").arg(picture)
                                       : QStringLiteral("%1 / 3").arg(picture);
}

class ViewerKeys : public ::testing::TestWithParam<AlbumKind> {};

} // namespace

TEST_P(ViewerKeys, DoWhatTheKeyMapSays) {
    const AlbumKind kind = GetParam();
    AlbumFolder folder;
    SdlMusicPlayer player;
    const std::unique_ptr<ViewerWindow> window = Open(kind, folder, player);
    window->show();
    for (const KeyCase& c : kKeys) {
        SCOPED_TRACE(QTest::toString(c.key));
        // show takes a place from 0, so 1 is the second picture, shown as "2". Resetting the
        // picture and the slideshow before each key keeps every case independent of the one before
        // it.
        window->pictures().show(1);
        window->pictures().slideshow().setRunning(true);
        QTest::keyClick(window.get(), c.key);
        EXPECT_EQ(Position(kind, *window), PositionOf(kind, c.picture));
        EXPECT_EQ(window->pictures().slideshow().isRunning(), c.slideshow);
        EXPECT_EQ(window->isFullScreen(), kind == AlbumKind::Standard && c.fullScreenInStandard);
        // Full screen is left before the next case so that it cannot carry over.
        if (window->isFullScreen()) {
            QTest::keyClick(window.get(), Qt::Key_Escape);
            EXPECT_FALSE(window->isFullScreen()) << "Escape leaves full screen";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ViewerKeys,
                         ::testing::Values(AlbumKind::Standard, AlbumKind::MusicCollection),
                         [](const auto& test) {
                             // Gives readable test names instead of the enum's value.
                             return test.param == AlbumKind::Standard ? "Standard" : "Music";
                         });

// The on-demand part lies over the picture: while it is open the picture keys
// do nothing, and Escape closes it.
TEST(ViewerKeys, OnDemandPartTakesTheKeysUntilEscape) {
    AlbumFolder folder;
    SdlMusicPlayer player;
    const std::unique_ptr<ViewerWindow> window = Open(AlbumKind::MusicCollection, folder, player);
    window->show();
    // Clicking MSelectBtn opens the on-demand part, SelectPnl.
    Find<QPushButton>(*window, "MSelectBtn")->click();
    QWidget* part = Find(*window, "SelectPnl");
    ASSERT_TRUE(part->isVisible());
    // If these keys reached the pictures, they would move to 2 and then 3 and stop the slideshow.
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_End, Qt::Key_Space})
        QTest::keyClick(window.get(), key);
    // Still on the first picture, with the slideshow untouched by Space.
    EXPECT_EQ(Text(*window, "PPosTSPnl"), QStringLiteral("1 / 3"));
    EXPECT_TRUE(window->pictures().slideshow().isRunning());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(part->isVisible());
    // Once the part is closed, the picture keys work again: Right moves from 1 to 2.
    QTest::keyClick(window.get(), Qt::Key_Right);
    EXPECT_EQ(Text(*window, "PPosTSPnl"), QStringLiteral("2 / 3"));
}
