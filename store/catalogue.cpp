/*
 * Backs the Catalogue template with plain file operations. The record count comes from the file
 * size. Reads fill a caller's buffer in a loop. A rewrite with records goes through
 * WriteFileWhole, while an empty one removes the file. Each refusal by the file system becomes an
 * AppError naming the path.
 */
#include "store/catalogue.h"

#include "store/error.h"
#include "store/safefile.h"

#include <QDir>
#include <QFileInfo>

namespace {

[[noreturn]] void fail(const QString& what, const QString& path, const QString& why) {
    throw AppError(QStringLiteral("%1 \"%2\": %3").arg(what, QDir::toNativeSeparators(path), why));
}

} // namespace

namespace CatalogueFile {

bool exists(const QString& path) {
    return QFileInfo(path).isFile();
}

qint64 countRecords(const QString& path, int recordSize) {
    const QFileInfo info(path);
    // Integer division drops a partial record at the end: a 250-byte file of 100-byte records
    // counts 2.
    const qint64 count = info.isFile() ? info.size() / recordSize : 0;
    if (count > kMostRecords)
        throw AppError(QStringLiteral("目录文件\"%1\"有 %2 条记录，超过了本程序能处理的 %3 条，"
                                      "可能已经损坏。")
                           .arg(QDir::toNativeSeparators(path))
                           .arg(count)
                           .arg(kMostRecords));
    return count;
}

void readRecords(const QString& path, int recordSize, qint64 count, void* into) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法打开文件"), path, file.errorString());
    const qint64 whole = count * recordSize;
    auto* bytes = static_cast<char*>(into);
    qint64 done = 0;
    // read may return fewer bytes than asked, so the loop goes on from where it stopped; a return
    // of zero means the file ended early.
    while (done < whole) {
        const qint64 n = file.read(bytes + done, whole - done);
        if (n <= 0)
            fail(QStringLiteral("无法读取文件"), path,
                 n < 0 ? file.errorString() : QStringLiteral("文件在读取中变短"));
        done += n;
    }
}

void rewrite(const QString& path, const QByteArray& records) {
    if (records.isEmpty()) {
        remove(path);
        return;
    }
    WriteFileWhole(path, records, Durability::Synced);
}

void remove(const QString& path) {
    QFile file(path);
    if (file.exists() && !file.remove())
        fail(QStringLiteral("无法删除文件"), path, file.errorString());
}

} // namespace CatalogueFile
