#include "benchsupport.h"

#include "common/jpegfixtures.h"
#include "media/jpegcodec.h"
#include "media/picture.h"
#include "store/safefile.h"

#include <QFile>
#include <stdexcept>
#include <vector>

void WriteBenchPhoto(const QString& path, bool progressive) {
    const JpegFixture photo{.width = 4000,
                            .height = 3000,
                            .progressive = progressive,
                            .quality = 90,
                            .seed = 7,
                            .noise = 14};
    if (!WriteBytes(path, MakeJpeg(photo)))
        throw std::runtime_error("cannot write the benchmark photo");
}

void FullDecodeThumbnail(const QString& source, const QString& target) {
    const QImage thumb = ThumbnailFromPicture(DecodeJpeg(source));
    WriteFileWhole(target, EncodeJpeg(thumb, target), Durability::Cached);
}

void InMemoryThumbnail(const QString& source, const QString& target) {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the benchmark photo");
    const QImage thumb = ThumbnailImage(file.readAll(), source);
    WriteFileWhole(target, EncodeJpeg(thumb, target), Durability::Cached);
}

// Decodes the whole entropy-coded data while producing a single row: the cost
// no exact thumbnail can go below.
void HuffmanFloor(const QString& source) {
    JpegReader reader(source);
    std::vector<uchar> row(size_t(reader.width()) * 3);
    reader.start();
    // Skipping to the very end would stop without decoding anything, so the
    // last row is read.
    reader.skipRows(reader.height() - 1);
    reader.readRow(row.data());
    reader.abort();
}
