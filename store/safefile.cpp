#include "store/safefile.h"

#include "store/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const QString& what, const QString& path, const QString& why) {
    throw AppError(QStringLiteral("%1 \"%2\": %3").arg(what, QDir::toNativeSeparators(path), why));
}

fs::path native(const QString& path) {
    return fs::path(path.toStdU16String());
}

QString temporaryBeside(const QString& target) {
    return target + QStringLiteral(".%1.part")
                        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

// Removes the temporary file unless it was renamed into place.
class Temporary {
public:
    explicit Temporary(QString path) : path_(std::move(path)) {}
    ~Temporary() {
        if (!path_.isEmpty())
            QFile::remove(path_);
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    const QString& path() const { return path_; }

    void renameOnto(const QString& target) {
        std::error_code error;
        fs::rename(native(path_), native(target), error);
        if (error)
            fail(QStringLiteral("无法写入文件"), target, QString::fromStdString(error.message()));
        path_.clear();
    }

private:
    QString path_;
};

bool syncToDisk(QFile& file) {
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

QFileDevice::Permissions writableByOwner(QFileDevice::Permissions p) {
    return p | QFileDevice::WriteOwner | QFileDevice::WriteUser;
}

} // namespace

void WriteFileWhole(const QString& path, const QByteArray& bytes, Durability durability) {
    const QFileInfo old(path);
    const QFileDevice::Permissions permissions =
        old.exists() ? writableByOwner(old.permissions())
                     : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                           QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    Temporary temporary(temporaryBeside(path));
    // Unbuffered, so that "no space" comes back from write() itself and not from a
    // later flush that a caller might not check.
    QFile file(temporary.path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        fail(QStringLiteral("无法写入文件"), path, file.errorString());
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            fail(QStringLiteral("无法写入文件"), path, file.errorString());
        done += n;
    }
    if (durability == Durability::Synced && !syncToDisk(file))
        fail(QStringLiteral("无法写入文件"), path, QString::fromLocal8Bit(std::strerror(errno)));
    file.setPermissions(permissions);
    file.close();
    temporary.renameOnto(path);
}

void CopyFileReplacing(const QString& source, const QString& target) {
    if (!QFileInfo(source).isFile())
        fail(QStringLiteral("无法复制文件"), source,
             QFileInfo::exists(source) ? QStringLiteral("不是文件")
                                       : QString::fromLocal8Bit(std::strerror(ENOENT)));
    Temporary temporary(temporaryBeside(target));
    std::error_code error;
    fs::copy_file(native(source), native(temporary.path()), fs::copy_options::none, error);
    if (error)
        fail(QStringLiteral("无法复制文件"), target, QString::fromStdString(error.message()));
    // A copy made as root can differ from the source's bits; the copy keeps them.
    fs::permissions(native(temporary.path()), fs::status(native(source)).permissions(),
                    fs::perm_options::replace, error);
    temporary.renameOnto(target);
}

void DeleteFileQuietly(const QString& path) {
    QFile::setPermissions(path, writableByOwner(QFile::permissions(path)));
    QFile::remove(path);
}
