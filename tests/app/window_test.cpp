/*
 * Tests the main window TKestrixFrm on a fresh program folder. It covers the first size, which
 * start buttons the catalogue files enable, each panel's way in and out, finishing an interrupted
 * save at start, the order in which music previews and the player are torn down, and the busy
 * state with its progress gauge. Window holds the folder, the scripted prompts that collect
 * messages and errors, and the window itself. The window is built only when open is called, so a
 * test can write files first. The busy tests run work through RunGuarded, which turns a thrown
 * AppError into one error prompt and a false result.
 */
#include "app/kestrixfrm.h"
#include "common/fulldisk.h"
#include "common/programdir.h"
#include "common/scriptedplayer.h"
#include "common/scriptedprompts.h"
#include "store/error.h"
#include "store/library.h"
#include "store/savejournal.h"
#include "toolkit/preview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// frm is declared last and so destroyed first, before the prompts and folder it was given.
struct Window {
    ProgramDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<TKestrixFrm> frm;

    void open() {
        frm = std::make_unique<TKestrixFrm>(dir.path(), prompts);
        frm->show();
    }
    // A missing button records a failure naming it and returns null.
    QPushButton* button(const char* name) const {
        auto* b = frm->findChild<QPushButton*>(QLatin1String(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    QWidget* shown() const { return frm->findChild<QStackedWidget*>()->currentWidget(); }
    QString status() const { return frm->findChild<QLabel*>("NowDoPnl")->text(); }
    QProgressBar* gauge() const { return frm->findChild<QProgressBar*>("JDT"); }
};

TEST(MainWindow, OpensAtItsFirstSizeOnTheStartPanel) {
    Window w;
    w.open();
    EXPECT_EQ(w.frm->windowTitle().left(10), QStringLiteral("Zelvora   "));
    EXPECT_EQ(w.frm->size(), QSize(705, 431));
    EXPECT_EQ(w.frm->minimumSize(), QSize(705, 431));
    EXPECT_GT(w.frm->maximumWidth(), 4000) << "it may grow";
    EXPECT_EQ(w.shown()->objectName(), QStringLiteral("MainPnl"));
    EXPECT_EQ(w.status(), QString());
    const char* captions[][2] = {{"IntoAddPMBtn", "加入图片与音乐"},
                                 {"IntoPicEditBtn", "编辑图片信息"},
                                 {"IntoMusicEditBtn", "编辑音乐信息"},
                                 {"IntoCreateAlbumBtn", "生成电脑像册"},
                                 {"FlatButton8", "退出制作系统"}};
    for (auto& c : captions)
        EXPECT_EQ(w.button(c[0])->text(), QString::fromUtf8(c[1]));
}

// Only whether PicInfo and MusicInfo exist is varied, as zero-filled files. PicInfo must enable
// picture editing and album creation, and MusicInfo music editing; adding and exiting stay enabled
// throughout.
TEST(MainWindow, StartButtonsFollowTheCatalogues) {
    struct Case {
        const char* name;
        bool picInfo, musicInfo;
    };
    const Case cases[] = {
        {"none", false, false}, {"music only", false, true}, {"both", true, true}};
    for (const Case& c : cases) {
        Window w;
        if (c.picInfo)
            WriteAll(w.dir.file("PicInfo"), QByteArray(121, '\0'));
        if (c.musicInfo)
            WriteAll(w.dir.file("MusicInfo"), QByteArray(113, '\0'));
        w.open();
        EXPECT_TRUE(w.button("IntoAddPMBtn")->isEnabled()) << c.name;
        EXPECT_TRUE(w.button("FlatButton8")->isEnabled()) << c.name;
        EXPECT_EQ(w.button("IntoPicEditBtn")->isEnabled(), c.picInfo) << c.name;
        EXPECT_EQ(w.button("IntoCreateAlbumBtn")->isEnabled(), c.picInfo) << c.name;
        EXPECT_EQ(w.button("IntoMusicEditBtn")->isEnabled(), c.musicInfo) << c.name;
        // Every start button explains itself; a disabled one says what enables it.
        for (const char* name : {"IntoAddPMBtn", "IntoPicEditBtn", "IntoMusicEditBtn",
                                 "IntoCreateAlbumBtn", "FlatButton8"}) {
            QPushButton* b = w.button(name);
            EXPECT_FALSE(b->toolTip().isEmpty()) << c.name << " " << name;
            // A tooltip holds the phrase 还是空的 exactly when its button is disabled.
            EXPECT_EQ(b->toolTip().contains(QStringLiteral("还是空的")), !b->isEnabled())
                << c.name << " " << name;
        }
    }
}

// A catalogue written while the add panel shows is noticed only when the exit button brings back
// the main panel, which then enables the buttons that depend on it.
TEST(MainWindow, CatalogueCreatedWhilePanelOpenShowsOnReturn) {
    Window w;
    w.open();
    w.button("IntoAddPMBtn")->click();
    EXPECT_EQ(w.shown()->objectName(), QStringLiteral("PicMusicAddPnl"));
    EXPECT_EQ(w.status(), QStringLiteral("加入新的图片和音乐"));
    WriteAll(w.dir.file("PicInfo"), QByteArray(121, '\0'));
    EXPECT_FALSE(w.button("IntoPicEditBtn")->isEnabled()) << "not before the refresh";
    w.button("APMExitBtn")->click();
    EXPECT_EQ(w.shown()->objectName(), QStringLiteral("MainPnl"));
    EXPECT_EQ(w.status(), QString());
    EXPECT_TRUE(w.button("IntoPicEditBtn")->isEnabled());
    EXPECT_TRUE(w.button("IntoCreateAlbumBtn")->isEnabled());
}

TEST(MainWindow, EveryStartButtonEntersItsPanelAndReturns) {
    Window w;
    WriteAll(w.dir.file("PicInfo"), QByteArray(121, '\0'));
    WriteAll(w.dir.file("MusicInfo"), QByteArray(113, '\0'));
    w.open();
    // Each road names the start button, the panel it shows, the status text there and the button
    // that leads back.
    const char* roads[][4] = {
        {"IntoAddPMBtn", "PicMusicAddPnl", "加入新的图片和音乐", "APMExitBtn"},
        {"IntoPicEditBtn", "PicEditPnl", "编辑图片信息", "EPExitBtn"},
        {"IntoMusicEditBtn", "MusicEditPnl", "编辑音乐信息", "EMExitBtn"},
        {"IntoCreateAlbumBtn", "CreateAlbumPnl", "生成电脑像册", "CExitBtn"},
    };
    for (auto& r : roads) {
        w.button(r[0])->click();
        EXPECT_EQ(w.shown()->objectName(), QLatin1String(r[1]));
        EXPECT_EQ(w.status(), QString::fromUtf8(r[2]));
        w.button(r[3])->click();
        EXPECT_EQ(w.shown()->objectName(), QStringLiteral("MainPnl")) << r[3];
        EXPECT_EQ(w.status(), QString());
    }
    EXPECT_TRUE(w.prompts.errors.isEmpty());
}

// A save that the last run committed but could not finish is finished when the
// window opens, before any panel reads a catalogue, and the user is told; one
// that still cannot be finished is named and left for the next start.
TEST(MainWindow, StartFinishesTheLastRunsSave) {
    // Runs twice. With room given back before start, the save is finished and reported as a
    // message. Without room it fails again and becomes one error, leaving the journal file in
    // place.
    for (const bool roomAgain : {true, false}) {
        SCOPED_TRACE(roomAgain);
        Window w;
        const Library lib(w.dir.path());
        const QByteArray old(1000, 'o');
        WriteAll(lib.musicInfoPath(), old);
        // Two 113-byte records appended at offset 1000 would make the file 1226 bytes, past the
        // 1050 limit. So commit records the journal and then throws UnfinishedSave.
        const QByteArray records(2 * 113, 'n');
        // No file may grow past 1 050 bytes: the records appended fail right
        // after the commit, and, while that lasts, at every start.
        auto limit = std::make_unique<FileSizeLimit>(1050);
        SaveJournal journal(lib.programDir());
        journal.writeAt(lib.musicInfoPath(), 1000, records);
        EXPECT_THROW(journal.commit(), UnfinishedSave);
        // Lifting the limit before open lets the start replay the journal in full.
        if (roomAgain)
            limit.reset();

        w.open();
        if (roomAgain) {
            EXPECT_EQ(w.prompts.messages,
                      QStringList{QStringLiteral("上次没有完成的保存已经完成。")});
            EXPECT_TRUE(w.prompts.errors.isEmpty());
            // The finished file is the old 1000 bytes followed by both records, and the music edit
            // button sees it.
            EXPECT_EQ(ReadAll(lib.musicInfoPath()), old + records);
            EXPECT_TRUE(w.button("IntoMusicEditBtn")->isEnabled());
        } else {
            ASSERT_EQ(w.prompts.errors.size(), 1);
            EXPECT_TRUE(w.prompts.errors[0].contains(QStringLiteral("下次启动程序时会再试")));
            // The journal stays on disk, so the next start can try again.
            EXPECT_TRUE(QFile::exists(SaveJournalPath(lib.programDir())));
        }
    }
}

TEST(MainWindow, ExitButtonClosesTheWindow) {
    Window w;
    w.open();
    ASSERT_TRUE(w.frm->isVisible());
    w.button("FlatButton8")->click();
    EXPECT_FALSE(w.frm->isVisible());
}

// Counts, as it is destroyed, the previews that still refer to it.
struct WatchedPlayer : ScriptedPlayer {
    // Every preview found in the window, as guarded pointers that turn null once it is deleted.
    QList<QPointer<MusicPreview>> users;
    int* usersLeft = nullptr;
    // Writes through usersLeft, so that pointer must be set before the player is destroyed.
    ~WatchedPlayer() override {
        *usersLeft =
            int(std::count_if(users.begin(), users.end(),
                              [](const QPointer<MusicPreview>& p) { return !p.isNull(); }));
    }
};

// The window takes over the player, so watched is a reference kept only to register the previews.
// Destroying the window must delete all three previews before the player: usersLeft ends at 0,
// while -1 would mean the player was never destroyed.
TEST(MainWindow, EveryMusicPreviewGoesBeforeThePlayer) {
    ProgramDir dir;
    ScriptedPrompts prompts;
    int usersLeft = -1;
    auto player = std::make_unique<WatchedPlayer>();
    player->usersLeft = &usersLeft;
    WatchedPlayer& watched = *player;
    auto frm = std::make_unique<TKestrixFrm>(dir.path(), prompts, std::move(player));
    for (MusicPreview* preview : frm->findChildren<MusicPreview*>())
        watched.users << preview;
    EXPECT_EQ(watched.users.size(), 3) << "the import, music editor and album panels";
    frm.reset();
    EXPECT_EQ(usersLeft, 0);
}

// A BusyScope with maximum 8: progress 2 shows 25 % (2 of 8), and 50 is held at 8. The throw
// leaves the scope, which must undo everything: window enabled, override cursor gone, gauge text
// hidden and at 0, and focus back where it was.
TEST(BusyState, GaugeShowsPercentAndEverythingEndsOnError) {
    Window w;
    w.open();
    // Making the window active and focusing a button first is what lets the test see focus come
    // back afterwards.
    QApplication::setActiveWindow(w.frm.get());
    w.button("IntoAddPMBtn")->setFocus();
    const bool ran = RunGuarded(w.prompts, [&] {
        BusyScope busy(*w.frm, 8);
        EXPECT_FALSE(w.frm->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EXPECT_TRUE(w.gauge()->isTextVisible());
        busy.progress(2);
        EXPECT_EQ(w.gauge()->text(), QStringLiteral("25 %"));
        busy.progress(50);
        EXPECT_EQ(w.gauge()->value(), 8) << "a position past the maximum is the maximum";
        throw AppError(QStringLiteral("磁盘已满"));
    });
    EXPECT_FALSE(ran);
    EXPECT_EQ(w.prompts.errors, QStringList{QStringLiteral("磁盘已满")});
    EXPECT_TRUE(w.frm->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(w.gauge()->isTextVisible());
    EXPECT_EQ(w.gauge()->value(), 0);
    EXPECT_TRUE(w.button("IntoAddPMBtn")->hasFocus()) << "the focus comes back";
}

// The work runs on a worker and waits until the gauge, at the position the
// work reported, is painted: only a window whose own event loop runs meanwhile
// gets there. Input stays blocked and a close is refused all along; what the
// work throws reaches the usual error box.
TEST(BusyState, WindowPaintsWhileTheWorkRunsOnAWorker) {
    Window w;
    w.open();
    std::mutex mutex;
    std::condition_variable changed;
    bool painted = false;
    // Both start true, so their expectations fail unless a paint at value 3 overwrites them.
    bool enabledWhilePainting = true, closedWhilePainting = true;
    struct PaintWatch : QObject {
        std::function<void()> painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                painted();
            // Returning false lets the paint go on to the gauge.
            return false;
        }
    } watch;
    watch.painted = [&] {
        // Acts once, on the first paint that shows the position 3 reported by the worker.
        if (w.gauge()->value() != 3 || painted)
            return;
        enabledWhilePainting = w.frm->isEnabled();
        // What the window manager's close button sends.
        QCloseEvent close;
        // sendEvent delivers the close at once, so isAccepted tells whether the busy window
        // refused it.
        QApplication::sendEvent(w.frm.get(), &close);
        closedWhilePainting = close.isAccepted();
        // painted is set under the mutex the worker waits on, so the wakeup cannot be missed.
        const std::lock_guard lock(mutex);
        painted = true;
        changed.notify_all();
    };
    w.gauge()->installEventFilter(&watch);
    std::thread::id worker;
    const bool ran = RunGuarded(w.prompts, [&] {
        // With maximum 10, the progress(3) call from the worker must reach the gauge through the
        // main thread's event loop. The worker then blocks until that paint is seen, and throws
        // for RunGuarded to show.
        RunBusy(*w.frm, 10, [&](const Progress& progress) {
            worker = std::this_thread::get_id();
            progress(3);
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return painted; });
            throw AppError(QStringLiteral("磁盘已满"));
        });
    });
    // Removed before the checks, so later paints no longer call into the watch.
    w.gauge()->removeEventFilter(&watch);
    EXPECT_FALSE(ran);
    // The work must have run on a thread other than the test's own.
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_FALSE(enabledWhilePainting);
    EXPECT_FALSE(closedWhilePainting);
    EXPECT_TRUE(w.frm->isVisible());
    EXPECT_EQ(w.prompts.errors, QStringList{QStringLiteral("磁盘已满")});
    EXPECT_TRUE(w.frm->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
