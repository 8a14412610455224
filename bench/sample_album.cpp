/*
 * Paints six synthetic photos and fills a program folder with them through the same store,
 * thumbnail and catalogue calls an import uses, then writes five generated music tracks beside
 * them. It can then run the album writer over that library twice. Every painter shares one fixed
 * size and draws any randomness from a seeded QRandomGenerator, so each run yields the same
 * pixels. WriteLibrary must run before WriteAlbum, because WriteAlbum reads back the catalogues
 * that WriteLibrary rewrote. Without --library, the library lives in a temporary program folder
 * that is deleted when main returns, after the albums have been moved out of it.
 */
#include "album/albumwriter.h"
#include "common/audiofixtures.h"
#include "common/records.h"
#include "media/jpegcodec.h"
#include "media/picture.h"
#include "store/library.h"
#include "store/safefile.h"
#include "store/textfield.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

// Generates two albums from a sample family library with photos painted here, as
// the album panel does: <folder>/standard (for data1) and <folder>/music (for
// data2). For trying the viewers and for their screenshots. With --library it
// writes the sample library itself into a program folder, for trying the
// program and for its screenshots:
//   sample_album <folder>
//   sample_album --library <program folder>
namespace {

// Sky and Hills read this size, but the painters hard-code coordinates such as 1600 and 1200.
// Changing it therefore moves skies and ridges without moving the rest of each scene.
constexpr QSize kPhoto(1600, 1200);

// Fills only the band from the top edge down to horizon. The caller must cover everything below
// it, as each painter does by starting its ground, water or field exactly at its horizon.
void Sky(QPainter& p, QColor top, QColor bottom, int horizon) {
    QLinearGradient g(0, 0, 0, horizon);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(0, 0, kPhoto.width(), horizon, g);
}

// The gradient spans three times radius. It stays solid out to a third of that span, which is the
// radius itself, then drops to alpha 90 and fades to transparent at the edge. For example, radius
// 70 gives a solid disc of 70 px with a glow out to 210 px.
void Sun(QPainter& p, QPointF centre, qreal radius, QColor colour) {
    QRadialGradient g(centre, radius * 3);
    g.setColorAt(0, colour);
    g.setColorAt(0.33, colour);
    g.setColorAt(0.34, QColor(colour.red(), colour.green(), colour.blue(), 90));
    g.setColorAt(1, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius * 3, radius * 3);
}

// The shape runs from the bottom-left corner, through a ridge point every 40 px, to the
// bottom-right corner. Everything under the ridge is therefore filled down to the image's bottom.
// Each ridge y lies in (base - 3*height/2, base - height/2]; base 770 and height 60 give 681..740.
// The seed fixes the ridge.
void Hills(QPainter& p, int base, int height, QColor colour, unsigned seed) {
    QRandomGenerator random(seed);
    QPainterPath path(QPointF(0, kPhoto.height()));
    for (int x = 0; x <= kPhoto.width(); x += 40)
        path.lineTo(x, base - height / 2 - random.bounded(height));
    path.lineTo(kPhoto.width(), kPhoto.height());
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
}

QImage Sunset() {
    QImage image(kPhoto, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Sky(p, QColor(40, 50, 110), QColor(250, 150, 80), 760);
    Sun(p, {1050, 700}, 70, QColor(255, 220, 150));
    QLinearGradient water(0, 760, 0, 1200);
    water.setColorAt(0, QColor(200, 110, 80));
    water.setColorAt(1, QColor(30, 40, 80));
    p.fillRect(0, 760, 1600, 440, water);
    p.setPen(QPen(QColor(255, 210, 150, 160), 4));
    // Each streak has a half-width of (y - 700) / 3 around the sun's x. That is 30 px at y 790 and
    // 138 px at the last row, y 1114, so the reflection widens with depth.
    for (int y = 790; y < 1150; y += 36)
        p.drawLine(1050 - (y - 700) / 3, y, 1050 + (y - 700) / 3, y);
    Hills(p, 770, 60, QColor(30, 30, 60), 3);
    return image;
}

QImage GreatWall() {
    QImage image(kPhoto, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Sky(p, QColor(90, 150, 220), QColor(200, 225, 245), 800);
    Hills(p, 650, 220, QColor(110, 140, 100), 7);
    Hills(p, 850, 200, QColor(70, 110, 60), 11);
    QPainterPath wall;
    wall.moveTo(-20, 1000);
    wall.cubicTo(300, 700, 600, 1050, 900, 720);
    wall.cubicTo(1100, 520, 1300, 760, 1650, 560);
    p.setBrush(Qt::NoBrush);
    // A dotted, lighter stroke 18 px wide, shifted 26 px up, runs along the upper edge of this 46
    // px stroke, whose half-width is 23.
    p.setPen(QPen(QColor(150, 130, 100), 46, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(wall);
    p.setPen(QPen(QColor(190, 170, 130), 18, Qt::DotLine, Qt::FlatCap));
    p.drawPath(wall.translated(0, -26));
    // Each point anchors a 90 x 100 block spanning from 90 px above the point to 10 px below it. A
    // dark 24 x 36 opening sits from 60 to 24 px above the point.
    for (const QPointF at : {QPointF(890, 690), QPointF(1380, 640), QPointF(300, 840)}) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(140, 120, 95));
        p.drawRect(QRectF(at - QPointF(45, 90), QSizeF(90, 100)));
        p.setBrush(QColor(60, 50, 40));
        p.drawRect(QRectF(at - QPointF(12, 60), QSizeF(24, 36)));
    }
    return image;
}

QImage SnowyCourtyard() {
    QImage image(kPhoto, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Sky(p, QColor(170, 185, 205), QColor(225, 230, 238), 600);
    p.fillRect(0, 600, 1600, 600, QColor(240, 243, 248));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 40, 35));
    p.drawRect(250, 380, 1100, 300);
    p.setBrush(QColor(60, 60, 70));
    QPolygonF roof({QPointF(180, 400), QPointF(1420, 400), QPointF(1300, 260), QPointF(300, 260)});
    p.drawPolygon(roof);
    p.setBrush(QColor(250, 250, 255));
    // The light polygon lies inside the dark roof polygon on every side, leaving a dark rim around
    // it.
    p.drawPolygon(
        QPolygonF({QPointF(200, 380), QPointF(1400, 380), QPointF(1290, 275), QPointF(310, 275)}));
    p.setBrush(QColor(90, 60, 40));
    // Panels start at x 330, 570, 810, 1050 and 1290. The next loop uses the same step and a 15 px
    // offset, so each 100 x 80 light falls inside its 130 x 210 panel.
    for (int x = 330; x < 1300; x += 240)
        p.drawRect(x, 470, 130, 210);
    p.setBrush(QColor(245, 200, 90));
    for (int x = 345; x < 1300; x += 240)
        p.drawRect(x, 490, 100, 80);
    // The flakes are drawn last so they also fall over the building. Each axis radius is drawn
    // separately from 3..6, which makes most flakes slightly oval.
    QRandomGenerator random(5);
    p.setBrush(Qt::white);
    for (int i = 0; i < 400; ++i)
        p.drawEllipse(QPointF(random.bounded(1600), random.bounded(1200)), 3 + random.bounded(4),
                      3 + random.bounded(4));
    return image;
}

QImage RapeFlowers() {
    QImage image(kPhoto, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Sky(p, QColor(100, 170, 235), QColor(215, 235, 250), 520);
    Hills(p, 500, 120, QColor(90, 130, 110), 17);
    QLinearGradient field(0, 520, 0, 1200);
    field.setColorAt(0, QColor(220, 200, 40));
    field.setColorAt(1, QColor(250, 215, 20));
    p.fillRect(0, 520, 1600, 680, field);
    QRandomGenerator random(9);
    // Flower dots grow with depth: r = 2 + (y - 520) / 70, which is 2 at the field's top and about
    // 11.7 at y 1199. Two in three are yellow and the rest green.
    for (int i = 0; i < 2500; ++i) {
        const qreal y = 520 + random.bounded(680);
        const qreal r = 2 + (y - 520) / 70;
        p.setPen(Qt::NoPen);
        p.setBrush(random.bounded(3) ? QColor(255, 225, 40) : QColor(120, 160, 50));
        p.drawEllipse(QPointF(random.bounded(1600), y), r, r);
    }
    p.setBrush(QColor(240, 240, 235));
    p.drawRect(1100, 380, 220, 150);
    p.setBrush(QColor(60, 60, 65));
    p.drawPolygon(QPolygonF({QPointF(1080, 390), QPointF(1340, 390), QPointF(1210, 310)}));
    return image;
}

QImage CityNight() {
    QImage image(kPhoto, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Sky(p, QColor(10, 15, 40), QColor(60, 40, 90), 800);
    QRandomGenerator random(13);
    // x advances by each building's width plus a 6 px gap until a building would start at or past
    // 1600. Widths are 60..179 and heights 200..649, and every building stands on y 800. The
    // lit-window draws share this generator, so the window count decides every later building's
    // size.
    for (int x = 0; x < 1600;) {
        const int w = 60 + random.bounded(120), h = 200 + random.bounded(450);
        p.fillRect(x, 800 - h, w, h, QColor(25 + random.bounded(30), 25, 50));
        // Window rows start 20 px below the roof and stop before y 780. Columns are 22 px apart
        // and keep 12 px clear of the right wall. One in three windows is lit.
        for (int wy = 800 - h + 20; wy < 780; wy += 28)
            for (int wx = x + 10; wx < x + w - 12; wx += 22)
                if (random.bounded(3) == 0)
                    p.fillRect(wx, wy, 10, 14, QColor(255, 210, 120));
        x += w + 6;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 60, 120));
    p.drawEllipse(QPointF(500, 330), 34, 34);
    p.fillRect(493, 360, 14, 440, QColor(170, 60, 110));
    QLinearGradient river(0, 800, 0, 1200);
    river.setColorAt(0, QColor(40, 40, 80));
    river.setColorAt(1, QColor(10, 10, 30));
    p.fillRect(0, 800, 1600, 400, river);
    // Reflections are 300 half-transparent streaks, 20..59 px wide and 3 px tall, lying within y
    // 810..1189 on the river.
    for (int i = 0; i < 300; ++i)
        p.fillRect(random.bounded(1600), 810 + random.bounded(380), 20 + random.bounded(40), 3,
                   QColor(255, 200, 110, 120));
    return image;
}

QImage Birthday() {
    QImage image(kPhoto, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The radial fill covers the whole image, so this painter needs no Sky.
    QRadialGradient room(800, 500, 1000);
    room.setColorAt(0, QColor(120, 70, 40));
    room.setColorAt(1, QColor(30, 15, 10));
    p.fillRect(image.rect(), room);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 90, 50));
    p.drawEllipse(QRectF(200, 820, 1200, 300));
    p.setBrush(QColor(250, 240, 230));
    p.drawRoundedRect(QRectF(500, 620, 600, 300), 30, 30);
    p.setBrush(QColor(220, 80, 90));
    p.drawRoundedRect(QRectF(500, 700, 600, 40), 10, 10);
    p.setBrush(QColor(250, 240, 230));
    p.drawRoundedRect(QRectF(580, 480, 440, 180), 25, 25);
    // Eight candles stand 52 px apart from x 620, with alternating colours. Each flame is Sun at
    // radius 9, whose glow reaches 27 px around y 360, just above the candle top at 380.
    for (int i = 0; i < 8; ++i) {
        const qreal x = 620 + i * 52;
        p.setBrush(i % 2 ? QColor(80, 150, 220) : QColor(240, 120, 150));
        p.drawRect(QRectF(x, 380, 16, 110));
        Sun(p, {x + 8, 360}, 9, QColor(255, 220, 120));
    }
    return image;
}

// A null description means no description file is written for that picture.
struct Picture {
    QImage (*paint)();
    const char* title;
    const char* date;
    const char* place;
    const char* category;
    const char* description;
};

const Picture kPictures[] = {
    {Birthday, "外婆的八十大寿", "2019年05月01日", "杭州家中", "家庭",
     "外婆八十岁生日，全家四代人都回来了。\r\n蛋糕上插了八根蜡烛，外婆一口气就吹灭了，"
     "大家都说她身体比我们还好。"},
    {Sunset, "西湖边的日落", "2019年05月02日", "杭州西湖", "旅游",
     "第二天傍晚陪外婆在湖边散步，\r\n太阳落山的时候整个湖面都是金色的。"},
    {GreatWall, "登长城", "2020年10月02日", "北京八达岭", "旅游",
     "国庆节爬长城，人山人海。\r\n爸爸一口气爬到了北八楼，拍下了这张照片。"},
    {SnowyCourtyard, "雪后的四合院", "2021年01月18日", "北京", "风景", nullptr},
    {RapeFlowers, "油菜花开了", "2021年03月20日", "江西婺源", "旅游",
     "婺源的油菜花正好开满山坡，\r\n远处的白墙黑瓦像画一样。"},
    {CityNight, "外滩夜景", "2022年08月15日", "上海外滩", "旅游", nullptr},
};

struct Track {
    const char* name;
    const char* type;
    const char* singer;
    const char* style;
    const char* year;
    const char* region;
};

// MusicRecord receives name, singer, type, style, year and region, which is not Track's field
// order. A new field must be placed by name in that call.
const Track kTracks[] = {
    {"茉莉花", "民歌", "宋祖英", "抒情", "1990年", "内地"},
    {"月亮代表我的心", "流行", "邓丽君", "抒情", "1977年", "台湾"},
    {"甜蜜蜜", "流行", "邓丽君", "轻快", "1979年", "台湾"},
    {"东方之珠", "流行", "罗大佑", "抒情", "1991年", "香港"},
    {"春天在哪里", "儿歌", "未输入", "轻快", "1980年", "内地"},
};

// A family's libraries as the program keeps them: the painted photos stored and
// catalogued as an import stores them, with thumbnails and descriptions, and the
// music; the viewers beside the program, taken from beside this tool.
void WriteLibrary(const Library& lib) {
    lib.ensurePicLib();
    lib.ensureMusicLib();
    const QString tools = QCoreApplication::applicationDirPath();
    // QFile::copy fails when the viewer is missing beside this tool or already exists in the
    // program folder. The result is ignored, so the library is written either way.
    for (const char* viewer : {"data1", "data2"})
        QFile::copy(tools + QLatin1Char('/') + QLatin1String(viewer),
                    lib.programDir() + QLatin1String(viewer));
    std::vector<TPicInfoRec> pictures;
    for (int i = 0; i < int(std::size(kPictures)); ++i) {
        const Picture& source = kPictures[i];
        // Picture i gets the id 1B4E2A followed by i + 1, for example 1B4E2A1 for the first.
        const QByteArray id = "1B4E2A" + QByteArray::number(i + 1);
        // Every painting is encoded into the same camera.jpg and then stored from it, as an import
        // stores a camera file. The file is overwritten for each picture and left behind for main
        // to remove.
        const QString camera = lib.programDir() + QStringLiteral("camera.jpg");
        WriteFileWhole(camera, EncodeJpeg(source.paint(), camera), Durability::Cached);
        StorePicture(camera, lib.storedPicturePath(id), 0);
        MakeThumbnail(lib.storedPicturePath(id), lib.thumbnailPath(id));
        pictures.push_back(PicRecord({id.constData(), "我们家", source.title, source.category,
                                      source.place, source.date, source.description}));
        if (source.description)
            WriteFileWhole(lib.descriptionPath(id), Gbk(source.description));
    }
    // The catalogue is rewritten once, after all its files exist, in kPictures order.
    lib.pictures().rewrite(pictures);
    std::vector<TMusicInfoRec> music;
    for (int i = 0; i < int(std::size(kTracks)); ++i) {
        const Track& t = kTracks[i];
        // Names run from M1B4E2B1.wav to M1B4E2B5.wav.
        const QByteArray name = "M1B4E2B" + QByteArray::number(i + 1) + ".wav";
        WriteWav(lib.musicFilePath(name), 90000);
        music.push_back(
            MusicRecord({name.constData(), t.name, t.singer, t.type, t.style, t.year, t.region}));
    }
    lib.music().rewrite(music);
}

// Generates an album of the given type from the libraries, as the album panel
// does, with its video when `video` is a frame size, and gives its folder the
// name asked for.
bool WriteAlbum(const Library& lib, AlbumType type, const QString& album, QSize video = {}) {
    const std::vector<TPicInfoRec> pictures = lib.pictures().readAll();
    const std::vector<TMusicInfoRec> music = lib.music().readAll();
    // One flag per track, all set, so the album takes the whole music catalogue.
    const std::vector<char> ticked(music.size(), 1);
    // out is deleted when this function returns, together with whatever is still inside it, so the
    // rename at the end must come first.
    QTemporaryDir out;
    const AlbumOrder order{pictures, music, ticked, Gbk("我们家"), type, out.path(), video};
    const AlbumResult result = AlbumWriter(lib, order).write();
    // Gaps and a missing video are only reported on stderr. The function's result depends on the
    // rename alone.
    for (const AlbumGap& gap : result.gaps)
        std::fprintf(stderr, "missing %s: %s\n", qPrintable(gap.file), qPrintable(gap.reason));
    if (result.video && result.video->file.isEmpty())
        std::fprintf(stderr, "no video: %s\n", qPrintable(result.video->error));
    // Any earlier album under this name is removed first, because QDir::rename does not replace an
    // existing target.
    QDir(album).removeRecursively();
    return QDir().rename(result.folder, album);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // With --library, the folder given is kept. The exit code reports only whether the shared
    // camera.jpg was removed.
    if (argc == 3 && QByteArray(argv[1]) == "--library") {
        const Library lib(QString::fromLocal8Bit(argv[2]));
        WriteLibrary(lib);
        return QFile::remove(lib.programDir() + QStringLiteral("camera.jpg")) ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample_album <folder> | --library <program folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir program;
    const Library lib(program.path());
    WriteLibrary(lib);
    QDir().mkpath(folder);
    // The music collection is attempted only if the standard album reached its folder. Only the
    // standard album gets a 1280 x 720 video.
    const bool written =
        WriteAlbum(lib, AlbumType::Standard, folder + QStringLiteral("/standard"),
                   QSize(1280, 720)) &&
        WriteAlbum(lib, AlbumType::MusicCollection, folder + QStringLiteral("/music"));
    return written ? 0 : 1;
}
