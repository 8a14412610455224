#include "viewer/albumfolder.h"

#include "common/audiofixtures.h"
#include "common/jpegfixtures.h"

#include <QDir>
#include <QStringEncoder>

QByteArray RawField(const QByteArray& bytes, int capacity) {
    QByteArray field(capacity + 1, '\0');
    const int kept = std::min<int>(bytes.size(), capacity);
    field[0] = char(kept);
    std::copy(bytes.begin(), bytes.begin() + kept, field.begin() + 1);
    return field;
}

QByteArray Field(const QString& text, int capacity) {
    QStringEncoder gbk("GBK");
    return RawField(gbk.encode(text), capacity);
}

QByteArray PicRecord(const QString& title, const QString& date, const QString& place,
                     const QString& category, bool hasDescription, const QByteArray& no) {
    return Field(title, 20) + Field(date, 14) + Field(place, 20) + Field(category, 20) +
           QByteArray(1, hasDescription ? '\1' : '\0') + RawField(no, 10);
}

QByteArray LiteRecord(const QString& title, const QByteArray& no) {
    return Field(title, 20) + RawField(no, 10);
}

QByteArray MusicRecord(const QString& name, const QString& type, const QString& singer,
                       const QString& style, const QString& year, const QString& region,
                       const QByteArray& fileName) {
    return Field(name, 30) + Field(type, 8) + Field(singer, 20) + Field(style, 10) +
           Field(year, 6) + Field(region, 12) + RawField(fileName, 10);
}

AlbumFolder::AlbumFolder() {
    QDir().mkpath(dir_.file(QStringLiteral("Data")));
}

void AlbumFolder::writePic(const QByteArray& records) const {
    WriteAll(dir_.file(QStringLiteral("pic")), records);
}

void AlbumFolder::writeMusic(const QByteArray& records) const {
    WriteAll(dir_.file(QStringLiteral("music")), records);
}

void AlbumFolder::writeData(const QString& name, const QByteArray& bytes) const {
    WriteAll(data(name), bytes);
}

void AlbumFolder::writePicture(int n, int width, int height) const {
    JpegFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.seed = unsigned(n);
    writeData(QStringLiteral("p%1.jpg").arg(n), MakeJpeg(fixture));
}

void AlbumFolder::writeThumbnail(int n) const {
    JpegFixture fixture;
    fixture.width = 80;
    fixture.height = 60;
    fixture.seed = unsigned(n);
    writeData(QStringLiteral("s%1.jpg").arg(n), MakeJpeg(fixture));
}

void AlbumFolder::writeDescription(int n, const QString& text) const {
    QStringEncoder gbk("GBK");
    writeData(QStringLiteral("w%1").arg(n), gbk.encode(text));
}

void AlbumFolder::writeTrack(int n, int milliseconds) const {
    WriteWav(data(QStringLiteral("m%1.wav").arg(n)), milliseconds);
}
