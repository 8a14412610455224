// Picture files are outside input: a JPEG, BMP, HEIC, PNG or WebP of any bytes
// must be refused with an error or read, through every routine the import, the
// thumbnails and the previews use. The first byte chooses the kind.
#include "media/jpegcodec.h"
#include "media/picture.h"
#include "store/error.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    if (size < 1)
        return 0;
    static const char* const names[] = {"in.jpg", "in.bmp", "in.heic", "in.png", "in.webp"};
    const int kind = data[0] % 5;
    const bool jpeg = kind == 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString source = dir.filePath(QString::fromLatin1(names[kind]));
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(bytes);
    }
    const auto guarded = [](auto action) {
        try {
            action();
        } catch (const AppError&) {
        }
    };
    guarded([&] { LoadPicture(source, {164, 123}); });
    guarded([&] { ReadPictureSize(source); });
    guarded([&] { StorePicture(source, dir.filePath(QStringLiteral("p.jpg")), 2); });
    if (jpeg) {
        guarded([&] { ThumbnailImage(bytes, QStringLiteral("in.jpg")); });
        guarded([&] { MakeThumbnail(source, dir.filePath(QStringLiteral("s.jpg"))); });
    }
    return 0;
}
