#include "media/musicplayer.h"
#include "viewer/see1frm.h"
#include "viewer/see2frm.h"
#include "viewer/viewerwidgets.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListView>
#include <QPushButton>
#include <cstdio>

// Pictures of both viewers on the sample album (see sample_album), for the README:
//   viewer_shots <sample folder> <output folder>
namespace {

void Settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseChineseFont();
    if (argc != 3) {
        std::fprintf(stderr, "usage: viewer_shots <sample folder> <output folder>\n");
        return 2;
    }
    const QString sample = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    SdlMusicPlayer player;
    {
        TSee1Frm window(sample + QStringLiteral("/standard"), player);
        window.resize(1180, 720);
        window.show();
        Settle(800);
        window.grab().save(out + QStringLiteral("/viewer-standard.png"));
    }
    {
        TSee2Frm window(sample + QStringLiteral("/music"), player);
        window.show();
        Settle(800);
        window.grab().save(out + QStringLiteral("/viewer-music.png"));
        window.findChild<QPushButton*>(QStringLiteral("MSelectBtn"))->click();
        window.findChild<QComboBox*>(QStringLiteral("FLIndexCmb"))
            ->setCurrentText(QStringLiteral("流行"));
        QAbstractItemModel* list =
            window.findChild<QListView*>(QStringLiteral("MusicLst"))->model();
        list->setData(list->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        list->setData(list->index(2, 0), Qt::Checked, Qt::CheckStateRole);
        Settle(200);
        window.grab().save(out + QStringLiteral("/viewer-music-ondemand.png"));
    }
    return 0;
}
