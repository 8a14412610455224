/*
 * Offers and opens what an album's writer produced. AlbumOpenings lists the viewer, page, folder
 * and video, keeping those with a path that InAlbum accepts. OpenAlbum checks InAlbum again before
 * opening, since the files can change between the offer and the choice.
 */
#include "album/albumopenings.h"

#include "toolkit/opener.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// The album folder itself for a folder, else a regular file inside it (for
// the viewer, one that can be run), once links are resolved.
bool InAlbum(const AlbumOpening& opening, const QString& albumFolder) {
    // canonicalFilePath is empty for a path that does not exist, so a missing folder or file is
    // refused.
    const QString root = QFileInfo(albumFolder).canonicalFilePath();
    const QFileInfo info(opening.path);
    const QString real = info.canonicalFilePath();
    if (root.isEmpty() || real.isEmpty())
        return false;
    if (opening.kind == AlbumOpening::Kind::Folder)
        return real == root && info.isDir();
    // The slash keeps a sibling such as "MyAlbum(1)/x" from passing as inside "MyAlbum".
    if (!real.startsWith(root + QLatin1Char('/')) || !info.isFile())
        return false;
    return opening.kind != AlbumOpening::Kind::Viewer || info.isExecutable();
}

} // namespace

std::vector<AlbumOpening> AlbumOpenings(const AlbumResult& album) {
    using Kind = AlbumOpening::Kind;
    const std::vector<AlbumOpening> made = {
        {Kind::Viewer, QStringLiteral("观看像册"), album.viewer},
        {Kind::Page, QStringLiteral("用浏览器观看"), album.page},
        {Kind::Folder, QStringLiteral("打开像册文件夹"), album.folder},
        {Kind::Video, QStringLiteral("播放视频"), album.video ? album.video->file : QString()},
    };
    std::vector<AlbumOpening> openings;
    // A cancelled album offers nothing, whatever paths it holds.
    if (album.cancelled)
        return openings;
    for (const AlbumOpening& opening : made)
        if (!opening.path.isEmpty() && InAlbum(opening, album.folder))
            openings.push_back(opening);
    return openings;
}

bool OpenAlbum(const AlbumOpening& opening, const QString& albumFolder, Opener& opener) {
    if (!InAlbum(opening, albumFolder))
        return false;
    const QString folder = QFileInfo(albumFolder).absoluteFilePath();
    if (opening.kind == AlbumOpening::Kind::Viewer)
        return opener.startProgram(QFileInfo(opening.path).absoluteFilePath(),
                                   {QDir::toNativeSeparators(folder)}, folder);
    return opener.openUrl(QUrl::fromLocalFile(QFileInfo(opening.path).absoluteFilePath()));
}
