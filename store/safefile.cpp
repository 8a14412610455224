/*
 * Writes and copies files so that the target is replaced whole or not at all. The bytes go first
 * to a sibling file with a random ".part" name, which is renamed over the target only once it is
 * complete. Durability::Synced also flushes the file and then its folder, so the rename survives a
 * crash. StagedFile splits writing from the rename, so that several files can be written before
 * any is put in place. UnnamedFile uses a nameless file where the file system offers one. Every
 * failure throws AppError naming the path in native form.
 */
#include "store/safefile.h"

#include "store/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// Never returns, so callers can treat each failure check as the end of that path.
[[noreturn]] void fail(const QString& what, const QString& path, const QString& why) {
    throw AppError(QStringLiteral("%1 \"%2\": %3").arg(what, QDir::toNativeSeparators(path), why));
}

fs::path native(const QString& path) {
    return fs::path(path.toStdU16String());
}

// Removes the temporary file unless it was renamed into place.
class Temporary {
public:
    // Holds the staged file's path and removes it on destruction. Any throw while writing or
    // renaming therefore leaves no ".part" file behind.
    explicit Temporary(QString path) : path_(std::move(path)) {}
    ~Temporary() {
        if (!path_.isEmpty())
            QFile::remove(path_);
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    const QString& path() const { return path_; }
    // The file stays; its new owner removes or renames it.
    QString release() { return std::exchange(path_, QString()); }

    void renameOnto(const QString& target) {
        std::error_code error;
        fs::rename(native(path_), native(target), error);
        if (error)
            fail(QStringLiteral("无法写入文件"), target, QString::fromStdString(error.message()));
        // Cleared after a successful rename so the destructor no longer touches the name. After a
        // failed rename it stays set, and the staged file is removed.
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
    // Both write bits are set, covering both of Qt's owner and user permission flags.
    return p | QFileDevice::WriteOwner | QFileDevice::WriteUser;
}

} // namespace

// Flushes the folder itself on POSIX, which is what makes a rename or a new name in it last. On
// Windows it does nothing.
void SyncFolder(const QString& folder) {
#ifndef Q_OS_WIN
    const QByteArray name = QFile::encodeName(folder);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("无法写入文件"), folder, QString::fromLocal8Bit(std::strerror(errno)));
    const bool synced = ::fsync(fd) == 0;
    // errno is saved before close, which may change it.
    const int error = errno;
    ::close(fd);
    if (!synced)
        fail(QStringLiteral("无法写入文件"), folder, QString::fromLocal8Bit(std::strerror(error)));
#else
    Q_UNUSED(folder);
#endif
}

void SyncFolderOf(const QString& path) {
    SyncFolder(QFileInfo(path).absolutePath());
}

void SyncFileToDisk(const QString& path) {
    QFile file(path);
    // A read-only handle is enough to flush the file's data.
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法写入文件"), path, file.errorString());
    if (!syncToDisk(file))
        fail(QStringLiteral("无法写入文件"), path, QString::fromLocal8Bit(std::strerror(errno)));
}

StagedFile::StagedFile(const QString& path, const QByteArray& bytes, Durability durability)
    : path_(path), durability_(durability) {
    const QFileInfo old(path);
    // Found now, not when the file would take the folder's place after the rest
    // of a save has been committed.
    if (old.isDir())
        fail(QStringLiteral("无法写入文件"), path, QString::fromLocal8Bit(std::strerror(EISDIR)));
    // An existing file keeps its own permissions plus owner write. A new file is readable by all
    // and writable by its owner.
    const QFileDevice::Permissions permissions =
        old.exists() ? writableByOwner(old.permissions())
                     : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                           QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    Temporary temporary(StagedNameFor(path));
    // Unbuffered, so that "no space" comes back from write() itself and not from a
    // later flush that a caller might not check.
    QFile file(temporary.path());
    // NewOnly fails if the random name already exists, so another file is never written over.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        fail(QStringLiteral("无法写入文件"), path, file.errorString());
    qint64 done = 0;
    // Loops because a write may take only part of the bytes. A result of zero or less is treated
    // as an error.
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
    // From here the StagedFile owns the staged file and removes it if commit is never called.
    temporary_ = temporary.release();
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : path_(std::move(other.path_)), temporary_(std::exchange(other.temporary_, QString())),
      durability_(other.durability_) {}

StagedFile::~StagedFile() {
    if (!temporary_.isEmpty())
        QFile::remove(temporary_);
}

QString StagedFile::release() {
    return std::exchange(temporary_, QString());
}

void StagedFile::commit() {
    // Ownership moves to a Temporary before renaming, so a failed rename still removes the staged
    // file. Either way, this object no longer owns it.
    Temporary temporary(std::exchange(temporary_, QString()));
    temporary.renameOnto(path_);
    if (durability_ == Durability::Synced)
        SyncFolderOf(path_);
}

QString StagedNameFor(const QString& target) {
    // 64 random bits give 16 lowercase hex digits with zero padding, exactly what IsStagedName
    // matches.
    return target + QStringLiteral(".%1.part")
                        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

bool IsStagedName(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("\\.[0-9a-f]{16}\\.part$"));
    return pattern.match(fileName).hasMatch();
}

void WriteFileWhole(const QString& path, const QByteArray& bytes, Durability durability) {
    // The temporary StagedFile is committed at once, then destroyed with nothing left to remove.
    StagedFile(path, bytes, durability).commit();
}

namespace {

// Copies the whole file inside the kernel, as the system's own copy tools do,
// where the file systems allow it. Returns false, having copied nothing, where
// they do not; the caller then copies through the program.
bool copyInKernel(QFile& in, QFile& out, const QString& source, const QString& target) {
#ifdef Q_OS_LINUX
    // any records whether bytes were already copied. After that, even the "not supported" errors
    // are real failures, since a fallback would copy from the wrong place.
    bool any = false;
    for (;;) {
        // Copies up to 1 GiB per call from each file's current offset, until a call returns 0 at
        // the end of the source.
        const ssize_t n =
            ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, 1 << 30, 0);
        if (n == 0)
            return true;
        if (n > 0) {
            any = true;
            continue;
        }
        const int error = errno;
        if (!any && (error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP ||
                     error == EPERM))
            return false;
        // Errors about space or size blame the target, and any other error blames the source.
        const bool writing = error == ENOSPC || error == EDQUOT || error == EFBIG;
        fail(QStringLiteral("无法复制文件"), writing ? target : source,
             QString::fromLocal8Bit(std::strerror(error)));
    }
#else
    Q_UNUSED(in);
    Q_UNUSED(out);
    Q_UNUSED(source);
    Q_UNUSED(target);
    return false;
#endif
}

} // namespace

void CopyFileReplacing(const QString& source, const QString& target) {
    QFile in(source);
    // The message tells a missing source, something that is not a file, and a file that cannot be
    // opened apart from one another.
    if (!QFileInfo(source).isFile() || !in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法复制文件"), source,
             !QFileInfo::exists(source)   ? QString::fromLocal8Bit(std::strerror(ENOENT))
             : QFileInfo(source).isFile() ? in.errorString()
                                          : QStringLiteral("不是文件"));
    Temporary temporary(StagedNameFor(target));
    // A copy of our own: the library's copy reports a short write on a full disk
    // as a bare input/output error.
    QFile out(temporary.path());
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        fail(QStringLiteral("无法复制文件"), target, out.errorString());
    if (!copyInKernel(in, out, source, target)) {
        // The fallback copies in 1 MiB blocks, with an inner loop for writes that take only part
        // of a block.
        constexpr qint64 kBlock = 1 << 20;
        QByteArray block(kBlock, Qt::Uninitialized);
        for (;;) {
            const qint64 got = in.read(block.data(), kBlock);
            if (got < 0)
                fail(QStringLiteral("无法复制文件"), source, in.errorString());
            if (got == 0)
                break;
            qint64 done = 0;
            while (done < got) {
                const qint64 n = out.write(block.constData() + done, got - done);
                if (n <= 0)
                    fail(QStringLiteral("无法复制文件"), target, out.errorString());
                done += n;
            }
        }
    }
    out.close();
    // The copy keeps the source's permission bits (a read-only camera file gives
    // a read-only copy), whoever makes it.
    std::error_code error;
    // The error code is not checked, so a failure to copy the bits still lets the copy take the
    // target's place.
    fs::permissions(native(temporary.path()), fs::status(native(source)).permissions(),
                    fs::perm_options::replace, error);
    temporary.renameOnto(target);
}

void DeleteFileQuietly(const QString& path) {
    // The owner write bits are added before removal. The results of both calls are ignored.
    QFile::setPermissions(path, writableByOwner(QFile::permissions(path)));
    QFile::remove(path);
}

UnnamedFile::UnnamedFile(const QString& target) : target_(target) {
#if defined(O_TMPFILE)
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    // O_TMPFILE creates a file with no name in the target's folder. It stays reachable through its
    // descriptor's /proc path until publish gives it a name.
    fd_ = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
        path_ = QStringLiteral("/proc/self/fd/%1").arg(fd_);
        return;
    }
    // Only a file system without unnamed files falls back; any other error is
    // the folder's own and is told as such.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        fail(QStringLiteral("无法写入文件"), target, QString::fromLocal8Bit(std::strerror(errno)));
#endif
    // The fallback writes to a named staged file instead, and the destructor deletes it unless
    // publish renamed it.
    staged_ = StagedNameFor(target);
    path_ = staged_;
}

UnnamedFile::~UnnamedFile() {
    // Closing the descriptor of a file that never got a name lets it go.
    if (fd_ >= 0)
        ::close(fd_);
    if (!staged_.isEmpty())
        DeleteFileQuietly(staged_);
}

void UnnamedFile::publish() {
    const auto renameOverTarget = [this] {
        std::error_code error;
        // A rename replaces an existing target in one step. staged_ is cleared only after success,
        // and the folder is then synced so the new name lasts.
        fs::rename(fs::path(staged_.toStdU16String()), fs::path(target_.toStdU16String()), error);
        if (error)
            fail(QStringLiteral("无法写入文件"), target_, QString::fromStdString(error.message()));
        staged_.clear();
        SyncFolderOf(target_);
    };
    if (fd_ < 0) {
        // A named staged file is flushed by path before it takes the target's place.
        SyncFileToDisk(staged_);
        renameOverTarget();
        return;
    }
#if defined(O_TMPFILE)
    if (::fsync(fd_) != 0)
        fail(QStringLiteral("无法写入文件"), target_, QString::fromLocal8Bit(std::strerror(errno)));
    // A link cannot replace a name, so the file is linked under a staged name
    // and renamed over the target.
    const QString staged = StagedNameFor(target_);
    const QByteArray source = QFile::encodeName(path_);
    // AT_SYMLINK_FOLLOW makes linkat name the file the /proc link points to, and not the link
    // itself.
    if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, QFile::encodeName(staged).constData(),
                 AT_SYMLINK_FOLLOW) != 0)
        fail(QStringLiteral("无法写入文件"), target_, QString::fromLocal8Bit(std::strerror(errno)));
    // Set before the rename, so the destructor deletes the linked name if the rename fails.
    staged_ = staged;
    renameOverTarget();
#endif
}
