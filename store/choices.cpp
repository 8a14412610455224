#include "store/choices.h"

#include "store/catalogfields.h"
#include "store/textfield.h"

#include <QString>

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
