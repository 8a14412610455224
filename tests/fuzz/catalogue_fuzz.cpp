// Catalogue files are outside input: any bytes in PicInfo or MusicInfo must read
// without a crash, and no name read from them may become a path outside its
// library folder.
#include "media/picture.h"
#include "store/choices.h"
#include "store/error.h"
#include "store/library.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include <cstdlib>

namespace {

// Writes the fuzz bytes over a catalogue file; if it cannot be opened, the file keeps its earlier
// contents.
void Write(const QString& path, const uint8_t* data, size_t size) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
}

// Aborts unless the cleaned path's folder part equals the library folder, e.g. "lib/../x/p1.jpg"
// cleans to "x/p1.jpg", whose folder "x" differs.
void MustStayIn(const QString& folder, const QString& path) {
    if (QDir::cleanPath(path).section(QLatin1Char('/'), 0, -2) != folder)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static so every run reuses one folder, overwriting both catalogues each time.
    static QTemporaryDir dir;
    const Library lib(dir.path());
    Write(lib.picInfoPath(), data, size);
    Write(lib.musicInfoPath(), data, size);
    // An AppError is an accepted refusal; only a crash or abort fails a run.
    try {
        ChoiceList albums({});
        for (const TPicInfoRec& r : lib.pictures().readAll()) {
            albums.add(r.mc.text());
            // A name refused with AppError is allowed; only a returned path must stay inside.
            try {
                MustStayIn(lib.picLibDir(), lib.storedPicturePath(r.fileId.text()));
                MustStayIn(lib.picLibDir(), lib.thumbnailPath(r.fileId.text()));
                MustStayIn(lib.picLibDir(), lib.descriptionPath(r.fileId.text()));
            } catch (const AppError&) {
            }
        }
        for (const TMusicInfoRec& r : lib.music().readAll()) {
            try {
                MustStayIn(lib.musicLibDir(), lib.musicFilePath(r.fileName.text()));
            } catch (const AppError&) {
            }
        }
        // Id generation also reads the fuzzed catalogues through these used-id sets.
        UsedIds used(lib, UsedIds::Pictures);
        MakeLibraryId(0, 1, used);
        UsedIds usedMusic(lib, UsedIds::Music);
        MakeLibraryId(0, 1, usedMusic);
    } catch (const AppError&) {
    }
    return 0;
}
