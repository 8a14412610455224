/*
 * Builds album folders byte for byte for the viewer tests. Field and RawField make fixed-size text
 * fields. The record builders join those fields into "pic" and "music" index records. AlbumFolder
 * writes the index files at its path and the numbered JPEG, description and WAV files under
 * "Data". WriteStandardAlbum and WriteMusicCollection pair each record's number with the files
 * written for it.
 */
#include "viewer/albumfolder.h"

#include "common/audiofixtures.h"
#include "common/jpegfixtures.h"

#include <QDir>
#include <QStringEncoder>

// Always returns capacity + 1 bytes: the kept length, the bytes, then zero fill; input longer than
// capacity is cut to capacity. For example, "m1.wav" at capacity 10 gives 6, the six characters,
// then four zero bytes.
QByteArray RawField(const QByteArray& bytes, int capacity) {
    QByteArray field(capacity + 1, '\0');
    const int kept = std::min<int>(bytes.size(), capacity);
    field[0] = char(kept);
    std::copy(bytes.begin(), bytes.begin() + kept, field.begin() + 1);
    return field;
}

// A Chinese character takes two bytes in GBK, so a 20-byte field holds at most ten of them before
// RawField cuts the rest.
QByteArray Field(const QString& text, int capacity) {
    QStringEncoder gbk("GBK");
    return RawField(gbk.encode(text), capacity);
}

QByteArray PicRecord(const QString& title, const QString& date, const QString& place,
                     const QString& category, bool hasDescription, const QByteArray& no) {
    // 21 + 15 + 21 + 21 + 1 + 11 bytes make the 90-byte record.
    return Field(title, 20) + Field(date, 14) + Field(place, 20) + Field(category, 20) +
           QByteArray(1, hasDescription ? '\1' : '\0') + RawField(no, 10);
}

QByteArray LiteRecord(const QString& title, const QByteArray& no) {
    // 21 + 11 bytes make the 32-byte record.
    return Field(title, 20) + RawField(no, 10);
}

QByteArray MusicRecord(const QString& name, const QString& type, const QString& singer,
                       const QString& style, const QString& year, const QString& region,
                       const QByteArray& fileName) {
    // 31 + 9 + 21 + 11 + 7 + 13 + 11 bytes make the 103-byte record.
    return Field(name, 30) + Field(type, 8) + Field(singer, 20) + Field(style, 10) +
           Field(year, 6) + Field(region, 12) + RawField(fileName, 10);
}

// dir_ is declared before path_, so it is already built when path_ is taken from it.
AlbumFolder::AlbumFolder(const QString& name)
    : path_(name.isEmpty() ? dir_.path() : dir_.file(name + QLatin1Char('/'))) {
    // Creates "Data" (and the named folder) up front, so every later write under data() has its
    // directory.
    QDir().mkpath(path_ + QStringLiteral("Data"));
}

void AlbumFolder::writePic(const QByteArray& records) const {
    WriteAll(path_ + QStringLiteral("pic"), records);
}

void AlbumFolder::writeMusic(const QByteArray& records) const {
    WriteAll(path_ + QStringLiteral("music"), records);
}

void AlbumFolder::writeData(const QString& name, const QByteArray& bytes) const {
    WriteAll(data(name), bytes);
}

// Seeding with n gives pictures with different numbers different content.
void AlbumFolder::writePicture(int n, int width, int height) const {
    JpegFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.seed = unsigned(n);
    writeData(QStringLiteral("p%1.jpg").arg(n), MakeJpeg(fixture));
}

// Thumbnails are always 80 × 60, whatever the size of the large picture.
void AlbumFolder::writeThumbnail(int n) const {
    JpegFixture fixture;
    fixture.width = 80;
    fixture.height = 60;
    fixture.seed = unsigned(n);
    writeData(QStringLiteral("s%1.jpg").arg(n), MakeJpeg(fixture));
}

// Written as bare GBK bytes, with no length byte or fill, unlike the index fields.
void AlbumFolder::writeDescription(int n, const QString& text) const {
    QStringEncoder gbk("GBK");
    writeData(QStringLiteral("w%1").arg(n), gbk.encode(text));
}

void AlbumFolder::writeTrack(int n, int milliseconds) const {
    WriteWav(data(QStringLiteral("m%1.wav").arg(n)), milliseconds);
}

void WriteStandardAlbum(const AlbumFolder& folder) {
    folder.writePic(PicRecord(QStringLiteral("外婆的生日"), QStringLiteral("2019年05月01日"),
                              QStringLiteral("杭州"), QStringLiteral("家庭"), true, "1") +
                    PicRecord(QStringLiteral("登长城"), QStringLiteral("2020年10月02日"),
                              QStringLiteral("北京八达岭"), QStringLiteral("旅游"), false, "2") +
                    PicRecord(QStringLiteral("雪人"), QStringLiteral("0000年00月00日"),
                              QStringLiteral("未输入"), QStringLiteral("冬天"), false, "3"));
    // Each number 1 to 3 gets the p<n>.jpg and s<n>.jpg that match the record numbered "1" to "3".
    for (int n = 1; n <= 3; ++n) {
        folder.writePicture(n, 960, 720);
        folder.writeThumbnail(n);
    }
    // Only picture 1 gets a description, matching the one record built with hasDescription true.
    folder.writeDescription(1, QStringLiteral("那天全家都来了。\r\n外婆笑得很开心。"));
    folder.writeMusic(MusicRecord(QStringLiteral("茉莉花"), QStringLiteral("民歌"),
                                  QStringLiteral("宋祖英"), QStringLiteral("抒情"),
                                  QStringLiteral("1990年"), QStringLiteral("内地"), "m1.wav"));
    folder.writeTrack(1, 2000);
}

void WriteMusicCollection(const AlbumFolder& folder) {
    // Music collections use the 32-byte records and get no thumbnails.
    folder.writePic(LiteRecord(QStringLiteral("海边日出"), "1") +
                    LiteRecord(QStringLiteral("雪后的院子"), "2") +
                    LiteRecord(QStringLiteral("全家福"), "3"));
    for (int n = 1; n <= 3; ++n)
        folder.writePicture(n, 800, 600);
    // The UTF-8 literals become QStrings, and each track's file field is "m<n>.wav".
    const auto track = [](const char* name, const char* type, const char* singer, const char* style,
                          const char* year, const char* region, int n) {
        return MusicRecord(QString::fromUtf8(name), QString::fromUtf8(type),
                           QString::fromUtf8(singer), QString::fromUtf8(style),
                           QString::fromUtf8(year), QString::fromUtf8(region),
                           QStringLiteral("m%1.wav").arg(n).toLatin1());
    };
    folder.writeMusic(track("茉莉花", "民歌", "宋祖英", "抒情", "1990年", "内地", 1) +
                      track("月亮代表我的心", "流行", "邓丽君", "抒情", "1977年", "台湾", 2) +
                      track("甜蜜蜜", "流行", "邓丽君", "轻快", "1979年", "台湾", 3) +
                      track("东方之珠", "流行", "罗大佑", "抒情", "1991年", "香港", 4));
    // One WAV for each of the four records, numbered as their file fields.
    for (int n = 1; n <= 4; ++n)
        folder.writeTrack(n, 2000);
}
