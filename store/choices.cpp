#include "store/choices.h"

#include "store/textfield.h"

#include <QString>

ChoiceList::ChoiceList(const QList<QByteArray>& fixed) {
    for (const QByteArray& entry : fixed) {
        items_.append(entry);
        seen_.insert(entry);
    }
}

void ChoiceList::add(const QByteArray& text) {
    const QByteArray trimmed = TrimText(text);
    if (seen_.contains(trimmed))
        return;
    seen_.insert(trimmed);
    items_.append(trimmed);
}

namespace {

QChar blankAsZero(QChar c) {
    return c == QLatin1Char(' ') ? QLatin1Char('0') : c;
}

} // namespace

QString NormaliseYearText(const QString& boxText) {
    QString year;
    for (int i = 0; i < 4; ++i)
        year += blankAsZero(i < boxText.size() ? boxText[i] : QLatin1Char(' '));
    return year + QStringLiteral("年");
}

QString NormaliseDateText(const QString& boxText) {
    static const QString pattern = QStringLiteral("9999年99月99日");
    QString date;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = i < boxText.size() ? boxText[i] : QLatin1Char(' ');
        date += pattern[i] == QLatin1Char('9') ? blankAsZero(c) : pattern[i];
    }
    return date;
}
