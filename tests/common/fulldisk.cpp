/*
 * Fills a disk for tests in one of two modes. Run as root, unless ZELVORA_FULLDISK is "fsize", the
 * constructor mounts an 8 MB tmpfs on the temporary folder. On that tmpfs, run() fills the disk
 * with a filler file, runs the action and then deletes the filler. In the other mode, run() forks
 * a child through RunInChild under RLIMIT_FSIZE. FileSizeLimit sets that limit on the test's own
 * process while it lives.
 */
#include "common/fulldisk.h"

#include "common/childcost.h"
#include "store/error.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kFiller = ".filler";

// Writes until the disk refuses, then gives back `freeBytes`.
void Fill(const QString& path, qint64 freeBytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return;
    std::vector<char> block(64 * 1024, 'f');
    // 64 KiB blocks until refused, then 4096, then single bytes, so the file ends within a byte of
    // the space left.
    for (size_t chunk : {block.size(), size_t(4096), size_t(1)})
        while (::write(fd, block.data(), chunk) > 0) {
        }
    struct stat st {};
    ::fstat(fd, &st);
    // Shrinking by freeBytes gives that room back; a request larger than the file empties it.
    if (freeBytes > 0)
        ::ftruncate(fd, st.st_size > freeBytes ? st.st_size - freeBytes : 0);
    ::close(fd);
}

} // namespace

FullDisk::FullDisk() {
    // Without root no mount is tried, so mounted_ stays false and run() falls back to the file
    // size limit.
    if (qgetenv("ZELVORA_FULLDISK") == "fsize" || ::geteuid() != 0)
        return;
    mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs",
                       MS_NOSUID | MS_NODEV, "size=8m,mode=0755") == 0;
}

FullDisk::~FullDisk() {
    // MNT_DETACH lets the unmount go through even while files in it are still open.
    if (mounted_)
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

QString FullDisk::reason() const {
    return QString::fromLocal8Bit(std::strerror(mounted_ ? ENOSPC : EFBIG));
}

QString FullDisk::run(Room room, const std::function<void()>& action) {
    if (mounted_) {
        const QString filler = file(QLatin1String(kFiller));
        Fill(filler, room.freeBytes);
        QString error;
        try {
            action();
        } catch (const AppError& e) {
            error = e.text();
        }
        QFile::remove(filler);
        return error;
    }

    const ChildCost child = RunInChild([&] {
        // Ignoring SIGXFSZ turns a write past the limit into an EFBIG error instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(room.largestFile), rlim_t(room.largestFile)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            action();
        } catch (const AppError& e) {
            return e.text();
        } catch (const std::exception& e) {
            return QStringLiteral("!") + QString::fromLocal8Bit(e.what());
        }
        return QString();
    });
    // A child that was killed or died comes back as "!" and the reason, like exceptions other than
    // AppError.
    return child.stopped.isEmpty() ? child.report : QStringLiteral("!") + child.stopped;
}

FileSizeLimit::FileSizeLimit(qint64 bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    old_ = qint64(limit.rlim_cur);
    limit.rlim_cur = rlim_t(bytes);
    // Only the soft limit changes, so the destructor can set it back to old_.
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(old_);
    setrlimit(RLIMIT_FSIZE, &limit);
}
