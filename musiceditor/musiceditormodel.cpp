#include "musiceditor/musiceditormodel.h"

#include "editor/editsave.h"
#include "media/musictags.h"
#include "store/choices.h"
#include "store/error.h"
#include "store/savejournal.h"

namespace {

qint64 cellKey(int row, int column) {
    return qint64(row) * MusicEditorModel::ColumnCount + column;
}

const QByteArray& tickText() {
    static const QByteArray text = ToGbk(QStringLiteral("√"));
    return text;
}

template <int N> void store(TextField<N>& field, const QByteArray& typed) {
    field.set(TextOrPlaceholder(typed, Placeholder::notEntered()));
}

} // namespace

MusicEditorModel::MusicEditorModel(Library library)
    : EditSession(OrderCell::Decimal), library_(std::move(library)) {}

void MusicEditorModel::clear() {
    close();
    for (PickList& list : choices_)
        list = {};
    uncut_.clear();
}

void MusicEditorModel::load(const Progress& progress) {
    FinishSaves(library_.programDir(), false);
    const std::vector<TMusicInfoRec> records = library_.music().readAll();
    clear();
    const int n = int(records.size());
    EditGauge gauge(progress, 3 * n);
    std::vector<TMusicEditRec> rows(n);
    for (int i = 0; i < n; ++i) {
        const TMusicInfoRec& from = records[i];
        TMusicInfoRec& to = rows[i].info;
        rows[i].xh = i + 1;
        to.mc.set(TrimText(from.mc.text()));
        to.fl.set(TrimText(from.fl.text()));
        to.yc.set(TrimText(from.yc.text()));
        to.fg.set(TrimText(from.fg.text()));
        to.sj.set(TrimText(from.sj.text()));
        to.ly.set(TrimText(from.ly.text()));
        to.fileName.set(TrimText(from.fileName.text()));
        gauge.at(i + 1);
    }
    const MusicChoices choices = MusicChoicesOf(records);
    choices_[int(Batch::Type)] = PickList(choices.types);
    choices_[int(Batch::Singer)] = PickList(choices.singers);
    choices_[int(Batch::Style)] = PickList(choices.styles);
    choices_[int(Batch::Region)] = PickList(choices.regions);
    gauge.at(2 * n);
    start(std::move(rows));
    gauge.done(3 * n);
}

QByteArray MusicEditorModel::cell(int row, int column) const {
    if (!uncut_.empty()) {
        const auto uncut = uncut_.find(cellKey(row, column));
        if (uncut != uncut_.end())
            return uncut->second;
    }
    const TMusicInfoRec& r = work(row).info;
    switch (column) {
    case ColMark:
        return work(row).sc ? tickText() : QByteArray();
    case ColOrder:
        return orderCell(row);
    case ColName:
        return r.mc.text();
    case ColType:
        return r.fl.text();
    case ColSinger:
        return r.yc.text();
    case ColStyle:
        return r.fg.text();
    case ColYear:
        return r.sj.text();
    case ColRegion:
        return r.ly.text();
    default:
        return {};
    }
}

void MusicEditorModel::editText(int row, Text field, const QByteArray& typed) {
    static constexpr int columns[] = {ColName, ColType, ColSinger, ColStyle, ColRegion};
    uncut_.erase(cellKey(row, columns[int(field)]));
    change(row, [&](TMusicEditRec& rec) {
        TMusicInfoRec& r = rec.info;
        switch (field) {
        case Text::Name:
            store(r.mc, typed);
            break;
        case Text::Type:
            store(r.fl, typed);
            break;
        case Text::Singer:
            store(r.yc, typed);
            break;
        case Text::Style:
            store(r.fg, typed);
            break;
        case Text::Region:
            store(r.ly, typed);
            break;
        }
    });
}

void MusicEditorModel::editYear(int row, const QByteArray& normalisedYear) {
    change(row, [&](TMusicEditRec& rec) { rec.info.sj.set(normalisedYear); });
}

int MusicEditorModel::fieldColumn(Batch field) {
    static constexpr int columns[] = {ColType, ColSinger, ColStyle, ColRegion};
    return columns[int(field)];
}

QByteArray MusicEditorModel::batch(Batch field, const QByteArray& typed) {
    const QByteArray value = TextOrPlaceholder(typed, Placeholder::notEntered());
    static constexpr int widths[] = {8, 20, 10, 12};
    const int column = fieldColumn(field);
    for (int row = 0; row < count(); ++row) {
        if (!ticked(row))
            continue;
        // The field keeps what fits; the cell shows the whole value.
        if (value.size() > widths[int(field)])
            uncut_[cellKey(row, column)] = value;
        else
            uncut_.erase(cellKey(row, column));
    }
    EditSession::batch([&](TMusicEditRec& rec) {
        TMusicInfoRec& r = rec.info;
        switch (field) {
        case Batch::Type:
            r.fl.set(value);
            break;
        case Batch::Singer:
            r.yc.set(value);
            break;
        case Batch::Style:
            r.fg.set(value);
            break;
        case Batch::Region:
            r.ly.set(value);
            break;
        }
    });
    choices_[int(field)].offer(value);
    return value;
}

const QList<QByteArray>& MusicEditorModel::choices(Batch field) const {
    return choices_[int(field)].items();
}

int MusicEditorModel::tickedCount() const {
    int n = 0;
    for (int row = 0; row < count(); ++row)
        n += ticked(row) ? 1 : 0;
    return n;
}

TagFillReport MusicEditorModel::fillFromTags(const Progress& progress) {
    TagFillReport report;
    report.ticked = tickedCount();
    EditGauge gauge(progress, report.ticked);
    int done = 0;
    for (int row = 0; row < count(); ++row) {
        if (!ticked(row))
            continue;
        const TagFillReport::Item item{row, work(row).info.fileName.text()};
        MusicTagsRead read;
        try {
            read = ReadMusicTags(musicPath(row));
        } catch (const AppError&) {
            // A name that is no plain file name names nothing in MusicLib.
        }
        gauge.at(++done);
        switch (read.outcome) {
        case MusicTagsRead::Outcome::Missing:
            report.missing << item;
            continue;
        case MusicTagsRead::Outcome::Damaged:
            report.damaged << item;
            continue;
        case MusicTagsRead::Outcome::Read:
            break;
        }
        if (read.tags.isEmpty()) {
            report.untagged << item;
            continue;
        }
        TMusicInfoRec filled = work(row).info;
        const TagFill fill = FillFromTags(filled, TagTextsOf(read.tags));
        if (fill.lossy)
            report.lossy << item;
        if (!fill.any())
            continue;
        static constexpr int columns[] = {ColName, ColSinger, ColYear, ColStyle};
        for (int i = 0; i < 4; ++i)
            if (fill.changed[i])
                uncut_.erase(cellKey(row, columns[i]));
        change(row, [&](TMusicEditRec& rec) { rec.info = filled; });
        ++report.changedRows;
    }
    gauge.done(report.ticked);
    return report;
}

void MusicEditorModel::restore(int row) {
    if (!valid(row))
        return;
    for (int column = ColMark; column < ColumnCount; ++column)
        uncut_.erase(cellKey(row, column));
    ticks_[row] = 0;
    EditSession::restore(row);
}

void MusicEditorModel::restoreAll(const Progress& progress) {
    uncut_.clear();
    EditSession::restoreAll(progress);
}

void MusicEditorModel::reorder(const Progress& progress) {
    uncut_.clear();
    EditSession::reorder([](const TMusicEditRec& rec) { return rec.xh; }, Ticks::Stay, progress);
}

QString MusicEditorModel::saveQuestion() const {
    const int n = count();
    const int kept = remainingCount();
    if (kept == n && n > 0)
        return {};
    if (kept == 0)
        return QStringLiteral("根据你的编辑，将删除系统音乐库中的全部曲目，确定吗？");
    return QStringLiteral("根据你的编辑，有") + QString::number(n - kept) +
           QStringLiteral("首曲目将从系统音乐库中删除，确定吗？");
}

QString MusicEditorModel::musicPath(int row) const {
    return library_.musicFilePath(work(row).info.fileName.text());
}

bool MusicEditorModel::save(const Progress& progress) const {
    const int n = count();
    EditGauge gauge(progress, n);
    std::vector<TMusicInfoRec> kept;
    QStringList dropped, keptFiles;
    for (int row = 0; row < n; ++row) {
        QString path;
        // A name that is no plain file name has no file in MusicLib: nothing is
        // removed for it.
        try {
            path = musicPath(row);
        } catch (const AppError&) {
        }
        if (work(row).sc) {
            if (!path.isEmpty())
                dropped << path;
        } else {
            kept.push_back(work(row).info);
            if (!path.isEmpty())
                keptFiles << path;
        }
        gauge.at(row + 1);
    }
    CommitEditorSave(library_.programDir(), QStringLiteral("音乐"), [&](SaveJournal& journal) {
        if (kept.empty())
            journal.remove(library_.musicInfoPath());
        else
            journal.replace(library_.music().stage(kept));
        for (const QString& path : FilesNotKept(dropped, keptFiles))
            journal.drop(path);
    });
    gauge.done(n);
    return !kept.empty();
}
