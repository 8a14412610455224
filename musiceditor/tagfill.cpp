#include "musiceditor/tagfill.h"

#include "media/musictags.h"
#include "store/catalogfields.h"
#include "store/records.h"
#include "store/textfield.h"

#include <QStringList>

namespace {

template <int N> QByteArray FieldText(const QString& text, bool* lossy) {
    return CutGbk(TrimText(ToGbkDropping(text.trimmed(), lossy)), N);
}

// Whether the field holds its placeholder as it was stored, untrimmed.
bool Unfilled(const TMusicInfoRec& record, const char* name) {
    const RecordField<TMusicInfoRec>& field = FieldNamed(MusicFields(), name).field;
    return field.text.get(record) == field.placeholder();
}

bool Give(TMusicInfoRec& record, const char* name, const QByteArray& text) {
    if (text.isEmpty() || !Unfilled(record, name))
        return false;
    FieldNamed(MusicFields(), name).field.text.set(record, text);
    return true;
}

// A long list is cut short.
QString Rows(const QList<TagFillReport::Item>& items) {
    constexpr int shown = 10;
    QStringList named;
    for (qsizetype i = 0; i < items.size() && i < shown; ++i)
        named << RowTitle(items[i].row, items[i].name);
    QString text = named.join(QStringLiteral("、"));
    if (items.size() > shown)
        text += QStringLiteral(" 等共%1首").arg(items.size());
    return text;
}

} // namespace

QString RowTitle(int row, const QByteArray& name) {
    const QByteArray trimmed = TrimText(name);
    const QString place = QStringLiteral("第%1首").arg(row + 1);
    if (trimmed.isEmpty() || trimmed == Placeholder::notEntered())
        return place;
    return place + QLatin1Char('(') + FromGbk(trimmed) + QLatin1Char(')');
}

TagTexts TagTextsOf(const MusicTags& tags) {
    TagTexts out;
    out.name = FieldText<decltype(TMusicInfoRec::mc)::capacity>(tags.title, &out.lossy[0]);
    out.singer = FieldText<decltype(TMusicInfoRec::yc)::capacity>(tags.artist, &out.lossy[1]);
    out.year = YearTextOf(tags.year);
    out.style = StyleOfGenre(tags.genre);
    return out;
}

// The style list offers "美声", "民族", "通俗", "交响乐", "轻音乐" and "京剧", and
// the albums' viewers pick music by style, so a genre is taken only when it
// names one of these plainly; "Rock", "Classical", "Folk" and the like fit
// several or none, and leave the style as it is. Matched whole, ignoring case:
//   通俗    Pop, 流行, 流行音乐, 通俗
//   美声    Opera, 歌剧, 美声
//   民族    National Folk, 民族, 民歌, 民乐
//   交响乐  Symphony, 交响, 交响乐
//   轻音乐  Easy Listening, 轻音乐
//   京剧    Peking Opera, Beijing Opera, 京剧, 京戏
QByteArray StyleOfGenre(const QString& genre) {
    struct Style {
        const char* style;
        const char* genres[4];
    };
    static const Style styles[] = {
        {"通俗", {"pop", "流行", "流行音乐", "通俗"}},
        {"美声", {"opera", "歌剧", "美声"}},
        {"民族", {"national folk", "民族", "民歌", "民乐"}},
        {"交响乐", {"symphony", "交响", "交响乐"}},
        {"轻音乐", {"easy listening", "轻音乐"}},
        {"京剧", {"peking opera", "beijing opera", "京剧", "京戏"}},
    };
    const QString key = genre.simplified().toCaseFolded();
    if (key.isEmpty())
        return {};
    for (const Style& s : styles)
        for (const char* g : s.genres)
            if (g && key == QString::fromUtf8(g))
                return ToGbk(QString::fromUtf8(s.style));
    return {};
}

// A tag's year below 1000 is a broken tag rather than a recording's year.
QByteArray YearTextOf(int year) {
    if (year < 1000 || year > 9999)
        return {};
    return QByteArray::number(year) + ToGbk(QStringLiteral("年"));
}

TagFill FillFromTags(TMusicInfoRec& record, const TagTexts& texts) {
    TagFill fill;
    fill.lossy = (texts.lossy[0] && Unfilled(record, "name")) ||
                 (texts.lossy[1] && Unfilled(record, "singer"));
    fill.changed[0] = Give(record, "name", texts.name);
    fill.changed[1] = Give(record, "singer", texts.singer);
    fill.changed[2] = Give(record, "year", texts.year);
    fill.changed[3] = Give(record, "style", texts.style);
    return fill;
}

QString TagFillMessage(const TagFillReport& report) {
    if (report.ticked == 0)
        return QStringLiteral("请先在列表中勾选要填入名称和歌手的曲目。");
    QStringList lines;
    if (!report.missing.isEmpty() || !report.damaged.isEmpty() || !report.untagged.isEmpty()) {
        lines << QStringLiteral("以下曲目没有填入任何内容：");
        if (!report.missing.isEmpty())
            lines << QStringLiteral("找不到音乐文件：") + Rows(report.missing);
        if (!report.damaged.isEmpty())
            lines << QStringLiteral("音乐文件已损坏或无法读取：") + Rows(report.damaged);
        if (!report.untagged.isEmpty())
            lines << QStringLiteral("音乐文件中没有标签：") + Rows(report.untagged);
    }
    if (!report.lossy.isEmpty())
        lines << QStringLiteral("以下曲目的标签中有系统音乐库无法保存的字符，已略去这些字符：") +
                     Rows(report.lossy);
    if (lines.isEmpty() && report.changedRows == 0)
        return QStringLiteral(
            "所选曲目的名称、歌手、年代和风格都已填写，或标签中没有可填入的内容。");
    if (!lines.isEmpty())
        lines.prepend(QStringLiteral("已从标签填入%1首曲目的信息。").arg(report.changedRows));
    return lines.join(QLatin1Char('\n'));
}
