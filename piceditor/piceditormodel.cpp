#include "piceditor/piceditormodel.h"

#include "store/choices.h"
#include "store/description.h"
#include "store/error.h"
#include "store/records.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

const QByteArray& gbk(const char* utf8, int slot) {
    static QByteArray cache[6];
    if (cache[slot].isEmpty())
        cache[slot] = ToGbk(QString::fromUtf8(utf8));
    return cache[slot];
}
const QByteArray& tickText() {
    return gbk("√", 0);
}
const QByteArray& hasText() {
    return gbk("有", 1);
}
const QByteArray& noneText() {
    return gbk("无", 2);
}
const QByteArray& allAlbumsText() {
    return gbk("所有像册", 3);
}

// Calls the progress function about two hundred times over a run, not once per
// row: the gauge repaints on every call.
class Gauge {
public:
    Gauge(const PicEditorModel::Progress& progress, int maximum)
        : progress_(progress), step_(std::max(1, maximum / 200)) {}
    void at(int position) {
        if (progress_ && position - last_ >= step_) {
            last_ = position;
            progress_(position);
        }
    }
    void done(int position) {
        if (progress_)
            progress_(position);
    }

private:
    const PicEditorModel::Progress& progress_;
    int step_;
    int last_ = 0;
};

constexpr int kMaxKey = 20 + 20 + 12;

int writeSortKey(const TPicEditRec& rec, char* out) {
    char* p = out;
    for (const QByteArray& text : {rec.mc.text(), rec.fl.text()}) {
        const int pad = std::max<int>(0, 20 - int(text.size()));
        std::memset(p, ' ', pad);
        std::memcpy(p + pad, text.constData(), text.size());
        p += pad + text.size();
    }
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, rec.xh).ptr;
    const int len = int(end - digits);
    if (len < 6) {
        std::memset(p, '0', 6 - len);
        p += 6 - len;
    }
    std::memcpy(p, digits, len);
    return int(p + len - out);
}

struct KeyedRow {
    char key[kMaxKey];
    std::uint8_t length;
    int row;
};

bool keyLess(const KeyedRow& a, const KeyedRow& b) {
    const int common = std::min(a.length, b.length);
    const int c = std::memcmp(a.key, b.key, common);
    return c != 0 ? c < 0 : a.length < b.length;
}

template <class T> void permute(std::vector<T>& items, const std::vector<KeyedRow>& order) {
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (const KeyedRow& k : order)
        sorted.push_back(std::move(items[k.row]));
    items.swap(sorted);
}

} // namespace

PicEditorModel::PicEditorModel(Library library) : library_(std::move(library)) {}

void PicEditorModel::clear() {
    loaded_.clear();
    work_.clear();
    loadedDescs_.clear();
    workDescs_.clear();
    ticks_.clear();
    typedOrder_.clear();
    searchAlbums_.clear();
    albums_.clear();
    categories_.clear();
    unreadable_.clear();
}

void PicEditorModel::load(const Progress& progress) {
    const std::vector<TPicInfoRec> records = library_.pictures().readAll();
    clear();
    const int n = int(records.size());
    Gauge gauge(progress, 5 * n);
    loaded_.resize(n);
    loadedDescs_.resize(n);
    for (int i = 0; i < n; ++i) {
        const TPicInfoRec& from = records[i];
        TPicEditRec& to = loaded_[i];
        to.xh = i + 1;
        to.mc.set(TrimText(from.mc.text()));
        to.tm.set(TrimText(from.tm.text()));
        to.sj.set(TrimText(from.sj.text()));
        to.dd.set(TrimText(from.dd.text()));
        to.fl.set(TrimText(from.fl.text()));
        to.hasSm = from.hasSm;
        to.fileId.set(TrimText(from.fileId.text()));
        if (to.hasSm != 0) {
            try {
                loadedDescs_[i] = ReadDescription(library_.descriptionPath(to.fileId.text()));
            } catch (const AppError&) {
                unreadable_.append(to.fileId.text());
            }
        }
        gauge.at(i + 1);
    }
    work_ = loaded_;
    workDescs_ = loadedDescs_;
    ticks_.assign(n, 0);
    gauge.at(3 * n);

    ChoiceList searchAlbums({allAlbumsText()});
    ChoiceList albums({Placeholder::pending()});
    ChoiceList categories({Placeholder::notEntered()});
    for (int i = 0; i < n; ++i) {
        searchAlbums.add(loaded_[i].mc.text());
        albums.add(loaded_[i].mc.text());
        gauge.at(3 * n + i + 1);
    }
    for (int i = 0; i < n; ++i) {
        categories.add(loaded_[i].fl.text());
        gauge.at(4 * n + i + 1);
    }
    searchAlbums_ = searchAlbums.items();
    albums_ = albums.items();
    categories_ = categories.items();
    gauge.done(5 * n);
}

QByteArray PicEditorModel::cell(int row, int column) const {
    const TPicEditRec& r = work_[row];
    switch (column) {
    case ColMark:
        return r.sc ? tickText() : QByteArray();
    case ColOrder: {
        const auto typed = typedOrder_.find(row);
        return typed != typedOrder_.end() ? typed->second : QByteArray::number(r.xh);
    }
    case ColAlbum:
        return r.mc.text();
    case ColTitle:
        return r.tm.text();
    case ColDate:
        return r.sj.text();
    case ColPlace:
        return r.dd.text();
    case ColCategory:
        return r.fl.text();
    case ColDesc:
        return r.hasSm ? hasText() : noneText();
    default:
        return {};
    }
}

void PicEditorModel::setAllTicked(bool on, const Progress& progress) {
    Gauge gauge(progress, count());
    for (int row = 0; row < count(); ++row) {
        ticks_[row] = on;
        gauge.at(row + 1);
    }
    gauge.done(count());
}

void PicEditorModel::setAllMarked(bool on, const Progress& progress) {
    Gauge gauge(progress, count());
    for (int row = 0; row < count(); ++row) {
        work_[row].sc = on;
        gauge.at(row + 1);
    }
    gauge.done(count());
}

bool PicEditorModel::editOrderNumber(int row, const QByteArray& typed) {
    QByteArray text = TrimText(typed);
    if (text.isEmpty())
        text = "0";
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return false;
    work_[row].xh = value;
    typedOrder_[row] = text;
    return true;
}

void PicEditorModel::editText(int row, TextKind kind, const QByteArray& typed) {
    TPicEditRec& r = work_[row];
    switch (kind) {
    case TextKind::Album:
        r.mc.set(TextOrPlaceholder(typed, Placeholder::pending()));
        break;
    case TextKind::Title:
        r.tm.set(TextOrPlaceholder(typed, Placeholder::notEntered()));
        break;
    case TextKind::Place:
        r.dd.set(TextOrPlaceholder(typed, Placeholder::notEntered()));
        break;
    case TextKind::Category:
        r.fl.set(TextOrPlaceholder(typed, Placeholder::notEntered()));
        break;
    }
}

void PicEditorModel::editDate(int row, const QByteArray& normalisedDate) {
    work_[row].sj.set(normalisedDate);
}

void PicEditorModel::editDescription(int row, const QByteArray& typed) {
    qsizetype end = typed.size();
    while (end > 0 && static_cast<unsigned char>(typed[end - 1]) <= 32)
        --end;
    workDescs_[row] = typed.left(end);
    work_[row].hasSm = end > 0;
}

bool PicEditorModel::qualifies(int row, int condition) const {
    const TPicEditRec& r = work_[row];
    switch (condition) {
    case AllPictures:
        return true;
    case Ticked:
        return ticked(row);
    case Unticked:
        return !ticked(row);
    case Marked:
        return r.sc == 1;
    case Unmarked:
        return r.sc == 0;
    case NoTitle:
        return TrimText(r.tm.text()) == Placeholder::notEntered();
    case NoDate:
        return r.sj.text() == Placeholder::noDate();
    case NoPlace:
        return TrimText(r.dd.text()) == Placeholder::notEntered();
    case NoCategory:
        return TrimText(r.fl.text()) == Placeholder::notEntered();
    case NoDescription:
        return r.hasSm == 0;
    default:
        return false;
    }
}

int PicEditorModel::search(int from, bool upward, int albumEntry, int condition) const {
    const bool filtered = albumEntry > 0 && albumEntry < searchAlbums_.size();
    const QByteArray album = filtered ? TrimText(searchAlbums_[albumEntry]) : QByteArray();
    auto passes = [&](int row) {
        return (!filtered || TrimText(work_[row].mc.text()) == album) && qualifies(row, condition);
    };
    if (upward) {
        for (int row = std::min(from, count()) - 1; row >= 0; --row)
            if (passes(row))
                return row;
    } else {
        for (int row = std::max(from + 1, 0); row < count(); ++row)
            if (passes(row))
                return row;
    }
    return -1;
}

QByteArray PicEditorModel::batch(BatchField field, const QByteArray& typed) {
    QByteArray value;
    switch (field) {
    case BatchField::Album:
        value = TextOrPlaceholder(typed, Placeholder::pending());
        break;
    case BatchField::Category:
    case BatchField::Place:
        value = TextOrPlaceholder(typed, Placeholder::notEntered());
        break;
    case BatchField::Date:
        value = typed;
        break;
    }
    for (int row = 0; row < count(); ++row) {
        if (!ticks_[row])
            continue;
        TPicEditRec& r = work_[row];
        switch (field) {
        case BatchField::Album:
            r.mc.set(value);
            break;
        case BatchField::Category:
            r.fl.set(value);
            break;
        case BatchField::Date:
            r.sj.set(value);
            break;
        case BatchField::Place:
            r.dd.set(value);
            break;
        }
    }
    if (field == BatchField::Album && !albums_.contains(value))
        albums_.append(value);
    if (field == BatchField::Category && !categories_.contains(value))
        categories_.append(value);
    return value;
}

void PicEditorModel::restore(int row) {
    work_[row] = loaded_[row];
    workDescs_[row] = loadedDescs_[row];
    typedOrder_.erase(row);
}

QByteArray PicEditorModel::SortKey(const TPicEditRec& rec) {
    char key[kMaxKey];
    return QByteArray(key, writeSortKey(rec, key));
}

void PicEditorModel::reorder(const Progress& progress) {
    const int n = count();
    Gauge gauge(progress, 3 * n);
    std::vector<KeyedRow> keys(n);
    for (int row = 0; row < n; ++row) {
        keys[row].length = std::uint8_t(writeSortKey(work_[row], keys[row].key));
        keys[row].row = row;
        gauge.at(row + 1);
    }
    // Stable: pictures with equal keys keep their order, as the bubble sort kept them.
    std::stable_sort(keys.begin(), keys.end(), keyLess);
    gauge.at(2 * n);
    permute(work_, keys);
    permute(loaded_, keys);
    permute(workDescs_, keys);
    permute(loadedDescs_, keys);
    ticks_.assign(n, 0);
    typedOrder_.clear();
    gauge.done(3 * n);
}

int PicEditorModel::remainingCount() const {
    return int(
        std::count_if(work_.begin(), work_.end(), [](const TPicEditRec& r) { return r.sc == 0; }));
}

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

bool PicEditorModel::save(const Progress& progress) const {
    const int n = count();
    std::vector<TPicInfoRec> kept;
    struct Description {
        QString path;
        const QByteArray* text;
        int position; // of the picture, for the gauge
    };
    std::vector<Description> descriptions;
    QStringList dropped, keptFiles;
    // A picture whose id is no plain file name has no files in PicLib: nothing is
    // deleted for it. Keeping its description is impossible, and that stops the
    // save before anything is written.
    auto addIfPlain = [&](QStringList& files, const QByteArray& fileId,
                          QString (Library::*path)(const QByteArray&) const) {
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
        const TPicEditRec& r = work_[i];
        const bool hadDescription = loaded_[i].hasSm != 0;
        if (r.sc != 0) {
            dropIfPlain(r.fileId.text(), &Library::storedPicturePath);
            dropIfPlain(r.fileId.text(), &Library::thumbnailPath);
            if (hadDescription)
                dropIfPlain(r.fileId.text(), &Library::descriptionPath);
            continue;
        }
        TPicInfoRec& out = kept.emplace_back();
        out.mc.set(r.mc.text());
        out.tm.set(r.tm.text());
        out.sj.set(r.sj.text());
        out.dd.set(r.dd.text());
        out.fl.set(r.fl.text());
        out.hasSm = r.hasSm;
        out.fileId.set(r.fileId.text());
        addIfPlain(keptFiles, r.fileId.text(), &Library::storedPicturePath);
        addIfPlain(keptFiles, r.fileId.text(), &Library::thumbnailPath);
        if (r.hasSm != 0) {
            descriptions.push_back(
                {library_.descriptionPath(r.fileId.text()), &workDescs_[i], i + 1});
            keptFiles << descriptions.back().path;
        } else if (hadDescription)
            dropIfPlain(r.fileId.text(), &Library::descriptionPath);
    }

    Gauge gauge(progress, n);
    try {
        // Every description is on disk before any replaces its file, and the
        // catalogue before any description: a full disk leaves all of them old.
        std::vector<StagedFile> staged;
        staged.reserve(descriptions.size());
        for (const Description& d : descriptions) {
            staged.push_back(StageDescription(d.path, *d.text));
            gauge.at(d.position);
        }
        if (kept.empty())
            library_.pictures().remove();
        else
            library_.pictures().rewrite(kept);
        for (StagedFile& file : staged)
            file.commit();
    } catch (const AppError& e) {
        throw AppError(e.text() + QStringLiteral("\n图片信息没有保存，库中的图片都还在；"
                                                 "编辑的内容仍然保留，可以再次保存。"));
    }
    DeleteFilesNotKept(dropped, keptFiles);
    gauge.done(n);
    return !kept.empty();
}
