#include "common/jpegfixtures.h"
#include "common/playback.h"
#include "common/programdir.h"
#include "toolkit/previewloader.h"

#include <gtest/gtest.h>

namespace {

// Requests made faster than pictures load: only the newest one is answered,
// with the picture fitted to its box, and a cancelled one is not answered.
TEST(PreviewLoader, AnswersOnlyTheNewestRequest) {
    ProgramDir dir;
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        files << dir.file(QStringLiteral("p%1.jpg").arg(i));
        ASSERT_TRUE(WriteBytes(files.back(), MakeJpeg({.width = 1600 + 8 * i, .height = 1200})));
    }
    files << dir.file(QStringLiteral("gone.jpg"));
    PreviewLoader loader(nullptr);
    QStringList loaded, failed;
    QSize shown;
    QObject::connect(&loader, &PreviewLoader::loaded,
                     [&](const QString& path, const PreviewPicture& picture) {
                         loaded << path;
                         shown = picture.image.size();
                     });
    QObject::connect(&loader, &PreviewLoader::failed,
                     [&](const QString& path, const QString&) { failed << path; });

    for (const QString& file : files.mid(0, 4))
        loader.request(file, {231, 173});
    ASSERT_TRUE(WaitFor([&] { return !loaded.isEmpty(); }));
    // 1624 x 1200 fitted into 231 x 173: the width fills the box.
    EXPECT_EQ(shown, QSize(231, 170));

    // Answers come in the order of their requests: by the time a later one is
    // answered, an earlier one would have been.
    loader.request(files[4], {231, 173});
    ASSERT_TRUE(WaitFor([&] { return !failed.isEmpty(); }));
    EXPECT_EQ(failed, QStringList{files[4]});
    EXPECT_EQ(loaded, QStringList{files[3]});

    loaded.clear();
    loader.request(files[0], {231, 173});
    loader.cancel();
    loader.request(files[1], {231, 173});
    ASSERT_TRUE(WaitFor([&] { return !loaded.isEmpty(); }));
    EXPECT_EQ(loaded, QStringList{files[1]});
}

} // namespace
