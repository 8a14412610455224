#include "app/kestrixfrm.h"
#include "common/fulldisk.h"
#include "common/programdir.h"
#include "common/scriptedprompts.h"
#include "import/importsave.h"
#include "importfixtures.h"
#include "media/picture.h"
#include "store/error.h"
#include "store/library.h"
#include "store/savejournal.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>

namespace {

constexpr int kRecord = int(sizeof(TPicInfoRec));

// 32 records: one more fits the catalogue's first page, the one after does not.
void WriteCatalogue(const Library& lib, int count = 32) {
    std::vector<TPicInfoRec> records(count);
    for (int i = 0; i < count; ++i)
        records[i].fileId.set("R" + QByteArray::number(i));
    lib.pictures().rewrite(records);
}

// A save's outcome as the text of an error, which is what comes back from a
// child process under the file size limit.
[[noreturn]] void ThrowOutcome(const ImportOutcome& o) {
    throw AppError(QStringLiteral("%1 saved, %2 left, stopped: %3; failed: %4")
                       .arg(o.saved)
                       .arg(o.left.size())
                       .arg(o.stopped, o.failures.join(QLatin1Char('\n'))));
}

std::vector<QByteArray> Ids(const Library& lib) {
    std::vector<QByteArray> ids;
    for (const TPicInfoRec& r : lib.pictures().readAll())
        ids.push_back(r.fileId.text());
    return ids;
}

struct FixedClock : ::testing::Test {
    void SetUp() override {
        SetLibraryIdClock([] { return QDateTime(QDate(2004, 3, 12), QTime(14, 5, 9)); });
    }
    void TearDown() override { SetLibraryIdClock({}); }
};

using ImportOnFullDisk = FixedClock;

// Whatever amount of room the disk has left, each entry is in the library
// whole, files and record, or not at all, once the next start has finished
// what the save committed; the outcome counts what is in it.
TEST_F(ImportOnFullDisk, EachEntryIsWholeOrAbsent) {
    QTemporaryDir sources;
    const QString a = sources.filePath("a.jpg"), b = sources.filePath("b.jpg");
    WritePictureFile(a, 64, 48, "JPG");
    WritePictureFile(b, 64, 48, "JPG");
    for (int pages = 0; pages <= 6; ++pages) {
        SCOPED_TRACE(pages);
        FullDisk disk;
        const Library lib(disk.path());
        lib.ensurePicLib();
        WriteCatalogue(lib);
        const QByteArray before = ReadAll(lib.picInfoPath());
        // The outcome comes back as the error's text: under the file size limit
        // the save runs in a child process.
        const QString report = disk.run({pages * 4096, 3900 + pages * 100}, [&] {
            ThrowOutcome(SavePictures(lib, {{a, true}, {b, true}}, {}, {}));
        });
        const int saved = report.section(QLatin1Char(' '), 0, 0).toInt();
        FinishSaves(lib.programDir(), true);
        const QByteArray after = ReadAll(lib.picInfoPath());
        ASSERT_EQ(after.size(), before.size() + saved * kRecord) << report.toStdString();
        EXPECT_EQ(after.left(before.size()), before);
        // Either entry may be the one the disk stops: the threads race for it.
        QStringList expected;
        for (const QByteArray& id : Ids(lib))
            if (!id.startsWith('R'))
                expected << QStringLiteral("p%1.jpg").arg(QString::fromLatin1(id))
                         << QStringLiteral("s%1.jpg").arg(QString::fromLatin1(id));
        expected.sort();
        EXPECT_EQ(QDir(lib.picLibDir()).entryList(QDir::Files, QDir::Name), expected)
            << report.toStdString();
        if (saved < 2) {
            EXPECT_TRUE(report.contains(disk.reason())) << report.toStdString();
        }
    }
}

// Pictures are made on other threads ahead of the catalogue. When the catalogue
// stops the save, the pictures made ahead for later entries go too. Run under
// the file size limit, so that only the catalogue can fail whatever the order
// the threads write in: its second new record does not fit. Each entry has a
// journal of its own here; the second one's is committed, so it stands, and
// the next start finishes it.
TEST_F(ImportOnFullDisk, PicturesMadeAheadGoWhenTheCatalogueStops) {
    QTemporaryDir sources;
    std::vector<ImportEntry> entries;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
        entries.push_back({sources.filePath(name), true});
        WritePictureFile(entries.back().path, 64, 48, "JPG");
    }
    qputenv("ZELVORA_FULLDISK", "fsize");
    FullDisk disk;
    qunsetenv("ZELVORA_FULLDISK");
    const Library lib(disk.path());
    lib.ensurePicLib();
    WriteCatalogue(lib);
    const QString report = disk.run({0, 4000}, [&] {
        const ImportOutcome o = SavePictures(lib, entries, {}, {}, 4, 1);
        ThrowOutcome(o);
    });
    EXPECT_TRUE(report.startsWith(QStringLiteral("2 saved, 2 left, stopped: ")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("下次启动"))) << report.toStdString();
    EXPECT_TRUE(FinishSaves(lib.programDir(), true).finished);
    EXPECT_EQ(lib.pictures().count(), 34);
    EXPECT_EQ(
        QDir(lib.picLibDir()).entryList(QDir::Files, QDir::Name),
        (QStringList{"p9D78224DD0.jpg", "p9D78224DD1.jpg", "s9D78224DD0.jpg", "s9D78224DD1.jpg"}));
}

// The music import the same way, an entry to a journal: two copies fit the
// disk, the second record does not fit the catalogue. The first stays saved; the second leaves
// neither record nor copy.
TEST_F(ImportOnFullDisk, AFailedMusicAppendLeavesNoRecordAndNoCopy) {
    QTemporaryDir sources;
    const QString a = sources.filePath("a.mp3"), b = sources.filePath("b.mp3");
    WriteAll(a, QByteArray(1000, 'a'));
    WriteAll(b, QByteArray(1000, 'b'));
    FullDisk disk;
    const Library lib(disk.path());
    lib.ensureMusicLib();
    // 35 records: one more fits the catalogue's first page, the one after does not.
    lib.music().rewrite(std::vector<TMusicInfoRec>(35));
    const QByteArray before = ReadAll(lib.musicInfoPath());
    const QString report = disk.run({2 * 4096, 4090}, [&] {
        const ImportOutcome o =
            SaveMusic(lib, {{a, true}, {b, true}}, {}, TrackNames::Unentered, {}, 1);
        ThrowOutcome(o);
    });
    EXPECT_TRUE(report.startsWith(QStringLiteral("1 saved, 1 left, stopped: ")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(disk.reason())) << report.toStdString();
    const QByteArray after = ReadAll(lib.musicInfoPath());
    ASSERT_EQ(after.size(), 36 * int(sizeof(TMusicInfoRec)));
    EXPECT_EQ(after.left(before.size()), before);
    EXPECT_EQ(QDir(lib.musicLibDir()).entryList(QDir::Files), QStringList{"M9D78224DD0.mp3"});
}

// Ids repeat within a second; one that a record holds or whose files exist is
// passed over, also when the record's files are gone.
TEST_F(FixedClock, LibraryIdsAreNeverHandedOutTwice) {
    ProgramDir dir;
    const Library lib(dir.path());
    lib.ensurePicLib();
    std::vector<TPicInfoRec> records(1);
    records[0].fileId.set("9D78224DD0"); // a record without files
    lib.pictures().rewrite(records);
    WriteAll(lib.thumbnailPath("9D78224DD1"), "files without a record");

    UsedIds used(lib, UsedIds::Pictures);
    EXPECT_EQ(MakeLibraryId(0, 3, used), QStringLiteral("9D78224DD3"));
    EXPECT_EQ(MakeLibraryId(1, 3, used), QStringLiteral("9D78224DD4"));
    EXPECT_EQ(MakeLibraryId(2, 3, used), QStringLiteral("9D78224DD2"));
    EXPECT_EQ(MakeLibraryId(0, 3, used), QStringLiteral("9D78224DD6")) << "given out above";

    lib.ensureMusicLib();
    WriteAll(lib.musicLibDir() + QStringLiteral("/M9D78224DD0.wav"), "x");
    std::vector<TMusicInfoRec> music(1);
    music[0].fileName.set("M9D78224DD1.mp3");
    lib.music().rewrite(music);
    UsedIds usedMusic(lib, UsedIds::Music);
    EXPECT_EQ(MakeLibraryId(0, 1, usedMusic), QStringLiteral("9D78224DD2"));
}

// The import panel after a save that stopped on a full disk: what was saved has
// left the list, and saving again stores each picture once under its own id.
struct ImportPanelOnFullDisk : FixedClock {
    FullDisk disk;
    QTemporaryDir sources;
    ScriptedPrompts prompts;
    std::unique_ptr<TKestrixFrm> frm;

    QPushButton* button(const char* name) const {
        return frm->findChild<QPushButton*>(QLatin1String(name));
    }
    QStringList entries() const {
        QAbstractItemModel* m = frm->findChild<QListView*>("APLst")->model();
        QStringList rows;
        for (int r = 0; r < m->rowCount(); ++r)
            rows << QFileInfo(m->index(r, 0).data().toString()).fileName() +
                        (m->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked ? "+"
                                                                                        : "-");
        return rows;
    }
};

TEST_F(ImportPanelOnFullDisk, SavedEntriesLeaveTheListAndIdsStayUnique) {
    if (!disk.isTmpfs())
        GTEST_SKIP() << "the window runs in this process: needs a real full disk (root)";
    const Library lib(disk.path());
    lib.ensurePicLib();
    WriteCatalogue(lib);
    QStringList paths;
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        paths << sources.filePath(name);
        // Three photos, not three copies of one, which the list would untick.
        WritePictureFile(paths.last(), 64, 48, "JPG", QColor(60 * int(paths.size()), 90, 40));
    }
    frm = std::make_unique<TKestrixFrm>(disk.path(), prompts);
    frm->show();
    button("IntoAddPMBtn")->click();
    prompts.fileChoices.push_back(paths);
    button("APLoadBtn")->click();

    disk.run({4 * 4096, 0}, [&] { button("APSaveBtn")->click(); });
    // The disk fills during the save. Pictures are made ahead on other threads,
    // so either the catalogue stops the save (an error box) or a picture made
    // ahead meets the full disk first (named in the summary): the reason is told
    // either way, and what was saved has left the list.
    const QString told = (prompts.errors + prompts.messages).join(QLatin1Char('\n'));
    EXPECT_TRUE(told.contains(disk.reason())) << told.toStdString();
    const size_t saved = Ids(lib).size() - 32;
    EXPECT_LT(saved, 3u);
    EXPECT_EQ(entries().size(), 3 - int(saved));
    EXPECT_EQ(QDir(lib.picLibDir()).entryList(QDir::Files).size(), 2 * int(saved))
        << "every saved picture has its two files, and no other file is left";

    button("APSaveBtn")->click();
    EXPECT_TRUE(entries().isEmpty());
    const std::vector<QByteArray> ids = Ids(lib);
    ASSERT_EQ(ids.size(), 35u);
    EXPECT_EQ(QSet<QByteArray>(ids.begin(), ids.end()).size(), 35);
    for (size_t i = 32; i < ids.size(); ++i) {
        EXPECT_TRUE(QFileInfo::exists(lib.storedPicturePath(ids[i]))) << ids[i].toStdString();
        EXPECT_TRUE(QFileInfo::exists(lib.thumbnailPath(ids[i]))) << ids[i].toStdString();
    }
    EXPECT_EQ(QDir(lib.picLibDir()).entryList(QDir::Files).size(), 6);
}

} // namespace
