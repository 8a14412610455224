#include "store/filedigest.h"

#include "store/error.h"
#include "store/parallel.h"

#include <QDir>
#include <QFile>
#include <cstring>
#include <memory>

#include <xxhash.h>
#if defined(__x86_64__) || defined(__i386__)
// On x86 the library picks the widest vector unit the processor has when the
// program runs: several times the speed of its plain build.
#define XXH_DISPATCH_DISABLE_REPLACE
#include <xxh_x86dispatch.h>
#endif

namespace {

// Large enough that the calls cost nothing beside the copying, small enough
// that a block is still in the processor's cache when it is hashed.
constexpr qint64 kBlock = 256 * 1024;

XXH_errorcode hashMore(XXH3_state_t* state, const void* bytes, size_t length) {
#if defined(__x86_64__) || defined(__i386__)
    return XXH3_128bits_update_dispatch(state, bytes, length);
#else
    return XXH3_128bits_update(state, bytes, length);
#endif
}

XXH128_hash_t hashWhole(const void* bytes, size_t length) {
#if defined(__x86_64__) || defined(__i386__)
    return XXH3_128bits_dispatch(bytes, length);
#else
    return XXH3_128bits(bytes, length);
#endif
}

FileDigest digestOf(qint64 length, XXH128_hash_t hash) {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    FileDigest digest;
    digest.length = length;
    static_assert(sizeof canonical.digest == sizeof digest.hash);
    std::memcpy(digest.hash.data(), canonical.digest, sizeof canonical.digest);
    return digest;
}

[[noreturn]] void readFailure(const QString& path, const QString& why) {
    throw AppError(
        QStringLiteral("无法读取文件\"%1\": %2").arg(QDir::toNativeSeparators(path), why));
}

struct StateDeleter {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

} // namespace

QString FileDigest::hex() const {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(hash.data()), qsizetype(hash.size())).toHex());
}

size_t qHash(const FileDigest& digest, size_t seed) noexcept {
    // The hash spreads as well as any: its first bytes will do.
    size_t head;
    std::memcpy(&head, digest.hash.data(), sizeof head);
    return head ^ seed;
}

FileDigest DigestFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        readFailure(path, file.errorString());
    const std::unique_ptr<XXH3_state_t, StateDeleter> state(XXH3_createState());
    if (!state || XXH3_128bits_reset(state.get()) != XXH_OK)
        readFailure(path, QStringLiteral("内存不足"));
    const std::unique_ptr<char[]> block(new char[kBlock]);
    qint64 length = 0;
    for (;;) {
        const qint64 got = file.read(block.get(), kBlock);
        if (got < 0)
            readFailure(path, file.errorString());
        if (got == 0)
            break;
        hashMore(state.get(), block.get(), size_t(got));
        length += got;
    }
    return digestOf(length, XXH3_128bits_digest(state.get()));
}

FileDigest DigestBytes(QByteArrayView bytes) {
    return digestOf(bytes.size(), hashWhole(bytes.data(), size_t(bytes.size())));
}

std::vector<std::optional<FileDigest>> DigestFiles(const QStringList& paths, int workers,
                                                   const std::function<void(int)>& progress) {
    return MakeInParallel<std::optional<FileDigest>>(
        int(paths.size()), workers,
        [&](int i) -> std::optional<FileDigest> {
            try {
                return DigestFile(paths[i]);
            } catch (const AppError&) {
                // Unreadable now: it cannot be told apart, and is not marked.
                return std::nullopt;
            }
        },
        progress);
}
