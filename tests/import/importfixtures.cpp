/*
 * Writes a test picture, a solid colour with a white top-left quarter saved at quality 90, and
 * throws std::runtime_error when saving fails; Fields turns a picture record's GBK texts into
 * strings that compare readably.
 */
#include "importfixtures.h"

#include "store/records.h"

#include <QImage>
#include <QPainter>
#include <stdexcept>

void WritePictureFile(const QString& path, int width, int height, const char* format,
                      QColor colour) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, Qt::white);
    p.end();
    if (!image.save(path, format, 90))
        throw std::runtime_error("cannot write " + path.toStdString());
}

PicFields Fields(const TPicInfoRec& rec) {
    return {FromGbk(rec.mc.text()),
            FromGbk(rec.tm.text()),
            FromGbk(rec.sj.text()),
            FromGbk(rec.dd.text()),
            FromGbk(rec.fl.text()),
            FromGbk(rec.fileId.text()),
            rec.hasSm};
}
