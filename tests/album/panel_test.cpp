/*
 * Tests that drive the album composer panel of the main window through its named widgets, from a
 * library written on disk to the album folders it writes. A Composer fixture owns the picture and
 * music library, a temporary output folder, the scripted prompts and the main frame. Each test
 * fills the library, calls open() and then enter(), and acts on the panel by clicking, ticking and
 * selecting. It then checks the labels, the recorded prompts and the files written. The order
 * matters: open() writes the catalogues before the frame is built from them, and enter() needs the
 * frame that open() creates.
 */
#include "albumlibrary.h"

#include "album/albumvideo.h"
#include "app/kestrixfrm.h"
#include "common/audiofixtures.h"
#include "common/recordingopener.h"
#include "common/scriptedprompts.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Records whether the window was busy whenever a box came up.
class WatchingPrompts : public ScriptedPrompts {
public:
    // Stays null until Composer::open sets it; until then no prompt can be flagged as shown while
    // busy.
    QWidget* window = nullptr;
    // Sticky flag: the |= below means one box shown while the window is disabled keeps it true for
    // the rest of the test, even if later boxes come while the window is enabled.
    bool boxWhileBusy = false;
    void message(const QString& text) override {
        boxWhileBusy |= window && !window->isEnabled();
        ScriptedPrompts::message(text);
    }
    void error(const QString& text) override {
        boxWhileBusy |= window && !window->isEnabled();
        ScriptedPrompts::error(text);
    }
    // Not cleared by ScriptedPrompts, so a test that makes several offers clears it itself before
    // each one.
    QList<qsizetype> messagesBeforeChoice; // how many messages each offer came after
    std::optional<int> choose(const QString& text, const QStringList& choices) override {
        boxWhileBusy |= window && !window->isEnabled();
        // Snapshots the message count when the offer appears. For example, a value of 2 means the
        // success message and the list of gaps were both shown before the choice.
        messagesBeforeChoice << messages.size();
        return ScriptedPrompts::choose(text, choices);
    }
};

// Test fixture around one library and one main frame; its helpers find panel widgets by object
// name.
struct Composer {
    AlbumLibrary lib;
    QTemporaryDir out;
    WatchingPrompts prompts;
    // Held by pointer so the frame is built only in open(), after the catalogues it reads are on
    // disk.
    std::unique_ptr<TKestrixFrm> frm;

    void open() {
        lib.writeCatalogues();
        frm = std::make_unique<TKestrixFrm>(lib.dir.path(), prompts);
        // Lets WatchingPrompts check whether the frame was disabled at the moment each box
        // appears.
        prompts.window = frm.get();
        frm->show();
    }
    void enter() { button("IntoCreateAlbumBtn")->click(); }
    // A missing widget adds a non-fatal failure that names it, so the test report shows which name
    // was not found.
    template <class T = QWidget> T* get(const char* name) const {
        auto* w = frm->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton* button(const char* name) const { return get<QPushButton>(name); }
    QString text(const char* name) const { return get<QLabel>(name)->text(); }
    // Object name of the current page of the first stacked widget; tests use it to tell MainPnl
    // from CreateAlbumPnl.
    QString shown() const {
        return frm->findChild<QStackedWidget*>()->currentWidget()->objectName();
    }
    QTableView* list() const { return get<QTableView>("CMLst"); }
    // Goes through the model's CheckStateRole, the same path a user tick takes, so the panel's
    // reaction to a changed tick runs.
    void tick(int row, bool on) const {
        list()->model()->setData(list()->model()->index(row, 0), on ? Qt::Checked : Qt::Unchecked,
                                 Qt::CheckStateRole);
    }
    void selectRow(int row) const { list()->selectRow(row); }
    // setCurrentIndex alone does not emit activated, which Qt emits only on user interaction, so
    // the signal is emitted by hand to run the panel's album handler.
    void chooseAlbum(int index) const {
        auto* combo = get<QComboBox>("CPmcCmb");
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // The panel shows "<" on the play button while the preview plays, and the test reads that as
    // the playing state.
    bool previewPlays() const { return button("CMPlayBtn")->text() == QStringLiteral("<"); }
    bool timerRuns() const { return get<QTimer>("CMTimer")->isActive(); }
    bool pictureShown() const { return !get<QLabel>("CPImg")->isHidden(); }
};

// Three pictures carry the 家庭 tag and one carries 同学. Placeholders such as 未输入 and the all-zero
// date let the statistics skip them. The a5.WAV name checks that an upper-case extension is kept
// as it is.
void AddFamily(AlbumLibrary& lib) {
    lib.addPic({"1A01", "家庭", "海边", "旅游", "北戴河", "2003年07月14日", "第一天的海。"});
    lib.addPic({"1A02", "同学", "毕业", "未输入", "未输入", "2001年06月30日"});
    lib.addPic({"1A03", "家庭", "生日"});
    lib.addPic({"1A04", "家庭", "", "未输入", "家里", "0000年00月00日", "蛋糕"});
    for (const char* f : {"a1.wav", "a2.wav", "a3.wav", "a4.wav", "a5.WAV", "a6.wav"})
        lib.addSong(TestMusic{f, f});
}

TEST(AlbumPanel, MainRoadWritesTheAlbum) {
    Composer c;
    AddFamily(c.lib);
    WriteWav(c.lib.musicLib("a2.wav"), 3000); // long enough to still play when checked
    WriteWav(c.lib.musicLib("a3.wav"), 3000);
    c.open();
    c.enter();
    ASSERT_EQ(c.shown(), QStringLiteral("CreateAlbumPnl"));
    EXPECT_EQ(c.get<QLabel>("NowDoPnl")->text(), QStringLiteral("生成电脑像册"));

    // Step 1: the first album with its statistics and first picture.
    auto* albums = c.get<QComboBox>("CPmcCmb");
    // The two tags, 家庭 then 同学, become the two albums.
    ASSERT_EQ(albums->count(), 2);
    EXPECT_EQ(albums->itemText(1), QStringLiteral("同学"));
    EXPECT_EQ(c.text("Pnl_ListTS"), QStringLiteral("① 选择准备生成的像册"));
    // Counts for the three 家庭 pictures. Only 1A01 has a real category and date, so CFLLab and
    // CSJLab are 1. Both 1A01 and 1A04 have a place and a text, so CDDLab and CSMLab are 2. All
    // six songs start ticked, so CYYLab is 6.
    const std::pair<const char*, const char*> stats[] = {
        {"CMCLab", "家庭"}, {"CZSLab", "3"}, {"CTMLab", "3"}, {"CFLLab", "1"},
        {"CSJLab", "1"},    {"CDDLab", "2"}, {"CSMLab", "2"}, {"CYYLab", "6"}};
    for (const auto& [name, value] : stats)
        EXPECT_EQ(c.text(name), QString::fromUtf8(value)) << name;
    EXPECT_EQ(c.text("CNowPicTSPnl"), QStringLiteral("1"));
    EXPECT_TRUE(c.pictureShown());
    EXPECT_FALSE(c.button("CPSeePrevBtn")->isEnabled());
    EXPECT_TRUE(c.button("CPSeeNextBtn")->isEnabled());

    // 同学 holds only 1A02, so Next is disabled at once.
    c.chooseAlbum(1);
    EXPECT_EQ(c.text("CZSLab"), QStringLiteral("1"));
    EXPECT_FALSE(c.button("CPSeeNextBtn")->isEnabled()) << "an album of one picture";
    c.chooseAlbum(0);
    // Two Next clicks move from picture 1 to picture 3, the last of the three, which disables Next
    // and enables Prev.
    c.button("CPSeeNextBtn")->click();
    c.button("CPSeeNextBtn")->click();
    EXPECT_EQ(c.text("CNowPicTSPnl"), QStringLiteral("3"));
    EXPECT_FALSE(c.button("CPSeeNextBtn")->isEnabled());
    EXPECT_TRUE(c.button("CPSeePrevBtn")->isEnabled());
    c.button("CPSeePrevBtn")->click();
    EXPECT_EQ(c.text("CNowPicTSPnl"), QStringLiteral("2"));
    EXPECT_TRUE(c.pictureShown());

    // Step 2: all six ticked; rows 2 and 5 stay ticked, one by the space bar.
    EXPECT_EQ(c.list()->model()->rowCount(), 6);
    EXPECT_EQ(c.text("CMListTSPnl"),
              QStringLiteral("② 为准备生成的像册选择背景音乐( 共6首，已选6首 )"));
    // This leaves three ticks. The space bar then unticks the selected row 3, giving 6 − 3 − 1 = 2
    // ticked songs.
    for (int row : {0, 2, 5})
        c.tick(row, false);
    c.selectRow(3);
    // Focus is needed so the key click reaches the list's own key handling.
    c.list()->setFocus();
    QTest::keyClick(c.list(), Qt::Key_Space);
    EXPECT_EQ(c.text("CYYLab"), QStringLiteral("2"));
    EXPECT_EQ(c.text("CMListTSPnl"),
              QStringLiteral("② 为准备生成的像册选择背景音乐( 共6首，已选2首 )"));

    // The preview plays the current row; a tick change stops it; Next plays on.
    EXPECT_EQ(c.button("CMPlayBtn")->toolTip(), QStringLiteral("播放列表中的当前音乐"));
    c.selectRow(1);
    c.button("CMPlayBtn")->click();
    EXPECT_TRUE(c.previewPlays());
    EXPECT_TRUE(c.timerRuns());
    EXPECT_EQ(c.button("CMPlayBtn")->toolTip(), QStringLiteral("停止播放"));
    // Row 0 was already unticked; setting it unticked again through the model still stops the
    // preview.
    c.tick(0, false);
    EXPECT_FALSE(c.previewPlays());
    EXPECT_EQ(c.button("CMPlayBtn")->toolTip(), QStringLiteral("播放当前曲目"));
    // Next moves the current row from 1 to 2 and starts playing it.
    c.button("CMNextBtn")->click();
    EXPECT_TRUE(c.previewPlays());
    EXPECT_EQ(c.list()->currentIndex().row(), 2);
    EXPECT_TRUE(c.prompts.errors.isEmpty()) << c.prompts.errors.join('\n').toStdString();

    // Steps 3 and 4, then generation stops the preview and writes the album.
    EXPECT_TRUE(c.get<QRadioButton>("CBZRadio")->isChecked());
    // The default output folder is the home folder, shown after a leading space.
    EXPECT_EQ(c.text("CAlbumPathPnl"),
              QLatin1Char(' ') + QDir::toNativeSeparators(QDir::homePath()));
    // Queued answer for the next folder dialog; with none queued, the dialog behaves as cancelled.
    c.prompts.folderChoices.push_back(c.out.path());
    c.button("CSelectPathBtn")->click();
    EXPECT_EQ(c.prompts.fileDialogTitles.last(), QStringLiteral("请选择像册生成路径"));
    EXPECT_EQ(c.text("CAlbumPathPnl"), QLatin1Char(' ') + QDir::toNativeSeparators(c.out.path()));
    c.button("CCreateBtn")->click();
    EXPECT_FALSE(c.previewPlays());
    EXPECT_FALSE(c.timerRuns());
    const QString album = c.out.path() + QStringLiteral("/MyAlbum");
    EXPECT_EQ(c.prompts.messages,
              QStringList{QStringLiteral("像册生成完毕，在 ") + QDir::toNativeSeparators(album) +
                          QStringLiteral("中！\n\n在任何电脑或手机上，用浏览器打开其中的 ") +
                          QDir::toNativeSeparators(album + "/index.html") +
                          QStringLiteral(" 就能观看这本像册。")});
    // The two ticked songs, a2.wav and a5.WAV, become m1.wav and m2.WAV with their extensions
    // kept. The three 家庭 pictures become p1 to p3 and s1 to s3. Only w1 and w3 exist, for 1A01 and
    // 1A04, the two pictures that have a text.
    EXPECT_EQ(FilesUnder(album),
              WithWebAlbum(QStringList{"Data/m1.wav", "Data/m2.WAV", "Data/p1.jpg", "Data/p2.jpg",
                                       "Data/p3.jpg", "Data/s1.jpg", "Data/s2.jpg", "Data/s3.jpg",
                                       "Data/w1", "Data/w3", "See.exe", "music", "pic"},
                           AlbumType::Standard));
    EXPECT_EQ(ReadAll(album + "/Data/m2.WAV"), ReadAll(c.lib.musicLib("a5.WAV")));
    // p2 holds 1A03's picture, so pictures are numbered in library order within the album.
    EXPECT_EQ(ReadAll(album + "/Data/p2.jpg"), ReadAll(c.lib.picLib("p1A03.jpg")));
    EXPECT_TRUE(c.frm->isEnabled());
    EXPECT_FALSE(c.get<QProgressBar>("JDT")->isTextVisible());
    EXPECT_FALSE(c.prompts.boxWhileBusy);

    // A second click writes the next album; the composer is as it was.
    c.get<QRadioButton>("CYHRadio")->click();
    c.button("CCreateBtn")->click();
    EXPECT_EQ(FilesUnder(album + "(1)"),
              WithWebAlbum(QStringList{"Data/m1.wav", "Data/m2.WAV", "Data/p1.jpg", "Data/p2.jpg",
                                       "Data/p3.jpg", "See.exe", "music", "pic"},
                           AlbumType::MusicCollection));

    // Leaving and coming back keeps the folder and chooses the standard type.
    c.button("CExitBtn")->click();
    EXPECT_EQ(c.shown(), QStringLiteral("MainPnl"));
    c.enter();
    EXPECT_EQ(c.text("CAlbumPathPnl"), QLatin1Char(' ') + QDir::toNativeSeparators(c.out.path()));
    EXPECT_TRUE(c.get<QRadioButton>("CBZRadio")->isChecked());
    // Re-entering resets every song to ticked, while the chosen folder is kept.
    EXPECT_EQ(c.text("CYYLab"), QStringLiteral("6")) << "ticks start afresh";
}

// Once all is told of the album, the composer offers to open it: the viewer
// started in the album folder, the page, the folder; nothing when none is
// chosen, and a word when the desktop cannot open what was.
TEST(AlbumPanel, OffersToOpenTheAlbumOnceAllIsTold) {
    Composer c;
    AddFamily(c.lib);
    // Removing this file makes the album incomplete, so a gaps message comes between the success
    // message and the offer.
    QFile::remove(c.lib.picLib("s1A03.jpg")); // a gap to be told before the offer
    c.open();
    RecordingOpener opener;
    // The recording opener keeps each started program and each URL, and reports whatever
    // `succeeds` says.
    c.frm->setOpener(opener);
    c.enter();
    c.prompts.folderChoices.push_back(c.out.path());
    c.button("CSelectPathBtn")->click();
    const QStringList offered = {QStringLiteral("观看像册"), QStringLiteral("用浏览器观看"),
                                 QStringLiteral("打开像册文件夹")};
    struct Case {
        const char* choice;
        const char* folder;
        bool opens;
    };
    // Every create finds the earlier folders present, so it writes MyAlbum, then MyAlbum(1) and so
    // on. An empty choice is a dismissed offer, and the last case makes the desktop fail.
    const Case cases[] = {
        {"观看像册", "MyAlbum", true},          {"用浏览器观看", "MyAlbum(1)", true},
        {"打开像册文件夹", "MyAlbum(2)", true}, {"", "MyAlbum(3)", true},
        {"用浏览器观看", "MyAlbum(4)", false},
    };
    // choiceTexts is never cleared, so the offer count grows by one on each pass.
    qsizetype offers = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.folder);
        c.prompts.messages.clear();
        c.prompts.errors.clear();
        c.prompts.messagesBeforeChoice.clear();
        opener.urls.clear();
        opener.starts.clear();
        opener.succeeds = k.opens;
        // The answer is queued before the click because the offer is asked while the click is
        // still running.
        c.prompts.choiceAnswers.push_back(QString::fromUtf8(k.choice));
        c.button("CCreateBtn")->click();
        const QString album = c.out.path() + QLatin1Char('/') + QLatin1String(k.folder);
        ASSERT_EQ(c.prompts.choiceTexts.size(), ++offers);
        EXPECT_EQ(c.prompts.choiceTexts.last(), QStringLiteral("要现在打开这本像册吗？"));
        EXPECT_EQ(c.prompts.choiceLists.last(), offered);
        EXPECT_EQ(c.prompts.messagesBeforeChoice, QList<qsizetype>{2}) << "after message and gaps";
        const QString choice = QString::fromUtf8(k.choice);
        if (choice == offered[0]) {
            ASSERT_EQ(opener.starts.size(), 1);
            EXPECT_EQ(opener.starts[0].program, album + QStringLiteral("/See.exe"));
            EXPECT_EQ(opener.starts[0].workingDirectory, album);
        } else {
            EXPECT_TRUE(opener.starts.isEmpty());
        }
        const QList<QUrl> urls = choice == offered[1]
                                     ? QList{QUrl::fromLocalFile(album + "/index.html")}
                                 : choice == offered[2] ? QList{QUrl::fromLocalFile(album)}
                                                        : QList<QUrl>();
        EXPECT_EQ(opener.urls, urls);
        // Only a failed open adds an error. It names index.html, because that case chose the
        // browser.
        EXPECT_EQ(c.prompts.errors,
                  k.opens ? QStringList()
                          : QStringList{QStringLiteral("无法打开 ") +
                                        QDir::toNativeSeparators(album + "/index.html") +
                                        QStringLiteral("。")});
    }
    EXPECT_FALSE(c.prompts.boxWhileBusy);
}

TEST(AlbumPanel, FileNamedMyAlbumStopsGenerationAndChangesNothing) {
    Composer c;
    AddFamily(c.lib);
    c.open();
    c.enter();
    c.tick(0, false);
    c.button("CPSeeNextBtn")->click();
    // A plain file blocks the folder name that the first album would use.
    WriteAll(c.out.path() + "/MyAlbum", "not a folder");
    // The trailing slash checks that the error still names the path with one separator before
    // MyAlbum.
    c.prompts.folderChoices.push_back(c.out.path() + "/");
    c.button("CSelectPathBtn")->click();
    c.button("CCreateBtn")->click();

    ASSERT_EQ(c.prompts.errors.size(), 1);
    EXPECT_TRUE(c.prompts.errors[0].contains(QDir::toNativeSeparators(c.out.path() + "/MyAlbum")))
        << c.prompts.errors[0].toStdString();
    EXPECT_TRUE(c.prompts.messages.isEmpty());
    EXPECT_FALSE(c.prompts.boxWhileBusy);
    EXPECT_TRUE(c.frm->isEnabled());
    // Generation must not leave a busy cursor set after failing.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Nothing is written beside the blocking file, and the file itself is left in place.
    EXPECT_EQ(FilesUnder(c.out.path()), QStringList{"MyAlbum"});
    // The panel keeps its state after the failure: five ticks after one untick, and picture 2
    // after one Next.
    EXPECT_EQ(c.text("CYYLab"), QStringLiteral("5"));
    EXPECT_EQ(c.text("CNowPicTSPnl"), QStringLiteral("2"));
    EXPECT_EQ(c.shown(), QStringLiteral("CreateAlbumPnl"));
}

TEST(AlbumPanel, MissingFilesAreNamedAfterTheSuccessMessage) {
    Composer c;
    AddFamily(c.lib);
    QFile::remove(c.lib.picLib("s1A03.jpg"));
    // Removing data1 makes the gaps message name it by its full native path.
    QFile::remove(c.lib.dir.file("data1"));
    c.open();
    c.enter();
    c.prompts.folderChoices.push_back(c.out.path());
    c.button("CSelectPathBtn")->click();
    c.button("CCreateBtn")->click();
    ASSERT_EQ(c.prompts.messages.size(), 2);
    EXPECT_TRUE(c.prompts.messages[0].startsWith(QStringLiteral("像册生成完毕")));
    const QString gaps = c.prompts.messages[1];
    // 1A03 is the second 家庭 picture, so its missing file appears as Data/s2.jpg.
    EXPECT_TRUE(gaps.contains(QDir::toNativeSeparators("Data/s2.jpg"))) << gaps.toStdString();
    EXPECT_TRUE(gaps.contains(QStringLiteral("See.exe"))) << gaps.toStdString();
    EXPECT_TRUE(gaps.contains(QDir::toNativeSeparators(c.lib.dir.file("data1"))))
        << gaps.toStdString();
    // The pic file holds one 90-byte entry for each of the three pictures, including the one with
    // a missing file.
    EXPECT_EQ(ReadAll(c.out.path() + "/MyAlbum/pic").size(), 3 * 90);
}

TEST(AlbumPanel, BrokenPictureIsToldOnceAfterTheBusyState) {
    Composer c;
    AddFamily(c.lib);
    // An unreadable first picture is reported when the panel opens, after the frame is no longer
    // busy.
    WriteAll(c.lib.picLib("p1A01.jpg"), "not a picture");
    c.open();
    c.enter();
    ASSERT_EQ(c.shown(), QStringLiteral("CreateAlbumPnl"));
    ASSERT_EQ(c.prompts.messages.size(), 1);
    EXPECT_TRUE(c.prompts.messages[0].contains(QStringLiteral("1A01")));
    EXPECT_FALSE(c.prompts.boxWhileBusy);
    // The picture label hides instead of showing the broken picture; going back to it hides it
    // again without a second message.
    EXPECT_FALSE(c.pictureShown());
    EXPECT_EQ(c.text("CNowPicTSPnl"), QStringLiteral("1"));
    c.button("CPSeeNextBtn")->click();
    EXPECT_TRUE(c.pictureShown());
    c.button("CPSeePrevBtn")->click();
    EXPECT_FALSE(c.pictureShown());
    EXPECT_EQ(c.prompts.messages.size(), 1) << "told once";
}

TEST(AlbumPanel, CatalogueWithoutARecordOpensNoComposer) {
    Composer c;
    c.open();
    // The catalogue is replaced after the frame opened, so RefreshStartButtons is called to make
    // the frame re-read it.
    WriteAll(c.lib.dir.file("PicInfo"), QByteArray(60, 'x'));
    c.frm->RefreshStartButtons();
    c.enter();
    // The panel is refused: the frame stays on MainPnl and shows one error naming PicInfo.
    EXPECT_EQ(c.shown(), QStringLiteral("MainPnl"));
    ASSERT_EQ(c.prompts.errors.size(), 1);
    EXPECT_TRUE(c.prompts.errors[0].contains(QStringLiteral("PicInfo")));
    EXPECT_TRUE(c.frm->isEnabled());
}

TEST(AlbumPanel, WithoutMusicCatalogueTheMusicStepIsOff) {
    Composer c;
    c.lib.addPic({"1A01", "家庭"});
    c.open();
    c.enter();
    // Only a picture was added, so the music list is empty and disabled, together with its three
    // player buttons.
    EXPECT_FALSE(c.list()->isEnabled());
    EXPECT_EQ(c.list()->model()->rowCount(), 0);
    EXPECT_EQ(c.text("CYYLab"), QStringLiteral("0"));
    for (const char* name : {"CMPlayBtn", "CMPrevBtn", "CMNextBtn"})
        EXPECT_FALSE(c.button(name)->isEnabled()) << name;
    EXPECT_EQ(c.text("CMListTSPnl"), QStringLiteral("② 为准备生成的像册选择背景音乐( 暂无曲目 )"));
}

// The music list is reached by the Tab key, and then shows that the keys go to
// it: its frame changes all round, while its rows stay where they were.
TEST(AlbumPanel, MusicListMarksTheKeyboardFocus) {
    Composer c;
    AddFamily(c.lib);
    c.open();
    // The window must be active, or Tab key clicks would not move keyboard focus.
    QApplication::setActiveWindow(c.frm.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.frm.get()));
    c.enter();
    QTableView* list = c.list();
    auto* albums = c.get<QComboBox>("CPmcCmb");
    albums->setFocus(Qt::TabFocusReason);
    // At most 30 Tab presses, so a list that focus never reaches fails the test instead of looping
    // forever.
    for (int tab = 0; tab < 30 && !list->hasFocus(); ++tab)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(list->hasFocus()) << "not reached by Tab";
    const QImage focused = list->grab().toImage();
    const QRect rows = list->viewport()->geometry();

    albums->setFocus(Qt::BacktabFocusReason);
    ASSERT_FALSE(list->hasFocus());
    const QImage unfocused = list->grab().toImage();
    // The viewport keeps the same place and size, so the focus mark is drawn without moving the
    // rows.
    EXPECT_EQ(list->viewport()->geometry(), rows);
    ASSERT_EQ(focused.size(), unfocused.size());
    const int w = focused.width(), h = focused.height();
    // Checks the middle pixel of each outer edge. Each must differ between the two grabs, so the
    // frame changes on all four sides.
    for (const auto& [name, at] : {std::pair{"left", QPoint(0, h / 2)},
                                   {"right", QPoint(w - 1, h / 2)},
                                   {"top", QPoint(w / 2, 0)},
                                   {"bottom", QPoint(w / 2, h - 1)}})
        EXPECT_NE(focused.pixel(at), unfocused.pixel(at)) << name << " edge";
}

TEST(AlbumPanel, MenuTicksAndUnticksEveryRow) {
    Composer c;
    AddFamily(c.lib);
    c.open();
    c.enter();
    c.get<QAction>("CMAllUnChecked")->trigger();
    EXPECT_EQ(c.text("CYYLab"), QStringLiteral("0"));
    EXPECT_EQ(c.text("CMListTSPnl"),
              QStringLiteral("② 为准备生成的像册选择背景音乐( 共6首，暂时未选 )"));
    c.get<QAction>("CMAllChecked")->trigger();
    EXPECT_EQ(c.text("CYYLab"), QStringLiteral("6"));
}

TEST(AlbumPanel, LeavingStopsAPlayingPreview) {
    Composer c;
    AddFamily(c.lib);
    WriteWav(c.lib.musicLib("a1.wav"), 3000);
    c.open();
    c.enter();
    c.button("CMPlayBtn")->click();
    ASSERT_TRUE(c.previewPlays());
    c.button("CExitBtn")->click();
    EXPECT_FALSE(c.previewPlays());
    EXPECT_FALSE(c.timerRuns());
    EXPECT_EQ(c.shown(), QStringLiteral("MainPnl"));
}

TEST(AlbumPanel, FolderChooserKeepsTheFolderOnCancelAndOnDriveA) {
    Composer c;
    AddFamily(c.lib);
    c.open();
    c.enter();
    c.prompts.folderChoices.push_back(c.out.path());
    c.button("CSelectPathBtn")->click();
    const QString chosen = c.text("CAlbumPathPnl");
    // No folder is queued, so the dialog is cancelled and the shown folder must stay the same.
    c.button("CSelectPathBtn")->click(); // cancelled
    EXPECT_EQ(c.text("CAlbumPathPnl"), chosen);
    // A folder on drive A is refused, and the earlier choice is kept.
    c.prompts.folderChoices.push_back(QStringLiteral("A:\\photos"));
    c.button("CSelectPathBtn")->click();
    EXPECT_EQ(c.text("CAlbumPathPnl"), chosen);
}

// The video rides along with the album. While they are made only the cancel
// button takes a click: a cancel before the album is whole leaves no folder,
// one during the video keeps the album and leaves no video.
TEST(AlbumPanel, WritesTheVideoBesideTheAlbumAndCancelsEither) {
    Composer c;
    AddFamily(c.lib);
    c.lib.addSong(TestMusic{"b1.mid", "小曲"});
    c.open();
    c.enter();
    c.prompts.folderChoices.push_back(c.out.path());
    c.button("CSelectPathBtn")->click();
    auto* video = c.get<QCheckBox>("CVideoChk");
    EXPECT_FALSE(c.get<QComboBox>("CVideoSizeCmb")->isEnabled());
    video->click();
    EXPECT_TRUE(c.get<QComboBox>("CVideoSizeCmb")->isEnabled());
    // Ticking the video box enables the size box, which starts at 720p.
    EXPECT_EQ(c.get<QComboBox>("CVideoSizeCmb")->currentText(), QStringLiteral("720p"));

    QPushButton* cancel = c.button("BusyCancelBtn");
    auto* gauge = c.get<QProgressBar>("JDT");
    EXPECT_TRUE(cancel->isHidden());
    // The video's frames are the gauge's last steps: three pictures' worth.
    const int videoSteps = VideoTiming{}.total(3);
    struct Case {
        const char* name;
        std::function<bool(int)> cancelAt;
        QString said;
        bool albumKept;
    };
    // The first case cancels at the first gauge step above zero, while the album is still being
    // written. The second cancels once the gauge is past the middle of the video steps.
    const Case cases[] = {
        {"in the album", [](int value) { return value > 0; }, QStringLiteral("像册生成已取消"),
         false},
        {"in the video", [&](int value) { return value > gauge->maximum() - videoSteps / 2; },
         QStringLiteral("视频已取消"), true},
    };
    for (const Case& k : cases) {
        c.prompts.messages.clear();
        bool othersBlocked = true, cancelOpen = false;
        // The handler runs synchronously for each gauge change during generation. It records
        // whether cancel is shown and whether the create button and the video box are disabled,
        // then clicks cancel.
        const auto pressCancel =
            QObject::connect(gauge, &QProgressBar::valueChanged, [&](int value) {
                // Values that come while cancel is disabled, or that do not meet the case's point,
                // are ignored.
                if (!cancel->isEnabled() || !k.cancelAt(value))
                    return;
                cancelOpen = cancel->isVisible();
                othersBlocked = !c.button("CCreateBtn")->isEnabled() && !video->isEnabled();
                cancel->click();
            });
        c.button("CCreateBtn")->click();
        // Disconnected after each case, so the next run of generation is not cancelled by an old
        // handler.
        QObject::disconnect(pressCancel);
        EXPECT_TRUE(cancelOpen) << k.name;
        EXPECT_TRUE(othersBlocked) << k.name;
        EXPECT_TRUE(cancel->isHidden()) << k.name;
        EXPECT_TRUE(c.frm->isEnabled()) << k.name;
        ASSERT_EQ(c.prompts.messages.size(), 1) << k.name;
        EXPECT_TRUE(c.prompts.messages[0].contains(k.said)) << c.prompts.messages[0].toStdString();
        const QString album = c.out.path() + "/MyAlbum";
        EXPECT_EQ(QFileInfo(album + "/pic").isFile(), k.albumKept) << k.name;
        // A cancel during the album removes the whole folder; a cancel during the video keeps the
        // album, and no .mp4 file is left in it.
        EXPECT_EQ(QFileInfo::exists(album), k.albumKept) << k.name;
        EXPECT_EQ(QDir(album).entryList({QStringLiteral("*.mp4")}), QStringList()) << k.name;
    }

    c.prompts.messages.clear();
    // The second case kept MyAlbum, so this uncancelled run writes MyAlbum(1), and the video is
    // named after the album, 家庭.mp4.
    c.button("CCreateBtn")->click();
    ASSERT_EQ(c.prompts.messages.size(), 1);
    const QString file = QDir::toNativeSeparators(c.out.path() + "/MyAlbum(1)/家庭.mp4");
    EXPECT_TRUE(c.prompts.messages[0].contains(file)) << c.prompts.messages[0].toStdString();
    EXPECT_TRUE(QFileInfo(file).size() > 0);
}

} // namespace
