/*
 * Finds newly listed import files that repeat a picture in the library or an earlier file of the
 * list, and marks each with a note saying why it was left unticked. File lengths screen the
 * candidates cheaply, and only files that share a length are digested, as one batch.
 * ListFindingDuplicates measures lengths and reads library digests beside the listing, refreshes
 * stale digests, then lets MarkDuplicates match digests against the library and against the first
 * list row holding each one.
 */
#include "import/duplicates.h"

#include "import/importlist.h"
#include "store/error.h"
#include "store/parallel.h"
#include "store/picdigests.h"
#include "store/records.h"
#include "store/textfield.h"

#include <QDir>
#include <QHash>
#include <QSet>

namespace {

// -1 for what is no file.
qint64 LengthOf(const QString& path) {
    // A path with no stamp gives -1, which drops it from the length screen and from marking.
    const std::optional<StoredStamp> stamp = StampOf(path);
    return stamp ? stamp->size : -1;
}

} // namespace

QString RepeatsPicture(const TPicInfoRec& record) {
    return QStringLiteral("图片库中已有这张图片（像册“%1”，标题“%2”），因此没有勾选；"
                          "如要再保存一份，请勾选它。")
        .arg(FromGbk(TrimText(record.mc.text())), FromGbk(TrimText(record.tm.text())));
}

QString RepeatsListed(const QString& path) {
    return QStringLiteral("与列表中前面的文件“%1”内容相同，因此没有勾选；"
                          "如要再保存一份，请勾选它。")
        .arg(QDir::toNativeSeparators(path));
}

QString DuplicatesNote(int count) {
    return QStringLiteral("有%1个文件与图片库中的图片或列表中前面的文件相同，已在列表中标出，"
                          "没有勾选；如要再保存一份，请勾选它。")
        .arg(count);
}

namespace {

// `lengths` holds the lengths of some files, by their trimmed paths; the others
// are looked at here.
int MarkDuplicates(ImportList& list, int firstNew, const LibraryDigests* library,
                   const QHash<QString, qint64>& lengths,
                   const std::function<void(int, int)>& progress) {
    const std::vector<ImportEntry>& entries = list.entries();
    const int n = list.count();
    // Rows below firstNew were listed before. They are compared against but never marked.
    firstNew = std::max(firstNew, 0);
    if (firstNew >= n)
        return 0;

    // Files of different lengths differ: only those that share a length with a
    // picture of the library or with another entry are read whole.
    std::vector<qint64> lengthOf(size_t(n), -1);
    QHash<qint64, int> listedLengths;
    QSet<qint64> newLengths;
    for (int row = 0; row < n; ++row) {
        const ImportEntry& e = entries[row];
        if (!e.problem.isEmpty())
            continue;
        const QString path = TrimmedPath(e.path);
        const auto known = lengths.constFind(path);
        // Length comes from an existing digest first, then from the lengths measured beside the
        // listing, and only then from the file system.
        lengthOf[row] = e.digest                  ? e.digest->length
                        : known != lengths.cend() ? *known
                                                  : LengthOf(path);
        if (lengthOf[row] < 0)
            continue;
        // Older rows are counted too, because a new file can repeat an earlier listed one.
        ++listedLengths[lengthOf[row]];
        if (row >= firstNew)
            newLengths.insert(lengthOf[row]);
    }
    std::vector<int> rows;
    QStringList paths;
    for (int row = 0; row < n; ++row) {
        const qint64 length = lengthOf[row];
        // Rows that already hold a digest need no reading.
        if (length < 0 || entries[row].digest)
            continue;
        const bool inLibrary = row >= firstNew && library && library->holdsLength(length);
        // A length must occur at least twice and at least once among the new rows. For example,
        // two old rows of 100 bytes with no new 100-byte row are not read.
        const bool inList = listedLengths.value(length) > 1 && newLengths.contains(length);
        if (inLibrary || inList) {
            rows.push_back(row);
            paths << TrimmedPath(entries[row].path);
        }
    }
    const std::vector<std::optional<FileDigest>> digests = DigestFiles(paths, 0, [&](int done) {
        if (progress)
            progress(done, int(paths.size()));
    });
    // An empty result leaves the row without a digest, so the matching below skips it.
    for (size_t i = 0; i < rows.size(); ++i)
        if (digests[i])
            list.setDigest(rows[i], *digests[i]);

    int marked = 0;
    // The first row per digest, old rows included, so every later repeat names the earliest row.
    // With rows 2, 5 and 7 alike and all new, both 5 and 7 name row 2.
    QHash<FileDigest, int> firstListed;
    for (int row = 0; row < n; ++row) {
        const ImportEntry& e = entries[row];
        if (!e.problem.isEmpty() || !e.digest)
            continue;
        if (row >= firstNew) {
            const TPicInfoRec* picture = library ? library->find(*e.digest) : nullptr;
            const auto earlier = firstListed.constFind(*e.digest);
            if (picture || earlier != firstListed.cend()) {
                // A library match takes precedence over an earlier list row in the note.
                list.setRepeats(row, picture ? RepeatsPicture(*picture)
                                             : RepeatsListed(entries[*earlier].path));
                ++marked;
            }
        }
        if (!firstListed.contains(*e.digest))
            firstListed.insert(*e.digest, row);
    }
    return marked;
}

} // namespace

int ListFindingDuplicates(ImportList& list, const Library& library, const QStringList& paths,
                          const std::function<void()>& listing,
                          const std::function<void(int, int)>& progress) {
    // Rows appended by `listing` start at this index.
    const int firstNew = list.count();
    // Reading the catalogue and the cache and looking at every stored picture
    // and chosen file is work of its own beside listing the files: both at once.
    struct Looked {
        std::optional<LibraryDigests> digests;
        QHash<QString, qint64> lengths;
    };
    Looked looked;
    RunBeside(
        [&] {
            for (const QString& p : paths) {
                const QString path = TrimmedPath(p);
                // Keys are trimmed paths, the form MarkDuplicates looks them up by.
                looked.lengths.insert(path, LengthOf(path));
            }
            try {
                // A catalogue that cannot be read leaves `digests` empty. Duplicates are then
                // sought only within the list.
                looked.digests.emplace(library);
            } catch (const AppError&) {
            }
        },
        listing);
    std::optional<LibraryDigests>& digests = looked.digests;
    if (digests) {
        // The stale count is taken before refreshing, so progress runs from 1 to that total.
        const int stale = digests->staleCount();
        digests->refresh([&](int i) {
            if (progress)
                progress(i + 1, stale);
        });
    }
    // The same progress callback then counts the files being digested, against a new total.
    return MarkDuplicates(list, firstNew, digests ? &*digests : nullptr, looked.lengths, progress);
}
