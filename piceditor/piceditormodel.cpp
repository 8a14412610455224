/*
 * Keeps the picture catalogue in an edit session, from load to save. load() reads PicInfo, trims
 * each record's texts, numbers the rows from 1 and builds the album search list and the pick
 * lists; description files are read only when a row first needs one, and are kept by picture id.
 * Edits, turns and re-ordering change only the working copy. save() works out from that copy what
 * to write, turn and delete, stages all of it in one journal, then records the turned pictures'
 * source digests.
 */
#include "piceditor/piceditormodel.h"

#include "editor/editsave.h"
#include "media/jpegcodec.h"
#include "media/jpegturn.h"
#include "media/picture.h"
#include "store/catalogfields.h"
#include "store/choices.h"
#include "store/description.h"
#include "store/error.h"
#include "store/filedigest.h"
#include "store/picdigests.h"
#include "store/records.h"
#include "store/safefile.h"
#include "store/savejournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

QByteArray gbk(const char* utf8) {
    return ToGbk(QString::fromUtf8(utf8));
}

// The pick lists of batch entry start with what the import offers.
ChoiceList albumChoices() {
    return PictureChoices().albums;
}

ChoiceList categoryChoices() {
    return PictureChoices().categories;
}

// The description column: whether the picture has one.
QByteArray descriptionCell(const TPicInfoRec& r) {
    // Built once; the flag alone decides the cell, whether or not the description file can be
    // read.
    static const QByteArray has = gbk("有"), none = gbk("无");
    return r.hasSm ? has : none;
}

bool undescribed(const TPicInfoRec& r) {
    return r.hasSm == 0;
}

// The digest of the file the stored picture was made from: the cache's while it
// holds for the picture, else the picture's own.
FileDigest SourceDigest(const std::vector<PicDigestEntry>& cache, const QByteArray& fileId,
                        const QString& stored, const QByteArray& bytes) {
    // Without a stamp for the stored file no cache entry can match, so the digest is taken from
    // the bytes themselves.
    const std::optional<StoredStamp> stamp = StampOf(stored);
    for (const PicDigestEntry& entry : cache)
        if (entry.fileId == fileId && stamp && entry.stamp == *stamp)
            return entry.digest;
    return DigestBytes(bytes);
}

// The stored picture and its thumbnail made again turned, staged beside them.
// Returns the digest of the file the picture was made from.
FileDigest StageTurned(SaveJournal& journal, const std::vector<PicDigestEntry>& cache,
                       const QByteArray& fileId, const QString& stored, const QString& thumbnail,
                       int quarters) {
    // Runs inside the commit's staging, before PicInfo is staged; a picture that cannot be opened
    // throws AppError out of it.
    QFile file(stored);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法读取图片文件\"%1\": %2")
                           .arg(QDir::toNativeSeparators(stored), file.errorString()));
    const QByteArray bytes = file.readAll();
    const FileDigest source = SourceDigest(cache, fileId, stored, bytes);
    // A picture that TurnJpeg leaves Unchanged stages nothing, but its source digest is still
    // returned and recorded.
    const TurnedJpeg turned = TurnJpeg(bytes, quarters, stored);
    if (turned.how == JpegTurn::Unchanged)
        return source;
    // Both can be made again from what the journal keeps until the commit, which
    // syncs them before it names them.
    journal.replace(StagedFile(stored, turned.bytes, Durability::Cached));
    // The thumbnail is made from the turned bytes rather than turned on its own, so it matches the
    // stored picture.
    journal.replace(StagedFile(thumbnail,
                               EncodeJpeg(ThumbnailImage(turned.bytes, stored), thumbnail),
                               Durability::Cached));
    return source;
}

// Two 20-byte texts and up to 12 characters of order number.
constexpr int kMaxKey = 20 + 20 + 12;

// Writes the key into out and returns its length; album "AB", category "XYZ" and order 42 give 18
// spaces, "AB", 17 spaces, "XYZ", then "000042", 46 bytes in all.
int writeSortKey(const TPicEditRec& rec, char* out) {
    char* p = out;
    for (const QByteArray& text : {rec.info.mc.text(), rec.info.fl.text()}) {
        // A text of 20 bytes or more gets no padding and is copied whole.
        const int pad = std::max<int>(0, 20 - int(text.size()));
        std::memset(p, ' ', pad);
        std::memcpy(p + pad, text.constData(), text.size());
        p += pad + text.size();
    }
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, rec.xh).ptr;
    const int len = int(end - digits);
    // Order numbers of 7 or more digits are not padded and make the key longer than 46 bytes.
    if (len < 6) {
        std::memset(p, '0', 6 - len);
        p += 6 - len;
    }
    std::memcpy(p, digits, len);
    return int(p + len - out);
}

// The key with its length, compared as bytes; a shorter key that is the start
// of a longer one comes first.
struct PicKey {
    // A fixed array, so building a key for every record during reorder allocates nothing; the
    // length fits a byte because a key is at most kMaxKey bytes.
    char key[kMaxKey];
    std::uint8_t length;
    // "AB" sorts before "ABC": the 2 bytes they share are equal, so the shorter one goes first.
    bool operator<(const PicKey& other) const {
        const int common = std::min(length, other.length);
        const int c = std::memcmp(key, other.key, common);
        return c != 0 ? c < 0 : length < other.length;
    }
};

} // namespace

// Built on the first call and kept; the order here is the list's column order, and text() points
// at the field that PictureFields() holds under that name.
const std::vector<PicEditorModel::Field>& PicEditorModel::Fields() {
    using Kind = FieldKind;
    const auto text = [](const char* name) {
        return &FieldNamed(PictureFields(), name).field;
    };
    static const std::vector<Field> fields = {
        {.look = {.kind = Kind::Mark,
                  .title = "待删",
                  .width = 36,
                  .tip = false,
                  .form = {.name = "EPscChk",
                           .caption = "图片准备删除：",
                           .width = 112,
                           .captionOnBox = true},
                  .search = {.with = "有删除标记的图片", .without = "无删除标记的图片"}}},
        {.look = {.kind = Kind::Order,
                  .title = "序号",
                  .width = 36,
                  .form = {.name = "EPxhEdt",
                           .caption = "改变图片序号：",
                           .column = 1,
                           .width = 138,
                           .bytes = 6}}},
        {.field = text("album"),
         .look = {.title = "所属像册",
                  .width = 60,
                  .form = {.name = "EPmcEdt", .caption = "图片所属像册：", .row = 1, .width = 136},
                  .batch = {.radio = "EPSelectMCBtn",
                            .caption = "像册相同",
                            .edit = "EPmctyEdt",
                            .row = 0,
                            .list = "EPmcCmb",
                            .choices = albumChoices}}},
        {.field = text("title"),
         .look = {.title = "题目",
                  .width = 58,
                  .form = {.name = "EPtmEdt",
                           .caption = "输入图片题目：",
                           .column = 1,
                           .row = 1,
                           .width = 138},
                  .search = {.without = "未输入题目的图片"}}},
        // The date column also takes the list's spare width, so that a whole date
        // shows beside the scroll bar; the other columns keep their widths.
        {.field = text("date"),
         .look = {.title = "时间",
                  .width = 84,
                  .narrowFont = true,
                  .form = {.name = "EPsjEdt",
                           .caption = "拍摄收集时间：",
                           .row = 2,
                           .width = 136,
                           .mask = "0000年00月00日;_",
                           .normalise = NormaliseDateText},
                  .batch = {.radio = "EPSelectSJBtn",
                            .caption = "时间相同",
                            .edit = "EPsjtyEdt",
                            .row = 2},
                  .search = {.without = "未输入时间的图片"}}},
        {.field = text("place"),
         .look = {.title = "地点",
                  .width = 58,
                  .form = {.name = "EPddEdt",
                           .caption = "编辑输入地点：",
                           .column = 1,
                           .row = 2,
                           .width = 138},
                  .batch = {.radio = "EPSelectDDBtn",
                            .caption = "地点相同",
                            .edit = "EPddtyEdt",
                            .row = 3},
                  .search = {.without = "未输入地点的图片"}}},
        {.field = text("category"),
         .look = {.title = "分类",
                  .width = 58,
                  .form = {.name = "EPflEdt", .caption = "输入图片分类：", .row = 3, .width = 136},
                  .batch = {.radio = "EPSelectFLBtn",
                            .caption = "分类相同",
                            .edit = "EPfltyEdt",
                            .row = 1,
                            .list = "EPflCmb",
                            .choices = categoryChoices},
                  .search = {.without = "未输入分类的图片"}}},
        // Whether the picture has a description; the form has a box of its own.
        {.look = {.kind = Kind::Own,
                  .title = "说明",
                  .width = 36,
                  .tip = false,
                  .search = {.without = "未输入说明的图片"}},
         .cell = descriptionCell,
         .unentered = undescribed},
    };
    return fields;
}

PicEditorModel::PicEditorModel(Library library)
    : EditSession(OrderCell::AsTyped, Fields()), library_(std::move(library)) {}

// The description cache and the unreadable list are emptied too, so a later load reads the
// description files afresh.
void PicEditorModel::clear() {
    close();
    searchAlbums_.clear();
    descriptions_.clear();
    unreadable_.clear();
}

// Three steps per picture, plus one per picture for each pick list: 100 pictures and 2 pick lists
// give 500.
int PicEditorModel::loadSteps() const {
    return (3 + pickListCount()) * library_.pictures().count();
}

void PicEditorModel::load(const Progress& progress) {
    FinishSaves(library_.programDir(), false);
    const std::vector<TPicInfoRec> records = library_.pictures().readAll();
    // Cleared only after readAll() has returned, so a PicInfo that cannot be read leaves the
    // loaded catalogue as it was.
    clear();
    const int n = int(records.size());
    const int steps = (3 + pickListCount()) * n;
    ProgressGauge gauge(progress, steps);
    // Rows get order numbers 1 to n in file order; the file id is trimmed as well.
    start(n, [&](int i) {
        TPicEditRec to;
        to.xh = i + 1;
        to.info = records[i];
        trimTexts(to.info);
        to.info.fileId.set(TrimText(to.info.fileId.text()));
        gauge.at(i + 1);
        return to;
    });
    // The gauge stands at i + 1 while the rows are built and moves on to 3 n once start() returns.
    gauge.at(3 * n);

    // Entry 0 stands for every album, and search() reads entry 0 as no filter.
    static const QByteArray allAlbums = gbk("所有像册");
    ChoiceList searchAlbums({allAlbums});
    for (int i = 0; i < n; ++i)
        searchAlbums.add(loaded(i).info.mc.text());
    searchAlbums_ = searchAlbums.items();
    // The pick lists report from 3 n onwards, and done() closes the gauge at the full count.
    fillPickLists([&](int done) { gauge.at(3 * n + done); });
    gauge.done(steps);
}

// A picture without the flag gets one shared empty entry. Otherwise try_emplace reserves the id,
// and only the call that added it reads the file. A failure therefore enters unreadable_ once, and
// two rows naming one picture share one read. References into the unordered map stay valid as it
// grows.
const PicEditorModel::StoredDescription& PicEditorModel::stored(int row) const {
    static const StoredDescription none;
    const TPicInfoRec& info = loaded(row).info;
    if (info.hasSm == 0)
        return none;
    const QByteArray id = info.fileId.text();
    auto [at, added] = descriptions_.try_emplace(id);
    if (added) {
        try {
            at->second.text = ReadDescription(library_.descriptionPath(id));
        } catch (const AppError& e) {
            at->second.problem = e.text();
            unreadable_.append(id);
        }
    }
    return at->second;
}

const QByteArray& PicEditorModel::workDesc(int row) const {
    const std::optional<QByteArray>& typed = work(row).desc;
    // A row the user has not typed in shows its file's description, which is read here if it has
    // not been.
    return typed ? *typed : stored(row).text;
}

QString PicEditorModel::descriptionProblem(int row) const {
    return stored(row).problem;
}

void PicEditorModel::editDescription(int row, const QByteArray& typed) {
    // Trailing bytes up to 32 are dropped, blanks and line breaks alike: "abc \r\n" becomes "abc".
    qsizetype end = typed.size();
    while (end > 0 && static_cast<unsigned char>(typed[end - 1]) <= 32)
        --end;
    const QByteArray text = typed.left(end);
    // Typed back as its file holds it, the description is no change.
    const bool asStored = text == stored(row).text;
    change(row, [&](TPicEditRec& rec) {
        rec.desc = asStored ? std::nullopt : std::optional(text);
        // When nothing is left after trimming, the flag is cleared, so typing only blanks removes
        // the description.
        rec.info.hasSm = end > 0;
    });
}

void PicEditorModel::turn(int row, bool clockwise) {
    change(row, [&](TPicEditRec& rec) {
        // Anticlockwise adds 3, which is one quarter back modulo 4: a turn of 0 turned
        // anticlockwise becomes 3.
        rec.turn = std::uint8_t((rec.turn + (clockwise ? 1 : 3)) % 4);
    });
}

std::vector<SearchCondition> PicEditorModel::searchConditions() const {
    // The three fixed entries come first, then fieldConditions() in order; the lambdas hold this,
    // so the conditions serve only while the model lives.
    std::vector<SearchCondition> conditions = {
        {"全部图片",
         [](int) {
             return true;
         }},
        {"有选择标记的图片",
         [this](int row) {
             return ticked(row);
         }},
        {"无选择标记的图片",
         [this](int row) {
             return !ticked(row);
         }},
    };
    for (SearchCondition& condition : fieldConditions())
        conditions.push_back(std::move(condition));
    return conditions;
}

int PicEditorModel::search(int from, bool upward, int albumEntry,
                           const SearchCondition& condition) const {
    // Entry 0, or one outside searchAlbums_, means no album filter; both album texts are trimmed
    // before they are compared.
    const bool filtered = albumEntry > 0 && albumEntry < searchAlbums_.size();
    const QByteArray album = filtered ? TrimText(searchAlbums_[albumEntry]) : QByteArray();
    return find(from, upward, [&](int row) {
        return (!filtered || TrimText(work(row).info.mc.text()) == album) && condition.passes(row);
    });
}

// The same bytes that reorder() compares.
QByteArray PicEditorModel::SortKey(const TPicEditRec& rec) {
    char key[kMaxKey];
    return QByteArray(key, writeSortKey(rec, key));
}

void PicEditorModel::reorder(const Progress& progress) {
    // Stable: pictures with equal keys keep the order they had.
    reorderBy(
        [](const TPicEditRec& rec) {
            PicKey key;
            key.length = std::uint8_t(writeSortKey(rec, key.key));
            return key;
        },
        Ticks::Clear, progress);
}

// With n = 10 and 7 remaining, the question is about 3 pictures; none remaining and all remaining
// each get a question of their own.
QString PicEditorModel::saveQuestion() const {
    const int n = count();
    const int m = remainingCount();
    if (m == 0)
        return QStringLiteral(
            "根据你的编辑标记，即将删除系统图片库中的全部图片并不能恢复，确定吗？");
    if (m == n)
        return QStringLiteral(
            "你编辑修改的图片信息及重新排列的顺序保存后，原信息将不能恢复了。确定吗？");
    return QStringLiteral("根据你的编辑标记，有") + QString::number(n - m) +
           QStringLiteral("张图片将从系统图片库中删除并不能恢复，确定吗？");
}

// Works in two phases: the loop only works out paths and what to stage, reading nothing but
// whether description files exist, and the journal callback does all the writing.
bool PicEditorModel::save(const Progress& progress) const {
    const int n = count();
    std::vector<TPicInfoRec> kept;
    struct Description {
        QString path;
        const QByteArray* text;
        int position; // of the picture, for the gauge
    };
    std::vector<Description> descriptions;
    static const QByteArray empty;
    struct Turn {
        QByteArray fileId;
        QString stored, thumbnail;
        int quarters;
        int position;
    };
    std::vector<Turn> turns;
    // Keyed by stored path, so the first record that names a file decides its turn.
    QSet<QString> turning; // a file two records name is turned once
    QStringList dropped, keptFiles;
    // A picture whose id is no plain file name has no files in PicLib: nothing is
    // deleted for it. Keeping its description is impossible, and that stops the
    // save before anything is written.
    auto addIfPlain = [&](QStringList& files, const QByteArray& fileId,
                          QString (Library::*path)(const QByteArray&) const) {
        // A path call that throws AppError adds nothing, so such an id contributes no file to keep
        // or to drop.
        try {
            files << (library_.*path)(fileId);
        } catch (const AppError&) {
        }
    };
    auto dropIfPlain = [&](const QByteArray& fileId,
                           QString (Library::*path)(const QByteArray&) const) {
        addIfPlain(dropped, fileId, path);
    };
    for (int i = 0; i < n; ++i) {
        const TPicEditRec& rec = work(i);
        const TPicInfoRec& r = rec.info;
        // Taken from the loaded record, since that tells whether a description file belongs to the
        // picture on disk.
        const bool hadDescription = loaded(i).info.hasSm != 0;
        // A picture marked for deletion lists its files as dropped; FilesNotKept() leaves out any
        // file that a kept record still names.
        if (rec.sc != 0) {
            dropIfPlain(r.fileId.text(), &Library::storedPicturePath);
            dropIfPlain(r.fileId.text(), &Library::thumbnailPath);
            if (hadDescription)
                dropIfPlain(r.fileId.text(), &Library::descriptionPath);
            continue;
        }
        kept.push_back(r);
        addIfPlain(keptFiles, r.fileId.text(), &Library::storedPicturePath);
        addIfPlain(keptFiles, r.fileId.text(), &Library::thumbnailPath);
        if (rec.turn != 0) {
            try {
                const QString stored = library_.storedPicturePath(r.fileId.text());
                if (!turning.contains(stored)) {
                    turning.insert(stored);
                    turns.push_back({TrimText(r.fileId.text()), stored,
                                     library_.thumbnailPath(r.fileId.text()), rec.turn, i + 1});
                }
            } catch (const AppError&) {
                // A picture whose id is no plain file name has no file to turn.
            }
        }
        // A kept picture that is still flagged keeps its description file; one whose flag the user
        // cleared has its file dropped if it had one when loaded.
        if (r.hasSm != 0) {
            const QString path = library_.descriptionPath(r.fileId.text());
            keptFiles << path;
            // A description the user left alone stays as its file holds it, read
            // or not, readable or not; a missing file is written empty, so that
            // the record and its files agree.
            if (rec.desc)
                descriptions.push_back({path, &*rec.desc, i + 1});
            else if (!QFileInfo::exists(path))
                descriptions.push_back({path, &empty, i + 1});
        } else if (hadDescription)
            dropIfPlain(r.fileId.text(), &Library::descriptionPath);
    }

    // A turned picture is still known by the file it was made from, so that
    // the import finds that file already in the library.
    std::vector<PicDigestEntry> cache;
    std::vector<std::pair<QByteArray, FileDigest>> sources;
    // The digest cache is read only when something is turned; a cache that read() gives nothing
    // for counts as empty.
    if (!turns.empty())
        cache = PicDigestFile::read(library_).value_or(std::vector<PicDigestEntry>());
    ProgressGauge gauge(progress, n);
    // Staging order: turned pictures, edited descriptions, then PicInfo (or its removal when no
    // picture is kept), and the drops last.
    CommitEditorSave(library_.programDir(), QStringLiteral("图片"), [&](SaveJournal& journal) {
        for (const Turn& t : turns) {
            sources.emplace_back(
                t.fileId, StageTurned(journal, cache, t.fileId, t.stored, t.thumbnail, t.quarters));
            gauge.at(t.position);
        }
        for (const Description& d : descriptions) {
            journal.replace(StageDescription(d.path, *d.text));
            gauge.at(d.position);
        }
        if (kept.empty())
            journal.remove(library_.picInfoPath());
        else
            journal.replace(library_.pictures().stage(kept));
        for (const QString& path : FilesNotKept(dropped, keptFiles))
            journal.drop(path);
    });
    // Reached only after CommitEditorSave returns; it pairs each turned picture's id with the
    // digest of the file it was made from.
    RecordPictureDigests(library_, sources);
    gauge.done(n);
    return !kept.empty();
}
