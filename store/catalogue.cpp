#include "store/catalogue.h"

#include "store/error.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("无法写入文件"), path, file.errorString());
    if (file.write(records) != records.size() || !file.commit())
        fail(QStringLiteral("无法写入文件"), path, file.errorString());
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
    if (!file_.open(QIODevice::ReadWrite))
        fail(QStringLiteral("无法打开文件"), file_.fileName(), file_.errorString());
    next_ = file_.size() / recordSize_;
    if (!file_.seek(next_ * recordSize_))
        fail(QStringLiteral("无法定位文件"), file_.fileName(), file_.errorString());
}

void CatalogueAppender::append(const void* record) {
    if (!file_.isOpen())
        open();
    if (file_.write(static_cast<const char*>(record), recordSize_) != recordSize_ || !file_.flush())
        fail(QStringLiteral("无法写入文件"), file_.fileName(), file_.errorString());
    ++next_;
}
