#include "store/textfield.h"

#include <QStringDecoder>
#include <QStringEncoder>

QByteArray ToGbk(const QString& text) {
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QString FromGbk(const QByteArray& bytes) {
    QStringDecoder decoder("GBK");
    return decoder.decode(bytes);
}

QByteArray TrimText(const QByteArray& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QByteArray TextOrPlaceholder(const QByteArray& text, const QByteArray& placeholder) {
    const QByteArray trimmed = TrimText(text);
    return trimmed.isEmpty() ? placeholder : trimmed;
}

namespace Placeholder {
QByteArray pending() {
    return ToGbk(QStringLiteral("待定"));
}
QByteArray notEntered() {
    return ToGbk(QStringLiteral("未输入"));
}
QByteArray noDate() {
    return ToGbk(QStringLiteral("0000年00月00日"));
}
QByteArray noYear() {
    return ToGbk(QStringLiteral("0000年"));
}
} // namespace Placeholder
