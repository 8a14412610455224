/*
 * Reads an album folder's "pic" and "music" index files once, at construction, and serves picture
 * and track records from them. The picture index stays as raw bytes, and each record is copied out
 * on request at a fixed size that depends on the album kind. Tracks are decoded into a list up
 * front. Faults that leave nothing to show set problem_, and lesser ones add to notices_. File
 * paths are built under "Data/" from names stored in the records, once a name passes the
 * plain-file-name check.
 */
#include "viewer/album.h"

#include "store/albumrecords.h"
#include "store/description.h"
#include "store/error.h"
#include "store/library.h"

#include <QDir>
#include <QFile>
#include <cstring>

namespace {

// Copies record `index` out of the raw bytes with memcpy rather than by casting the pointer, so
// the array's alignment plays no part. No bound is checked here: callers keep index below the
// count of whole records.
template <typename Record> Record RecordAt(const QByteArray& bytes, int index) {
    Record record;
    std::memcpy(&record, bytes.constData() + qsizetype(index) * sizeof(Record), sizeof(Record));
    record.clampLengths();
    return record;
}

template <int N> QString Text(const TextField<N>& field) {
    return FromGbk(TrimText(field.text()));
}

// The whole file, or a null array when it is missing; an unreadable file is an
// AppError naming it.
QByteArray ReadIndex(const QString& path) {
    QFile file(path);
    // A missing file gives a null array, which callers tell apart from a file that exists but is
    // empty.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法读取\"%1\"：%2")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray bytes = file.readAll();
    // An empty file may read back as a null array. Making it empty but not null keeps "present but
    // empty" apart from "missing" for the isNull checks.
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

} // namespace

Album::Album(const QString& folder, AlbumKind kind)
    : kind_(kind), folder_(QDir::fromNativeSeparators(folder)),
      recordSize_(kind == AlbumKind::Standard ? int(sizeof(TAlbumPicRec))
                                              : int(sizeof(TAlbumPicLiteRec))) {
    // The trailing slash lets every path below be built by plain joining: folder "C:\a" becomes
    // "C:/a/" and its picture index "C:/a/pic".
    if (!folder_.endsWith(QLatin1Char('/')))
        folder_ += QLatin1Char('/');
    readPictures();
    readMusic();
}

void Album::readPictures() {
    const QString path = folder_ + QStringLiteral("pic");
    try {
        pictureBytes_ = ReadIndex(path);
    } catch (const AppError& e) {
        // An unreadable picture index is a problem, not a notice: without it there is nothing to
        // show.
        problem_ = e.text();
        return;
    }
    if (pictureBytes_.isNull()) {
        problem_ = QStringLiteral("这个文件夹里没有像册的图片目录（pic 文件），没有图片可以显示。");
        return;
    }
    // Integer division drops a partial record at the end. Were records 100 bytes long, 1050 bytes
    // would give 10 pictures plus the notice below.
    pictureCount_ = int(pictureBytes_.size() / recordSize_);
    if (pictureBytes_.size() % recordSize_ != 0)
        notices_ << QStringLiteral("图片目录（pic 文件）已损坏：只显示其中完整的 %1 张图片。")
                        .arg(pictureCount_);
    // A file shorter than one record also ends up here.
    if (pictureCount_ == 0)
        problem_ = QStringLiteral("这本像册里没有图片。");
}

void Album::readMusic() {
    QByteArray bytes;
    try {
        // Music is optional. A missing file gives a null array and so no tracks, and an unreadable
        // one only adds a notice, leaving problem_ untouched.
        bytes = ReadIndex(folder_ + QStringLiteral("music"));
    } catch (const AppError& e) {
        notices_ << e.text();
        return;
    }
    const int count = int(bytes.size() / qsizetype(sizeof(TAlbumMusicRec)));
    if (bytes.size() % qsizetype(sizeof(TAlbumMusicRec)) != 0)
        notices_ << QStringLiteral("音乐目录（music 文件）已损坏：只播放其中完整的 %1 首乐曲。")
                        .arg(count);
    tracks_.reserve(count);
    const QString notEntered = FromGbk(Placeholder::notEntered());
    for (int i = 0; i < count; ++i) {
        const auto record = RecordAt<TAlbumMusicRec>(bytes, i);
        // A track nobody named goes by its place in the album, so that a fresh
        // album's list does not read "未输入" row after row.
        QString name = Text(record.mc);
        if (name.isEmpty() || name == notEntered)
            name = QStringLiteral("第%1首").arg(i + 1);
        // The file name stays as raw GBK bytes, unlike the other fields, so that dataPath can
        // check it before decoding.
        tracks_.append({name, Text(record.fl), Text(record.yc), Text(record.fg), Text(record.sj),
                        Text(record.ly), TrimText(record.fileName.text())});
    }
}

AlbumPicture Album::picture(int index) const {
    if (kind_ == AlbumKind::Standard) {
        const auto record = RecordAt<TAlbumPicRec>(pictureBytes_, index);
        return {Text(record.tm), Text(record.sj), Text(record.dd), Text(record.fl),
                record.hasSm != 0};
    }
    // Lite records supply only their first text field; the other three stay empty and the flag is
    // false.
    const auto record = RecordAt<TAlbumPicLiteRec>(pictureBytes_, index);
    return {Text(record.tm), {}, {}, {}, false};
}

QByteArray Album::pictureNumber(int index) const {
    if (kind_ == AlbumKind::Standard)
        return TrimText(RecordAt<TAlbumPicRec>(pictureBytes_, index).no.text());
    return TrimText(RecordAt<TAlbumPicLiteRec>(pictureBytes_, index).no.text());
}

QString Album::dataPath(const char* prefix, const QByteArray& name, const char* suffix,
                        const QString& what) const {
    // The name is checked as bytes before any path is joined, so a refused name never reaches the
    // file system.
    if (!IsPlainFileName(name))
        throw AppError(QStringLiteral("%1的文件名\"%2\"不是像册里的文件名，已拒绝打开。")
                           .arg(what, FromGbk(name)));
    // Prefix "p", number "12" and suffix ".jpg" under "D:/a/" give "D:/a/Data/p12.jpg".
    return folder_ + QStringLiteral("Data/") + QLatin1String(prefix) + FromGbk(name) +
           QLatin1String(suffix);
}

QString Album::picturePath(int index) const {
    return dataPath("p", pictureNumber(index), ".jpg",
                    QStringLiteral("第 %1 张图片").arg(index + 1));
}

QString Album::thumbnailPath(int index) const {
    return dataPath("s", pictureNumber(index), ".jpg",
                    QStringLiteral("第 %1 张小图").arg(index + 1));
}

QString Album::descriptionPath(int index) const {
    return dataPath("w", pictureNumber(index), "",
                    QStringLiteral("第 %1 张图片的说明").arg(index + 1));
}

QString Album::description(int index) const {
    QString text = FromGbk(ReadDescription(descriptionPath(index)));
    // Line ends written as CR LF become a single LF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

QString Album::trackPath(int index) const {
    // A track's file goes by its stored name with no prefix or suffix. The refusal message uses
    // the shown name, which may be the "第N首" fallback.
    return dataPath("", tracks_.at(index).fileName, "",
                    QStringLiteral("乐曲\"%1\"").arg(tracks_.at(index).name));
}
