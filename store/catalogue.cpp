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
    return info.isFile() ? info.size() / recordSize : 0;
}

void readRecords(const QString& path, int recordSize, qint64 count, void* into) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法打开文件"), path, file.errorString());
    const qint64 whole = count * recordSize;
    auto* bytes = static_cast<char*>(into);
    qint64 done = 0;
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

CatalogueAppender::CatalogueAppender(const QString& path, const QString& libraryDir, int recordSize)
    : file_(path), libraryDir_(libraryDir), recordSize_(recordSize) {}

void CatalogueAppender::open() {
    if (!QDir().mkpath(libraryDir_))
        fail(QStringLiteral("无法建立文件夹"), libraryDir_, QStringLiteral("mkdir failed"));
    // Unbuffered: a record that cannot be written must not wait in a buffer for
    // the close, by when the caller may have freed space for it.
    if (!file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        fail(QStringLiteral("无法打开文件"), file_.fileName(), file_.errorString());
    length_ = file_.size();
    next_ = length_ / recordSize_;
}

void CatalogueAppender::append(const void* record) {
    if (!file_.isOpen())
        open();
    const qint64 at = next_ * recordSize_;
    const auto* bytes = static_cast<const char*>(record);
    qint64 done = 0;
    bool written = file_.seek(at);
    while (written && done < recordSize_) {
        const qint64 n = file_.write(bytes + done, recordSize_ - done);
        written = n > 0;
        done += qMax<qint64>(n, 0);
    }
    if (!written) {
        const QString why = file_.errorString();
        // Part of the record may have landed; the catalogue goes back to what it
        // was, so no half record and no record without its files stays behind.
        file_.resize(length_);
        fail(QStringLiteral("无法写入文件"), file_.fileName(), why);
    }
    ++next_;
    length_ = qMax(length_, at + recordSize_);
}
