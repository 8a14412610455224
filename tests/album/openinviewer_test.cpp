#include "album/albumwriter.h"
#include "albumlibrary.h"
#include "common/playback.h"
#include "media/musicplayer.h"
#include "viewer/windows/see1frm.h"
#include "viewer/windows/see2frm.h"
#include "viewer/windows/viewerwidgets.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString Label(QWidget& window, const char* name) {
    auto* label = window.findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("(no %1)").arg(QLatin1String(name));
}

// From the libraries to what the family sees: an album the writer made from a
// real library opens in its own viewer, titled by the album's name, with the
// first picture, its texts and the music, for both album types.
TEST(GeneratedAlbum, OpensInItsViewer) {
    for (const AlbumType type : {AlbumType::Standard, AlbumType::MusicCollection}) {
        AlbumLibrary lib;
        lib.addPic({"1A2B01", "家庭", "海边", "旅游", "北戴河", "2003年07月14日", "第一天的海。"});
        lib.addPic({"1A2B02", "同学", "毕业"});
        lib.addPic({"1A2B03", "家庭", "生日"});
        lib.addSong({"a1.wav", "春天"});
        lib.addSong({"a2.wav", "未输入"});
        lib.writeCatalogues();
        QTemporaryDir out;
        const std::vector<char> ticked = {1, 1};
        const Library library = lib.library();
        const AlbumOrder order{lib.pictures, lib.music, ticked, Gbk("家庭"), type, out.path()};
        const AlbumResult result = AlbumWriter(library, order).write();
        EXPECT_TRUE(result.gaps.empty());

        SdlMusicPlayer player;
        std::unique_ptr<QWidget> window;
        if (type == AlbumType::Standard)
            window = std::make_unique<TSee1Frm>(result.folder, player);
        else
            window = std::make_unique<TSee2Frm>(result.folder, player);
        window->show();
        // The folder is "MyAlbum"; the name is the album's own, from the album.
        EXPECT_EQ(window->windowTitle(), type == AlbumType::Standard
                                             ? QStringLiteral("我的像册 — 家庭")
                                             : QStringLiteral("我的音乐像册 — 家庭"));
        // What the window opens with is checked before the event loop runs: the
        // first track lasts a fifth of a second, and the music moves on at its end.
        if (type == AlbumType::Standard) {
            EXPECT_EQ(Label(*window, "PtmLab"), QStringLiteral("海边"));
            EXPECT_EQ(Label(*window, "PddLab"), QStringLiteral("北戴河"));
            EXPECT_EQ(Label(*window, "PPosLab"), QStringLiteral("第 1 张，共 2 张"));
            EXPECT_EQ(window->findChild<QPlainTextEdit*>("PsmMemo")->toPlainText(),
                      QStringLiteral("第一天的海。"));
            EXPECT_EQ(Label(*window, "MmcLab"), QStringLiteral("♪  春天"));
        } else {
            EXPECT_EQ(Label(*window, "PtmTSPnl"), QStringLiteral("海边"));
            EXPECT_EQ(Label(*window, "PPosTSPnl"), QStringLiteral("1 / 2"));
            EXPECT_EQ(Label(*window, "MmcTSPnl"), QStringLiteral("春天"));
        }
        auto* picture = static_cast<PictureView*>(window->findChild<QWidget*>("PImg"));
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(WaitFor([&] { return !picture->picture().isNull(); }));
    }
}

} // namespace
