/*
 * Tests the album video end to end. A written album's MP4 is probed for its streams and length,
 * decoded frames are compared with frames drawn by hand from the upright pictures, and decoded
 * sound is measured for loudness and pitch. Further tests check how catalogue texts become
 * captions, file names and date spans, that one slide or a thousand give the full frame count, and
 * that a cancel, a full disk or a child process killed mid-write leaves no file behind. Local
 * helpers write test tones, measure a window of samples, and draw the frame a picture is expected
 * to make.
 */
#include "albumlibrary.h"
#include "videoprobe.h"

#include "album/albumvideo.h"
#include "album/albumwriter.h"
#include "common/fulldisk.h"
#include "common/jpegfixtures.h"
#include "common/programdir.h"
#include "media/picture.h"
#include "store/textfield.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

namespace {

// 16-bit PCM, mono, 44.1 kHz: a sine of that pitch and peak.
void WriteTone(const QString& path, double seconds, double hertz, double peak) {
    const int rate = 44100;
    // Samples in the tone: 3 seconds at 44100 Hz gives 132300.
    const int n = int(seconds * rate);
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // RIFF size: the 36 header bytes that follow this field, plus 2 bytes per sample.
    out << quint32(36 + 2 * n);
    out.writeRawData("WAVEfmt ", 8);
    // The fmt chunk: size 16, PCM format 1, one channel, the rate, a byte rate of 2 × rate, a
    // block align of 2 and 16 bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(2 * rate)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(2 * n);
    // Each sample is 32767 × peak × sin, so a peak of 0.1 swings about ±3277.
    for (int i = 0; i < n; ++i)
        out << qint16(std::lround(32767 * peak * std::sin(2 * M_PI * hertz * i / rate)));
    WriteBytes(path, data);
}

struct Window {
    double rms;
    double hertz; // from the zero crossings
};

Window Listen(const std::vector<float>& sound, int rate, double from, double to) {
    // The window is given in seconds and cut at the end of the sound.
    const size_t a = size_t(from * rate), b = std::min(sound.size(), size_t(to * rate));
    double sum = 0;
    int crossings = 0;
    for (size_t i = a; i < b; ++i) {
        sum += double(sound[i]) * sound[i];
        // A crossing is a sign change between neighbouring samples, with zero counted as positive.
        if (i > a && (sound[i - 1] < 0) != (sound[i] < 0))
            ++crossings;
    }
    // At least one sample, so an empty window does not divide by zero.
    const double n = double(std::max<size_t>(1, b - a));
    // A sine crosses zero twice per cycle: 440 Hz over 2 s gives about 1760 crossings, and 1760 /
    // 2 / 2 s = 440. The RMS of a sine of peak p is p/√2.
    return {std::sqrt(sum / n), crossings / 2.0 / (n / rate)};
}

// The frame a picture should make: the picture, upright, fitted into the
// frame and zoomed as its view says.
QImage Expected(const QImage& upright, QSize frame, const SlideView& view, QRect* area) {
    QImage image(frame, QImage::Format_RGB888);
    image.fill(Qt::black);
    const QSize fitted = FitToBox(upright.size(), frame);
    // The fitted picture is centred in the frame, leaving black bars on the sides that do not fit.
    const QRectF place((frame.width() - fitted.width()) / 2.0,
                       (frame.height() - fitted.height()) / 2.0, fitted.width(), fitted.height());
    QTransform zoom;
    // Translate, scale, then translate back, so that the zoom grows the picture around the focus
    // point, which stays where it is.
    zoom.translate(view.focus.x(), view.focus.y());
    zoom.scale(view.zoom, view.zoom);
    zoom.translate(-view.focus.x(), -view.focus.y());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(zoom);
    painter.drawImage(place.topLeft(),
                      upright.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // Inside its edges, above the caption.
    QRect shown = zoom.mapRect(place).toAlignedRect().adjusted(4, 4, -4, -4) & image.rect();
    // The compared area is shrunk by 4 pixels on each side to skip blurred edges, clipped to the
    // frame, and stopped above the caption band so caption text is not compared.
    shown.setBottom(std::min(shown.bottom(), CaptionBand(frame).top() - 1));
    *area = shown;
    return image;
}

VideoTiming Short() {
    // A short timing keeps the test videos small and quick to encode.
    return {.titleFrames = 30, .pictureFrames = 60, .fadeFrames = 5, .endFrames = 10};
}

QStringList FilesIn(const QString& folder) {
    // Hidden files are included, so a leftover temporary file would make a folder look non-empty.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// An album written with its video: the file a phone plays, each picture where
// it belongs, upright and fitted, and the album's MIDI music in it.
TEST(AlbumVideo, ShowsEveryPictureFittedAndUprightWithTheAlbumsMusic) {
    AlbumLibrary lib;
    struct Case {
        const char* name;
        QSize stored;
        quint8 orientation;
    };
    const Case cases[] = {
        {"landscape", {1600, 1200}, 1},
        {"portrait", {900, 1600}, 1},
        {"phone photo held upright", {1600, 1200}, 6},
        {"tiny", {40, 30}, 1},
    };
    std::vector<QImage> upright;
    // Ids 1C01 to 1C04, one per case, all in one album.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QByteArray id = "1C0" + QByteArray::number(i + 1);
        lib.addPic({id.constData(), "外婆家", "门前的小河", "未输入", "绍兴", "2019年05月03日"});
        const Case& c = cases[i];
        const JpegFixture fixture{.width = c.stored.width(),
                                  .height = c.stored.height(),
                                  .seed = unsigned(10 + i),
                                  .noise = 0};
        QByteArray jpeg = MakeJpeg(fixture);
        if (c.orientation != 1)
            jpeg = WithOrientation(jpeg, c.orientation);
        WriteBytes(lib.picLib(QStringLiteral("p%1.jpg").arg(QLatin1String(id))), jpeg);
        // The stored picture as Qt's own JPEG reader sees it, turned by hand.
        QImage picture = QImage::fromData(jpeg, "JPEG");
        ASSERT_FALSE(picture.isNull());
        // The reference is turned by hand, so the test checks that the writer applies the
        // orientation itself.
        if (c.orientation == 6)
            picture = picture.transformed(QTransform().rotate(90));
        upright.push_back(picture);
    }
    lib.addSong({"1D01.mid", "小夜曲"});
    lib.writeCatalogues();
    QTemporaryDir out;
    // The single song is ticked, so the album's music is the MIDI file.
    const std::vector<char> ticked{1};
    const AlbumOrder order{lib.pictures,        lib.music,  ticked,          Gbk("外婆家"),
                           AlbumType::Standard, out.path(), QSize(1280, 720)};
    const AlbumResult result = AlbumWriter(lib.library(), order).write();

    ASSERT_TRUE(result.video);
    ASSERT_TRUE(result.video->error.isEmpty()) << result.video->error.toStdString();
    const QString file = result.folder + QStringLiteral("/外婆家.mp4");
    EXPECT_EQ(result.video->file, file);
    const VideoStreams s = ProbeVideo(file);
    EXPECT_EQ(s.videoStreams, 1);
    EXPECT_EQ(s.audioStreams, 1);
    EXPECT_EQ(s.videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(s.profile, QStringLiteral("High"));
    EXPECT_EQ(s.pixelFormat, QStringLiteral("yuv420p"));
    EXPECT_EQ(s.size, QSize(1280, 720));
    EXPECT_DOUBLE_EQ(s.framesPerSecond, 30);
    EXPECT_EQ(s.audioCodec, QStringLiteral("aac"));
    EXPECT_EQ(s.audioProfile, QStringLiteral("LC"));
    EXPECT_EQ(s.channels, 2);
    const VideoTiming timing;
    // The length must be within one frame, at 30 frames a second, of what the timing gives for
    // four pictures.
    EXPECT_NEAR(s.seconds, timing.total(4) / 30.0, 1 / 30.0);
    EXPECT_TRUE(s.indexFirst);

    std::vector<int> middles;
    // The middle frame of each picture: title frames, then i pictures, then half a picture. With
    // 30 title and 60 picture frames, the second picture (i = 1) gives 30 + 60 + 30 = 120.
    for (int i = 0; i < 4; ++i)
        middles.push_back(timing.titleFrames + i * timing.pictureFrames + timing.pictureFrames / 2);
    const std::vector<QImage> frames = DecodeFrames(file, middles);
    ASSERT_EQ(frames.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // How far through its slide the middle frame lies: frame pictureFrames/2 out of
        // pictureFrames - 1, so 30/59 with 60 frames.
        const SlideView view = SlideViewAt(
            i, double(timing.pictureFrames / 2) / (timing.pictureFrames - 1), QSize(1280, 720));
        QRect area;
        const QImage expected = Expected(upright[size_t(i)], QSize(1280, 720), view, &area);
        // A PSNR of at least 28 dB inside the area allows for encoding loss while still catching a
        // picture that is misplaced, unturned or the wrong one.
        EXPECT_GE(Psnr(frames[size_t(i)], expected, area), 28) << cases[i].name;
    }

    // The MIDI song plays through the album's own rendering from the first picture on.
    int rate = 0;
    const std::vector<float> sound = DecodeSound(file, &rate);
    // Sound must be present between 3 and 4 seconds.
    EXPECT_GT(Listen(sound, rate, 3, 4).rms, 0.01);
}

// Each track at one loudness, in order and from the first again, faded out at
// the end; without music, a silent track all the same.
TEST(AlbumVideo, PlaysTheTracksEvenlyInTurnAndFadesOut) {
    QTemporaryDir dir;
    const QString quiet = dir.filePath(QStringLiteral("quiet.wav"));
    const QString loud = dir.filePath(QStringLiteral("loud.wav"));
    WriteTone(quiet, 3, 440, 0.1);
    WriteTone(loud, 3, 1000, 0.6);
    const QString picture = dir.filePath(QStringLiteral("p.jpg"));
    WriteBytes(picture, MakeJpeg({.width = 320, .height = 240}));
    // Two tracks of 3 s each: quiet then loud.
    VideoPlan plan{QStringLiteral("声音"), {}, {}, {quiet, loud}};
    for (int i = 0; i < 5; ++i)
        plan.slides.push_back({picture, {}, {}, {}});
    const QString file = dir.filePath(QStringLiteral("v.mp4"));
    AlbumVideo(plan, VideoFormatFor(QSize(320, 180)), Short()).write(file);

    int rate = 0;
    const std::vector<float> sound = DecodeSound(file, &rate);
    // The tones are written at 44.1 kHz, but the video's sound decodes at 48 kHz.
    ASSERT_EQ(rate, 48000);
    // 11 s: the quiet track, the loud one, the quiet one again, the loud one.
    const Window first = Listen(sound, rate, 0.5, 2.5);
    const Window second = Listen(sound, rate, 3.5, 5.5);
    const Window again = Listen(sound, rate, 6.5, 8.5);
    // The pitch is allowed to be off by at most 10 Hz.
    EXPECT_NEAR(first.hertz, 440, 10);
    EXPECT_NEAR(second.hertz, 1000, 10);
    EXPECT_NEAR(again.hertz, 440, 10);
    // Sines of peak 0.1 and 0.6 play at one level, -18 dBFS.
    EXPECT_NEAR(first.rms, 0.126, 0.015);
    // -18 dBFS is 10^(-18/20) ≈ 0.126 RMS, so the quiet sine (RMS ≈ 0.071) and the loud one (≈
    // 0.424) are both brought to the same level.
    EXPECT_NEAR(second.rms, 0.126, 0.015);
    // The last 0.2 s is nearly silent, and the level between 9 and 9.5 s is more than twice the
    // level between 10.3 and 10.6 s, so the sound fades rather than stopping abruptly.
    EXPECT_LT(Listen(sound, rate, 10.8, 11).rms, 0.01);
    EXPECT_GT(Listen(sound, rate, 9, 9.5).rms, Listen(sound, rate, 10.3, 10.6).rms * 2);

    plan.music.clear();
    AlbumVideo(plan, VideoFormatFor(QSize(320, 180)), Short()).write(file);
    const VideoStreams silent = ProbeVideo(file);
    // Even without music the video keeps one audio stream, and its RMS stays below 1e-4.
    EXPECT_EQ(silent.audioStreams, 1);
    EXPECT_LT(Listen(DecodeSound(file, &rate), rate, 0, 10).rms, 1e-4);
}

// Catalogue texts become caption lines as they are, placeholders left out;
// a picture that cannot be read is a card and the video goes on.
TEST(AlbumVideo, TakesHostileTextsAsTextAndShowsAnUnreadablePictureAsACard) {
    TPicInfoRec hostile;
    hostile.tm.set("<script>x</script>");
    QByteArray cut = ToGbk(QStringLiteral("外婆家门前的小河边上"));
    // Each of these characters is two GBK bytes, so 19 bytes are nine whole characters plus one
    // lead byte. The place shown must be a start of the nine whole characters.
    hostile.dd.set(cut.left(19)); // ends on the first byte of a character
    // A date placeholder gives an empty date, and a title placeholder (further down) an empty
    // title.
    hostile.sj.set(ToGbk(QStringLiteral("0000年00月00日")));
    TPicInfoRec plain;
    plain.tm.set(ToGbk(QStringLiteral("未输入")));
    plain.sj.set(ToGbk(QStringLiteral("2001年06月30日")));
    QTemporaryDir dir;
    // The callback names each picture by its index: p1.jpg and p2.jpg.
    const VideoPlan plan = PlanVideo(QStringLiteral("外婆家"), {&hostile, &plain}, [&](int i) {
        return dir.filePath(QStringLiteral("p%1.jpg").arg(i + 1));
    });
    ASSERT_EQ(plan.slides.size(), 2u);
    EXPECT_EQ(plan.slides[0].title, QStringLiteral("<script>x</script>"));
    EXPECT_TRUE(plan.slides[0].date.isEmpty());
    EXPECT_TRUE(QStringLiteral("外婆家门前的小河边").startsWith(plan.slides[0].place))
        << plan.slides[0].place.toStdString();
    EXPECT_TRUE(plan.slides[1].title.isEmpty());
    // Only the second picture has a real date, so the span is just that date.
    EXPECT_EQ(plan.dates, QStringLiteral("2001年06月30日"));

    WriteBytes(plan.slides[0].picture, MakeJpeg({.width = 64, .height = 48}));
    // The second picture is not a JPEG: it is reported as unreadable, and the video still has the
    // full frame count for two slides.
    WriteBytes(plan.slides[1].picture, "not a picture at all");
    const QString file = dir.filePath(QStringLiteral("v.mp4"));
    const VideoOutcome outcome =
        AlbumVideo(plan, VideoFormatFor(QSize(320, 180)), Short()).write(file);
    ASSERT_EQ(outcome.unreadablePictures.size(), 1);
    EXPECT_TRUE(outcome.unreadablePictures[0].contains(QStringLiteral("p2.jpg")));
    EXPECT_EQ(CountFrames(file), Short().total(2));
}

TEST(AlbumVideo, NamesItsFileAfterTheAlbumAndTellsTheSpanOfItsDates) {
    const std::pair<QString, QString> names[] = {
        {QStringLiteral("外婆家"), QStringLiteral("外婆家.mp4")},
        {QStringLiteral("../../etc/x"), QStringLiteral("_.._etc_x.mp4")},
        {QStringLiteral("a:b*c?\"<>|\\d"), QStringLiteral("a_b_c______d.mp4")},
        {QStringLiteral(" .hidden. "), QStringLiteral("hidden.mp4")},
        {QStringLiteral("..."), QStringLiteral("像册.mp4")},
        {QStringLiteral("两\n行"), QStringLiteral("两_行.mp4")},
    };
    for (const auto& [album, file] : names)
        EXPECT_EQ(VideoFileName(album), file) << album.toStdString();

    // The span runs from the earliest to the latest real date. The placeholder and the text that
    // is not a date are skipped, and when no real date is left the span is empty.
    EXPECT_EQ(DateSpan({QStringLiteral("2003年07月14日"), QStringLiteral("0000年00月00日"),
                        QStringLiteral("2001年06月30日"), QStringLiteral("去年夏天")}),
              QStringLiteral("2001年06月30日 — 2003年07月14日"));
    EXPECT_EQ(DateSpan({QStringLiteral("0000年00月00日")}), QString());
}

// One picture and a thousand both make a whole video of their length.
TEST(AlbumVideo, MakesVideosOfOneAndOfAThousandPictures) {
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("p.jpg"));
    WriteBytes(picture, MakeJpeg({.width = 96, .height = 128}));
    // One or two frames per part, so a thousand slides stay fast to encode.
    const VideoTiming quick{.titleFrames = 2, .pictureFrames = 2, .fadeFrames = 1, .endFrames = 1};
    for (int count : {1, 1000}) {
        VideoPlan plan{QStringLiteral("千张"), {}, {}, {}};
        plan.slides.assign(size_t(count), {picture, QStringLiteral("题目"), {}, {}});
        const QString file = dir.filePath(QStringLiteral("v%1.mp4").arg(count));
        AlbumVideo(plan, VideoFormatFor(QSize(192, 108)), quick).write(file);
        EXPECT_EQ(CountFrames(file), quick.total(count)) << count;
        // The length must be within one frame of the expected frame count at 30 frames a second.
        EXPECT_NEAR(ProbeVideo(file).seconds, quick.total(count) / 30.0, 1 / 30.0) << count;
    }
}

// A cancel, a full disk and a kill all leave the folder as it was.
TEST(AlbumVideo, LeavesNothingWhenCancelledFullOrKilled) {
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("p.jpg"));
    WriteBytes(picture, MakeJpeg({.width = 640, .height = 480, .noise = 24}));
    VideoPlan plan{QStringLiteral("取消"), {}, {}, {}};
    plan.slides.assign(3, {picture, QStringLiteral("题目"), {}, {}});
    QDir().mkpath(dir.filePath(QStringLiteral("out")));
    const QString out = dir.filePath(QStringLiteral("out"));

    std::atomic<bool> cancel = false;
    // The progress callback sets the cancel flag once frame 40 is reached, and write() is expected
    // to stop and remove what it wrote.
    const VideoOutcome cancelled =
        AlbumVideo(plan, VideoFormatFor(QSize(320, 180)), Short())
            .write(
                out + QStringLiteral("/v.mp4"), [&](int frame) { cancel = frame >= 40; }, &cancel);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(FilesIn(out), QStringList());

    FullDisk disk;
    // Only 64 KiB is free, far less than a 1280×720 video needs. The error returned must name both
    // the reason and the file.
    const QString full = disk.run({.freeBytes = 64 * 1024, .largestFile = 64 * 1024}, [&] {
        AlbumVideo(plan, VideoFormatFor(QSize(1280, 720)), Short())
            .write(disk.file(QStringLiteral("v.mp4")));
    });
    EXPECT_TRUE(full.contains(disk.reason())) << full.toStdString();
    EXPECT_TRUE(full.contains(QStringLiteral("v.mp4"))) << full.toStdString();
    EXPECT_EQ(FilesIn(disk.path()), QStringList());

    // The child below writes the video and is killed at a chosen call: while
    // it writes the file, once the file is whole but not yet on the disk, and
    // just before it is given its name.
    const char* kills[] = {"write:when=12", "fsync:when=1", "linkat:when=1"};
    // strace follows the re-run test binary and its forks (-f). It injects SIGKILL at the 12th
    // write, at the first fsync or at the first linkat.
    for (const char* kill : kills) {
        const QString at = QString::fromLatin1(kill);
        const QString call = at.section(QLatin1Char(':'), 0, 0);
        QProcess strace;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The environment variables tell the child test where to write and which picture to use.
        env.insert(QStringLiteral("ZELVORA_VIDEO_CHILD"), out + QStringLiteral("/v.mp4"));
        env.insert(QStringLiteral("ZELVORA_VIDEO_PICTURE"), picture);
        strace.setProcessEnvironment(env);
        strace.start(
            QStringLiteral("strace"),
            {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
             QStringLiteral("/dev/null"), QStringLiteral("-e"), QStringLiteral("trace=") + call,
             QStringLiteral("-e"),
             QStringLiteral("inject=%1:signal=KILL:%2").arg(call, at.section(QLatin1Char(':'), 1)),
             QCoreApplication::applicationFilePath(),
             QStringLiteral("--gtest_filter=AlbumVideo.ChildWritesAVideo")});
        ASSERT_TRUE(strace.waitForFinished(120000)) << kill;
        // A killed child shows up as a crash exit or as a non-zero exit code.
        EXPECT_TRUE(strace.exitStatus() == QProcess::CrashExit || strace.exitCode() != 0)
            << kill << ": not killed";
        // Whichever call the kill hits, the output folder must stay empty.
        EXPECT_EQ(FilesIn(out), QStringList()) << kill;
    }
}

// The child process of the test above; on its own it does nothing.
TEST(AlbumVideo, ChildWritesAVideo) {
    // Without the target variable this test is skipped, so a normal test run does not write a
    // video here.
    const QString target = qEnvironmentVariable("ZELVORA_VIDEO_CHILD");
    if (target.isEmpty())
        GTEST_SKIP() << "run by LeavesNothingWhenCancelledFullOrKilled";
    VideoPlan plan{QStringLiteral("杀"), {}, {}, {}};
    plan.slides.assign(3, {qEnvironmentVariable("ZELVORA_VIDEO_PICTURE"), {}, {}, {}});
    AlbumVideo(plan, VideoFormatFor(QSize(1280, 720)), Short()).write(target);
}
