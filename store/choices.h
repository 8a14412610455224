#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>

// A choice list: fixed entries first, then distinct trimmed values in order of
// first appearance, compared byte for byte.
class ChoiceList {
public:
    explicit ChoiceList(const QList<QByteArray>& fixed = {});
    void add(const QByteArray& text); // trims; an entry already there is skipped
    const QList<QByteArray>& items() const { return items_; }

private:
    QList<QByteArray> items_;
    QSet<QByteArray> seen_;
};

// Masked date and year boxes read a blank digit position as a space; each blank
// digit position becomes "0", other characters stay.
// Year box: four digit positions then "年".
QString NormaliseYearText(const QString& boxText);
// Date box: "9999年99月99日".
QString NormaliseDateText(const QString& boxText);
