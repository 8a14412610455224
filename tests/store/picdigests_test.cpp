/*
 * Tests that a file's digest is the digest of all its bytes however the file is split into reads,
 * and that DigestFiles keeps path order whatever the worker count. It also tests LibraryDigests,
 * which maps content digests to catalogue records and keeps an on-disk cache that is rebuilt only
 * when it or the stored pictures no longer agree. The DigestLibrary fixture writes a catalogue of
 * four records and three stored files. Each test then builds LibraryDigests, checks staleCount,
 * calls refresh and asks find for each stored file's bytes. RecordPictureDigests writes a source
 * digest for a picture into that same cache.
 */
#include "common/programdir.h"
#include "store/error.h"
#include "store/filedigest.h"
#include "store/library.h"
#include "store/picdigests.h"
#include "store/textfield.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>
#include <functional>

namespace {

// Returns length pseudo-random bytes that depend only on seed, so each case writes a repeatable
// file and different seeds give different contents.
QByteArray Noise(qsizetype length, quint32 seed) {
    QByteArray bytes(length, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char& b : bytes)
        b = char(random.generate());
    return bytes;
}

// Lengths around the reading block, so that every way a file ends is tried.
TEST(FileDigest, IsTheHashOfTheWholeFileHoweverItIsRead) {
    ProgramDir dir;
    // The lengths tried are zero, one, one short of a block, exactly a block, one over, and three
    // blocks plus a 17-byte tail.
    constexpr qsizetype kBlock = 256 * 1024;
    for (qsizetype length :
         {qsizetype(0), qsizetype(1), kBlock - 1, kBlock, kBlock + 1, 3 * kBlock + 17}) {
        const QByteArray bytes = Noise(length, quint32(length) + 1);
        WriteAll(dir.file("f"), bytes);
        const FileDigest digest = DigestFile(dir.file("f"));
        EXPECT_EQ(digest, DigestBytes(bytes)) << length;
        EXPECT_EQ(digest.length, length);
        if (length > 0) {
            QByteArray changed = bytes;
            // Flipping the lowest bit of the final byte checks that the tail after the last full
            // block reaches the hash; for 3 * kBlock + 17 that byte lies in the 17-byte tail.
            changed[length - 1] = char(changed[length - 1] ^ 1);
            EXPECT_NE(DigestBytes(changed), digest) << "the last byte counts, " << length;
        }
    }
    // XXH3-128 of nothing, in the canonical order the cache keeps.
    EXPECT_EQ(DigestBytes({}).hex(), QStringLiteral("99aa06d3014798d86001c324468d497f"));

    // DigestFile must throw AppError for a missing file, and the message must name that file.
    try {
        DigestFile(dir.file("missing.jpg"));
        ADD_FAILURE() << "a missing file has no digest";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("missing.jpg"))) << e.what();
    }
}

TEST(DigestFiles, GivesEachFileItsDigestInOrderOnAnyNumberOfThreads) {
    ProgramDir dir;
    QStringList paths;
    std::vector<std::optional<FileDigest>> expected;
    // File 3 is never written. Each other file i holds 1000 * i + 1 copies of one letter, e.g. f2
    // is 2001 bytes of 'c', so no two digests match.
    for (int i = 0; i < 7; ++i) {
        paths << dir.file(QStringLiteral("f%1").arg(i));
        if (i == 3) {
            expected.push_back(std::nullopt); // missing
            continue;
        }
        const QByteArray bytes = QByteArray(1000 * i + 1, char('a' + i));
        WriteAll(paths.last(), bytes);
        expected.push_back(DigestBytes(bytes));
    }
    // Worker counts below, near and above the seven files. Each time the result must equal
    // expected in path order, and progress reports must rise to 7 without going back.
    for (int workers : {1, 3, 16}) {
        QList<int> steps;
        EXPECT_EQ(DigestFiles(paths, workers, [&](int done) { steps << done; }), expected)
            << workers;
        ASSERT_FALSE(steps.isEmpty());
        EXPECT_EQ(steps.last(), 7);
        EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    }
    // Called with only a path list, so the worker count and progress callback can be left out; no
    // paths give an empty result.
    EXPECT_TRUE(DigestFiles({}).empty());
}

TEST(LibraryDigests, AnEmptyLibraryLeavesNoCache) {
    ProgramDir dir;
    const Library lib(dir.path());
    // With no pictures nothing is stale, refresh finds nothing, and no cache file may be created.
    LibraryDigests digests(lib);
    EXPECT_EQ(digests.staleCount(), 0);
    digests.refresh();
    EXPECT_FALSE(digests.find(DigestBytes("a photo")));
    EXPECT_FALSE(QFileInfo::exists(PicDigestFile::path(lib)));

    // A cache holding junk is replaced by a valid empty one, so read returns an empty list rather
    // than no value.
    WriteAll(PicDigestFile::path(lib), "damaged");
    LibraryDigests(lib).refresh();
    EXPECT_EQ(PicDigestFile::read(lib), std::vector<PicDigestEntry>())
        << "a damaged one is made right, empty";
}

// Builds a catalogue record with the given text in mc as GBK, the not-entered placeholder in tm,
// and the given fileId.
TPicInfoRec Picture(const QByteArray& id, const char* album) {
    TPicInfoRec r;
    r.mc.set(ToGbk(QString::fromUtf8(album)));
    r.tm.set(Placeholder::notEntered());
    r.fileId.set(id);
    return r;
}

// A library of three pictures whose stored files hold different bytes, and a
// record whose id could name no file.
struct DigestLibrary : ::testing::Test {
    ProgramDir dir;
    Library lib{dir.path()};
    // The third id holds a path step and the fourth has blanks around A3; the tests expect the
    // former skipped and the latter matched to stored file A3.
    std::vector<TPicInfoRec> records{Picture("A1", "春"), Picture("A2", "夏"),
                                     Picture("../A9", "坏"), Picture(" A3 ", "秋")};
    // The lengths 1000, 2000 and 300000 differ, so holdsLength can tell the files apart.
    QByteArray stored[3] = {Noise(1000, 1), Noise(2000, 2), Noise(300000, 3)};

    // The catalogue is written first; stored[i] goes to the path for id A(i+1), so stored[2] is
    // the file for record " A3 ".
    void SetUp() override {
        lib.ensurePicLib();
        lib.pictures().rewrite(records);
        for (int i = 0; i < 3; ++i)
            WriteAll(lib.storedPicturePath("A" + QByteArray::number(i + 1)), stored[i]);
    }
    QString cachePath() const { return PicDigestFile::path(lib); }
    // The album of the picture found for each stored file's bytes ("-": none).
    QString answers(const LibraryDigests& digests) const {
        QString found;
        for (const QByteArray& bytes : stored) {
            const TPicInfoRec* r = digests.find(DigestBytes(bytes));
            found += r ? FromGbk(r->mc.text()) : QStringLiteral("-");
        }
        return found;
    }
    // What the cache holds, id by id, in any order.
    QMap<QByteArray, FileDigest> cached() const {
        QMap<QByteArray, FileDigest> held;
        if (const auto entries = PicDigestFile::read(lib))
            for (const PicDigestEntry& e : *entries)
                held.insert(e.fileId, e.digest);
        return held;
    }
};

TEST_F(DigestLibrary, TheFirstLookReadsEveryPictureAndTheNextNone) {
    LibraryDigests first(lib);
    // Three of the four records have a stored file, and each of those must be read on the first
    // look.
    EXPECT_EQ(first.staleCount(), 3) << "the record whose id names no file is passed over";
    QList<int> steps;
    first.refresh([&](int i) { steps << i; });
    ASSERT_FALSE(steps.isEmpty());
    // Progress here counts from zero, so the last of three pictures reports 2, unlike DigestFiles,
    // which reported 7 done.
    EXPECT_EQ(steps.last(), 2);
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(answers(first), QStringLiteral("春夏秋"));
    EXPECT_FALSE(first.find(DigestBytes("not in the library")));
    // holdsLength answers by exact byte length: 2000 is stored[1]'s size, and no file is 2001
    // bytes.
    EXPECT_TRUE(first.holdsLength(2000));
    EXPECT_FALSE(first.holdsLength(2001));
    // QMap returns the keys sorted, and A3 appears without its blanks.
    EXPECT_EQ(cached().keys(), (QList<QByteArray>{"A1", "A2", "A3"}));

    // The cache file's stamp after the first refresh; a second LibraryDigests over an unchanged
    // library must find nothing stale and leave the stamp as it was.
    const std::optional<StoredStamp> written = StampOf(cachePath());
    ASSERT_TRUE(written);
    LibraryDigests second(lib);
    EXPECT_EQ(second.staleCount(), 0);
    second.refresh();
    EXPECT_EQ(answers(second), QStringLiteral("春夏秋"));
    EXPECT_EQ(StampOf(cachePath()), written) << "a cache that holds is not written again";
}

// Whatever became of the cache, the answers are those of the stored pictures,
// only what no longer holds is read again, and the cache is made right.
TEST_F(DigestLibrary, AMissingStaleOrDamagedCacheIsMadeRightAgain) {
    QByteArray good; // the cache as made from the library before each change
    // Returns the good cache with a 32-bit little-endian value written at offset, used to change
    // single fields of it below.
    const auto patched = [&](int offset, quint32 value) {
        QByteArray bytes = good;
        qToLittleEndian(value, bytes.data() + offset);
        return bytes;
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        int stale;           // stored pictures read again
        const char* answers; // album found for each of the three stored files
        QList<int> kept;     // the pictures the cache then holds
    };
    const QByteArray replacement = Noise(2000, 99);
    // A stale count of 3 means the whole cache was rejected, 1 means one stored file no longer
    // matched, and 0 means a picture only went away.
    const Case cases[] = {
        {"deleted", [&] { QFile::remove(cachePath()); }, 3, "春夏秋", {0, 1, 2}},
        {"garbage", [&] { WriteAll(cachePath(), Noise(good.size(), 7)); }, 3, "春夏秋", {0, 1, 2}},
        {"empty", [&] { WriteAll(cachePath(), {}); }, 3, "春夏秋", {0, 1, 2}},
        {"truncated",
         [&] { WriteAll(cachePath(), good.left(good.size() - 9)); },
         3,
         "春夏秋",
         {0, 1, 2}},
        {"another version", [&] { WriteAll(cachePath(), patched(4, 2)); }, 3, "春夏秋", {0, 1, 2}},
        {"more entries than it holds",
         [&] { WriteAll(cachePath(), patched(8, 4)); },
         3,
         "春夏秋",
         {0, 1, 2}},
        {"a byte of an entry changed",
         [&] {
             QByteArray bytes = good;
             // Flips one bit inside the cache; a stale count of 3 shows the whole cache is
             // rejected rather than one entry.
             bytes[16 + 61 + 40] = char(bytes[16 + 61 + 40] ^ 0x10);
             WriteAll(cachePath(), bytes);
         },
         3,
         "春夏秋",
         {0, 1, 2}},
        {"a stored picture replaced",
         [&] { WriteAll(lib.storedPicturePath("A2"), replacement); },
         1,
         "春-秋",
         {0, 1, 2}},
        {"a stored picture touched",
         [&] {
             QFile file(lib.storedPicturePath("A1"));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // Only the modification time moves three days back. The bytes stay, so all three
             // answers hold, yet A1 counts as stale and is read again.
             file.setFileTime(QDateTime::currentDateTime().addDays(-3),
                              QFileDevice::FileModificationTime);
         },
         1,
         "春夏秋",
         {0, 1, 2}},
        {"a record removed",
         [&] {
             // Dropping the fourth record leaves A3 with no record, so its bytes find nothing and
             // only A1 and A2 stay cached.
             lib.pictures().rewrite({records[0], records[1], records[2]});
         },
         0,
         "春夏-",
         {0, 1}},
        {"a stored picture gone",
         [&] { QFile::remove(lib.storedPicturePath("A1")); },
         0,
         "-夏秋",
         {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restores the catalogue and stored files, deletes the cache and rebuilds it, so
        // good is a cache that matches the library.
        lib.pictures().rewrite(records);
        for (int i = 0; i < 3; ++i)
            WriteAll(lib.storedPicturePath("A" + QByteArray::number(i + 1)), stored[i]);
        QFile::remove(cachePath());
        LibraryDigests(lib).refresh();
        good = ReadAll(cachePath());
        c.change();

        LibraryDigests digests(lib);
        EXPECT_EQ(digests.staleCount(), c.stale);
        digests.refresh();
        EXPECT_EQ(answers(digests), QString::fromUtf8(c.answers)) << "the bytes first stored";
        // The cache is written again, as a rebuild from the files now there.
        QMap<QByteArray, FileDigest> now;
        // The expected cache is rebuilt from the stored files as they now are, so a replaced A2 is
        // expected under its new digest.
        for (int i : c.kept) {
            const QByteArray id = "A" + QByteArray::number(i + 1);
            now.insert(id, DigestBytes(ReadAll(lib.storedPicturePath(id))));
            const TPicInfoRec* found = digests.find(now[id]);
            ASSERT_TRUE(found) << id.toStdString();
            EXPECT_EQ(TrimText(found->fileId.text()), id);
        }
        EXPECT_EQ(cached(), now);
        // After refresh, the rewritten cache must hold for a fresh LibraryDigests.
        EXPECT_EQ(LibraryDigests(lib).staleCount(), 0);
    }
}

TEST_F(DigestLibrary, ACacheThatCannotBeWrittenChangesNoAnswer) {
    // A folder at the cache path makes writing the cache fail; refresh must still answer from the
    // stored files, and RecordPictureDigests must leave the folder in place.
    ASSERT_TRUE(QDir().mkdir(cachePath()));
    LibraryDigests digests(lib);
    digests.refresh();
    EXPECT_EQ(answers(digests), QStringLiteral("春夏秋"));
    RecordPictureDigests(lib, {{"A1", DigestBytes("source")}});
    EXPECT_TRUE(QFileInfo(cachePath()).isDir());
    // With no cache to read, all three stored pictures are stale again.
    EXPECT_EQ(LibraryDigests(lib).staleCount(), 3);
}

// A picture stored re-encoded is known by the file it was made from for as
// long as its stored picture stays as the import left it.
TEST_F(DigestLibrary, ARecordedSourceStandsWhileItsStoredPictureDoes) {
    // Builds the cache first, so recording starts from a cache that holds.
    LibraryDigests(lib).refresh();
    const FileDigest source = DigestBytes("the bytes of a PNG");
    // The id with blanks is matched as A1; A7 has no stored file, so nothing is recorded for it.
    RecordPictureDigests(lib, {{" A1 ", source}, {"A7", DigestBytes("no such picture")}});
    EXPECT_FALSE(cached().contains("A7")) << "a picture without its stored file";

    LibraryDigests recorded(lib);
    EXPECT_EQ(recorded.staleCount(), 0);
    recorded.refresh();
    // A1's entry now carries the source digest in place of its stored bytes, so those bytes find
    // nothing while the source finds the record.
    EXPECT_EQ(answers(recorded), QStringLiteral("-夏秋"));
    ASSERT_TRUE(recorded.find(source));
    EXPECT_EQ(FromGbk(recorded.find(source)->mc.text()), QStringLiteral("春"));
    EXPECT_TRUE(recorded.holdsLength(source.length));

    // Changing A1's stored file makes its recorded source no longer hold: A1 is read again and
    // known by its new bytes.
    WriteAll(lib.storedPicturePath("A1"), stored[0] + "edited");
    stored[0] += "edited";
    LibraryDigests edited(lib);
    EXPECT_EQ(edited.staleCount(), 1);
    edited.refresh();
    EXPECT_EQ(answers(edited), QStringLiteral("春夏秋"));
    EXPECT_FALSE(edited.find(source));

    // Recorded into a damaged cache: that one picture is known, the rest are
    // read again when next looked at.
    WriteAll(cachePath(), "damaged");
    // Recording into a damaged cache leaves a cache with A2 alone, so A1 and A3 are stale on the
    // next look.
    RecordPictureDigests(lib, {{"A2", source}});
    EXPECT_EQ(cached().keys(), QList<QByteArray>{"A2"});
    EXPECT_EQ(LibraryDigests(lib).staleCount(), 2);
}

} // namespace
