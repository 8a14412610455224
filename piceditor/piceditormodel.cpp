#include "piceditor/piceditormodel.h"

#include "editor/editsave.h"
#include "store/choices.h"
#include "store/description.h"
#include "store/error.h"
#include "store/records.h"
#include "store/savejournal.h"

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

constexpr int kMaxKey = 20 + 20 + 12;

int writeSortKey(const TPicEditRec& rec, char* out) {
    char* p = out;
    for (const QByteArray& text : {rec.info.mc.text(), rec.info.fl.text()}) {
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

// The key with its length, compared as bytes; a shorter key that is the start
// of a longer one comes first.
struct PicKey {
    char key[kMaxKey];
    std::uint8_t length;
    bool operator<(const PicKey& other) const {
        const int common = std::min(length, other.length);
        const int c = std::memcmp(key, other.key, common);
        return c != 0 ? c < 0 : length < other.length;
    }
};

} // namespace

PicEditorModel::PicEditorModel(Library library)
    : EditSession(OrderCell::AsTyped), library_(std::move(library)) {}

void PicEditorModel::clear() {
    close();
    searchAlbums_.clear();
    albums_ = {};
    categories_ = {};
    unreadable_.clear();
}

void PicEditorModel::load(const Progress& progress) {
    FinishSaves(library_.programDir(), false);
    const std::vector<TPicInfoRec> records = library_.pictures().readAll();
    clear();
    const int n = int(records.size());
    EditGauge gauge(progress, 5 * n);
    std::vector<TPicEditRec> rows(n);
    for (int i = 0; i < n; ++i) {
        const TPicInfoRec& from = records[i];
        TPicEditRec& to = rows[i];
        to.xh = i + 1;
        to.info.mc.set(TrimText(from.mc.text()));
        to.info.tm.set(TrimText(from.tm.text()));
        to.info.sj.set(TrimText(from.sj.text()));
        to.info.dd.set(TrimText(from.dd.text()));
        to.info.fl.set(TrimText(from.fl.text()));
        to.info.hasSm = from.hasSm;
        to.info.fileId.set(TrimText(from.fileId.text()));
        if (to.info.hasSm != 0) {
            try {
                to.desc = ReadDescription(library_.descriptionPath(to.info.fileId.text()));
            } catch (const AppError&) {
                unreadable_.append(to.info.fileId.text());
            }
        }
        gauge.at(i + 1);
    }
    start(std::move(rows));
    gauge.at(3 * n);

    ChoiceList searchAlbums({allAlbumsText()});
    PictureChoices choices;
    for (int i = 0; i < n; ++i) {
        searchAlbums.add(loaded(i).info.mc.text());
        choices.albums.add(loaded(i).info.mc.text());
        gauge.at(3 * n + i + 1);
    }
    for (int i = 0; i < n; ++i) {
        choices.categories.add(loaded(i).info.fl.text());
        gauge.at(4 * n + i + 1);
    }
    searchAlbums_ = searchAlbums.items();
    albums_ = PickList(choices.albums);
    categories_ = PickList(choices.categories);
    gauge.done(5 * n);
}

QByteArray PicEditorModel::cell(int row, int column) const {
    const TPicInfoRec& r = work(row).info;
    switch (column) {
    case ColMark:
        return work(row).sc ? tickText() : QByteArray();
    case ColOrder:
        return orderCell(row);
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

void PicEditorModel::editText(int row, TextKind kind, const QByteArray& typed) {
    change(row, [&](TPicEditRec& rec) {
        TPicInfoRec& r = rec.info;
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
    });
}

void PicEditorModel::editDate(int row, const QByteArray& normalisedDate) {
    change(row, [&](TPicEditRec& rec) { rec.info.sj.set(normalisedDate); });
}

void PicEditorModel::editDescription(int row, const QByteArray& typed) {
    qsizetype end = typed.size();
    while (end > 0 && static_cast<unsigned char>(typed[end - 1]) <= 32)
        --end;
    change(row, [&](TPicEditRec& rec) {
        rec.desc = typed.left(end);
        rec.info.hasSm = end > 0;
    });
}

bool PicEditorModel::qualifies(int row, int condition) const {
    const TPicInfoRec& r = work(row).info;
    switch (condition) {
    case AllPictures:
        return true;
    case Ticked:
        return ticked(row);
    case Unticked:
        return !ticked(row);
    case Marked:
        return work(row).sc == 1;
    case Unmarked:
        return work(row).sc == 0;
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
    return find(from, upward, [&](int row) {
        return (!filtered || TrimText(work(row).info.mc.text()) == album) &&
               qualifies(row, condition);
    });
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
    EditSession::batch([&](TPicEditRec& rec) {
        TPicInfoRec& r = rec.info;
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
    });
    if (field == BatchField::Album)
        albums_.offer(value);
    if (field == BatchField::Category)
        categories_.offer(value);
    return value;
}

QByteArray PicEditorModel::SortKey(const TPicEditRec& rec) {
    char key[kMaxKey];
    return QByteArray(key, writeSortKey(rec, key));
}

void PicEditorModel::reorder(const Progress& progress) {
    // Stable: pictures with equal keys keep their order, as the bubble sort kept them.
    EditSession::reorder(
        [](const TPicEditRec& rec) {
            PicKey key;
            key.length = std::uint8_t(writeSortKey(rec, key.key));
            return key;
        },
        Ticks::Clear, progress);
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
        const TPicEditRec& rec = work(i);
        const TPicInfoRec& r = rec.info;
        const bool hadDescription = loaded(i).info.hasSm != 0;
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
        if (r.hasSm != 0) {
            descriptions.push_back({library_.descriptionPath(r.fileId.text()), &rec.desc, i + 1});
            keptFiles << descriptions.back().path;
        } else if (hadDescription)
            dropIfPlain(r.fileId.text(), &Library::descriptionPath);
    }

    EditGauge gauge(progress, n);
    CommitEditorSave(library_.programDir(), QStringLiteral("图片"), [&](SaveJournal& journal) {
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
    gauge.done(n);
    return !kept.empty();
}
