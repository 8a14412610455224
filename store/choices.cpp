/*
 * Builds the pick lists the editors offer and checks what masked date boxes hold. ChoiceList keeps
 * an ordered list beside a set used only to skip repeats. The ...Of functions start from the fixed
 * entries and add each record's trimmed field text. The date functions first turn blank digit
 * positions into zeros; DateProblem then checks the result against the 9999年99月99日 pattern.
 */
#include "store/choices.h"

#include "store/catalogfields.h"
#include "store/textfield.h"

#include <QDate>
#include <QString>

// Fixed entries go into seen_ as well, so a record value equal to one of them is not listed twice.
ChoiceList::ChoiceList(const QList<QByteArray>& fixed) {
    for (const QByteArray& entry : fixed) {
        items_.append(entry);
        seen_.insert(entry);
    }
}

void ChoiceList::add(const QByteArray& text) {
    addExact(TrimText(text));
}

void ChoiceList::addExact(const QByteArray& text) {
    if (seen_.contains(text))
        return;
    seen_.insert(text);
    items_.append(text);
}

namespace {

QList<QByteArray> gbkList(std::initializer_list<const char*> texts) {
    QList<QByteArray> out;
    for (const char* text : texts)
        out << ToGbk(QString::fromUtf8(text));
    return out;
}

} // namespace

// Each list starts with the placeholder of its picture field as its one fixed entry.
PictureChoices::PictureChoices()
    : albums({FieldNamed(PictureFields(), "album").field.placeholder()}),
      categories({FieldNamed(PictureFields(), "category").field.placeholder()}) {}

PictureChoices PictureChoicesOf(const std::vector<TPicInfoRec>& records) {
    PictureChoices c;
    for (const TPicInfoRec& rec : records)
        c.albums.add(rec.mc.text());
    for (const TPicInfoRec& rec : records)
        c.categories.add(rec.fl.text());
    return c;
}

MusicChoices::MusicChoices()
    : types(gbkList({"歌曲", "音乐", "戏剧"})),
      styles(gbkList({"美声", "民族", "通俗", "交响乐", "轻音乐", "京剧"})),
      regions(gbkList({"中国内地", "港澳台地区", "国外"})) {}

MusicChoices MusicChoicesOf(const std::vector<TMusicInfoRec>& records) {
    MusicChoices c;
    for (const TMusicInfoRec& rec : records) {
        c.types.add(rec.fl.text());
        c.singers.add(rec.yc.text());
        c.styles.add(rec.fg.text());
        c.regions.add(rec.ly.text());
    }
    return c;
}

namespace {

QChar blankAsZero(QChar c) {
    return c == QLatin1Char(' ') ? QLatin1Char('0') : c;
}

} // namespace

QString NormaliseYearText(const QString& boxText) {
    QString year;
    // Positions past the end of the box text count as blank, so "19" becomes "1900年".
    for (int i = 0; i < 4; ++i)
        year += blankAsZero(i < boxText.size() ? boxText[i] : QLatin1Char(' '));
    return year + QStringLiteral("年");
}

QString NormaliseDateText(const QString& boxText) {
    static const QString pattern = QStringLiteral("9999年99月99日");
    QString date;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = i < boxText.size() ? boxText[i] : QLatin1Char(' ');
        // Only the pattern's digit positions take the box's character; every other position is the
        // pattern's own, so whatever the box holds there, the result carries 年, 月 and 日.
        date += pattern[i] == QLatin1Char('9') ? blankAsZero(c) : pattern[i];
    }
    return date;
}

QString DateProblem(const QString& date) {
    static const QString pattern = QStringLiteral("9999年99月99日");
    bool digits = date.size() == pattern.size();
    for (qsizetype i = 0; digits && i < pattern.size(); ++i)
        digits = pattern[i] == QLatin1Char('9') ? date[i].isDigit() && date[i].unicode() < 128
                                                : date[i] == pattern[i];
    if (!digits)
        return QStringLiteral("“%1”不是日期：日期写作“0000年00月00日”，不知道的部分写 00。")
            .arg(date);
    const int year = date.left(4).toInt(), month = date.mid(5, 2).toInt(),
              day = date.mid(8, 2).toInt();
    const QString none = QStringLiteral("没有“%1”这一天：").arg(date);
    if (month > 12)
        return none + QStringLiteral("月份是 01 到 12，不知道时写 00。");
    // With the month unknown only the 31-day bound is checked, whatever the year.
    if (month == 0) {
        if (day > 31)
            return none + QStringLiteral("日是 01 到 31，不知道时写 00。");
        return {};
    }
    // Without its year a month is as long as it can be: February has 29 days.
    const int last = QDate(year == 0 ? 2000 : year, month, 1).daysInMonth();
    if (day <= last)
        return {};
    if (year == 0)
        return none + QStringLiteral("%1月最多 %2 天。").arg(date.mid(5, 2)).arg(last);
    return none +
           QStringLiteral("%1年%2月只有 %3 天。").arg(date.left(4), date.mid(5, 2)).arg(last);
}
