/*
 * Converts descriptions between their file form, GBK bytes with CR LF breaks, and the text-box
 * form with "\n" breaks. It also reads description files within a size bound and stages their
 * rewrite. ReadDescription normalises line breaks on the way in, so DescriptionText meets only CR
 * LF.
 */
#include "store/description.h"

#include "store/error.h"
#include "store/textfield.h"

#include <QDir>
#include <QFile>

QByteArray NormaliseLineBreaks(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size() + text.size() / 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Copying a lead and trail pair together keeps the trail byte from being taken as the
        // first byte of another pair.
        if (IsGbkLeadByte(c) && i + 1 < n &&
            IsGbkTrailByte(static_cast<unsigned char>(text[i + 1]))) {
            out += text[i];
            out += text[++i];
        } else if (c == '\r') {
            out += "\r\n";
            // Example: "\r\r\n" gives "\r\n\r\n": the lone CR becomes CR LF and the CR LF pair
            // stays one break.
            if (i + 1 < n && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

QString DescriptionText(const QByteArray& bytes, OddBytes odd) {
    QString text = odd == OddBytes::Kept ? FromGbkKeepingBytes(bytes) : FromGbk(bytes);
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

QByteArray DescriptionBytes(const QString& text) {
    return ToGbkKeepingBytes(QString(text).replace(QLatin1Char('\n'), QLatin1String("\r\n")));
}

namespace {

// At most `maxBytes` + 1 bytes of the file, or all of it for a negative bound.
QByteArray ReadDescriptionBytes(const QString& path, qint64 maxBytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法打开说明文件\"%1\": %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
    // Reading one byte past the bound tells a file of exactly maxBytes from a longer one without
    // reading the rest: with 4096, a 10000-byte file yields 4097 bytes and is refused.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("无法读取说明文件\"%1\": %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
    return bytes;
}

} // namespace

QByteArray ReadDescription(const QString& path, qint64 maxBytes) {
    const QByteArray bytes = ReadDescriptionBytes(path, maxBytes);
    if (bytes.size() > maxBytes)
        throw AppError(QStringLiteral("说明文件\"%1\"超过 %2 字节，不是像册写入的说明，已拒绝显示")
                           .arg(QDir::toNativeSeparators(path))
                           .arg(maxBytes));
    return NormaliseLineBreaks(bytes);
}

StagedFile StageDescription(const QString& path, const QByteArray& text) {
    return StagedFile(path, text, Durability::Synced);
}
