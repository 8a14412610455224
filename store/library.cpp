/*
 * Turns the program folder and names read from catalogues into library paths. It refuses names
 * that could leave the folder or that decode without loss to another name's path. It creates the
 * library folders so that their names survive a power cut. FilesNotKept decides which files a save
 * may delete.
 */
#include "store/library.h"

#include "store/error.h"
#include "store/safefile.h"
#include "store/textfield.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

bool IsPlainFileName(const QByteArray& name) {
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    if (name.contains('/') || name.contains('\\') || name.contains('\0') || name.contains(':'))
        return false;
    // Any ".." inside the name is refused as well, such as "a..b".
    return !name.contains("..");
}

Library::Library(const QString& programDir)
    : dir_(QDir::fromNativeSeparators(programDir.trimmed())) {
    if (!dir_.endsWith(QLatin1Char('/')))
        dir_ += QLatin1Char('/');
}

QString Library::inFolder(const QString& folder, const char* prefix, const QByteArray& name,
                          const char* suffix) const {
    const QByteArray trimmed = TrimText(name);
    const QString decoded = FromGbk(trimmed);
    // Encoding the decoded name again must give back the same bytes; otherwise two different ids
    // could decode to one path.
    if (!IsPlainFileName(trimmed) || ToGbk(decoded) != trimmed)
        throw AppError(
            QStringLiteral("目录中的文件名\"%1\"无效，不能用作库文件名").arg(FromGbk(trimmed)));
    return folder + QLatin1Char('/') + QLatin1String(prefix) + decoded + QLatin1String(suffix);
}

QString Library::storedPicturePath(const QByteArray& fileId) const {
    return inFolder(picLibDir(), "p", fileId, ".jpg");
}

QString Library::thumbnailPath(const QByteArray& fileId) const {
    return inFolder(picLibDir(), "s", fileId, ".jpg");
}

QString Library::descriptionPath(const QByteArray& fileId) const {
    return inFolder(picLibDir(), "w", fileId, "");
}

QString Library::musicFilePath(const QByteArray& fileName) const {
    return inFolder(musicLibDir(), "", fileName, "");
}

// A new folder's name is made durable in its parent before anything is named
// inside it: a save that a power cut finds committed must find the folder too.
static void ensureFolder(const QString& path) {
    QStringList made;
    // Collects each missing folder from the target up to the first one that exists, prepended so
    // the outermost comes first; with only the program folder present, PicLib is the one entry.
    for (QString f = QDir::cleanPath(path); !QFileInfo::exists(f); f = QFileInfo(f).path())
        made.prepend(f);
    if (!QDir().mkpath(path))
        throw AppError(QStringLiteral("无法建立文件夹\"%1\"").arg(QDir::toNativeSeparators(path)));
    for (const QString& f : made)
        SyncFolderOf(f);
}

void Library::ensurePicLib() const {
    ensureFolder(picLibDir());
}

void Library::ensureMusicLib() const {
    ensureFolder(musicLibDir());
}

QStringList FilesNotKept(const QStringList& dropped, const QStringList& kept) {
    // Paths are compared as exact strings, so two spellings of one file count as different files.
    const QSet<QString> keep(kept.begin(), kept.end());
    QStringList gone;
    for (const QString& path : dropped)
        if (!keep.contains(path))
            gone << path;
    return gone;
}
