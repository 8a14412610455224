/*
 * Tests that PreviewLoader answers a burst of requests with only the newest, scales that picture
 * to fit the requested box, reports a missing file through failed, and answers nothing once a
 * request is cancelled.
 */
#include "common/jpegfixtures.h"
#include "common/playback.h"
#include "common/programdir.h"
#include "toolkit/previewloader.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Requests made faster than pictures load: only the newest one is answered,
// with the picture fitted to its box, and a cancelled one is not answered.
TEST(PreviewLoader, AnswersOnlyTheNewestRequest) {
    ProgramDir dir;
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        files << dir.file(QStringLiteral("p%1.jpg").arg(i));
        // The widths differ by 8 per file, so the answered size tells which file loaded: the
        // newest is 1624×1200.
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
    // The extra 200 ms gives any late answer to an older request time to show up in loaded.
    QTest::qWait(200);
    EXPECT_EQ(loaded, QStringList{files[3]});
    // The expected size is what FitToBox makes of 1624×1200 in a 231×173 box.
    EXPECT_EQ(shown, FitToBox({1624, 1200}, {231, 173}));

    loader.request(files[4], {231, 173});
    ASSERT_TRUE(WaitFor([&] { return !failed.isEmpty(); }));
    EXPECT_EQ(failed, QStringList{files[4]});

    loaded.clear();
    loader.request(files[0], {231, 173});
    // Cancelling right after the request must leave loaded empty even after 300 ms.
    loader.cancel();
    QTest::qWait(300);
    EXPECT_TRUE(loaded.isEmpty());
}

} // namespace
