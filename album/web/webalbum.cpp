#include "album/web/webalbum.h"

#include "store/catalogfields.h"
#include "store/error.h"
#include "store/safefile.h"
#include "store/textfield.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <vector>

// The page files are compiled into the program; a static library needs them
// registered by name.
static void RegisterPageFiles() {
    Q_INIT_RESOURCE(webalbum);
}

namespace {

// The fields of a table that the web album carries.
template <class Field> std::vector<const Field*> WithKeys(const std::vector<Field>& table) {
    std::vector<const Field*> fields;
    for (const Field& field : table)
        if (field.key)
            fields.push_back(&field);
    return fields;
}

// The picture fields a page of that kind shows: a music collection's index
// holds the title alone.
std::vector<const PictureField*> ShownPictureFields(AlbumType type) {
    if (type == AlbumType::Standard)
        return WithKeys(PictureFields());
    return {&FieldNamed(PictureFields(), "title")};
}

// A record's texts under their fields' keys, trimmed.
template <class Field, class Record>
void InsertTexts(QJsonObject& into, const std::vector<const Field*>& fields, const Record& record) {
    for (const Field* field : fields)
        into.insert(QLatin1String(field->key), FromGbk(TrimText(field->field.text.get(record))));
}

// What the page knows of the fields: each one's key, and the text the catalogue
// keeps in it while nobody entered it.
template <class Field> QJsonArray FieldList(const std::vector<const Field*>& fields) {
    QJsonArray list;
    for (const Field* field : fields)
        list.append(
            QJsonObject{{QStringLiteral("key"), QLatin1String(field->key)},
                        {QStringLiteral("placeholder"), FromGbk(field->field.placeholder())}});
    return list;
}

QByteArray PageFile(const QString& name) {
    RegisterPageFiles();
    QFile file(QStringLiteral(":/web/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("程序缺少网页像册的文件\"%1\"").arg(name));
    return file.readAll();
}

// Both pages share their head, the security policy first among it, and their
// foot: the overview, the notice, the player and the shared scripts. The head
// goes into each page's own head, before the page's title; the foot before the
// page's own script.
QByteArray PageHtml(const QString& page) {
    QByteArray html = PageFile(page + QStringLiteral(".html"));
    const QByteArray head = "<head>\n";
    const QByteArray ownScript = "<script src=\"Web/" + page.toLatin1() + ".js\">";
    const qsizetype headAt = html.indexOf(head);
    const qsizetype footAt = html.indexOf(ownScript);
    if (headAt < 0 || footAt < headAt)
        throw AppError(QStringLiteral("程序中网页像册的文件\"%1.html\"已损坏").arg(page));
    html.insert(footAt, PageFile(QStringLiteral("foot.html")));
    return html.insert(headAt + head.size(), PageFile(QStringLiteral("head.html")));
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
                          const std::optional<QString>& description, const ScreenCopy& copy) {
    const QString number = QString::number(n);
    const bool screen = !copy.screen.isEmpty();
    const auto madeAs = [&](bool made, const char* prefix) {
        return made ? QJsonValue(QLatin1String(prefix) + number + QLatin1String(".jpg"))
                    : QJsonValue();
    };
    QJsonObject picture{
        {QStringLiteral("photo"), QStringLiteral("p%1.jpg").arg(number)},
        {QStringLiteral("screen"), madeAs(screen, "Web/p")},
        {QStringLiteral("tile"), madeAs(copy.tile, "Web/s")},
        {QStringLiteral("width"), copy.picture.isEmpty() ? 0 : copy.picture.width()},
        {QStringLiteral("height"), copy.picture.isEmpty() ? 0 : copy.picture.height()},
        {QStringLiteral("screenWidth"), screen ? copy.screen.width() : 0},
        {QStringLiteral("screenHeight"), screen ? copy.screen.height() : 0},
    };
    InsertTexts(picture, ShownPictureFields(type_), record);
    if (type_ == AlbumType::Standard) {
        picture.insert(QStringLiteral("thumb"), QStringLiteral("s%1.jpg").arg(number));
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
    QJsonObject track{
        {QStringLiteral("file"), file},
        {QStringLiteral("play"), playable.isEmpty() ? QJsonValue() : QJsonValue(playable)},
    };
    InsertTexts(track, WithKeys(MusicFields()), record);
    tracks_.append(track);
}

QByteArray WebAlbum::script() const {
    const QJsonObject album{
        {QStringLiteral("kind"),
         type_ == AlbumType::Standard ? QStringLiteral("standard") : QStringLiteral("collection")},
        {QStringLiteral("name"), name_},
        {QStringLiteral("fields"),
         QJsonObject{{QStringLiteral("pictures"), FieldList(WithKeys(PictureFields()))},
                     {QStringLiteral("tracks"), FieldList(WithKeys(MusicFields()))}}},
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
    for (const QString& name : {QStringLiteral("album.css"), QStringLiteral("page.js"),
                                QStringLiteral("touch.js"), page + QStringLiteral(".js")})
        WriteFileWhole(web + name, PageFile(name), Durability::Cached);
    QByteArray html = PageHtml(page);
    // In the page itself, so that the tab, a bookmark and the history name the
    // album even before the script runs or where it may not.
    const QByteArray title = "<title>";
    const qsizetype titleAt = html.indexOf(title);
    if (!name_.isEmpty() && titleAt >= 0)
        html.insert(titleAt + title.size(),
                    (name_.toHtmlEscaped() + QStringLiteral(" - ")).toUtf8());
    WriteFileWhole(albumFolder + QStringLiteral("/index.html"), html, Durability::Cached);
}
