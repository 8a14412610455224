/*
 * Tests the picture side of the viewer. LoadFitted scales a picture file into a box and turns it
 * upright by its orientation mark, or throws naming the file. PictureBrowser prepares the current
 * picture and its neighbours ahead, turns a failed file into a notice and goes round the list.
 * SlideshowClock emits advance only while it is running. HalvesJpeg, Reddish and Bluish let a test
 * see which way a picture was turned, with loose colour limits that allow for JPEG's colour
 * shifts.
 */
#include "viewer/albumfolder.h"

#include "common/jpegfixtures.h"
#include "common/playback.h"
#include "media/jpegcodec.h"
#include "store/error.h"
#include "viewer/core/browser.h"
#include "viewer/core/notices.h"
#include "viewer/core/pictures.h"
#include "viewer/core/slideshow.h"

#include <QImageReader>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Left half red, right half blue.
QByteArray HalvesJpeg(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height, Qt::red);
    // The right half takes width - width / 2 so that an odd width is covered: 641 splits into 320
    // and 321.
    p.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    // Painting is finished before the image is encoded.
    p.end();
    return EncodeJpeg(image, QStringLiteral("halves"));
}

bool Reddish(QRgb c) {
    return qRed(c) > 180 && qBlue(c) < 80;
}
bool Bluish(QRgb c) {
    return qBlue(c) > 180 && qRed(c) < 80;
}

} // namespace

TEST(LoadFitted, FitsLargePicturesAndLeavesSmallOnes) {
    AlbumFolder folder;
    folder.writePicture(1, 2400, 1800);
    folder.writePicture(2, 200, 150);
    folder.writePicture(3, 300, 1200);
    // 2400×1800 into 400×300 scales by one sixth to 400×300. 200×150 already fits and keeps its
    // size. 300×1200 is limited by its height, 300 / 1200 = 1/4, giving 75×300.
    EXPECT_EQ(LoadFitted(folder.data(QStringLiteral("p1.jpg")), {400, 300}).size(),
              QSize(400, 300));
    EXPECT_EQ(LoadFitted(folder.data(QStringLiteral("p2.jpg")), {400, 300}).size(),
              QSize(200, 150));
    EXPECT_EQ(LoadFitted(folder.data(QStringLiteral("p3.jpg")), {400, 300}).size(), QSize(75, 300));
}

TEST(LoadFitted, ShowsTurnedPhotosUpright) {
    AlbumFolder folder;
    // Orientation 6 turns the picture a quarter clockwise, so 640×480 shows as 480×640. Fitted
    // into 300×300 that is scaled by 300/640 to 225×300, and the red left half becomes the top.
    folder.writeData(QStringLiteral("p1.jpg"), WithOrientation(HalvesJpeg(640, 480), 6));
    const QImage fitted = LoadFitted(folder.data(QStringLiteral("p1.jpg")), {300, 300});
    ASSERT_EQ(fitted.size(), QSize(225, 300)) << "fitted as shown, upright";
    EXPECT_TRUE(Reddish(fitted.pixel(112, 20)));
    EXPECT_TRUE(Bluish(fitted.pixel(112, 280)));
    // A box larger than the picture does not enlarge it.
    const QImage whole = LoadFitted(folder.data(QStringLiteral("p1.jpg")), {2000, 2000});
    EXPECT_EQ(whole.size(), QSize(480, 640));
}

// Every orientation mark, in both byte orders, shown as Qt's own reader turns it.
TEST(LoadFitted, TurnsAndMirrorsByEveryOrientationMarkAsQtDoes) {
    AlbumFolder folder;
    const QString path = folder.data(QStringLiteral("p1.jpg"));
    // The mark is written in both byte orders: intel is little-endian, and otherwise it is
    // big-endian.
    for (const bool intel : {false, true}) {
        for (quint8 orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message() << "orientation " << int(orientation)
                                            << (intel ? ", Intel" : ", Motorola"));
            folder.writeData(QStringLiteral("p1.jpg"),
                             WithOrientation(QuartersJpeg(), orientation, intel));
            // Qt's own reader, turning by the mark, gives the expected picture.
            QImageReader qt(path);
            qt.setAutoTransform(true);
            const QImage expected = qt.read();
            const QImage shown = LoadFitted(path, {1000, 1000});
            EXPECT_EQ(shown.size(), expected.size());
            EXPECT_EQ(Quarters(shown).toStdString(), Quarters(expected).toStdString());
        }
    }
    // The file left by the loops holds mark 8 in Intel order, and it is also checked against a
    // fixed result.
    EXPECT_EQ(Quarters(LoadFitted(path, {1000, 1000})).toStdString(), "GYRB")
        << "8: turned a quarter back";
}

TEST(LoadFitted, MissingOrBrokenFilesThrowNamingTheFile) {
    AlbumFolder folder;
    JpegFixture fixture;
    // Three failures: a file that is not a picture, a JPEG cut to its first 20 bytes, and p9.jpg,
    // which is never written.
    folder.writeData(QStringLiteral("p1.jpg"), QByteArray("not a picture at all"));
    folder.writeData(QStringLiteral("p2.jpg"), MakeJpeg(fixture).left(20));
    for (const QString& name :
         {QStringLiteral("p1.jpg"), QStringLiteral("p2.jpg"), QStringLiteral("p9.jpg")}) {
        SCOPED_TRACE(name.toStdString());
        try {
            LoadFitted(folder.data(name), {400, 300});
            ADD_FAILURE() << "no error";
        } catch (const AppError& e) {
            EXPECT_TRUE(e.text().contains(name));
        }
    }
}

TEST(PictureBrowser, PreparesTheCurrentPictureAndItsNeighbours) {
    AlbumFolder folder;
    QByteArray records;
    for (int n = 1; n <= 4; ++n) {
        records += LiteRecord(QStringLiteral("图%1").arg(n), QByteArray::number(n));
        // The third record has no file, p3.jpg, so the picture at place 2 fails.
        if (n != 3)
            folder.writePicture(n, 800, 600);
    }
    folder.writePic(records);
    const Album album(folder.path(), AlbumKind::MusicCollection);
    Notices notices;
    PictureBrowser browser(album, {400, 300}, notices, 60000);

    browser.show(0);
    ASSERT_TRUE(WaitFor([&] { return browser.isReady(); }));
    EXPECT_EQ(browser.picture().size(), QSize(400, 300));
    // The neighbours of 0 are 1 and, going round, 3; place 2 is not one of them.
    EXPECT_TRUE(WaitFor([&] { return browser.isPrepared(1) && browser.isPrepared(3); }))
        << "both neighbours are prepared while the first is looked at";
    EXPECT_FALSE(browser.isPrepared(2));

    browser.next();
    EXPECT_EQ(browser.current(), 1);
    // No wait is needed, since place 1 was prepared while place 0 was shown.
    EXPECT_TRUE(browser.isReady()) << "the next picture was prepared ahead";
    // Place 2 is the missing p3.jpg: it becomes ready as failed, with a null picture and one
    // notice naming the file.
    browser.next();
    ASSERT_TRUE(WaitFor([&] { return browser.isReady(); }));
    EXPECT_TRUE(browser.failed());
    EXPECT_TRUE(browser.picture().isNull());
    ASSERT_EQ(notices.all().size(), 1);
    EXPECT_TRUE(notices.all().at(0).contains(QStringLiteral("p3.jpg")));

    // From place 2 the list goes to 3 and then round to 0; previous from 0 goes back to 3.
    browser.next();
    browser.next();
    EXPECT_EQ(browser.current(), 0) << "next goes round";
    browser.previous();
    EXPECT_EQ(browser.current(), 3);
}

TEST(SlideshowClock, AdvancesWhileRunningOnly) {
    SlideshowClock clock(40);
    QSignalSpy advances(&clock, &SlideshowClock::advance);
    // A condition that is never true just lets events run for 150 ms.
    WaitFor([] { return false; }, 150);
    EXPECT_EQ(advances.count(), 0) << "the clock starts held";
    clock.setRunning(true);
    EXPECT_TRUE(WaitFor([&] { return advances.count() >= 2; }));
    clock.setRunning(false);
    // Once the clock is held, the count must stop growing.
    const int seen = int(advances.count());
    WaitFor([] { return false; }, 150);
    EXPECT_EQ(advances.count(), seen);
}
