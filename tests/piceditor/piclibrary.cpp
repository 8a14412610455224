/*
 * Builds a test program folder with a PicInfo catalogue, description files and generated JPEGs,
 * and gives the paths of each picture's files. writeRecordsOnly packs one record per TestPic and
 * writes GBK description files; write adds a stored picture and a thumbnail for each picture;
 * catalogue reads the records back through Library.
 */
#include "piclibrary.h"

#include "store/records.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

PicLibraryDir::PicLibraryDir() {
    QDir().mkpath(dir.file("PicLib"));
}

void PicLibraryDir::writeRecordsOnly(const std::vector<TestPic>& pics) {
    QByteArray bytes;
    for (const TestPic& p : pics) {
        const TPicInfoRec rec = PicRecord(p);
        // Records are appended as raw bytes, so PicInfo holds the records back to back in the
        // order of pics.
        bytes.append(reinterpret_cast<const char*>(&rec), sizeof rec);
        if (p.description)
            WriteAll(description(p.id), Gbk(p.description));
    }
    WriteAll(dir.file("PicInfo"), bytes);
}

void PicLibraryDir::write(const std::vector<TestPic>& pics) {
    writeRecordsOnly(pics);
    int shade = 0;
    for (const TestPic& p : pics) {
        QImage image(64, 48, QImage::Format_RGB32);
        // shade steps by 37 so that neighbouring pictures differ: the first is (40,120,200), the
        // second (77,120,163).
        image.fill(QColor(40 + shade % 200, 120, 200 - shade % 150));
        shade += 37;
        image.save(stored(p.id), "JPG");
        image.scaled(80, 60).save(thumbnail(p.id), "JPG");
    }
}

QString PicLibraryDir::stored(const char* id) const {
    return dir.file(QStringLiteral("PicLib/p%1.jpg").arg(QLatin1String(id)));
}

QString PicLibraryDir::thumbnail(const char* id) const {
    return dir.file(QStringLiteral("PicLib/s%1.jpg").arg(QLatin1String(id)));
}

QString PicLibraryDir::description(const char* id) const {
    return dir.file(QStringLiteral("PicLib/w%1").arg(QLatin1String(id)));
}

bool PicLibraryDir::hasFiles(const char* id) const {
    return QFile::exists(stored(id)) && QFile::exists(thumbnail(id));
}

std::vector<std::pair<QString, QString>> PicLibraryDir::catalogue() const {
    std::vector<std::pair<QString, QString>> out;
    for (const TPicInfoRec& r : library().pictures().readAll())
        out.emplace_back(FromGbk(r.fileId.text()), FromGbk(r.tm.text()));
    return out;
}
