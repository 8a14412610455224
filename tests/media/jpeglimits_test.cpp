#include "common/jpegfixtures.h"
#include "media/jpegcodec.h"
#include "media/picture.h"
#include "store/error.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A small real JPEG whose frame header is made to declare another size: what
// little scan data it has runs out at once.
QByteArray Declaring(QByteArray jpeg, int width, int height) {
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
        const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && frame) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height & 0xFF);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            return jpeg;
        }
    }
    return {};
}

// The same file grown to `length` bytes by application segments after the start
// marker, so that its length no longer gives it away.
QByteArray Padded(const QByteArray& jpeg, qint64 length) {
    QByteArray out = jpeg.left(2);
    qint64 missing = length - jpeg.size();
    while (missing > 4) {
        const int body = int(std::min<qint64>(missing - 4, 65533));
        out += QByteArray("\xFF\xEF", 2);
        out += char((body + 2) >> 8);
        out += char((body + 2) & 0xFF);
        out += QByteArray(body, 'P');
        missing -= body + 4;
    }
    return out + jpeg.mid(2);
}

struct Cost {
    QString error; // empty when the action ran through
    double seconds = 0;
    long megabytes = 0;
};

// Runs the action in a child process and measures what it cost there.
Cost Measure(const std::function<void()>& action) {
    int ends[2];
    if (::pipe(ends) != 0)
        return {QStringLiteral("pipe")};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        QByteArray error;
        try {
            action();
        } catch (const AppError& e) {
            error = e.text().toUtf8();
        }
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const double seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        const QByteArray report = QByteArray::number(seconds) + ' ' +
                                  QByteArray::number(usage.ru_maxrss / 1024) + ' ' + error;
        ssize_t ignored = ::write(ends[1], report.constData(), size_t(report.size()));
        (void)ignored;
        ::_exit(0);
    }
    ::close(ends[1]);
    QByteArray report;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, n);
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const QList<QByteArray> parts = report.split(' ');
    if (parts.size() < 3)
        return {QStringLiteral("the child process died")};
    return {QString::fromUtf8(report.mid(parts[0].size() + parts[1].size() + 2)),
            parts[0].toDouble(), parts[1].toLong()};
}

struct Hostile {
    const char* name;
    JpegFixture tiny;
    int width, height;
    qint64 paddedTo; // 0: as small as it is
    bool refused;
};

// Files whose header declares a huge picture: tiny ones are refused for their
// length, padded ones for their size or, when they are within bounds, decode
// grey past their data without decoding on. None may take more than a second or
// two or a gigabyte, in the import, the thumbnail or a preview.
TEST(JpegLimits, HugeDeclaredSizesCostLittle) {
    const JpegFixture baseline{.width = 16, .height = 16};
    const JpegFixture progressive{.width = 16, .height = 16, .progressive = true};
    const JpegFixture arithmetic{.width = 16, .height = 16, .arithmetic = true};
    const Hostile cases[] = {
        {"baseline 30000x20000", baseline, 30000, 20000, 0, true},
        {"baseline 65000x65000", baseline, 65000, 65000, 0, true},
        {"progressive 65000x65000", progressive, 65000, 65000, 0, true},
        {"arithmetic 65000x65000", arithmetic, 65000, 65000, 0, true},
        {"padded baseline 65000x65000", baseline, 65000, 65000, 4'200'000, true},
        {"padded baseline 30000x20000", baseline, 30000, 20000, 600'000, false},
        {"padded progressive 10000x10000", progressive, 10000, 10000, 100'000, false},
        {"padded progressive 15000x15000", progressive, 15000, 15000, 230'000, true},
        {"padded arithmetic 12000x10000", arithmetic, 12000, 10000, 1'900'000, false},
        {"padded arithmetic 15000x15000", arithmetic, 15000, 15000, 3'600'000, true},
    };
    QTemporaryDir dir;
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = Declaring(MakeJpeg(c.tiny), c.width, c.height);
        ASSERT_FALSE(bytes.isEmpty());
        if (c.paddedTo > 0)
            bytes = Padded(bytes, c.paddedTo);
        const QString file = dir.filePath(QStringLiteral("hostile.jpg"));
        ASSERT_TRUE(WriteBytes(file, bytes));
        const std::pair<const char*, std::function<void()>> actions[] = {
            {"import",
             [&] {
                 StorePicture(file, dir.filePath(QStringLiteral("p.jpg")), 0);
                 MakeThumbnail(dir.filePath(QStringLiteral("p.jpg")),
                               dir.filePath(QStringLiteral("s.jpg")));
             }},
            {"scaled store",
             [&] {
                 StorePicture(file, dir.filePath(QStringLiteral("q.jpg")), 4);
             }},
            {"preview",
             [&] {
                 LoadPicture(file, {164, 123});
             }},
        };
        for (const auto& [what, action] : actions) {
            const Cost cost = Measure(action);
            EXPECT_LT(cost.seconds, 2.0) << what;
            EXPECT_LT(cost.megabytes, 1024) << what;
            if (c.refused) {
                EXPECT_TRUE(cost.error.contains(QStringLiteral("hostile.jpg")))
                    << what << ": " << cost.error.toStdString();
            } else {
                EXPECT_EQ(cost.error, QString()) << what;
            }
        }
    }
}

// A preview decodes only as many pixels as its box shows, and fits the picture
// by its own size.
TEST(JpegLimits, PreviewsDecodeAtTheSmallestScaleThatCoversTheBox) {
    struct Case {
        int w, h;
        QSize box, decoded;
    };
    const Case cases[] = {
        {1600, 1200, {164, 123}, {200, 150}}, // 1/8 covers 164 x 123
        {1600, 1200, {231, 173}, {400, 300}}, // 1/8 does not: 2/8
        {300, 200, {164, 123}, {188, 125}},   // 5/8
        {100, 80, {164, 123}, {100, 80}},     // smaller than the box: whole
        {4000, 500, {164, 123}, {500, 63}},   // wide: 1/8 still covers the width
        {500, 4000, {164, 123}, {63, 500}},   // tall
        {8, 6, {231, 173}, {8, 6}},           // tiny
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString file = dir.filePath(QStringLiteral("p.jpg"));
        ASSERT_TRUE(WriteBytes(file, MakeJpeg({.width = c.w, .height = c.h})));
        const PreviewPicture picture = LoadPicture(file, c.box);
        EXPECT_EQ(picture.size, QSize(c.w, c.h));
        EXPECT_EQ(picture.image.size(), c.decoded) << c.w << "x" << c.h;
    }
}

} // namespace
