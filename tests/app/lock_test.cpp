// One Zelvora per program folder, tried with the real program in a folder of
// its own, as an installed one runs.

#include "app/kestrixfrm.h"
#include "common/playback.h"
#include "common/programdir.h"
#include "common/scriptedprompts.h"
#include "store/programlock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>

namespace {

QMap<QString, QByteArray> Folder(const QString& dir) {
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, ReadAll(path));
    }
    return files;
}

} // namespace

TEST(OneZelvoraPerFolder, ASecondStartIsRefusedUntilTheFirstIsGone) {
    ProgramDir dir;
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELVORA_PROGRAM), dir.file(QStringLiteral("zelvora"))));
    const QString lockPath = ProgramLock::PathIn(dir.path());

    QProcess first;
    first.start(dir.file(QStringLiteral("zelvora")), {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return QFile(lockPath).size() > 0; }, 30000))
        << first.readAllStandardError().toStdString();

    {
        const auto before = Folder(dir.path());
        ScriptedPrompts prompts;
        EXPECT_EQ(ClaimProgramFolder(dir.path(), prompts), nullptr);
        ASSERT_EQ(prompts.errors.size(), 1);
        EXPECT_TRUE(prompts.errors[0].startsWith(QStringLiteral("Zelvora 已经打开了")));
        EXPECT_TRUE(prompts.errors[0].contains(QDir::toNativeSeparators(dir.path())));
        EXPECT_EQ(Folder(dir.path()), before);
    }

    // Killed, it leaves its lock behind; the next start takes it over.
    first.kill();
    ASSERT_TRUE(first.waitForFinished());
    ASSERT_TRUE(QFile::exists(lockPath));
    ScriptedPrompts prompts;
    auto lock = ClaimProgramFolder(dir.path(), prompts);
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->held());
    EXPECT_TRUE(prompts.errors.isEmpty());
    EXPECT_TRUE(ReadAll(lockPath).startsWith(
        QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
    // And this start's lock, while held, keeps another out.
    EXPECT_TRUE(ProgramLock(dir.path()).heldElsewhere());
    lock.reset();
    EXPECT_FALSE(QFile::exists(lockPath));
}
