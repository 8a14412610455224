/*
 * Tests the saving side of an import. MakePictureRecord and MakeMusicRecord turn import defaults
 * and a file's own texts into catalogue records, and MusicTextsOfFile reads a title and singer
 * from tags or from the file name. SavePictures and SaveMusic copy ticked entries into a Library
 * and report an ImportOutcome: a saved count, the entries left and a failure text for each failed
 * entry. SaveFixture runs on ImportLibraryTest's fixed id clock, so every stored name is 9D78224DD
 * plus a list position and can be written out in the expectations.
 */
#include "common/audiofixtures.h"
#include "common/programdir.h"
#include "common/records.h"
#include "import/importsave.h"
#include "importfixtures.h"
#include "importlibrary.h"
#include "media/picture.h"
#include "store/choices.h"
#include "store/error.h"
#include "store/library.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <map>

namespace {

// Twenty-five one-byte letters, five more than the 20 bytes that the defaults below are cut to.
const QString k25Bytes = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");

TEST(PictureRecord, DefaultsOffBlankOnAndTooLong) {
    struct Case {
        const char* name;
        ImportDefaults d;
        PicFields want;
        const char* taken = ""; // the day the photo's own file gives
    };
    // The same text is the date placeholder and a blank date: a date switched on but left at it
    // counts as not typed.
    const QString noDate = QStringLiteral("0000年00月00日");
    // In the cut case the category is 21 GBK bytes, one letter and ten two-byte characters, so a
    // 20-byte cut ends inside the last character; the expectation is built with the same raw cut.
    // The trimmed case shows that a date with month 13 passes through MakePictureRecord unchanged;
    // the calendar check belongs to SavePictures, as ImpossibleDefaultDateSavesNothing shows.
    const Case cases[] = {
        {"no defaults: every placeholder",
         {},
         {"待定", "未输入", noDate, "未输入", "未输入", "9D78224DD0", 0}},
        {"all off, texts ignored",
         {{"album", false, "家"},
          {"category", false, "人"},
          {"date", false, "2004年05月06日"},
          {"place", false, "京"}},
         {"待定", "未输入", noDate, "未输入", "未输入", "9D78224DD0", 0}},
        {"on but blank",
         {{"album", true, "  "},
          {"category", true, "\t"},
          {"date", true, noDate},
          {"place", true, " "}},
         {"待定", "未输入", noDate, "未输入", "未输入", "9D78224DD0", 0}},
        {"on, trimmed",
         {{"album", true, " 旅行 "},
          {"category", true, "风景 "},
          {"date", true, "2004年13月45日"},
          {"place", true, " 北京"}},
         {"旅行", "未输入", "2004年13月45日", "北京", "风景", "9D78224DD0", 0}},
        {"on, cut to 20 bytes",
         {{"album", true, k25Bytes},
          {"category", true, "a十个汉字十个汉字十个"},
          {"place", true, k25Bytes}},
         {k25Bytes.left(20), "未输入", noDate, k25Bytes.left(20),
          FromGbk(ToGbk("a十个汉字十个汉字十个").left(20)), "9D78224DD0", 0}},
        {"a title default, which the panel does not offer, is taken all the same",
         {{"title", true, "合影"}},
         {"待定", "合影", noDate, "未输入", "未输入", "9D78224DD0", 0}},
        {"date off: the photo's own day",
         {{"date", false, "2004年05月06日"}},
         {"待定", "未输入", "2019年05月01日", "未输入", "未输入", "9D78224DD0", 0},
         "2019年05月01日"},
        {"date on but blank: the photo's own day",
         {{"date", true, noDate}},
         {"待定", "未输入", "2019年05月01日", "未输入", "未输入", "9D78224DD0", 0},
         "2019年05月01日"},
        {"a typed date wins, also a partial one",
         {{"date", true, "2004年00月00日"}},
         {"待定", "未输入", "2004年00月00日", "未输入", "未输入", "9D78224DD0", 0},
         "2019年05月01日"},
    };
    // Each case runs MakePictureRecord with the fixed id and the case's own day, and every case
    // expects hasSm to be 0.
    for (const Case& c : cases) {
        const PicFields got = Fields(
            MakePictureRecord(c.d, QStringLiteral("9D78224DD0"), QString::fromUtf8(c.taken)));
        const PicFields& w = c.want;
        EXPECT_EQ(got.mc, w.mc) << c.name;
        EXPECT_EQ(got.tm, w.tm) << c.name;
        EXPECT_EQ(got.sj, w.sj) << c.name;
        EXPECT_EQ(got.dd, w.dd) << c.name;
        EXPECT_EQ(got.fl, w.fl) << c.name;
        EXPECT_EQ(got.fileId, w.fileId) << c.name;
        EXPECT_EQ(got.hasSm, 0) << c.name;
    }
}

TEST(MusicRecord, DefaultsAndLibraryNames) {
    const auto music = [](bool on, const QString& type, const QString& style, const QString& region,
                          const QString& year) {
        // One switch governs all four defaults, so each record below is all off, all on with
        // texts, or all on with blank texts.
        return MakeMusicRecord(
            {{"type", on, type}, {"style", on, style}, {"region", on, region}, {"year", on, year}},
            "M1.mp3");
    };
    const TMusicInfoRec off = music(false, "歌曲", "民族", "国外", "1999年");
    const TMusicInfoRec on = music(true, "六个汉字类型", " 通俗 ", "港澳台地区", "0090年");
    const TMusicInfoRec blank = music(true, " ", "", "\t", "0000年");
    // The mc and yc texts stay at the placeholder in all three records, since none of the four
    // defaults reaches them, and the file name is copied as given.
    for (const TMusicInfoRec* r : {&off, &on, &blank}) {
        EXPECT_EQ(FromGbk(r->mc.text()), QStringLiteral("未输入"));
        EXPECT_EQ(FromGbk(r->yc.text()), QStringLiteral("未输入"));
        EXPECT_EQ(FromGbk(r->fileName.text()), QStringLiteral("M1.mp3"));
    }
    EXPECT_EQ(FromGbk(off.fl.text()), QStringLiteral("未输入"));
    EXPECT_EQ(FromGbk(off.sj.text()), QStringLiteral("0000年"));
    // Switched on, the type text is cut to its first four characters, eight GBK bytes, while the
    // style text only loses its spaces.
    EXPECT_EQ(FromGbk(on.fl.text()), QStringLiteral("六个汉字"));
    EXPECT_EQ(FromGbk(on.fg.text()), QStringLiteral("通俗"));
    EXPECT_EQ(FromGbk(on.ly.text()), QStringLiteral("港澳台地区"));
    EXPECT_EQ(FromGbk(on.sj.text()), QStringLiteral("0090年"));
    EXPECT_EQ(FromGbk(blank.fg.text()), QStringLiteral("未输入"));
    // A year of 0000年 switched on reads as blank and leaves the same text as the record with every
    // default off.
    EXPECT_EQ(FromGbk(blank.sj.text()), QStringLiteral("0000年"));

    // A library name is M, the id, then the last extension of the trimmed path with its case kept;
    // a dot in a folder name gives no extension.
    const char* names[][2] = {{"/m/song.mp3", "MID.mp3"},
                              {" /m/SONG.MP3 ", "MID.MP3"},
                              {"/m.d/noext", "MID"},
                              {"/m/a.b.wav", "MID.wav"}};
    for (auto& n : names)
        EXPECT_EQ(MusicLibraryName(n[0], "ID"), QLatin1String(n[1])) << n[0];
}

// A name or singer from the file fills its field unless a default switched on
// with a text fills it; an empty one leaves the placeholder.
TEST(MusicRecord, OwnTextsGiveWayToATypedDefault) {
    struct Case {
        const char* name;
        ImportDefaults d;
        MusicFileTexts own;
        const char* wantName;
        const char* wantSinger;
    };
    // In the last case the name default is on but blank and the singer default is off with a text,
    // so both texts still come from the file.
    const Case cases[] = {
        {"the file's texts", {}, {Gbk("茉莉花"), Gbk("宋祖英")}, "茉莉花", "宋祖英"},
        {"a name and no singer", {}, {Gbk("茉莉花"), {}}, "茉莉花", "未输入"},
        {"nothing from the file", {}, {}, "未输入", "未输入"},
        {"a typed name wins", {{"name", true, " 自定 "}}, {Gbk("茉莉花"), {}}, "自定", "未输入"},
        {"a blank default gives way",
         {{"name", true, "  "}, {"singer", false, "甲"}},
         {Gbk("茉莉花"), Gbk("宋祖英")},
         "茉莉花",
         "宋祖英"},
    };
    for (const Case& c : cases) {
        const TMusicInfoRec r = MakeMusicRecord(c.d, "M1.mp3", c.own);
        EXPECT_EQ(FromGbk(r.mc.text()), QString::fromUtf8(c.wantName)) << c.name;
        EXPECT_EQ(FromGbk(r.yc.text()), QString::fromUtf8(c.wantSinger)) << c.name;
        EXPECT_EQ(r.fileName.text(), "M1.mp3") << c.name;
    }
}

// Real files of each kind: the tags' title and artist where they are, else the
// file's name without its extension, cut to the field on a whole character.
TEST(MusicTextsOfFile, TagsFirstThenTheFileName) {
    QTemporaryDir folder;
    const auto at = [&](const char* name) {
        return folder.filePath(QString::fromUtf8(name));
    };
    // 31 bytes of GBK: the name field holds 30, so the last character goes whole.
    const char* longName = "A一二三四五六七八九十一二三四五";
    struct Case {
        const char* file;
        std::function<void(const QString&)> write;
        const char* name;
        const char* singer;
    };
    // The x-named files carry a tag, an INFO name or a track name to read; the others fall back to
    // their own names. A track name of Track 1 is passed over for the file name while a GBK one is
    // taken, bytes that are not music leave only the name, and the .a.b.wav case loses only its
    // last extension.
    const Case cases[] = {
        {"x1.mp3",
         [](const QString& p) {
             WriteMp3(p, 20,
                      Id3v2Tag(3, {Utf16Frame("TIT2", QString::fromUtf8("月亮代表我的心")),
                                   Utf16Frame("TPE1", QString::fromUtf8("邓丽君"))}),
                      {});
         },
         "月亮代表我的心", "邓丽君"},
        {"x2.mp3",
         [](const QString& p) { WriteMp3(p, 20, {}, Id3v1Tag(Gbk("茉莉花"), {}, "1999", 255)); },
         "茉莉花", "未输入"},
        {"月亮代表我的心.mp3", [](const QString& p) { WriteMp3(p, 20); }, "月亮代表我的心",
         "未输入"},
        {"只有歌手.mp3",
         [](const QString& p) {
             WriteMp3(p, 20, Id3v2Tag(3, {Utf16Frame("TPE1", QString::fromUtf8("宋祖英"))}), {});
         },
         "只有歌手", "宋祖英"},
        // A title of characters the catalogue cannot hold is no title.
        {"韩文.mp3",
         [](const QString& p) {
             WriteMp3(p, 20, Id3v2Tag(4, {Utf8Frame("TIT2", QString::fromUtf8("한국"))}), {});
         },
         "韩文", "未输入"},
        {"x3.wav",
         [](const QString& p) {
             WriteWavWithInfo(p, 100, {{"INAM", Gbk("彩云追月")}});
         },
         "彩云追月", "未输入"},
        {"彩云追月.wav", [](const QString& p) { WriteWav(p, 100, 8000); }, "彩云追月", "未输入"},
        {"春江花月夜.mid", [](const QString& p) { WriteMidi(p, 100, "Track 1"); }, "春江花月夜",
         "未输入"},
        {"x4.mid", [](const QString& p) { WriteMidi(p, 100, Gbk("梁祝")); }, "梁祝", "未输入"},
        {"A一二三四五六七八九十一二三四五.a.b.wav",
         [](const QString& p) { WriteWav(p, 100, 8000); }, "A一二三四五六七八九十一二三四五.a",
         "未输入"},
        {"x5.mp3",
         [longName](const QString& p) {
             WriteMp3(p, 20, Id3v2Tag(3, {Utf16Frame("TIT2", QString::fromUtf8(longName))}), {});
         },
         "A一二三四五六七八九十一二三四", "未输入"},
        {"不能读.mp3", [](const QString& p) { WriteAll(p, "not music"); }, "不能读", "未输入"},
    };
    for (const Case& c : cases) {
        c.write(at(c.file));
        const TMusicInfoRec r = MakeMusicRecord({}, "M1.mp3", MusicTextsOfFile(at(c.file)));
        const QString want = QString::fromUtf8(c.name);
        // The expectation goes through the same 30-byte cut on a whole character, so the 33-byte
        // name of the .a.b.wav case is compared as its first 29 bytes: one letter and fourteen
        // characters.
        EXPECT_EQ(FromGbk(r.mc.text()), FromGbk(CutGbk(ToGbk(want), 30))) << c.file;
        EXPECT_EQ(FromGbk(r.yc.text()), QString::fromUtf8(c.singer)) << c.file;
    }
    // MusicTextsOfFile already cuts: the 31-byte title keeps 29 bytes, since a 30th byte would
    // split the fifteenth character.
    EXPECT_EQ(MusicTextsOfFile(at("x5.mp3")).name.size(), 29);
}

// Adds two readers: libFiles lists a library folder's files sorted by name, and ids gives the
// catalogue's file ids in record order.
struct SaveFixture : ImportLibraryTest {
    QStringList libFiles(const QString& folder) const {
        return QDir(dir.file(folder)).entryList(QDir::Files, QDir::Name);
    }
    QStringList ids() const {
        QStringList ids;
        for (const TPicInfoRec& r : library.pictures().readAll())
            ids << FromGbk(r.fileId.text());
        return ids;
    }
};

TEST_F(SaveFixture, PicturesThatCannotBeStoredGetNoRecordAndNoFiles) {
    // Ids follow list positions, failures included: good.jpg gets 9D78224DD0 and good.bmp
    // 9D78224DD4, while 1 to 3 stay unused.
    WritePictureFile(source("good.jpg"), 40, 30, "JPG");
    // Its content is JPEG but its extension says bitmap, and the save counts that as a failure.
    WritePictureFile(source("jpeg.bmp"), 40, 30, "JPG"); // a JPEG named as a bitmap
    WriteAll(source("text.jpg"), "not a picture");
    WritePictureFile(source("good.bmp"), 40, 30, "BMP");
    const std::vector<ImportEntry> entries = {{source("good.jpg"), true},
                                              {source("gone.jpg"), true},
                                              {source("jpeg.bmp"), true},
                                              {source("text.jpg"), true},
                                              {source("good.bmp"), true}};
    QList<int> steps;
    const ImportOutcome out = SavePictures(library, entries, {}, [&](int i) { steps << i; });
    // Every entry, failed or not, gets one step, in list order.
    EXPECT_EQ(steps, (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(out.saved, 2);
    EXPECT_EQ(ids(), (QStringList{"9D78224DD0", "9D78224DD4"}));
    // Each saved picture leaves a p file and an s file, both with a .jpg extension, the bitmap
    // source included.
    EXPECT_EQ(libFiles("PicLib"), (QStringList{"p9D78224DD0.jpg", "p9D78224DD4.jpg",
                                               "s9D78224DD0.jpg", "s9D78224DD4.jpg"}));
    ASSERT_EQ(out.left.size(), 3u);
    ASSERT_EQ(out.failures.size(), 3);
    // left holds the three failed entries in list order, still ticked, and each failure text
    // starts with its path in native separators.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out.left[i].path, entries[i + 1].path);
        EXPECT_TRUE(out.left[i].ticked);
        EXPECT_TRUE(out.failures[i].startsWith(QDir::toNativeSeparators(entries[i + 1].path)))
            << out.failures[i].toStdString();
    }
}

TEST_F(SaveFixture, UsedIdsAreNeverReused) {
    WritePictureFile(source("a.jpg"), 40, 30, "JPG", Qt::red);
    WritePictureFile(source("b.jpg"), 40, 30, "JPG", Qt::blue);
    const std::vector<ImportEntry> entries = {{source("a.jpg"), true}, {source("b.jpg"), true}};
    SavePictures(library, entries, {}, {});
    const QByteArray first = ReadAll(dir.file("PicLib/p9D78224DD0.jpg"));
    // The same moment again: every id of the first save is taken.
    const std::vector<ImportEntry> again = {{source("b.jpg"), true}, {source("a.jpg"), true}};
    // At the same moment ids 0 and 1 are already taken, so b.jpg and a.jpg get 2 and 3, and the
    // file under 0 keeps the first save's bytes.
    EXPECT_EQ(SavePictures(library, again, {}, {}).saved, 2);
    EXPECT_EQ(ids(), (QStringList{"9D78224DD0", "9D78224DD1", "9D78224DD2", "9D78224DD3"}));
    EXPECT_EQ(ReadAll(dir.file("PicLib/p9D78224DD0.jpg")), first);
    // A JPEG source is stored byte for byte.
    EXPECT_EQ(ReadAll(dir.file("PicLib/p9D78224DD2.jpg")), ReadAll(source("b.jpg")));

    // Music: the library name decides.
    WriteWav(source("x.wav"), 20);
    WriteAll(source("y.mp3"), "mp3 bytes");
    const std::vector<ImportEntry> music = {{source("x.wav"), true}, {source("y.mp3"), true}};
    // x.wav and y.mp3 become M9D78224DD0.wav and M9D78224DD1.mp3.
    SaveMusic(library, music, {}, TrackNames::Unentered, {});
    WriteAll(source("z.mp3"), "other mp3 bytes");
    // The second save repeats the moment with x.wav unticked; z.mp3 lands as M9D78224DD3.mp3 and
    // the earlier files keep their names and bytes.
    SaveMusic(library, {{source("x.wav"), false}, {source("z.mp3"), true}}, {},
              TrackNames::Unentered, {});
    EXPECT_EQ(libFiles("MusicLib"),
              (QStringList{"M9D78224DD0.wav", "M9D78224DD1.mp3", "M9D78224DD3.mp3"}));
    EXPECT_EQ(ReadAll(dir.file("MusicLib/M9D78224DD1.mp3")), QByteArray("mp3 bytes"));
    EXPECT_EQ(ReadAll(dir.file("MusicLib/M9D78224DD3.mp3")), QByteArray("other mp3 bytes"));
}

TEST_F(SaveFixture, MissingLibraryFoldersAreMadeAgain) {
    WritePictureFile(source("a.jpg"), 40, 30, "JPG");
    WriteAll(source("a.mid"), "midi bytes");
    // Only the catalogues are prepared, each holding one record's worth of zero bytes (121 and
    // 113), so the saves have to make the library folders themselves.
    WriteAll(dir.file("PicInfo"), QByteArray(121, '\0'));
    WriteAll(dir.file("MusicInfo"), QByteArray(113, '\0'));
    EXPECT_EQ(SavePictures(library, {{source("a.jpg"), true}}, {}, {}).saved, 1);
    EXPECT_EQ(SaveMusic(library, {{source("a.mid"), true}}, {}, TrackNames::Unentered, {}).saved,
              1);
    // The saves append, so each catalogue now holds two records.
    EXPECT_EQ(library.pictures().readAll().size(), 2u);
    EXPECT_EQ(library.music().readAll().size(), 2u);
    // The new thumbnail and the copied track show that both folders were made.
    EXPECT_TRUE(QFileInfo::exists(dir.file("PicLib/s9D78224DD0.jpg")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("MusicLib/M9D78224DD0.mid")));
}

TEST_F(SaveFixture, MusicThatCannotBeCopiedGetsNoRecord) {
    WriteAll(source("a.mp3"), "one");
    WriteAll(source("c.wav"), "three");
    // gone.mp3 does not exist and c.wav is unticked.
    const std::vector<ImportEntry> entries = {
        {source("a.mp3"), true}, {source("gone.mp3"), true}, {source("c.wav"), false}};
    const ImportOutcome out = SaveMusic(library, entries, {}, TrackNames::Unentered, {});
    EXPECT_EQ(out.saved, 1);
    ASSERT_EQ(library.music().readAll().size(), 1u);
    EXPECT_EQ(FromGbk(library.music().readAll()[0].fileName.text()),
              QStringLiteral("M9D78224DD0.mp3"));
    EXPECT_EQ(libFiles("MusicLib"), QStringList{"M9D78224DD0.mp3"});
    // left keeps list order: the failed gone.mp3 first, then the untouched c.wav.
    ASSERT_EQ(out.left.size(), 2u);
    EXPECT_TRUE(out.left[0].ticked) << "the failed entry stays ticked";
    EXPECT_FALSE(out.left[1].ticked);
    // Only the missing file is a failure; an unticked entry is not.
    EXPECT_EQ(out.failures.size(), 1);
    EXPECT_TRUE(out.failures[0].contains(QStringLiteral("gone.mp3")));
}

// Pictures made on several threads give the bytes of a save of one at a time:
// the same catalogue, the same files under the same ids, the same failures and
// entries left, also with failing and unticked entries between good ones.
TEST_F(SaveFixture, ManyWorkersWriteWhatOneWorkerWrites) {
    // Twelve entries p0 to p11: 3, 7 and 11 are bitmaps, 4 and 9 are unticked, 2 and 8 hold plain
    // text, and 7 is never written. Sizes and hues change with i, so every stored file differs
    // from the others.
    std::vector<ImportEntry> entries;
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("p%1.%2").arg(i).arg(i % 4 == 3 ? "bmp" : "jpg");
        entries.push_back({source(name), i % 5 != 4});
        if (i % 6 == 2)
            WriteAll(entries.back().path, "not a picture");
        else if (i != 7)
            WritePictureFile(entries.back().path, 300 + 17 * i, 200 + 9 * i,
                             i % 4 == 3 ? "BMP" : "JPG", QColor::fromHsv(i * 30, 200, 200));
    }
    struct Result {
        QByteArray catalogue;
        std::map<QString, QByteArray> files;
        QStringList failures, left;
        QList<int> steps;
    };
    // Each run saves into a fresh program folder and gathers the catalogue bytes, every PicLib
    // file, the failures, the left entries with their ticks and the steps, so two runs compare
    // whole. The last argument to SavePictures is the worker count.
    auto save = [&](int workers) {
        ProgramDir program;
        const Library lib(program.path());
        Result r;
        const ImportOutcome out = SavePictures(
            lib, entries, {}, [&](int i) { r.steps << i; }, workers);
        r.catalogue = ReadAll(program.file("PicInfo"));
        for (const QString& name : QDir(program.file("PicLib")).entryList(QDir::Files))
            r.files[name] = ReadAll(program.file("PicLib/" + name));
        r.failures = out.failures;
        for (const ImportEntry& e : out.left)
            r.left << e.path + (e.ticked ? "+" : "-");
        return r;
    };
    const Result one = save(1);
    // Ten entries are ticked and 2, 7 and 8 fail, so seven records of 121 bytes are written and
    // three failures reported.
    EXPECT_EQ(one.catalogue.size(), 7 * 121);
    EXPECT_EQ(one.failures.size(), 3);
    // Steps are compared in order too, so even with 16 workers the callback is expected in list
    // order.
    for (int workers : {2, 4, 16}) {
        const Result many = save(workers);
        EXPECT_EQ(many.catalogue, one.catalogue) << workers;
        EXPECT_EQ(many.files, one.files) << workers;
        EXPECT_EQ(many.failures, one.failures) << workers;
        EXPECT_EQ(many.left, one.left) << workers;
        EXPECT_EQ(many.steps, one.steps) << workers;
    }
}

TEST_F(SaveFixture, NothingTickedWritesNothing) {
    WriteAll(source("a.mp3"), "one");
    // An unticked entry comes back in left and nothing is written; a.jpg is never even created for
    // the picture save.
    EXPECT_EQ(
        SaveMusic(library, {{source("a.mp3"), false}}, {}, TrackNames::Unentered, {}).left.size(),
        1u);
    EXPECT_EQ(SavePictures(library, {{source("a.jpg"), false}}, {}, {}).left.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(dir.file("PicInfo")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("MusicInfo")));
}

// A default date no calendar has stops the save before anything is written;
// one switched off or left blank is no date and stands in nobody's way.
TEST_F(SaveFixture, ImpossibleDefaultDateSavesNothing) {
    WritePictureFile(source("a.jpg"), 40, 30, "JPG");
    const std::vector<ImportEntry> entries = {{source("a.jpg"), true}};
    try {
        // 2023 is no leap year, so 29 February does not exist; the AppError carries DateProblem's
        // text for that date.
        SavePictures(library, entries, {{"date", true, QStringLiteral("2023年02月29日")}}, {});
        ADD_FAILURE() << "saved with an impossible date";
    } catch (const AppError& e) {
        EXPECT_EQ(e.text(), DateProblem(QStringLiteral("2023年02月29日")));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.file("PicInfo")));
    EXPECT_TRUE(libFiles("PicLib").isEmpty());
    // Switched off, the same impossible text is ignored and the picture saves.
    EXPECT_EQ(
        SavePictures(library, entries, {{"date", false, QStringLiteral("2023年02月29日")}}, {})
            .saved,
        1);
}

} // namespace
