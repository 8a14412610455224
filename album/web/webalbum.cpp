#include "album/web/webalbum.h"

#include "store/error.h"
#include "store/safefile.h"
#include "store/textfield.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

// The page files are compiled into the program; a static library needs them
// registered by name.
static void RegisterPageFiles() {
    Q_INIT_RESOURCE(webalbum);
}

namespace {

template <int N> QString Text(const TextField<N>& field) {
    return FromGbk(TrimText(field.text()));
}

QByteArray PageFile(const QString& name) {
    RegisterPageFiles();
    QFile file(QStringLiteral(":/web/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("程序缺少网页像册的文件\"%1\"").arg(name));
    return file.readAll();
}

// Both pages share their head, the security policy first among it: it goes
// into each page's own head, before the page's title.
QByteArray PageHtml(const QString& page) {
    QByteArray html = PageFile(page + QStringLiteral(".html"));
    const QByteArray head = "<head>\n";
    const qsizetype at = html.indexOf(head);
    if (at < 0)
        throw AppError(QStringLiteral("程序中网页像册的文件\"%1.html\"已损坏").arg(page));
    return html.insert(at + head.size(), PageFile(QStringLiteral("head.html")));
}

void MakeFolder(const QString& path) {
    if (!QDir().mkpath(path))
        throw AppError(QStringLiteral("无法建立文件夹\"%1\"").arg(QDir::toNativeSeparators(path)));
}

} // namespace

bool IsMidiName(const QString& name) {
    return name.endsWith(QLatin1String(".mid"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".midi"), Qt::CaseInsensitive);
}

void WebAlbum::addPicture(const TPicInfoRec& record, int n,
                          const std::optional<QString>& description) {
    const QString number = QString::number(n);
    QJsonObject picture{
        {QStringLiteral("photo"), QStringLiteral("p%1.jpg").arg(number)},
        {QStringLiteral("title"), Text(record.tm)},
    };
    if (type_ == AlbumType::Standard) {
        picture.insert(QStringLiteral("thumb"), QStringLiteral("s%1.jpg").arg(number));
        picture.insert(QStringLiteral("date"), Text(record.sj));
        picture.insert(QStringLiteral("place"), Text(record.dd));
        picture.insert(QStringLiteral("category"), Text(record.fl));
        const bool described = record.hasSm != 0;
        picture.insert(QStringLiteral("hasDescription"), described);
        if (described) {
            picture.insert(QStringLiteral("descriptionFile"), QStringLiteral("w") + number);
            picture.insert(QStringLiteral("description"),
                           description ? QJsonValue(*description) : QJsonValue());
        }
    }
    pictures_.append(picture);
}

void WebAlbum::addTrack(const TMusicInfoRec& record, const QString& file, const QString& playable) {
    tracks_.append(QJsonObject{
        {QStringLiteral("name"), Text(record.mc)},
        {QStringLiteral("type"), Text(record.fl)},
        {QStringLiteral("singer"), Text(record.yc)},
        {QStringLiteral("style"), Text(record.fg)},
        {QStringLiteral("year"), Text(record.sj)},
        {QStringLiteral("region"), Text(record.ly)},
        {QStringLiteral("file"), file},
        {QStringLiteral("play"), playable.isEmpty() ? QJsonValue() : QJsonValue(playable)},
    });
}

QByteArray WebAlbum::script() const {
    const QJsonObject album{
        {QStringLiteral("kind"),
         type_ == AlbumType::Standard ? QStringLiteral("standard") : QStringLiteral("collection")},
        {QStringLiteral("pictures"), pictures_},
        {QStringLiteral("tracks"), tracks_},
        {QStringLiteral("missing"), missing_},
    };
    QByteArray json = QJsonDocument(album).toJson(QJsonDocument::Compact);
    // These bytes occur only inside JSON strings, where the escapes mean the same.
    json.replace("<", "\\u003c");
    json.replace(">", "\\u003e");
    json.replace("&", "\\u0026");
    json.replace("\xE2\x80\xA8", "\\u2028");
    json.replace("\xE2\x80\xA9", "\\u2029");
    return "// The texts of this album, written with it.\nwindow.ALBUM = " + json + ";\n";
}

void WebAlbum::write(const QString& albumFolder) const {
    const bool standard = type_ == AlbumType::Standard;
    const QString web = albumFolder + QStringLiteral("/Web/");
    MakeFolder(web);
    const QString page = standard ? QStringLiteral("standard") : QStringLiteral("collection");
    WriteFileWhole(web + QStringLiteral("album.js"), script(), Durability::Cached);
    for (const QString& name :
         {QStringLiteral("album.css"), QStringLiteral("page.js"), page + QStringLiteral(".js")})
        WriteFileWhole(web + name, PageFile(name), Durability::Cached);
    WriteFileWhole(albumFolder + QStringLiteral("/index.html"), PageHtml(page), Durability::Cached);
}
