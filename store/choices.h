#pragma once

#include "store/records.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <vector>

// A choice list: fixed entries first, then distinct trimmed values in order of
// first appearance, compared byte for byte.
class ChoiceList {
public:
    explicit ChoiceList(const QList<QByteArray>& fixed = {});
    void add(const QByteArray& text);      // trims; an entry already there is skipped
    void addExact(const QByteArray& text); // as add(), without trimming
    const QList<QByteArray>& items() const { return items_; }

private:
    QList<QByteArray> items_;
    QSet<QByteArray> seen_;
};

// The pick lists a picture catalogue offers: albums after "待定", categories
// after "未输入".
struct PictureChoices {
    PictureChoices();
    ChoiceList albums, categories;
};
PictureChoices PictureChoicesOf(const std::vector<TPicInfoRec>& records);

// The pick lists a music catalogue offers: types, styles and regions after their
// fixed entries, singers alone.
struct MusicChoices {
    MusicChoices();
    ChoiceList types, singers, styles, regions;
};
MusicChoices MusicChoicesOf(const std::vector<TMusicInfoRec>& records);

// Masked date and year boxes read a blank digit position as a space; each blank
// digit position becomes "0", other characters stay.
// Year box: four digit positions then "年".
QString NormaliseYearText(const QString& boxText);
// Date box: "9999年99月99日".
QString NormaliseDateText(const QString& boxText);

// Why a date as the date box writes it ("2004年05月06日") is none, or nothing
// when it is one. 00 stands for a part not known: a month is 00 to 12, a day 00
// to the last of its month, 29 February only in a leap year, and up to 31 while
// the year or the month is not known.
QString DateProblem(const QString& date);
