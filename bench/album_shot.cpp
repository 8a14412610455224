/*
 * Builds a sample library in a temporary folder: five generated landscapes stored as JPEGs with
 * thumbnails and some descriptions, plus eight music records. It then opens the main window on
 * that folder, enters the album composer, unticks two rows of its list and moves to the next page,
 * and grabs the window into the PNG named on the command line, or album.png. The exit code is 0
 * only when the PNG was saved.
 */
#include "app/kestrixfrm.h"
#include "common/records.h"
#include "media/jpegcodec.h"
#include "media/picture.h"
#include "samplemusic.h"
#include "store/library.h"
#include "store/records.h"
#include "store/safefile.h"
#include "toolkit/prompts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QTemporaryDir>

// Draws the album composer on a small sample library and saves it as a PNG:
//   album_shot <file.png>

namespace {

// A landscape: sky, sun, hills and water in the given colours.
QImage landscape(QColor sky, QColor ground, int sunX, int hills) {
    // Painted in layers: the sky gradient, a sun glow centred at sunX and 150 pixels down, the
    // hills, then a water band over the bottom 120 rows.
    QImage image(800, 600, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient air(0, 0, 0, 360);
    air.setColorAt(0, sky.darker(130));
    air.setColorAt(1, sky.lighter(150));
    p.fillRect(image.rect(), air);
    QRadialGradient sun(sunX, 150, 70);
    sun.setColorAt(0, QColor(255, 250, 220));
    sun.setColorAt(1, QColor(255, 220, 150, 0));
    p.setBrush(sun);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(sunX, 150), 70, 70);
    for (int h = 0; h < hills; ++h) {
        QPainterPath hill;
        hill.moveTo(-50, 600);
        // Each further hill bends further right and lower and is drawn over the earlier ones;
        // darker(100 + h * 25) keeps the first hill at the ground colour and gives the third, h =
        // 2, darker(150).
        hill.cubicTo(120 + h * 140, 330 + h * 30, 380 + h * 90, 360 + h * 30, 850, 400 + h * 20);
        hill.lineTo(850, 600);
        p.setBrush(ground.darker(100 + h * 25));
        p.drawPath(hill);
    }
    QLinearGradient water(0, 470, 0, 600);
    water.setColorAt(0, sky.lighter(120));
    water.setColorAt(1, sky.darker(160));
    p.fillRect(QRect(0, 480, 800, 120), water);
    return image;
}

void add(const Library& lib, std::vector<TPicInfoRec>& recs, const char* id, const char* album,
         const char* title, const char* date, const char* place, const char* category,
         const char* description, const QImage& picture) {
    // The parameters are reordered into PicRecord's order: id, album, title, category, place,
    // date, description.
    recs.push_back(PicRecord({id, album, title, category, place, date, description}));
    WriteFileWhole(lib.storedPicturePath(id), EncodeJpeg(picture, id), Durability::Cached);
    // The thumbnail is made from the stored JPEG, so that file has to be written first.
    MakeThumbnail(lib.storedPicturePath(id), lib.thumbnailPath(id));
    // A null description writes no description file.
    if (description)
        WriteFileWhole(lib.descriptionPath(id), Gbk(description));
}

// Writes the records' raw memory as the catalogue, so the file holds sizeof(Rec) bytes per record
// in their in-memory layout.
template <class Rec> void writeCatalogue(const QString& path, const std::vector<Rec>& recs) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(reinterpret_cast<const char*>(recs.data()), qint64(recs.size() * sizeof(Rec)));
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString png = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("album.png");
    QTemporaryDir dir;
    const Library lib(dir.path());
    lib.ensurePicLib();
    lib.ensureMusicLib();

    std::vector<TPicInfoRec> pictures;
    add(lib, pictures, "1B4E2A1", "2025年夏天海边", "海边日落", "2025年07月14日", "北戴河", "旅游",
        "傍晚的海边，太阳慢慢落下。", landscape(QColor(235, 140, 90), QColor(70, 90, 60), 420, 2));
    add(lib, pictures, "1B4E2A2", "2025年夏天海边", "清晨", "2025年07月15日", "北戴河", "旅游",
        nullptr, landscape(QColor(120, 170, 230), QColor(80, 120, 70), 200, 3));
    add(lib, pictures, "1B4E2A3", "奶奶八十大寿", "全家福", "2025年10月02日", "老家", "家庭",
        "奶奶八十岁生日，全家人都回来了。",
        landscape(QColor(200, 160, 210), QColor(90, 70, 80), 600, 1));
    add(lib, pictures, "1B4E2A4", "2025年夏天海边", "沙滩", "0000年00月00日", "未输入", "未输入",
        nullptr, landscape(QColor(100, 190, 220), QColor(200, 180, 120), 650, 1));
    add(lib, pictures, "1B4E2A5", "2025年夏天海边", "未输入", "2025年07月16日", "山海关", "旅游",
        nullptr, landscape(QColor(150, 150, 200), QColor(60, 80, 110), 300, 2));
    writeCatalogue(lib.picInfoPath(), pictures);

    const std::vector<TMusicInfoRec> music = SampleMusic(8, ".mp3");
    writeCatalogue(lib.musicInfoPath(), music);

    DialogPrompts prompts;
    TKestrixFrm frm(dir.path(), prompts);
    prompts.setParent(&frm);
    frm.show();
    frm.findChild<QPushButton*>(QStringLiteral("IntoCreateAlbumBtn"))->click();
    auto* list = frm.findChild<QAbstractItemView*>(QStringLiteral("CMLst"));
    // Unticks rows 2 and 5, counted from zero, so the shot shows a mixed selection.
    for (int row : {2, 5})
        list->model()->setData(list->model()->index(row, 0), Qt::Unchecked, Qt::CheckStateRole);
    list->setFocus();
    frm.findChild<QPushButton*>(QStringLiteral("CPSeeNextBtn"))->click();
    // Lets pending events run so the page change is painted before the grab.
    QApplication::processEvents();
    return frm.grab().save(png) ? 0 : 1;
}
