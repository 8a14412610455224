// Description files are outside input and are edited as a whole: any bytes must
// read without a crash, and the editor's form must give back exactly the bytes it
// was given.
#include "store/description.h"
#include "store/error.h"
#include "store/textfield.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = dir.filePath(QStringLiteral("w1"));
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    QByteArray text;
    try {
        text = ReadDescription(path);
    } catch (const AppError&) {
        return 0;
    }
    if (NormaliseLineBreaks(text) != text)
        std::abort(); // reading twice must change nothing more
    if (ToGbkKeepingBytes(FromGbkKeepingBytes(text)) != text)
        std::abort();
    return 0;
}
