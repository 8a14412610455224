// Makes a small library and runs one save on it, for tests that stop the save
// at a chosen system call. Usage:
//   save_child fixture|save KIND PROGRAM_DIR [SOURCE_DIR]
// KIND: pictures, pictures-all, pictures-turned, music, music-all (the editors'
// saves, the -all ones marking every item, the -turned one turning two
// pictures as well), import-pictures, import-music (SOURCE_DIR holds the
// files to import), first-import-pictures, first-import-music (the same into a
// program folder with no library yet). A save tells its outcome by its exit code, read from the
// message the user would see:
//   0 saved; 10 the message says nothing was saved (an import: that it stopped
//   with the entry at hand not saved); 11 it says the save stands and finishes
//   at the next start; 12 any other failure.
// The message goes to standard error, for an import after how many entries it
// saved.

#include "common/editorfields.h"
#include "import/importsave.h"
#include "media/jpegcodec.h"
#include "media/picture.h"
#include "musiceditor/musiceditormodel.h"
#include "piceditor/piceditormodel.h"
#include "store/error.h"
#include "store/library.h"
#include "store/textfield.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cerrno>
#include <sys/uio.h>

namespace {

constexpr int kPictures = 6;
constexpr int kMusic = 4;
constexpr int kImports = 4;

QByteArray Gbk(const char* utf8) {
    return ToGbk(QString::fromUtf8(utf8));
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw AppError(QStringLiteral("cannot write ") + path);
}

QByteArray PictureId(int i) {
    return "A" + QByteArray::number(i + 1);
}

void MakePictures(const Library& lib) {
    lib.ensurePicLib();
    std::vector<TPicInfoRec> records(kPictures);
    for (int i = 0; i < kPictures; ++i) {
        TPicInfoRec& r = records[i];
        const QByteArray id = PictureId(i);
        r.mc.set(Gbk("春游"));
        r.tm.set(Gbk("旧标题") + QByteArray::number(i));
        r.sj.set(Gbk("2024年04月0") + QByteArray::number(i + 1) + Gbk("日"));
        r.dd.set(Gbk("公园"));
        r.fl.set(Gbk("家人"));
        r.fileId.set(id);
        // The save never reads the pictures: their bytes only need to be told apart.
        Write(lib.storedPicturePath(id), "picture " + id);
        Write(lib.thumbnailPath(id), "thumbnail " + id);
        r.hasSm = i < 3 ? 1 : 0;
        if (r.hasSm)
            Write(lib.descriptionPath(id), Gbk("旧的说明\r\n第二行 ") + id);
    }
    lib.pictures().rewrite(records);
}

// Two real pictures for the save to turn.
void MakeTurnedPictures(const Library& lib) {
    for (int i = 0; i < 2; ++i) {
        QImage image(48, 32, QImage::Format_RGB888);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(5 * x, 7 * y, 90 * i));
        const QString path = lib.storedPicturePath(PictureId(i));
        Write(path, EncodeJpeg(image, path));
    }
}

void MakeMusic(const Library& lib) {
    lib.ensureMusicLib();
    std::vector<TMusicInfoRec> records(kMusic);
    const char* names[kMusic] = {"M1.mp3", "M2.mid", "M3.wav", "M4.mp3"};
    for (int i = 0; i < kMusic; ++i) {
        TMusicInfoRec& r = records[i];
        r.mc.set(Gbk("旧曲名") + QByteArray::number(i));
        r.fl.set(Gbk("民歌"));
        r.yc.set(Gbk("未输入"));
        r.fg.set(Gbk("抒情"));
        r.sj.set(Gbk("1990年"));
        r.ly.set(Gbk("江南"));
        r.fileName.set(names[i]);
        Write(lib.musicFilePath(names[i]), QByteArray("music ") + names[i]);
    }
    lib.music().rewrite(records);
}

void MakeSources(const QString& sources, bool pictures) {
    QDir().mkpath(sources);
    for (int i = 0; i < kImports; ++i) {
        if (pictures) {
            QImage image(40 + 8 * i, 30, QImage::Format_RGB888);
            image.fill(QColor(40 * i, 100, 200 - 30 * i));
            const QString path = sources + QStringLiteral("/photo%1.jpg").arg(i);
            Write(path, EncodeJpeg(image, path));
        } else {
            Write(sources + QStringLiteral("/song%1.mid").arg(i),
                  "MThd song " + QByteArray::number(i));
        }
    }
}

// Every title and name changes; descriptions are changed, emptied and added;
// some items are marked, or all of them; two pictures are turned or none.
int SavePictures(const Library& lib, bool all, bool turned) {
    PicEditorModel model(lib);
    model.load();
    if (turned) {
        model.turn(0, true);
        model.turn(1, false);
    }
    for (int row = 0; row < model.count(); ++row)
        model.edit(row, FieldTitled(model, "题目"), Gbk("新标题") + PictureId(row));
    model.editDescription(0, Gbk("新的说明\r\n") + PictureId(0));
    model.editDescription(1, {});
    model.editDescription(3, Gbk("第一次写说明"));
    for (int row = 0; row < model.count(); ++row)
        model.setMark(row, all || row == 2 || row == 4);
    model.save();
    return 0;
}

int SaveMusic(const Library& lib, bool all) {
    MusicEditorModel model(lib);
    model.load();
    for (int row = 0; row < model.count(); ++row)
        model.edit(row, FieldTitled(model, "曲目名称"), Gbk("新曲名") + QByteArray::number(row));
    for (int row = 0; row < model.count(); ++row)
        model.setMark(row, all || row == 1 || row == 3);
    model.save();
    return 0;
}

// Told through writev, which the tests never make fail, so that the report
// survives a failure injected at every write.
void Report(const QString& text) {
    QByteArray bytes = text.toUtf8() + '\n';
    iovec part{bytes.data(), size_t(bytes.size())};
    while (::writev(2, &part, 1) < 0 && errno == EINTR) {
    }
}

int Import(const Library& lib, const QString& sources, bool pictures) {
    SetLibraryIdClock([] { return QDateTime(QDate(2026, 5, 17), QTime(9, 30, 12)); });
    std::vector<ImportEntry> entries;
    for (const QString& name : QDir(sources).entryList(QDir::Files, QDir::Name))
        entries.push_back({sources + QLatin1Char('/') + name, true});
    const ImportOutcome outcome =
        // Two entries to a journal: the four make two commits.
        pictures ? ::SavePictures(lib, entries, {}, {}, 2, 2)
                 : ::SaveMusic(lib, entries, {}, TrackNames::Unentered, {}, 2);
    Report(QStringLiteral("saved %1\n").arg(outcome.saved) + outcome.stopped);
    if (outcome.stopped.isEmpty())
        return 0;
    return outcome.stopped.contains(QStringLiteral("下次启动")) ? 11 : 10;
}

int Outcome(const QString& message) {
    if (message.contains(QStringLiteral("下次启动")))
        return 11;
    if (message.contains(QStringLiteral("没有保存")))
        return 10;
    return 12;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("save_child"));
    if (argc < 4)
        return 2;
    const QString step = QString::fromLocal8Bit(argv[1]);
    const QString kind = QString::fromLocal8Bit(argv[2]);
    const Library lib(QString::fromLocal8Bit(argv[3]));
    const QString sources = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    try {
        if (step == QLatin1String("fixture")) {
            if (kind.startsWith(QLatin1String("pictures"))) {
                MakePictures(lib);
                if (kind.endsWith(QLatin1String("-turned")))
                    MakeTurnedPictures(lib);
            } else if (kind.startsWith(QLatin1String("music")))
                MakeMusic(lib);
            else {
                // An import adds to a library that already has something in
                // it, or makes a new one.
                if (!kind.startsWith(QLatin1String("first-"))) {
                    MakePictures(lib);
                    MakeMusic(lib);
                }
                MakeSources(sources, kind.endsWith(QLatin1String("import-pictures")));
            }
            return 0;
        }
        if (kind.startsWith(QLatin1String("pictures")))
            return SavePictures(lib, kind.endsWith(QLatin1String("-all")),
                                kind.endsWith(QLatin1String("-turned")));
        if (kind.startsWith(QLatin1String("music")))
            return SaveMusic(lib, kind.endsWith(QLatin1String("-all")));
        return Import(lib, sources, kind.endsWith(QLatin1String("import-pictures")));
    } catch (const AppError& e) {
        Report(e.text());
        return Outcome(e.text());
    }
}
