/*
 * Holds the music catalogue for the editor as an EditSession of TMusicEditRec rows, described by
 * the field table that Fields() builds for the list columns, the form and the batch box. load()
 * runs FinishSaves, reads every record, trims its texts, numbers the rows from 1 and starts the
 * session. save() splits the rows into kept records and files to drop, and commits both through a
 * save journal. Alongside the session, uncut_ keeps the values that are longer than their field,
 * so that cell() shows them whole; the written, batchWritten, restored and renewed hooks keep it
 * in step with the edits. fillFromTags() reads each ticked row's file tags and applies what they
 * give as ordinary working-copy changes.
 */
#include "musiceditor/musiceditormodel.h"

#include "editor/editsave.h"
#include "media/musictags.h"
#include "store/catalogfields.h"
#include "store/choices.h"
#include "store/error.h"
#include "store/savejournal.h"

#include <cstdlib>

namespace {

// The pick lists of batch entry start with what the import offers.
ChoiceList typeChoices() {
    // Each of these takes a fresh MusicChoices() and returns one of its lists; the batch entries
    // below keep the function, not the list.
    return MusicChoices().types;
}

ChoiceList singerChoices() {
    return MusicChoices().singers;
}

ChoiceList styleChoices() {
    return MusicChoices().styles;
}

ChoiceList regionChoices() {
    return MusicChoices().regions;
}

} // namespace

const std::vector<MusicEditorModel::Field>& MusicEditorModel::Fields() {
    using Kind = FieldKind;
    // A field that carries a catalogue text points at the entry MusicFields() holds under that
    // name; nameField() finds the name column by comparing against the same pointer.
    const auto text = [](const char* name) {
        return &FieldNamed(MusicFields(), name).field;
    };
    // Built once, on the first call. The position in this vector is the field index used
    // everywhere else, so the mark (0) and order (1) entries, which carry no text pointer, shift
    // name to 2 and region to 7.
    static const std::vector<Field> fields = {
        {.look = {.kind = Kind::Mark,
                  .title = "待删",
                  .width = 36,
                  .tip = false,
                  .form = {.name = "EMscChk",
                           .caption = "待删：",
                           .width = 22,
                           .tip = "保存时从系统音乐库中删除这首曲目"}}},
        {.look = {.kind = Kind::Order,
                  .title = "序号",
                  .width = 40,
                  .form = {.name = "EMxhEdt",
                           .caption = "顺序：",
                           .column = 1,
                           .width = 80,
                           .bytes = 4}}},
        // The name column takes the list's spare width.
        {.field = text("name"),
         .look = {.title = "曲目名称",
                  .width = 190,
                  .form = {.name = "EMmcEdt",
                           .caption = "名称：",
                           .row = 1,
                           .width = 414,
                           .bytes = 20}}},
        {.field = text("type"),
         .look = {.title = "曲目类型",
                  .width = 64,
                  .form = {.name = "EMflEdt", .caption = "类型：", .row = 2, .width = 180},
                  .batch = {.radio = "EMSelectFLBtn",
                            .caption = "分类：",
                            .edit = "EMfltyEdt",
                            .row = 0,
                            .list = "EMflCmb",
                            .choices = typeChoices}}},
        {.field = text("singer"),
         .look =
             {.title = "曲目演唱",
              .width = 110,
              .form = {.name = "EMycEdt", .caption = "演唱：", .column = 1, .row = 2, .width = 180},
              .batch = {.radio = "EMSelectYCBtn",
                        .caption = "演唱：",
                        .edit = "EMyctyEdt",
                        .row = 1,
                        .list = "EMycCmb",
                        .choices = singerChoices}}},
        {.field = text("style"),
         .look = {.title = "曲目风格",
                  .width = 64,
                  .form = {.name = "EMfgEdt", .caption = "风格：", .row = 3, .width = 180},
                  .batch = {.radio = "EMSelectFGBtn",
                            .caption = "风格：",
                            .edit = "EMfgtyEdt",
                            .row = 2,
                            .list = "EMfgCmb",
                            .choices = styleChoices}}},
        {.field = text("year"),
         .look = {.title = "曲目年代",
                  .width = 60,
                  .form = {.name = "EMsjEdt",
                           .caption = "年代：",
                           .column = 1,
                           .row = 3,
                           .width = 80,
                           .mask = "0000年;_",
                           .normalise = NormaliseYearText,
                           .refill = true}}},
        {.field = text("region"),
         .look = {.title = "来源地区",
                  .width = 94,
                  .form = {.name = "EMlyEdt", .caption = "地区：", .row = 4, .width = 180},
                  .batch = {.radio = "EMSelectLYBtn",
                            .caption = "地区：",
                            .edit = "EMlytyEdt",
                            .row = 3,
                            .list = "EMlyCmb",
                            .choices = regionChoices}}},
    };
    return fields;
}

// The session gets the same static table that Fields() returns, so fields() and Fields() index
// alike.
MusicEditorModel::MusicEditorModel(Library library)
    : EditSession(OrderCell::Decimal, Fields()), library_(std::move(library)) {}

qint64 MusicEditorModel::cellKey(int row, int field) const {
    // A single key for each cell, which stays unique while field < fieldCount(): with the 8
    // fields, row 2 field 3 gives 2*8+3 = 19.
    return qint64(row) * fieldCount() + field;
}

void MusicEditorModel::clear() {
    close();
    // Dropping the uncut values keeps an over-long value from a closed session out of the next
    // one.
    uncut_.clear();
}

void MusicEditorModel::load(const Progress& progress) {
    // FinishSaves runs on the program directory before anything is read.
    FinishSaves(library_.programDir(), false);
    // The catalogue is read before clear(), so a read that throws leaves the open session as it
    // was.
    const std::vector<TMusicInfoRec> records = library_.music().readAll();
    clear();
    const int n = int(records.size());
    // The gauge runs in three thirds: with n = 100 it reaches 1..100 while records are copied, 200
    // once the session and pick lists are set, and 300 at done.
    ProgressGauge gauge(progress, 3 * n);
    std::vector<TMusicEditRec> rows(n);
    for (int i = 0; i < n; ++i) {
        TMusicInfoRec& to = rows[i].info;
        // xh numbers the rows from 1 in catalogue order; reorder() sorts by it.
        rows[i].xh = i + 1;
        to = records[i];
        trimTexts(to);
        // The file name is trimmed here in addition to whatever trimTexts handles.
        to.fileName.set(TrimText(to.fileName.text()));
        gauge.at(i + 1);
    }
    start(std::move(rows));
    fillPickLists();
    gauge.at(2 * n);
    gauge.done(3 * n);
}

QByteArray MusicEditorModel::cell(int row, int field) const {
    // Most sessions hold no uncut cell, so the empty check skips the hash lookup.
    if (!uncut_.empty()) {
        const auto uncut = uncut_.find(cellKey(row, field));
        if (uncut != uncut_.end())
            return uncut->second;
    }
    return EditSession::cell(row, field);
}

void MusicEditorModel::showUncut(int row, int field, const QByteArray& value) {
    // A value over the field's capacity is kept whole for display; a value that fits erases any
    // earlier one. With a capacity of 20, a 25-byte batch value is stored, and a later 10-byte
    // write removes it.
    if (value.size() > capacity(field))
        uncut_[cellKey(row, field)] = value;
    else
        uncut_.erase(cellKey(row, field));
}

void MusicEditorModel::written(int row, int field, const QByteArray& value) {
    showUncut(row, field, value);
}

void MusicEditorModel::batchWritten(int field, const QByteArray& value) {
    for (int row = 0; row < count(); ++row)
        if (ticked(row))
            showUncut(row, field, value);
}

void MusicEditorModel::restored(int row) {
    for (int field = 0; field < fieldCount(); ++field)
        uncut_.erase(cellKey(row, field));
    // A restored row also loses its tick, besides every uncut cell it had.
    ticks_[row] = 0;
}

void MusicEditorModel::renewed() {
    // After a renewal no cell keeps an uncut value.
    uncut_.clear();
}

TagFillReport MusicEditorModel::fillFromTags(const Progress& progress) {
    TagFillReport report;
    // The count is taken before the loop, and done counts only the ticked rows, so the gauge ends
    // at exactly report.ticked.
    report.ticked = tickedCount();
    ProgressGauge gauge(progress, report.ticked);
    int done = 0;
    for (int row = 0; row < count(); ++row) {
        if (!ticked(row))
            continue;
        // The lambda reads the name when an item is reported, so a row changed by this fill is
        // named by its new name.
        const auto item = [this, row] {
            return TagFillReport::Item{row, cell(row, nameField())};
        };
        MusicTagsRead read;
        // When musicPath throws, read keeps its default value, and the switch below sorts the row
        // by that.
        try {
            read = ReadMusicTags(musicPath(row));
        } catch (const AppError&) {
            // A name that is no plain file name names nothing in MusicLib.
        }
        // The gauge moves before the switch, so rows left by continue are counted too.
        gauge.at(++done);
        switch (read.outcome) {
        case MusicTagsRead::Outcome::Missing:
            report.missing << item();
            continue;
        case MusicTagsRead::Outcome::Damaged:
            report.damaged << item();
            continue;
        case MusicTagsRead::Outcome::Read:
            break;
        }
        // A file that reads fine but holds no tags counts as untagged and is left unchanged.
        if (read.tags.isEmpty()) {
            report.untagged << item();
            continue;
        }
        // The fill works on a copy. written() must run before change(): each field is compared
        // against the still unchanged work(row).info, and only fields whose text differs refresh
        // their uncut entry; after change() no difference would remain.
        TMusicInfoRec filled = work(row).info;
        const TagFill fill = FillFromTags(filled, TagTextsOf(read.tags));
        if (fill.any()) {
            for (int field = 0; field < fieldCount(); ++field)
                if (const auto* text = fields()[field].field;
                    text && text->text.get(filled) != text->text.get(work(row).info))
                    written(row, field, text->text.get(filled));
            change(row, [&](TMusicEditRec& rec) { rec.info = filled; });
            ++report.changedRows;
        }
        // Named as the row now shows it.
        if (fill.lossy)
            report.lossy << item();
    }
    gauge.done(report.ticked);
    return report;
}

void MusicEditorModel::reorder(const Progress& progress) {
    // Rows are sorted by xh; Ticks::Stay keeps the ticks on their row positions, not on the moved
    // items.
    reorderBy([](const TMusicEditRec& rec) { return rec.xh; }, Ticks::Stay, progress);
}

QString MusicEditorModel::saveQuestion() const {
    const int n = count();
    const int kept = remainingCount();
    // No question when every row is kept and there is at least one row. Example: 10 rows with 3
    // marked give kept 7, and the question names 3 tracks.
    if (kept == n && n > 0)
        return {};
    if (kept == 0)
        return QStringLiteral("根据你的编辑，将删除系统音乐库中的全部曲目，确定吗？");
    return QStringLiteral("根据你的编辑，有") + QString::number(n - kept) +
           QStringLiteral("首曲目将从系统音乐库中删除，确定吗？");
}

QString MusicEditorModel::musicPath(int row) const {
    // The path comes from the working record's file name; musicFilePath throws AppError when it is
    // no plain file name.
    return library_.musicFilePath(work(row).info.fileName.text());
}

int MusicEditorModel::nameField() const {
    // The name column is found by pointer identity against the field table; std::abort is reached
    // only if no field holds that pointer, and the table built in Fields() has one.
    const auto* name = &FieldNamed(MusicFields(), "name").field;
    for (int field = 0; field < fieldCount(); ++field)
        if (fields()[field].field == name)
            return field;
    std::abort();
}

QString MusicEditorModel::rowTitle(int row) const {
    // It goes through cell(), so an uncut name appears whole in messages.
    return RowTitle(row, cell(row, nameField()));
}

bool MusicEditorModel::save(const Progress& progress) const {
    const int n = count();
    ProgressGauge gauge(progress, n);
    std::vector<TMusicInfoRec> kept;
    QStringList dropped, keptFiles;
    // This pass touches no file: a row whose name throws keeps an empty path and enters neither
    // file list.
    for (int row = 0; row < n; ++row) {
        QString path;
        // A name that is no plain file name has no file in MusicLib: nothing is
        // removed for it.
        try {
            path = musicPath(row);
        } catch (const AppError&) {
        }
        // A row whose sc is set is dropped: its record is not kept and its file goes on the drop
        // list.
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
    // The catalogue and the file removals are committed together. With no kept record, MusicInfo
    // is removed instead of staged, and FilesNotKept keeps any dropped file that a kept record
    // also names.
    CommitEditorSave(library_.programDir(), QStringLiteral("音乐"), [&](SaveJournal& journal) {
        if (kept.empty())
            journal.remove(library_.musicInfoPath());
        else
            journal.replace(library_.music().stage(kept));
        for (const QString& path : FilesNotKept(dropped, keptFiles))
            journal.drop(path);
    });
    // The gauge finishes only after the commit has returned.
    gauge.done(n);
    return !kept.empty();
}
