/*
 * Runs the save_child program on throwaway folders and judges the folders it leaves. Snapshot
 * reads a folder into a map from relative path to bytes, and Describe names how two such maps
 * differ. SaveChild runs the child's fixture and save steps, optionally under strace, and reads
 * its exit status and standard error into an Outcome. SaveEnds records a whole save made on a copy
 * of the fixture. ImportShape checks a folder left by a stopped import against the states before
 * and after the whole import.
 */
#include "savecrash/crashsupport.h"

#include "common/programdir.h"
#include "store/library.h"
#include "store/records.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cstring>

namespace {

QString Base() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    // Folders go in /dev/shm when it is a writable directory, otherwise in the system temporary
    // path.
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

} // namespace

Folder::Folder() : dir_(Base() + QStringLiteral("/zelvora-save-XXXXXX")) {}

Files Snapshot(const QString& dir) {
    Files files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Hidden and system files count too. Keys drop the first dir.size() characters, so dir
        // must end with a slash: "/x/" and "/x/PicLib/p1.jpg" give "PicLib/p1.jpg", matching the
        // names filesOf and the catalogue use.
        files.insert(path.mid(dir.size()), ReadAll(path));
    }
    return files;
}

// Returns an empty string when the maps are equal; otherwise it lists each file of want that is
// absent or different, then each file found only in got.
QString Describe(const Files& got, const Files& want) {
    QStringList lines;
    for (auto it = want.begin(); it != want.end(); ++it)
        if (!got.contains(it.key()))
            lines << QStringLiteral("missing ") + it.key();
        else if (got[it.key()] != it.value())
            lines << QStringLiteral("differs ") + it.key();
    for (auto it = got.begin(); it != got.end(); ++it)
        if (!want.contains(it.key()))
            lines << QStringLiteral("extra ") + it.key();
    return lines.join(QStringLiteral(", "));
}

Outcome SaveChild::run(const QString& dir, const QStringList& strace) const {
    QProcess p;
    QStringList args = strace;
    args << QStringLiteral(SAVE_CHILD) << QStringLiteral("save") << kind_ << dir << sources_.path();
    // Without strace, the first argument, SAVE_CHILD, becomes the program; with it, strace runs
    // and the child's command line follows the strace options.
    p.setProgram(strace.isEmpty() ? args.takeFirst() : Strace());
    p.setArguments(args);
    if (!strace.isEmpty()) {
        // In a sanitized build the leak check cannot run under a tracer; the
        // untraced runs still have it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) +
                       QStringLiteral("detect_leaks=0"));
        p.setProcessEnvironment(env);
    }
    p.start();
    EXPECT_TRUE(p.waitForFinished(60000)) << args.join(' ').toStdString();
    Outcome o;
    o.text = QString::fromUtf8(p.readAllStandardError());
    // A crash exit, or exit code 137 (128 plus signal 9), counts as killed, and the code becomes
    // -1.
    o.killed = p.exitStatus() == QProcess::CrashExit || p.exitCode() == 128 + 9;
    o.code = o.killed ? -1 : p.exitCode();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("saved (\\d+)")).match(o.text);
    if (m.hasMatch())
        o.saved = m.captured(1).toInt();
    return o;
}

void SaveChild::fixture(const QString& dir) const {
    const int code = QProcess::execute(QStringLiteral(SAVE_CHILD),
                                       {QStringLiteral("fixture"), kind_, dir, sources_.path()});
    ASSERT_EQ(code, 0);
}

QMap<QString, int> SaveChild::calls(const QString& dir, const QStringList& calls) const {
    // The log lies inside dir and is removed after reading, so it does not show up in later
    // snapshots of that folder.
    const QString log = dir + QStringLiteral("strace.log");
    run(dir, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("--seccomp-bpf"),
              QStringLiteral("-o"), log, QStringLiteral("-e"),
              QStringLiteral("trace=") + calls.join(',')});
    QMap<QString, QMap<QString, int>> perThread;
    const QRegularExpression line(QStringLiteral("^(\\d+)\\s+(\\w+)\\("));
    for (const QByteArray& l : ReadAll(log).split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(l));
        if (m.hasMatch())
            ++perThread[m.captured(2)][m.captured(1)];
    }
    QFile::remove(log);
    // For each call, keeps the highest count in any one thread: 3 fsync in one thread and 1 in
    // another give 3.
    QMap<QString, int> most;
    for (auto it = perThread.begin(); it != perThread.end(); ++it)
        for (int n : it.value())
            most[it.key()] = std::max(most[it.key()], n);
    return most;
}

SaveEnds::SaveEnds(const SaveChild& child) {
    child.fixture(fixture.path());
    // The save runs on a copy, so the fixture folder stays as it was before any save.
    before = Snapshot(fixture.path());
    Folder reference;
    CopyTree(fixture.path(), reference.path());
    whole = child.run(reference.path());
    after = Snapshot(reference.path());
}

// Empty when strace is not on the PATH.
QString SaveChild::Strace() {
    return QStandardPaths::findExecutable(QStringLiteral("strace"));
}

ImportShape::ImportShape(const QString& kind, Files before, Files after)
    : pictures_(kind.endsWith(QLatin1String("pictures"))),
      catalogue_(pictures_ ? QStringLiteral("PicInfo") : QStringLiteral("MusicInfo")),
      recordSize_(pictures_ ? int(sizeof(TPicInfoRec)) : int(sizeof(TMusicInfoRec))),
      before_(std::move(before)), after_(std::move(after)) {
    // PicDigests is left out of every comparison.
    before_.remove(QStringLiteral("PicDigests"));
    after_.remove(QStringLiteral("PicDigests"));
    // added_ holds the records that the whole import appended to the catalogue.
    added_ = after_.value(catalogue_).mid(before_.value(catalogue_).size());
}

QStringList ImportShape::filesOf(const QByteArray& record) const {
    // A library rooted at / gives paths that, once the leading slash is cut, are relative like the
    // snapshot keys.
    const Library places(QStringLiteral("/"));
    if (pictures_) {
        TPicInfoRec r;
        std::memcpy(&r, record.constData(), sizeof r);
        return {places.storedPicturePath(r.fileId.text()).mid(1),
                places.thumbnailPath(r.fileId.text()).mid(1)};
    }
    TMusicInfoRec r;
    std::memcpy(&r, record.constData(), sizeof r);
    return {places.musicFilePath(r.fileName.text()).mid(1)};
}

// Returns an empty string, with saved set to the number of new records, when the folder is a state
// the import may leave; otherwise returns what is wrong.
QString ImportShape::check(Files folder, int& saved) const {
    folder.remove(QStringLiteral("PicDigests"));
    saved = 0;
    const QByteArray old = before_.value(catalogue_);
    const QByteArray catalogue = folder.value(catalogue_);
    if (!catalogue.startsWith(old))
        return QStringLiteral("the records held before changed");
    const QByteArray mine = catalogue.mid(old.size());
    if (mine.size() % recordSize_ != 0)
        return QStringLiteral("a part of a record");
    // The new records are some of the whole import's, in its order.
    Files expected = before_;
    // The catalogue is expected only when it is present or has grown, so a first import that
    // stopped before writing it matches a before_ without one.
    if (folder.contains(catalogue_) || !mine.isEmpty())
        expected[catalogue_] = catalogue;
    qsizetype from = 0;
    for (qsizetype at = 0; at < mine.size(); at += recordSize_) {
        const QByteArray record = mine.mid(at, recordSize_);
        // Each record must match one of added_ past the previous match: with R1 R2 R3 R4 added, R1
        // R3 passes with saved 2, while R3 R1 fails.
        while (from < added_.size() && added_.mid(from, recordSize_) != record)
            from += recordSize_;
        if (from >= added_.size())
            return QStringLiteral("a record the import does not make");
        from += recordSize_;
        for (const QString& f : filesOf(record))
            expected[f] = after_.value(f);
        ++saved;
    }
    return folder == expected ? QString() : Describe(folder, expected);
}

Files WithoutCache(Files files) {
    files.remove(QStringLiteral("PicDigests"));
    return files;
}
