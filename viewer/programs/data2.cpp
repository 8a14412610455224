#include "media/musicplayer.h"
#include "viewer/windows/see2frm.h"
#include "viewer/windows/viewerwidgets.h"

#include <QApplication>

// The music-collection album's viewer, copied into the album as See.exe.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("See"));
    UseChineseFont();

    SdlMusicPlayer player;
    TSee2Frm window(AlbumFolderFromArguments(QApplication::arguments()), player);
    window.show();
    return app.exec();
}
