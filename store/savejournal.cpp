#include "store/savejournal.h"

#include "store/library.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const QByteArray kHeader = "ZELVORA SAVE JOURNAL 1\n";
const QLatin1String kFolders[] = {QLatin1String("PicLib"), QLatin1String("MusicLib")};

[[noreturn]] void fail(const QString& what, const QString& path, const QString& why) {
    throw AppError(QStringLiteral("%1 \"%2\": %3").arg(what, QDir::toNativeSeparators(path), why));
}

fs::path native(const QString& path) {
    return fs::path(path.toStdU16String());
}

// Whether anything, a dangling link too, has the name.
bool present(const QString& path) {
    std::error_code error;
    return fs::symlink_status(native(path), error).type() != fs::file_type::not_found;
}

// A place the journal may name: a file of the program folder itself or of one
// of the library folders, by a plain name.
bool validPlace(const QString& relative, bool staged) {
    const QStringList parts = relative.split(QLatin1Char('/'));
    if (parts.size() > 2)
        return false;
    if (parts.size() == 2 && !std::any_of(std::begin(kFolders), std::end(kFolders),
                                          [&](QLatin1String f) { return parts[0] == f; }))
        return false;
    const QString& name = parts.back();
    return IsPlainFileName(name.toUtf8()) && IsStagedName(name) == staged;
}

QByteArray encodePlace(const QString& relative) {
    return QUrl::toPercentEncoding(relative, "/");
}

} // namespace

struct SaveJournal::Step {
    enum Kind : char { Replace = 'R', WriteAt = 'W', Remove = 'D', Drop = 'X' };
    Kind kind;
    QString path;   // relative to the program folder
    QString staged; // Replace: the staged file, relative
    qint64 offset = 0;
    QByteArray bytes;
    // Replace: the staged file's data is already on the disk. Never written
    // into the journal: a journal read back is only carried out.
    bool synced = false;
};

namespace {

using Step = SaveJournal::Step;

bool isCatalogue(const QString& relative) {
    return relative == QLatin1String("PicInfo") || relative == QLatin1String("MusicInfo");
}

// Whether a step names only library files, a staged file only ever takes the
// place of the file it was made for, records are written only into a catalogue,
// a catalogue is the only file of the program folder that is deleted, and a
// library file is dropped only from its library folder.
bool validPlaces(const Step& s) {
    if (!validPlace(s.path, false))
        return false;
    switch (s.kind) {
    case Step::Replace:
        return validPlace(s.staged, true) && s.staged.startsWith(s.path + QLatin1Char('.'));
    case Step::WriteAt:
    case Step::Remove:
        return isCatalogue(s.path);
    case Step::Drop:
        return s.path.contains(QLatin1Char('/'));
    }
    return false;
}

// What the file system holds at a place, without following a link.
struct Found {
    bool present = false;
    bool regular = false;
    bool folder = false;
    qint64 size = 0;
};

Found find(const QString& path) {
    Found f;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(native(path), error);
    f.present = status.type() != fs::file_type::not_found;
    f.regular = status.type() == fs::file_type::regular;
    f.folder = status.type() == fs::file_type::directory;
    if (f.regular)
        f.size = qint64(fs::file_size(native(path), error));
    return f;
}

// Why the steps cannot be carried out safely in the program folder as it is
// now, or an empty text. A journal is read from the disk like any other file:
// its steps touch only regular files, never through a link, write records
// only where the catalogue and the journal's own records reach, and delete
// files, never folders.
QString unsafeStep(const QString& dir, const std::vector<Step>& steps) {
    QMap<QString, qint64> reach;
    for (const Step& s : steps) {
        const QString folder = s.path.section(QLatin1Char('/'), 0, -2);
        if (!folder.isEmpty()) {
            const Found f = find(dir + folder);
            if (f.present && !f.folder)
                return QStringLiteral("\"%1\"不是文件夹").arg(folder);
        }
        for (const QString& place : {s.path, s.staged}) {
            if (place.isEmpty())
                continue;
            const Found f = find(dir + place);
            if (f.present && !f.regular)
                return QStringLiteral("\"%1\"不是普通文件").arg(place);
        }
        if (s.kind == Step::WriteAt) {
            const qint64 end = reach.contains(s.path) ? reach[s.path] : find(dir + s.path).size;
            if (s.offset > end)
                return QStringLiteral("写入\"%1\"的位置超出了文件的末尾").arg(s.path);
            reach[s.path] = std::max(end, s.offset + qint64(s.bytes.size()));
        }
    }
    return {};
}

QByteArray journalText(const std::vector<Step>& steps) {
    QByteArray text = kHeader;
    for (const Step& s : steps) {
        text += char(s.kind);
        text += ' ';
        text += encodePlace(s.path);
        if (s.kind == Step::Replace)
            text += ' ' + encodePlace(s.staged);
        if (s.kind == Step::WriteAt)
            text += ' ' + QByteArray::number(s.offset) + ' ' + s.bytes.toBase64();
        text += '\n';
    }
    text += "END " + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + '\n';
    return text;
}

// The steps of a journal, or false when it is not one whole journal of ours.
bool parseJournal(const QByteArray& text, std::vector<Step>& steps) {
    const qsizetype end = text.lastIndexOf("END ");
    if (!text.startsWith(kHeader) || end < 0 || !text.endsWith('\n') || text.at(end - 1) != '\n')
        return false;
    const QByteArray body = text.left(end);
    if (text.mid(end + 4).trimmed() !=
        QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex())
        return false;
    const QList<QByteArray> lines = body.mid(kHeader.size()).split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].split(' ');
        if (f.size() < 2 || f[0].size() != 1)
            return false;
        Step s{Step::Kind(f[0][0]),
               QString::fromUtf8(QByteArray::fromPercentEncoding(f[1])),
               {},
               0,
               {},
               false};
        bool ok = true;
        switch (s.kind) {
        case Step::Replace:
            ok = f.size() == 3;
            if (ok)
                s.staged = QString::fromUtf8(QByteArray::fromPercentEncoding(f[2]));
            break;
        case Step::WriteAt:
            ok = f.size() == 4;
            if (ok) {
                s.offset = f[2].toLongLong(&ok);
                s.bytes = QByteArray::fromBase64(f[3]);
                ok = ok && s.offset >= 0;
            }
            break;
        case Step::Remove:
        case Step::Drop:
            ok = f.size() == 2;
            break;
        default:
            ok = false;
        }
        ok = ok && validPlaces(s);
        if (!ok)
            return false;
        steps.push_back(std::move(s));
    }
    return true;
}

// Writes the bytes into a regular file, made when missing; a link is never
// followed.
void writeAt(const QString& path, qint64 offset, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        fail(QStringLiteral("无法打开文件"), path, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    QString why;
    if (::fstat(fd, &st) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    else if (!S_ISREG(st.st_mode))
        why = QStringLiteral("不是普通文件");
    qint64 done = 0;
    while (why.isEmpty() && done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            why = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENOSPC));
        else
            done += n;
    }
    if (why.isEmpty() && ::fsync(fd) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    if (!why.isEmpty())
        fail(QStringLiteral("无法写入文件"), path, why);
}

// Deletes a file; a missing one is no error. Returns the reason it stays, if it does.
QString deleteFile(const QString& path, bool anyPermissions) {
    if (anyPermissions)
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner |
                                        QFileDevice::WriteUser);
    std::error_code error;
    fs::remove(native(path), error);
    return error && present(path) ? QString::fromStdString(error.message()) : QString();
}

// Carries out the steps; a second run after an interrupted one does nothing
// twice. While recovering, a staged file that is gone and a file that cannot be
// deleted are noted and passed over, so that a journal can always be finished;
// during a save they stop it.
void carryOut(const QString& dir, const std::vector<Step>& steps, bool recovering,
              QStringList& notes) {
    QSet<QString> folders;
    for (const Step& s : steps) {
        const QString target = dir + s.path;
        if (s.kind == Step::Replace) {
            const QString staged = dir + s.staged;
            if (present(staged)) {
                std::error_code error;
                fs::rename(native(staged), native(target), error);
                if (error)
                    fail(QStringLiteral("无法写入文件"), target,
                         QString::fromStdString(error.message()));
            } else if (!present(target)) {
                const QString why = QStringLiteral("准备好的新文件不见了");
                if (!recovering)
                    fail(QStringLiteral("无法写入文件"), target, why);
                notes << QDir::toNativeSeparators(target) + QStringLiteral("：") + why;
            }
            folders.insert(QFileInfo(target).absolutePath());
        } else if (s.kind == Step::WriteAt) {
            writeAt(target, s.offset, s.bytes);
            folders.insert(QFileInfo(target).absolutePath());
        }
    }
    // Rule 3: every folder a step renamed into or wrote in, and below every
    // folder a step deleted from, is synced before the journal goes.
    for (const QString& folder : folders)
        SyncFolder(folder);
    folders.clear();
    for (const Step& s : steps) {
        if (s.kind != Step::Remove && s.kind != Step::Drop)
            continue;
        const QString target = dir + s.path;
        const QString why = deleteFile(target, s.kind == Step::Drop);
        if (!why.isEmpty()) {
            if (s.kind == Step::Remove || !recovering)
                fail(QStringLiteral("无法删除文件"), target, why);
            notes << QDir::toNativeSeparators(target) + QStringLiteral("：") + why;
        }
        folders.insert(QFileInfo(target).absolutePath());
    }
    for (const QString& folder : folders)
        SyncFolder(folder);
    const QString journal = SaveJournalPath(dir);
    const QString why = deleteFile(journal, false);
    if (!why.isEmpty())
        fail(QStringLiteral("无法删除文件"), journal, why);
    // The save is done. Should the journal's removal not reach the disk, a
    // power cut brings it back and the next start carries it out once more,
    // which changes nothing.
    try {
        SyncFolderOf(journal);
    } catch (const AppError&) {
    }
}

QString programFolder(const QString& programDir) {
    return QDir::cleanPath(Library(programDir).programDir()) + QLatin1Char('/');
}

} // namespace

QString SaveJournalPath(const QString& programDir) {
    return programFolder(programDir) + QStringLiteral("SaveJournal");
}

SaveJournal::SaveJournal(const QString& programDir) : dir_(programFolder(programDir)) {}

SaveJournal::~SaveJournal() {
    if (committed_)
        return;
    for (const Step& s : steps_)
        if (s.kind == Step::Replace)
            QFile::remove(dir_ + s.staged);
}

bool SaveJournal::empty() const {
    return steps_.empty();
}

QString SaveJournal::relative(const QString& path) const {
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (!clean.startsWith(dir_))
        fail(QStringLiteral("无法写入文件"), path, QStringLiteral("不在程序文件夹中"));
    return clean.mid(dir_.size());
}

void SaveJournal::replace(StagedFile&& file) {
    const QString target = file.target();
    const Durability written = file.durability();
    replace(file.release(), target, written);
}

void SaveJournal::replace(const QString& staged, const QString& target, Durability written) {
    steps_.push_back(
        {Step::Replace, relative(target), relative(staged), 0, {}, written == Durability::Synced});
}

void SaveJournal::writeAt(const QString& path, qint64 offset, const QByteArray& bytes) {
    steps_.push_back({Step::WriteAt, relative(path), {}, offset, bytes, false});
}

void SaveJournal::remove(const QString& path) {
    steps_.push_back({Step::Remove, relative(path), {}, 0, {}, false});
}

void SaveJournal::drop(const QString& path) {
    steps_.push_back({Step::Drop, relative(path), {}, 0, {}, false});
}

void SaveJournal::commit() {
    if (steps_.empty())
        return;
    // A save that an earlier run left unfinished goes first: this one was made
    // from the files as that save leaves them.
    FinishSaves(dir_, false);
    for (const Step& s : steps_)
        if (!validPlaces(s))
            fail(QStringLiteral("无法写入文件"), dir_ + s.path, QStringLiteral("不是库中的文件"));
    if (const QString why = unsafeStep(dir_, steps_); !why.isEmpty())
        fail(QStringLiteral("无法保存"), dir_, why);
    // Rule 1: every staged file's data, and its name in its folder, are durable
    // before the journal that names them. Data its writer synced is not synced
    // twice; every name is, by its folder, here.
    QSet<QString> folders;
    for (const Step& s : steps_)
        if (s.kind == Step::Replace) {
            if (!s.synced)
                SyncFileToDisk(dir_ + s.staged);
            folders.insert(QFileInfo(dir_ + s.staged).absolutePath());
        }
    for (const QString& folder : folders)
        SyncFolder(folder);

    // Rule 2: the journal's data is synced before its rename, and its folder
    // after it (a synced StagedFile does both), before any step is carried out.
    const QString journal = SaveJournalPath(dir_);
    try {
        StagedFile(journal, journalText(steps_), Durability::Synced).commit();
    } catch (const AppError& e) {
        // A rename that reports a failure may still have happened.
        if (!present(journal))
            throw;
        committed_ = true;
        throw UnfinishedSave(e.text());
    }
    committed_ = true;
    QStringList notes;
    try {
        carryOut(dir_, steps_, false, notes);
    } catch (const AppError& e) {
        throw UnfinishedSave(e.text());
    }
}

SaveRecovery FinishSaves(const QString& programDir, bool sweep) {
    const QString dir = programFolder(programDir);
    const QString journal = SaveJournalPath(dir);
    SaveRecovery recovery;
    if (present(journal)) {
        QFile file(journal);
        // A journal is a few lines per file a save touches (three for each of
        // 100 000 pictures deleted at once is 11 MB); anything larger is not one
        // of ours.
        constexpr qint64 kLargest = 32 << 20;
        std::vector<Step> steps;
        QString why;
        if (!find(journal).regular || QFileInfo(journal).size() > kLargest ||
            !file.open(QIODevice::ReadOnly) || !parseJournal(file.readAll(), steps))
            why = QStringLiteral("已损坏");
        else if (const QString unsafe = unsafeStep(dir, steps); !unsafe.isEmpty())
            why = QStringLiteral("不能执行（%1）").arg(unsafe);
        file.close();
        if (!why.isEmpty()) {
            // Kept for a look, but never carried out: its staged files go below.
            const QString aside = journal + QStringLiteral(".damaged");
            std::error_code error;
            fs::remove(native(aside), error);
            fs::rename(native(journal), native(aside), error);
            // Where it cannot be kept (a folder of that name is in the way), it
            // goes: it is never carried out either way.
            if (error && !fs::remove(native(journal), error))
                fail(QStringLiteral("无法删除文件"), journal,
                     QString::fromStdString(error.message()));
            recovery.notes << QStringLiteral("保存记录\"%1\"%2，没有用它")
                                  .arg(QDir::toNativeSeparators(journal), why);
            sweep = true;
        } else {
            carryOut(dir, steps, true, recovery.notes);
            recovery.finished = true;
        }
    }
    if (!sweep)
        return recovery;
    const QStringList folders = {dir, dir + QLatin1String(kFolders[0]),
                                 dir + QLatin1String(kFolders[1])};
    for (const QString& folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.part")},
                        QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            const QString path = it.next();
            if (IsStagedName(it.fileName()) && QFile::remove(path))
                ++recovery.stagedRemoved;
        }
    }
    return recovery;
}
