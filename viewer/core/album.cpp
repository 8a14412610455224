#include "viewer/core/album.h"

#include "store/albumrecords.h"
#include "store/catalogfields.h"
#include "store/description.h"
#include "store/error.h"
#include "store/library.h"
#include "store/textfield.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstring>

namespace {

// An album holds at most a million pictures, a 90 MB index read once at start in
// well under a second, and at most 99 999 tracks: a track's file name, "m", its
// number and its extension, fills the record's 10 bytes at "m99999.mp3".
constexpr qint64 kMaxPictures = 1'000'000;
constexpr qint64 kMaxTracks = 99'999;
// The name comes before the pictures in "Web/album.js", after the list of
// missing files: a megabyte holds it even when every file of a large album is
// missing.
constexpr qint64 kNameScriptBytes = 1 << 20;

// Steps through the JSON text that "Web/album.js" assigns, as far as the
// album's name, without parsing the pictures after it.
class JsonScan {
public:
    JsonScan(const QByteArray& text, qsizetype at) : text_(text), at_(at) {}

    bool take(char c) {
        skipBlanks();
        if (at_ >= text_.size() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }
    // A string with its quotes as written; empty when there is none here or it
    // is cut short.
    QByteArray string() {
        skipBlanks();
        if (at_ >= text_.size() || text_[at_] != '"')
            return {};
        const qsizetype start = at_++;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '\\')
                ++at_;
            else if (c == '"')
                return text_.mid(start, at_ - start);
        }
        return {};
    }
    // Steps over one value of any kind, up to the comma or brace after it.
    bool skipValue() {
        int depth = 0;
        skipBlanks();
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '"') {
                if (string().isEmpty())
                    return false;
                continue;
            }
            if ((c == ',' || c == '}' || c == ']') && depth == 0)
                return true;
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']')
                --depth;
            ++at_;
        }
        return false;
    }

private:
    void skipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\r' || text_[at_] == '\n'))
            ++at_;
    }

    const QByteArray& text_;
    qsizetype at_;
};

// A JSON string as written, quotes and escapes, as text.
QString JsonText(const QByteArray& written) {
    if (written.isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson('[' + written + ']');
    return document.isArray() ? document.array().at(0).toString() : QString();
}

// The text under the key "name" of the object "Web/album.js" assigns to
// window.ALBUM; empty when the script is not of that form as far as the name.
QString NameInScript(const QByteArray& script) {
    const QByteArray assigned = "window.ALBUM";
    const qsizetype at = script.indexOf(assigned);
    if (at < 0)
        return {};
    JsonScan scan(script, at + assigned.size());
    if (!scan.take('=') || !scan.take('{') || scan.take('}'))
        return {};
    do {
        const QString key = JsonText(scan.string());
        if (key.isEmpty() || !scan.take(':'))
            return {};
        if (key == QLatin1String("name"))
            return JsonText(scan.string());
        if (!scan.skipValue())
            return {};
    } while (scan.take(','));
    return {};
}

template <typename Record> Record RecordAt(const QByteArray& bytes, int index) {
    Record record;
    std::memcpy(&record, bytes.constData() + qsizetype(index) * sizeof(Record), sizeof(Record));
    ClampLengths(record);
    return record;
}

template <int N> QString Text(const TextField<N>& field) {
    return FromGbk(TrimText(field.text()));
}

// The text of a catalogue field as an album's index record holds it.
template <class Field, class AlbumRecord>
QString Text(const std::vector<Field>& fields, const char* name, const AlbumRecord& record) {
    return FromGbk(TrimText(FieldNamed(fields, name).inAlbum.get(record)));
}

} // namespace

Album::Album(const QString& folder, AlbumKind kind)
    : kind_(kind), folder_(QDir::fromNativeSeparators(folder)),
      recordSize_(kind == AlbumKind::Standard ? int(sizeof(TAlbumPicRec))
                                              : int(sizeof(TAlbumPicLiteRec))) {
    if (!folder_.endsWith(QLatin1Char('/')))
        folder_ += QLatin1Char('/');
    root_ = QFileInfo(folder_).canonicalFilePath();
    if (!root_.endsWith(QLatin1Char('/')))
        root_ += QLatin1Char('/');
    readPictures();
    readMusic();
    readName();
}

void Album::checkInside(const QString& path, const QString& what) const {
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    // Missing, or a link to nothing: the reader tells.
    if (real.isEmpty())
        return;
    if (!real.startsWith(root_))
        throw AppError(QStringLiteral("%1\"%2\"指向像册文件夹以外，已拒绝打开。")
                           .arg(what, QDir::toNativeSeparators(path)));
    if (!info.isFile())
        throw AppError(QStringLiteral("%1\"%2\"不是普通文件，已拒绝打开。")
                           .arg(what, QDir::toNativeSeparators(path)));
}

QByteArray Album::readIndex(const QString& path, qint64 maxBytes, const QString& what) const {
    QFile file(path);
    if (!file.exists())
        return {};
    checkInside(path, what);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法读取\"%1\"：%2")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

void Album::readPictures() {
    const QString path = folder_ + QStringLiteral("pic");
    const qint64 limit = kMaxPictures * recordSize_;
    try {
        pictureBytes_ = readIndex(path, limit, QStringLiteral("图片目录（pic 文件）"));
    } catch (const AppError& e) {
        problem_ = e.text();
        return;
    }
    if (pictureBytes_.isNull()) {
        problem_ = QStringLiteral("这个文件夹里没有像册的图片目录（pic 文件），没有图片可以显示。");
        return;
    }
    if (pictureBytes_.size() > limit) {
        pictureBytes_.truncate(limit);
        notices_ << QStringLiteral("图片目录（pic 文件）太长：只显示其中前 %1 张图片。")
                        .arg(kMaxPictures);
    }
    pictureCount_ = int(pictureBytes_.size() / recordSize_);
    if (pictureBytes_.size() % recordSize_ != 0)
        notices_ << QStringLiteral("图片目录（pic 文件）已损坏：只显示其中完整的 %1 张图片。")
                        .arg(pictureCount_);
    if (pictureCount_ == 0)
        problem_ = QStringLiteral("这本像册里没有图片。");
}

void Album::readMusic() {
    QByteArray bytes;
    const qint64 limit = kMaxTracks * qint64(sizeof(TAlbumMusicRec));
    try {
        bytes = readIndex(folder_ + QStringLiteral("music"), limit,
                          QStringLiteral("音乐目录（music 文件）"));
    } catch (const AppError& e) {
        notices_ << e.text();
        return;
    }
    if (bytes.size() > limit) {
        bytes.truncate(limit);
        notices_ << QStringLiteral("音乐目录（music 文件）太长：只播放其中前 %1 首乐曲。")
                        .arg(kMaxTracks);
    }
    const int count = int(bytes.size() / qsizetype(sizeof(TAlbumMusicRec)));
    if (bytes.size() % qsizetype(sizeof(TAlbumMusicRec)) != 0)
        notices_ << QStringLiteral("音乐目录（music 文件）已损坏：只播放其中完整的 %1 首乐曲。")
                        .arg(count);
    tracks_.reserve(count);
    const std::vector<MusicField>& fields = MusicFields();
    const MusicField& nameField = FieldNamed(fields, "name");
    for (int i = 0; i < count; ++i) {
        const auto record = RecordAt<TAlbumMusicRec>(bytes, i);
        // A track nobody named goes by its place in the album, so that a fresh
        // album's list does not read "未输入" row after row.
        const QByteArray name = TrimText(nameField.inAlbum.get(record));
        tracks_.append({name.isEmpty() || !nameField.field.entered(name)
                            ? QStringLiteral("第%1首").arg(i + 1)
                            : FromGbk(name),
                        Text(fields, "type", record), Text(fields, "singer", record),
                        Text(fields, "style", record), Text(fields, "year", record),
                        Text(fields, "region", record), TrimText(record.fileName.text())});
    }
}

void Album::readName() {
    // The name only titles the window: an album without it, an older one, is
    // named by its folder, and a script that cannot be read is no problem of
    // the pictures or the music.
    QByteArray script;
    try {
        script = readIndex(folder_ + QStringLiteral("Web/album.js"), kNameScriptBytes,
                           QStringLiteral("像册名称"));
    } catch (const AppError&) {
        return;
    }
    name_ = OneLine(NameInScript(script), kTitleCharacters);
}

AlbumPicture Album::picture(int index) const {
    if (kind_ == AlbumKind::Standard) {
        const auto record = RecordAt<TAlbumPicRec>(pictureBytes_, index);
        const std::vector<PictureField>& fields = PictureFields();
        return {Text(fields, "title", record), Text(fields, "date", record),
                Text(fields, "place", record), Text(fields, "category", record), record.hasSm != 0};
    }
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
    if (!IsPlainFileName(name))
        throw AppError(QStringLiteral("%1的文件名\"%2\"不是像册里的文件名，已拒绝打开。")
                           .arg(what, FromGbk(name)));
    const QString path = folder_ + QStringLiteral("Data/") + QLatin1String(prefix) + FromGbk(name) +
                         QLatin1String(suffix);
    checkInside(path, what);
    return path;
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
    return DescriptionText(ReadDescription(descriptionPath(index)), OddBytes::Shown);
}

QString Album::trackPath(int index) const {
    return dataPath("", tracks_.at(index).fileName, "",
                    QStringLiteral("乐曲\"%1\"").arg(tracks_.at(index).name));
}
