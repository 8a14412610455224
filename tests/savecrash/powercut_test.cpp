// Saves cut by a power failure. A killed process leaves on the disk what it
// did; a power cut leaves only what the file system had made durable. Under the
// strict POSIX rules a file's data is durable once that file is synced, and a
// name that was made, renamed or removed is durable once its folder is synced;
// until then either may be lost, in any combination.
//
// Each save runs once under strace, which records every call that changes a
// file or a name, with the bytes written. Replaying that record on a model of
// the folder gives, at every point of the save, what the process saw and which
// of its changes were not yet durable. The disk states a cut there allows are
// what the process saw with those changes undone: each alone, all of them, and
// all but one. Each state is written into a folder, the next start's recovery
// runs on it, and the library must then be wholly as before the save or wholly
// as after it, with nothing staged left.

#include "common/programdir.h"
#include "savecrash/crashsupport.h"
#include "store/savejournal.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

// Every call by which a save changes a file or a name, and the descriptor calls
// that tell where its writes land; links and copied descriptors are traced to
// be sure that none is made.
const QStringList kTraced =
    QStringLiteral("openat,open,creat,write,pwrite64,writev,lseek,close,ftruncate,fsync,"
                   "fdatasync,rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat,rmdir,"
                   "copy_file_range,link,linkat,symlink,symlinkat,dup,dup2,dup3")
        .split(QLatin1Char(','));

// strace -xx writes every byte of a string as \xNN.
QByteArray Unhex(const QString& text) {
    return QByteArray::fromHex(QString(text).remove(QStringLiteral("\\x")).toLatin1());
}

QString Parent(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// A file or folder of the model, known apart from its names.
struct Node {
    bool folder = false;
    QByteArray data;   // as the process sees it
    QByteArray synced; // as of its last sync
};

// A change of names, in one folder or two.
struct NameChange {
    enum Kind { Make, Rename, Remove } kind;
    QString from, to; // Make: `to` names `node`; Remove: `from` goes
    int node = -1;
    QSet<QString> unsynced; // the folders still to be synced for it to be durable
};

using Names = std::map<QString, int>; // place in the program folder -> node

void Apply(Names& names, const NameChange& c, const std::vector<Node>& nodes) {
    const auto folderExists = [&](const QString& path) {
        const QString parent = Parent(path);
        if (parent.isEmpty())
            return true;
        const auto it = names.find(parent);
        return it != names.end() && nodes[size_t(it->second)].folder;
    };
    switch (c.kind) {
    case NameChange::Make:
        if (!names.count(c.to) && folderExists(c.to))
            names[c.to] = c.node;
        break;
    case NameChange::Rename:
        if (const auto it = names.find(c.from); it != names.end() && folderExists(c.to)) {
            const int node = it->second;
            names.erase(it);
            names[c.to] = node;
        }
        break;
    case NameChange::Remove:
        names.erase(c.from);
        break;
    }
}

// The program folder as the save changes it, call by call, with what is not
// yet durable.
class Model {
public:
    Model(const QString& root, const Files& files, const QStringList& folders) : root_(root) {
        // The program folder itself has the empty place.
        for (const QString& f : QStringList{QString()} + folders) {
            names_[f] = int(nodes_.size());
            nodes_.push_back({true, {}, {}});
        }
        for (auto it = files.begin(); it != files.end(); ++it) {
            names_[it.key()] = int(nodes_.size());
            nodes_.push_back({false, it.value(), it.value()});
        }
        start_ = names_;
    }

    // The place in the program folder of an absolute path, if it lies there.
    std::optional<QString> place(const QByteArray& absolute) const {
        const QString path = QString::fromUtf8(absolute);
        if (path + QLatin1Char('/') == root_)
            return QString();
        if (path.startsWith(root_))
            return path.mid(root_.size());
        return std::nullopt;
    }

    int nodeAt(const QString& place) const {
        const auto it = names_.find(place);
        return it == names_.end() ? -1 : it->second;
    }

    void make(const QString& place, bool folder) {
        nodes_.push_back({folder, {}, {}});
        change({NameChange::Make, {}, place, int(nodes_.size()) - 1, {Parent(place)}});
    }
    void rename(const QString& from, const QString& to) {
        change({NameChange::Rename, from, to, -1, {Parent(from), Parent(to)}});
    }
    void remove(const QString& place) {
        change({NameChange::Remove, place, {}, -1, {Parent(place)}});
    }
    void write(int node, qint64 at, const QByteArray& bytes) {
        QByteArray& data = nodes_[size_t(node)].data;
        if (data.size() < at + bytes.size())
            data.resize(at + bytes.size(), '\0');
        data.replace(at, bytes.size(), bytes);
    }
    void truncate(int node, qint64 length) { nodes_[size_t(node)].data.resize(length, '\0'); }
    qint64 size(int node) const { return nodes_[size_t(node)].data.size(); }
    const QByteArray& data(int node) const { return nodes_[size_t(node)].data; }

    void sync(int node) {
        Node& n = nodes_[size_t(node)];
        n.synced = n.data;
        if (!n.folder)
            return;
        for (const auto& [place, id] : names_)
            if (id == node)
                for (NameChange& c : changes_)
                    c.unsynced.remove(place);
    }

    // The states a power cut now allows, as files and folders.
    std::vector<std::pair<Files, QStringList>> cutStates() const {
        std::vector<size_t> renamed;
        for (size_t i = 0; i < changes_.size(); ++i)
            if (!changes_[i].unsynced.isEmpty())
                renamed.push_back(i);
        std::vector<size_t> data;
        for (size_t i = 0; i < nodes_.size(); ++i)
            if (!nodes_[i].folder && nodes_[i].data != nodes_[i].synced)
                data.push_back(i);
        // Undone: the name changes by index, then the files' data by node.
        using Undone = std::pair<std::set<size_t>, std::set<size_t>>;
        std::vector<Undone> choices{{}};
        Undone all{{renamed.begin(), renamed.end()}, {data.begin(), data.end()}};
        choices.push_back(all);
        for (size_t n : renamed) {
            choices.push_back({{n}, {}});
            Undone butOne = all;
            butOne.first.erase(n);
            choices.push_back(butOne);
        }
        for (size_t d : data) {
            choices.push_back({{}, {d}});
            Undone butOne = all;
            butOne.second.erase(d);
            choices.push_back(butOne);
        }
        std::vector<std::pair<Files, QStringList>> states;
        for (const Undone& u : choices) {
            Names names = start_;
            for (size_t i = 0; i < changes_.size(); ++i)
                if (!u.first.count(i))
                    Apply(names, changes_[i], nodes_);
            Files files;
            QStringList folders;
            for (const auto& [place, id] : names) {
                const Node& n = nodes_[size_t(id)];
                if (n.folder)
                    folders << place;
                else
                    files.insert(place, u.second.count(size_t(id)) ? n.synced : n.data);
            }
            states.emplace_back(files, folders);
        }
        return states;
    }

    // What the process sees now.
    Files files() const {
        Files files;
        for (const auto& [place, id] : names_)
            if (!nodes_[size_t(id)].folder)
                files.insert(place, nodes_[size_t(id)].data);
        return files;
    }

private:
    void change(NameChange c) {
        Apply(names_, c, nodes_);
        changes_.push_back(std::move(c));
    }

    QString root_;
    std::vector<Node> nodes_;
    Names start_, names_;
    std::vector<NameChange> changes_;
};

// One recorded call: its name, its arguments' text and its result.
struct Call {
    QString name, args, result;
};

// The calls of a strace log in the order they ended; a call one thread began
// while another's ran is joined with its end.
std::vector<Call> ReadCalls(const QString& log) {
    static const QRegularExpression begun(QStringLiteral("^(\\d+)\\s+(\\w+)\\((.*)$"));
    static const QRegularExpression resumed(
        QStringLiteral("^(\\d+)\\s+<\\.\\.\\. (\\w+) resumed>(.*)$"));
    static const QRegularExpression ended(QStringLiteral("^(.*)\\) += (.*)$"));
    std::map<QString, Call> open;
    std::vector<Call> calls;
    const auto finish = [&](Call call, const QString& rest) {
        const QRegularExpressionMatch m = ended.match(rest);
        if (!m.hasMatch())
            return; // killed inside the call
        call.args += m.captured(1);
        call.result = m.captured(2);
        calls.push_back(std::move(call));
    };
    for (const QByteArray& bytes : ReadAll(log).split('\n')) {
        const QString line = QString::fromLatin1(bytes.constData(), bytes.size());
        if (const QRegularExpressionMatch m = resumed.match(line); m.hasMatch()) {
            const auto it = open.find(m.captured(1));
            if (it != open.end()) {
                Call call = it->second;
                open.erase(it);
                finish(call, m.captured(3));
            }
        } else if (const QRegularExpressionMatch b = begun.match(line); b.hasMatch()) {
            QString rest = b.captured(3);
            if (rest.endsWith(QLatin1String(" <unfinished ...>")))
                open[b.captured(1)] = {b.captured(2), rest.chopped(17), {}};
            else
                finish({b.captured(2), {}, {}}, rest);
        }
    }
    return calls;
}

QStringList Strings(const QString& text) {
    static const QRegularExpression string(QStringLiteral("\"((?:\\\\x[0-9a-f]{2})*)\""));
    QStringList out;
    for (auto it = string.globalMatch(text); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// The descriptors of a call's arguments, with the paths strace names them by.
std::vector<std::pair<QString, QByteArray>> Descriptors(const QString& text) {
    static const QRegularExpression fd(QStringLiteral("(\\d+|AT_FDCWD)<((?:\\\\x[0-9a-f]{2})*)>"));
    std::vector<std::pair<QString, QByteArray>> out;
    for (auto it = fd.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.emplace_back(m.captured(1), Unhex(m.captured(2)));
    }
    return out;
}

// Replays a save's log on the model of its folder, handing the model to
// `atEachPoint` before every call that changes it and after the last.
void Replay(const QString& log, Model& model, const std::function<void()>& atEachPoint) {
    struct Open {
        QByteArray path;
        qint64 position = 0;
        bool append = false;
    };
    std::map<QString, Open> fds;
    const auto path = [](const QByteArray& dirPath, const QString& hex) {
        const QByteArray p = Unhex(hex);
        return p.startsWith('/') ? p : dirPath + '/' + p;
    };
    const auto nodeOf = [&](const QByteArray& absolute) {
        const std::optional<QString> place = model.place(absolute);
        return place ? model.nodeAt(*place) : -1;
    };
    for (const Call& c : ReadCalls(log)) {
        bool ok = false;
        const qint64 result = c.result.section(QLatin1Char('<'), 0, 0).toLongLong(&ok);
        if (!ok || result < 0)
            continue;
        const QStringList strings = Strings(c.args);
        const auto fdArgs = Descriptors(c.args);
        const QString& n = c.name;
        if (n == QLatin1String("openat") || n == QLatin1String("open") ||
            n == QLatin1String("creat")) {
            const QByteArray dir = n == QLatin1String("openat") ? fdArgs.at(0).second : "";
            const QByteArray file = path(dir, strings.at(0));
            const bool create =
                n == QLatin1String("creat") || c.args.contains(QLatin1String("O_CREAT"));
            const bool truncate =
                n == QLatin1String("creat") || c.args.contains(QLatin1String("O_TRUNC"));
            fds[QString::number(result)] = {file, 0, c.args.contains(QLatin1String("O_APPEND"))};
            const std::optional<QString> place = model.place(file);
            if (!place)
                continue;
            const bool existed = model.nodeAt(*place) >= 0;
            if ((create && !existed) || (truncate && existed && model.size(nodeOf(file)) > 0))
                atEachPoint();
            if (create && !existed)
                model.make(*place, false);
            else if (truncate)
                model.truncate(model.nodeAt(*place), 0);
        } else if (n == QLatin1String("close")) {
            fds.erase(fdArgs.at(0).first);
        } else if (n == QLatin1String("lseek")) {
            fds[fdArgs.at(0).first].position = result;
        } else if (n == QLatin1String("write") || n == QLatin1String("pwrite64") ||
                   n == QLatin1String("writev")) {
            Open& o = fds[fdArgs.at(0).first];
            const int node = nodeOf(fdArgs.at(0).second);
            QByteArray bytes;
            for (const QString& s : strings)
                bytes += Unhex(s);
            bytes.truncate(result);
            qint64 at = o.position;
            if (n == QLatin1String("pwrite64"))
                at = c.args.section(QLatin1String(", "), -1).toLongLong();
            else
                o.position += result;
            if (node < 0)
                continue;
            if (o.append)
                at = model.size(node);
            atEachPoint();
            model.write(node, at, bytes);
        } else if (n == QLatin1String("copy_file_range")) {
            Open& in = fds[fdArgs.at(0).first];
            Open& out = fds[fdArgs.at(1).first];
            EXPECT_FALSE(c.args.contains(QLatin1Char('['))) << "a copy at a given offset";
            const int from = nodeOf(fdArgs.at(0).second);
            const QByteArray source =
                from >= 0 ? model.data(from) : ReadAll(QString::fromUtf8(fdArgs.at(0).second));
            const QByteArray bytes = source.mid(in.position, result);
            in.position += result;
            const int node = nodeOf(fdArgs.at(1).second);
            const qint64 at = out.position;
            out.position += result;
            if (node < 0)
                continue;
            atEachPoint();
            model.write(node, at, bytes);
        } else if (n == QLatin1String("ftruncate")) {
            const int node = nodeOf(fdArgs.at(0).second);
            if (node < 0)
                continue;
            atEachPoint();
            model.truncate(node, c.args.section(QLatin1String(", "), -1).toLongLong());
        } else if (n == QLatin1String("fsync") || n == QLatin1String("fdatasync")) {
            const int node = nodeOf(fdArgs.at(0).second);
            if (node >= 0)
                model.sync(node);
        } else if (n.startsWith(QLatin1String("rename"))) {
            const QByteArray fromDir = n == QLatin1String("rename") ? "" : fdArgs.at(0).second;
            const QByteArray toDir = n == QLatin1String("rename") ? "" : fdArgs.at(1).second;
            const auto from = model.place(path(fromDir, strings.at(0)));
            const auto to = model.place(path(toDir, strings.at(1)));
            if (!from && !to)
                continue;
            EXPECT_TRUE(from && to) << "a rename into or out of the program folder";
            atEachPoint();
            model.rename(*from, *to);
        } else if (n == QLatin1String("unlink") || n == QLatin1String("unlinkat") ||
                   n == QLatin1String("rmdir")) {
            const QByteArray dir = n == QLatin1String("unlinkat") ? fdArgs.at(0).second : "";
            if (const auto place = model.place(path(dir, strings.at(0)))) {
                atEachPoint();
                model.remove(*place);
            }
        } else if (n == QLatin1String("mkdir") || n == QLatin1String("mkdirat")) {
            const QByteArray dir = n == QLatin1String("mkdirat") ? fdArgs.at(0).second : "";
            if (const auto place = model.place(path(dir, strings.at(0)))) {
                atEachPoint();
                model.make(*place, true);
            }
        } else {
            // Links and copied descriptors: no save makes them.
            const bool inside =
                std::any_of(fdArgs.begin(), fdArgs.end(),
                            [&](const auto& fd) { return bool(model.place(fd.second)); }) ||
                std::any_of(strings.begin(), strings.end(),
                            [&](const QString& s) { return bool(model.place(Unhex(s))); });
            EXPECT_FALSE(inside) << n.toStdString() << " in the program folder";
        }
    }
    atEachPoint();
}

QStringList Folders(const QString& dir) {
    QStringList folders;
    QDirIterator it(dir, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        folders << it.next().mid(dir.size());
    return folders;
}

void Write(const QString& dir, const Files& files, const QStringList& folders) {
    QStringList sorted = folders;
    sorted.sort();
    for (const QString& f : sorted)
        QDir().mkpath(dir + f);
    for (auto it = files.begin(); it != files.end(); ++it)
        WriteAll(dir + it.key(), it.value());
}

QByteArray Key(const Files& files, const QStringList& folders) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QStringList sorted = folders;
    sorted.sort();
    for (const QString& f : sorted)
        hash.addData(f.toUtf8() + "/\n");
    for (auto it = files.begin(); it != files.end(); ++it) {
        hash.addData(it.key().toUtf8() + '\n');
        hash.addData(QCryptographicHash::hash(it.value(), QCryptographicHash::Sha256));
    }
    return hash.result();
}

struct Cuts {
    int points = 0;
    int states = 0;
};

// Runs the save under strace, then every state a power cut allows through the
// next start's recovery, handing the folder it leaves to `check`.
Cuts EveryCut(const SaveChild& child, const QString& fixture,
              const std::function<void(const Files& recovered)>& check) {
    Folder traced;
    CopyTree(fixture, traced.path());
    Model model(traced.path(), Snapshot(traced.path()), Folders(traced.path()));
    const Folder logs;
    const QString log = logs.path() + QStringLiteral("save.strace");
    const Outcome o = child.run(
        traced.path(), {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-y"),
                        QStringLiteral("-xx"), QStringLiteral("-s"), QStringLiteral("67108864"),
                        QStringLiteral("--seccomp-bpf"), QStringLiteral("-o"), log,
                        QStringLiteral("-e"), QStringLiteral("trace=") + kTraced.join(',')});
    EXPECT_EQ(o.code, 0) << o.text.toStdString();

    Cuts cuts;
    QSet<QByteArray> tried;
    Replay(log, model, [&] {
        ++cuts.points;
        for (const auto& [files, folders] : model.cutStates()) {
            const QByteArray key = Key(files, folders);
            if (tried.contains(key))
                continue;
            tried.insert(key);
            Folder dir;
            Write(dir.path(), files, folders);
            try {
                FinishSaves(dir.path(), true);
            } catch (const AppError& e) {
                ADD_FAILURE() << "recovery failed: " << e.what();
            }
            check(Snapshot(dir.path()));
        }
    });
    cuts.states = int(tried.size());
    // The replay is checked against what the save really left.
    EXPECT_EQ(model.files(), Snapshot(traced.path()))
        << Describe(model.files(), Snapshot(traced.path())).toStdString();
    return cuts;
}

using PowerCut = TracedSaves;

TEST_F(PowerCut, EditorSaveIsWhollyBeforeOrWhollyAfter) {
    for (const char* kind : {"pictures", "pictures-all", "pictures-turned", "music", "music-all"}) {
        SCOPED_TRACE(kind);
        const SaveChild child(QString::fromLatin1(kind));
        const SaveEnds ends(child);
        const Files before = WithoutCache(ends.before), after = WithoutCache(ends.after);
        ASSERT_EQ(ends.whole.code, 0);

        QElapsedTimer timer;
        timer.start();
        int failures = 0;
        const Cuts cuts = EveryCut(child, ends.fixture.path(), [&](const Files& whole) {
            const Files recovered = WithoutCache(whole);
            if (recovered != before && recovered != after && ++failures <= 3)
                ADD_FAILURE() << "as before: " << Describe(recovered, before).toStdString()
                              << "\nas after: " << Describe(recovered, after).toStdString();
        });
        EXPECT_EQ(failures, 0);
        std::printf("%s: %d points, %d disk states, %lld ms\n", kind, cuts.points, cuts.states,
                    timer.elapsed());
    }
}

// An import into a library, and the first one, which makes the library's folder.
TEST_F(PowerCut, ImportLeavesNoFileWithoutItsRecord) {
    for (const char* kind :
         {"import-pictures", "import-music", "first-import-pictures", "first-import-music"}) {
        SCOPED_TRACE(kind);
        const SaveChild child(QString::fromLatin1(kind));
        const SaveEnds ends(child);
        ASSERT_EQ(ends.whole.saved, 4) << ends.whole.text.toStdString();
        const ImportShape shape(child.kind(), ends.before, ends.after);

        QElapsedTimer timer;
        timer.start();
        int failures = 0;
        const Cuts cuts = EveryCut(child, ends.fixture.path(), [&](const Files& recovered) {
            int saved = 0;
            const QString wrong = shape.check(recovered, saved);
            if (!wrong.isEmpty() && ++failures <= 3)
                ADD_FAILURE() << wrong.toStdString();
        });
        EXPECT_EQ(failures, 0);
        std::printf("%s: %d points, %d disk states, %lld ms\n", kind, cuts.points, cuts.states,
                    timer.elapsed());
    }
}

} // namespace
