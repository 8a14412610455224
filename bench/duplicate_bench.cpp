#include "benchsupport.h"
#include "common/jpegfixtures.h"
#include "import/duplicates.h"
#include "import/importlist.h"
#include "media/picture.h"
#include "media/readproblem.h"
#include "store/error.h"
#include "store/filedigest.h"
#include "store/library.h"
#include "store/picdigests.h"
#include "store/records.h"
#include "store/textfield.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

// What finding duplicates costs, on camera-sized photos (4000 x 3000 JPEGs of
// about 4 MB, each made a file of its own by a comment segment of its own
// length), all read once before the first round so that they are in the
// system's cache:
//
// 1. Digests against plain reading: every photo read through in blocks of the
//    size the digest reads and dropped, on one thread, against every photo
//    digested as a load digests files, on a thread per core. Goal: digests at
//    least 0.8 times the speed of reading. For the record, no goal: the same
//    digests one after another on one thread.
// 2. Listing 1 000 new photos on the import list, with and without the check:
//    without, what a load does for each file (the list, then the header read
//    for its size and date); with, the same while the library's digests are
//    read (1 000 pictures, their cache up to date), and then the duplicates
//    marked, as the picture half's load runs them. A camera's photos of about
//    4 MB spread over a million lengths and more, so that one new photo in a
//    thousand or two shares its length with one of 1 000 pictures: here one
//    in a thousand (`sharing`, the third argument, sets it) does, and is read
//    whole. Goal: at most 1.3 times the listing without the check.
// 3. For the record, no goal: listing the library's own 1 000 photos again,
//    every one of them a duplicate and read whole.
// 4. Listing the new photos without and with the check for files that are not
//    whole (an end marker after the coded data, no stray markers in the coded
//    data read with the header), as the picture half's load runs it.
//    Goal: at most 1.3 times the listing without it.
//
// Each round runs the two sides of each comparison one after the other, in
// turn which first; the first round warms up uncounted. Each round's two
// times are compared with each other, and the median of those ratios is the
// figure.
//
//   duplicate_bench [photos] [rounds] [sharing] [comparisons]
//
// `comparisons` names the ones to run, "1234" (all) when not given.

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double seconds(const std::function<void()>& run) {
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The photo with a comment segment of `extra` bytes after its start marker.
QByteArray WithComment(const QByteArray& jpeg, int extra) {
    const int length = extra + 2;
    QByteArray segment("\xFF\xFE", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(extra, 'c');
    return jpeg.left(2) + segment + jpeg.mid(2);
}

void ReadThrough(const QString& path) {
    constexpr qint64 kBlock = 256 * 1024;
    static std::vector<char> block(kBlock);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw AppError(path);
    while (file.read(block.data(), kBlock) > 0) {
    }
}

// What a load does for each file, as the picture half's load runs it: the list,
// then each new file's header.
void ListFiles(ImportList& list, const QStringList& paths) {
    list.load(paths);
    for (int row = 0; row < list.count(); ++row) {
        try {
            list.setTaken(row, ReadPictureHeader(paths[row]).taken);
        } catch (const AppError& e) {
            list.setProblem(row, e.text());
        }
    }
}

void ListCheckingDamage(const QStringList& paths) {
    ImportList list;
    list.load(paths);
    for (int row = 0; row < list.count(); ++row) {
        try {
            const ListedPicture listed = ReadListedPicture(paths[row]);
            list.setTaken(row, listed.header.taken);
            if (listed.notWhole)
                list.setDamage(row, CauseSentence(*listed.notWhole, MediaKind::Picture));
        } catch (const AppError& e) {
            list.setProblem(row, e.text());
        }
    }
}

void ListWithoutCheck(const QStringList& paths) {
    ImportList list;
    ListFiles(list, paths);
}

int ListWithCheck(const QStringList& paths, const Library& library) {
    ImportList list;
    return ListFindingDuplicates(list, library, paths, [&] { ListFiles(list, paths); });
}

// Runs `a` and `b` in alternating order, a warm-up round first, and prints
// each round; returns the median of b / a.
double Compare(const char* title, const char* nameA, const std::function<void()>& a,
               const char* nameB, const std::function<void()>& b, int rounds) {
    std::printf("\n%s\n", title);
    std::vector<double> ratios, timesA, timesB;
    for (int round = 0; round <= rounds; ++round) {
        double ta = 0, tb = 0;
        if (round % 2 == 0) {
            ta = seconds(a);
            tb = seconds(b);
        } else {
            tb = seconds(b);
            ta = seconds(a);
        }
        std::printf("%s %d  %-12s %.3f s  %-12s %.3f s  ratio %.2f\n",
                    round == 0 ? "warm-up" : "round  ", round, nameA, ta, nameB, tb, tb / ta);
        if (round > 0) {
            timesA.push_back(ta);
            timesB.push_back(tb);
            ratios.push_back(tb / ta);
        }
    }
    std::printf("median: %s %.3f s, %s %.3f s, ratio %.2f\n", nameA, median(timesA), nameB,
                median(timesB), median(ratios));
    return median(ratios);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int photos = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    const int sharing = std::max(argc > 3 ? std::atoi(argv[3]) : 1000, 1);
    const QByteArray comparisons = argc > 4 ? QByteArray(argv[4]) : QByteArray("1234");
    const auto runs = [&](char which) {
        return comparisons.contains(which);
    };

    QTemporaryDir work;
    const QString photoPath = work.filePath(QStringLiteral("photo.jpg"));
    WriteBenchPhoto(photoPath, false);
    const QByteArray photo = ReadBytes(photoPath);
    QFile::remove(photoPath);

    // The library: its photos have odd comment lengths, the new ones even, but
    // for one in `sharing`.
    const QString programDir = work.filePath(QStringLiteral("program/"));
    const Library library(programDir);
    library.ensurePicLib();
    std::vector<TPicInfoRec> records(static_cast<size_t>(photos));
    QStringList stored;
    for (int i = 0; i < photos; ++i) {
        const QByteArray id = "1A" + QByteArray::number(0x40000 + i, 16).toUpper();
        records[size_t(i)].mc.set(Placeholder::pending());
        records[size_t(i)].tm.set(Placeholder::notEntered());
        records[size_t(i)].fileId.set(id);
        stored << library.storedPicturePath(id);
        WriteBytes(stored.last(), WithComment(photo, 2 * i + 1));
    }
    library.pictures().rewrite(records);
    LibraryDigests(library).refresh();

    const QString sources = work.filePath(QStringLiteral("DCIM/"));
    QDir().mkpath(sources);
    QStringList fresh;
    for (int i = 0; i < photos; ++i) {
        fresh << sources + QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
        // The length of a library photo, not its bytes.
        const bool shares = i % sharing == sharing / 2;
        QByteArray bytes = WithComment(photo, shares ? 2 * i + 1 : 2 * i);
        if (shares)
            bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 1);
        WriteBytes(fresh.last(), bytes);
    }
    for (const QString& path : fresh + stored)
        ReadThrough(path);
    std::printf("%d photos of %.1f MB, %d pictures in the library\n", photos,
                double(photo.size()) / 1e6, photos);

    const auto readAll = [&] {
        for (const QString& path : fresh)
            ReadThrough(path);
    };
    double digestRatio = 1, listRatio = 1, damageRatio = 1;
    if (runs('1')) {
        digestRatio = Compare(
            "1. Reading every new photo against digesting them as a load does", "read", readAll,
            "digest", [&] { DigestFiles(fresh); }, rounds);
        std::printf("digest speed / reading speed: %.2f (goal >= 0.80)\n", 1 / digestRatio);
        const double oneThreadRatio = Compare(
            "1b. The same digests one after another on one thread (no goal)", "read", readAll,
            "digest",
            [&] {
                for (const QString& path : fresh)
                    DigestFile(path);
            },
            rounds);
        std::printf("digest speed / reading speed: %.2f\n", 1 / oneThreadRatio);
    }

    int marked = -1;
    if (runs('2')) {
        listRatio = Compare(
            "2. Listing the new photos without and with the check", "without",
            [&] { ListWithoutCheck(fresh); }, "with",
            [&] { marked = ListWithCheck(fresh, library); }, rounds);
        std::printf("with / without: %.2f (goal <= 1.30); duplicates found: %d\n", listRatio,
                    marked);
    }

    if (runs('3')) {
        const double againRatio = Compare(
            "3. Listing the library's own photos again, every one a duplicate (no goal)", "without",
            [&] { ListWithoutCheck(stored); }, "with",
            [&] { marked = ListWithCheck(stored, library); }, rounds);
        std::printf("with / without: %.2f; duplicates found: %d\n", againRatio, marked);
    }

    if (runs('4')) {
        damageRatio = Compare(
            "4. Listing the new photos without and with the check for files not whole", "without",
            [&] { ListWithoutCheck(fresh); }, "with", [&] { ListCheckingDamage(fresh); }, rounds);
        std::printf("with / without: %.2f (goal <= 1.30)\n", damageRatio);
    }

    return 1 / digestRatio >= 0.8 && listRatio <= 1.3 && damageRatio <= 1.3 ? 0 : 1;
}
