/*
 * Drives the real TKestrixFrm window through its import panel, where pictures and music are
 * listed, previewed and saved into a fresh program folder. ImportWindow::open builds the window on
 * NotingPrompts, makes it active, records every value of the JDT gauge and clicks IntoAddPMBtn;
 * load queues the next file dialog's answer before clicking a load button, so each dialog returns
 * scripted paths. Tests then read the panel back through named children: list rows with their
 * ticks, the current row, captions, the boxes shown and the bytes of PicInfo, MusicInfo, PicLib
 * and MusicLib. The id clock is fixed, so stored names follow 9D78224DD plus a list position.
 */
#include "app/kestrixfrm.h"
#include "common/audiofixtures.h"
#include "common/jpegfixtures.h"
#include "common/playback.h"
#include "common/programdir.h"
#include "common/samples.h"
#include "common/scriptedprompts.h"
#include "importfixtures.h"
#include "media/midirender.h"
#include "media/picture.h"
#include "store/library.h"
#include "store/records.h"
#include "toolkit/preview.h"
#include "toolkit/widgets.h"

#include <cstring>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <functional>

namespace {

// Scripted dialogs that also note, for each error and message box, whether the
// window was busy (disabled, with the hourglass) when it opened.
struct NotingPrompts : ScriptedPrompts {
    // Set by open to report whether the window is disabled; while it is unset, every note is
    // false.
    std::function<bool()> busy;
    // One entry per error or message box, in the order they opened.
    QList<bool> busyAtError, busyAtMessage;
    std::function<QString()> heading; // noted at every message box
    QStringList headingAtMessage;
    // ScriptedPrompts handles the box first, then the busy state at that moment is noted.
    void error(const QString& text) override {
        ScriptedPrompts::error(text);
        busyAtError << (busy && busy());
    }
    void message(const QString& text) override {
        ScriptedPrompts::message(text);
        busyAtMessage << (busy && busy());
        if (heading)
            headingAtMessage << heading();
    }
};

// The real window on a fresh program folder, on the import panel, at a fixed
// moment: 12 March 2004, 14:05:09 (ids 9D78224DD + position).
struct ImportWindow : ::testing::Test {
    // frm stays empty until a test calls open, so each test can prepare its files and catalogues
    // first.
    ProgramDir dir;
    QTemporaryDir sources;
    NotingPrompts prompts;
    std::unique_ptr<TKestrixFrm> frm;
    // Every value the JDT progress bar takes after open, for checking steps.
    QList<int> gaugeSteps;

    void SetUp() override {
        // Fixes the id clock so stored names are known in advance; TearDown hands an empty
        // function back.
        SetLibraryIdClock([] { return QDateTime(QDate(2004, 3, 12), QTime(14, 5, 9)); });
    }
    void TearDown() override { SetLibraryIdClock({}); }

    void open() {
        // The window is built on the scripted prompts, so no real dialog opens; busy is set only
        // afterwards, because it reads frm.
        frm = std::make_unique<TKestrixFrm>(dir.path(), prompts);
        prompts.busy = [this] {
            return !frm->isEnabled();
        };
        frm->show();
        QApplication::setActiveWindow(frm.get());
        EXPECT_TRUE(frm->isActiveWindow()) << "focus changes need an active window";
        // Connected before the panel opens, so every step of every later load and save lands in
        // gaugeSteps.
        QObject::connect(gauge(), &QProgressBar::valueChanged, [this](int v) { gaugeSteps << v; });
        // Every test starts on the import panel.
        button("IntoAddPMBtn")->click();
    }
    // A missing child fails the test with its name and comes back as nullptr.
    template <class T> T* find(const char* name) const {
        T* w = frm->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton* button(const char* name) const { return find<QPushButton>(name); }
    QLineEdit* edit(const char* name) const { return find<QLineEdit>(name); }
    QCheckBox* check(const char* name) const { return find<QCheckBox>(name); }
    QString text(const char* label) const { return find<QLabel>(label)->text(); }
    // The size caption once the current picture, decoded off the window's
    // thread, is shown (or found unusable).
    QString previewCaption() const {
        auto* label = find<QLabel>("ATSLab");
        // The caption is filled once decoding ends, so the wait stops at the first non-empty text;
        // if WaitFor gives up, the test fails and whatever the label holds is returned.
        EXPECT_TRUE(WaitFor([label] { return !label->text().isEmpty(); }));
        return label->text();
    }
    QProgressBar* gauge() const { return frm->findChild<QProgressBar*>("JDT"); }
    void trigger(const char* action) const { find<QAction>(action)->trigger(); }
    QAbstractItemModel* model(const char* list) const { return find<QListView>(list)->model(); }
    QString source(const QString& name) const { return sources.path() + QLatin1Char('/') + name; }

    // A row reads as its file name plus + when checked and - otherwise, for example "a.jpg+".
    QStringList entries(const char* list) const {
        QStringList rows;
        QAbstractItemModel* m = model(list);
        for (int r = 0; r < m->rowCount(); ++r)
            rows << QFileInfo(m->index(r, 0).data().toString()).fileName() +
                        (m->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked ? "+"
                                                                                        : "-");
        return rows;
    }
    // -1 when the view has no valid current index.
    int current(const char* list) const {
        const QModelIndex i = find<QListView>(list)->currentIndex();
        return i.isValid() ? i.row() : -1;
    }
    // Unticks through the model's check state role rather than through the view.
    void untick(const char* list, int row) const {
        model(list)->setData(model(list)->index(row, 0), Qt::Unchecked, Qt::CheckStateRole);
    }
    // The paths are queued as the next file dialog answer before the click, since the click opens
    // the dialog at once.
    void load(const char* loadButton, const QStringList& names) {
        QStringList paths;
        for (const QString& n : names)
            paths << source(n);
        prompts.fileChoices.push_back(paths);
        button(loadButton)->click();
    }
    QStringList combo(const char* name) const {
        QStringList items;
        auto* c = find<QComboBox>(name);
        for (int i = 0; i < c->count(); ++i)
            items << c->itemText(i);
        return items;
    }
    // The seven controls that follow the picture list must be all enabled or all disabled, and a
    // mix fails the test; the result is true only when all are enabled.
    bool pictureListActive() const {
        bool all = true, none = true;
        for (const char* n : {"APSaveBtn", "APFileUpBtn", "APFileDownBtn"}) {
            all &= button(n)->isEnabled();
            none &= !button(n)->isEnabled();
        }
        for (const char* n : {"APAllChecked", "APAllUnChecked", "APDelNowFile", "APDelAllFile"}) {
            all &= find<QAction>(n)->isEnabled();
            none &= !find<QAction>(n)->isEnabled();
        }
        EXPECT_TRUE(all || none);
        return all;
    }
};

// Fills three text fields through ToGbk, for records written straight into PicInfo; every other
// field stays as a fresh TPicInfoRec has it.
TPicInfoRec PicRecord(const QString& name, const QString& album, const QString& category) {
    TPicInfoRec r;
    r.mc.set(ToGbk(album));
    r.fl.set(ToGbk(category));
    r.fileId.set(ToGbk(name));
    return r;
}

TEST_F(ImportWindow, EnteringFillsTheChoiceListsAndShowsBothHalvesEmpty) {
    // Three records are written as raw bytes, sizeof(TPicInfoRec) each, so the panel reads them as
    // if they had been saved earlier.
    QByteArray pics;
    for (const TPicInfoRec& r : {PicRecord("1", "旅行", "风景"), PicRecord("2", "旅行 ", "未输入"),
                                 PicRecord("3", "待定", " 人物")})
        pics.append(reinterpret_cast<const char*>(&r), sizeof r);
    WriteAll(dir.file("PicInfo"), pics);
    TMusicInfoRec m;
    m.fl.set(ToGbk(QStringLiteral("戏剧")));
    m.fg.set(ToGbk(QStringLiteral("摇滚")));
    m.ly.set(ToGbk(QStringLiteral("国外 ")));
    // One music record is written the same way.
    WriteAll(dir.file("MusicInfo"), QByteArray(reinterpret_cast<const char*>(&m), sizeof m));
    open();

    // The placeholder comes first, then each text from the catalogue once, trimmed, in record
    // order: 旅行 and 旅行 with a trailing space are one item.
    EXPECT_EQ(combo("APmcCmb"), (QStringList{"待定", "旅行"}));
    // The same rule: the placeholder, then 风景 and the trimmed 人物.
    EXPECT_EQ(combo("APflCmb"), (QStringList{"未输入", "风景", "人物"}));
    // The music lists start with their fixed items and add catalogue texts not among them: 戏剧 and
    // 摇滚 are added, while 国外 with its space trimmed matches a fixed item and is not repeated.
    EXPECT_EQ(combo("AMflCmb"), (QStringList{"歌曲", "音乐", "戏剧"}));
    EXPECT_EQ(combo("AMfgCmb"),
              (QStringList{"美声", "民族", "通俗", "交响乐", "轻音乐", "京剧", "摇滚"}));
    EXPECT_EQ(combo("AMlyCmb"), (QStringList{"中国内地", "港澳台地区", "国外"}));
    EXPECT_EQ(text("APListTSPnl"), QStringLiteral("图片文件列表(暂无)"));
    EXPECT_EQ(text("AMListTSPnl"), QStringLiteral("音乐文件列表(暂无)"));
    EXPECT_EQ(previewCaption(), QStringLiteral("请调入图片文件到列表！"));
    EXPECT_FALSE(pictureListActive());
    EXPECT_FALSE(button("AMSaveBtn")->isEnabled());
    EXPECT_FALSE(button("AMPlayBtn")->isEnabled());
    EXPECT_EQ(edit("APsjEdt")->text(), QStringLiteral("0000年00月00日"));
    EXPECT_EQ(edit("AMsjEdt")->text(), QStringLiteral("0000年"));
    EXPECT_EQ(button("AMPlayBtn")->text(), QStringLiteral("4"));
    EXPECT_EQ(button("APFileUpBtn")->text(), QStringLiteral("5"));
    EXPECT_EQ(button("APFileDownBtn")->toolTip(), QStringLiteral("当前文件调整到后面"));

    // Choosing an item copies it into the matching edit box.
    find<QComboBox>("APmcCmb")->activated(1);
    EXPECT_EQ(edit("APmcEdt")->text(), QStringLiteral("旅行"));
}

TEST_F(ImportWindow, PictureListLoadsShowsMovesAndRemoves) {
    WritePictureFile(source("a.jpg"), 800, 600, "JPG");
    WritePictureFile(source("b.bmp"), 600, 800, "BMP");
    WritePictureFile(source("c.jpg"), 3000, 1000, "JPG");
    open();
    // a.jpg chosen twice in one load is listed once.
    load("APLoadBtn", {"a.jpg", "b.bmp", "a.jpg"});
    EXPECT_EQ(prompts.fileDialogTitles.last(), QStringLiteral("调入图片文件"));
    EXPECT_EQ(prompts.fileDialogFilters.last(),
              (QStringList{"图片 (*.jpg *.jpeg *.bmp *.heic *.heif *.png *.webp)",
                           "全部 (*.jpg;*.jpeg;*.bmp)", "JPEG Image File (*.jpg)",
                           "JPEG Image File (*.jpeg)", "Bitmaps (*.bmp)"}));
    // Both entries arrive ticked and the first is current, so its preview shows.
    EXPECT_EQ(entries("APLst"), (QStringList{"a.jpg+", "b.bmp+"}));
    EXPECT_EQ(text("APListTSPnl"), QStringLiteral("图片文件列表(共2个)"));
    EXPECT_EQ(previewCaption(), QStringLiteral("当前图片分辨率：800×600 像素"));
    // The picture is fitted into a 164 by 123 area and centred, and 800×600 fills it exactly.
    // Later 3000×1000 becomes 164×54 with its top at (123−54)/2 = 34, and 600×800 becomes 92×123
    // with its left at (164−92)/2 = 36.
    EXPECT_EQ(find<QLabel>("APImg")->geometry(), QRect(0, 0, 164, 123));
    EXPECT_TRUE(pictureListActive());
    EXPECT_EQ(gauge()->maximum(), 3);
    EXPECT_EQ(gaugeSteps, (QList<int>{1, 2, 0})) << "a step per chosen file, then rest";
    EXPECT_TRUE(frm->isEnabled());
    EXPECT_EQ(frm->focusWidget(), find<QListView>("APLst")) << "the busy state took the focus";

    untick("APLst", 0);
    // Only c.jpg is new: it is appended and made current, and a.jpg keeps its cleared tick.
    load("APLoadBtn", {"b.bmp", "c.jpg"});
    EXPECT_EQ(entries("APLst"), (QStringList{"a.jpg-", "b.bmp+", "c.jpg+"}));
    EXPECT_EQ(current("APLst"), 2);
    EXPECT_EQ(previewCaption(), QStringLiteral("当前图片分辨率：3000×1000 像素"));
    EXPECT_EQ(find<QLabel>("APImg")->geometry(), QRect(0, 34, 164, 54));

    load("APLoadBtn", {"a.jpg"});
    EXPECT_EQ(current("APLst"), 2) << "nothing appended";

    find<QListView>("APLst")->setCurrentIndex(model("APLst")->index(1, 0)); // the user's move
    EXPECT_EQ(previewCaption(), QStringLiteral("当前图片分辨率：600×800 像素"));
    EXPECT_EQ(find<QLabel>("APImg")->geometry(), QRect(36, 0, 92, 123));
    button("APFileUpBtn")->click();
    // The second click finds b.bmp at the top already and changes nothing.
    button("APFileUpBtn")->click();
    EXPECT_EQ(entries("APLst"), (QStringList{"b.bmp+", "a.jpg-", "c.jpg+"}));
    EXPECT_EQ(current("APLst"), 0);
    // Down takes b.bmp back to index 1.
    button("APFileDownBtn")->click();
    EXPECT_EQ(entries("APLst"), (QStringList{"a.jpg-", "b.bmp+", "c.jpg+"}));

    // The Delete key takes the current entry out, as the menu entry does.
    auto* pictures = find<QListView>("APLst");
    // Deleting the last entry makes the new last, index 1, current, and its preview shows again.
    pictures->setCurrentIndex(model("APLst")->index(2, 0));
    pictures->setFocus();
    QTest::keyClick(pictures, Qt::Key_Delete);
    EXPECT_EQ(entries("APLst"), (QStringList{"a.jpg-", "b.bmp+"}));
    EXPECT_EQ(current("APLst"), 1);
    EXPECT_EQ(text("APListTSPnl"), QStringLiteral("图片文件列表(共2个)"));
    EXPECT_EQ(previewCaption(), QStringLiteral("当前图片分辨率：600×800 像素"));

    trigger("APAllUnChecked");
    EXPECT_EQ(entries("APLst"), (QStringList{"a.jpg-", "b.bmp-"}));
    button("APSaveBtn")->click();
    // With every entry unticked, the save only shows a message and writes no catalogue.
    EXPECT_EQ(prompts.messages.last(),
              QStringLiteral("根据你的设置，列表中没有标记为 √ 的图片可供保存！"));
    EXPECT_FALSE(QFileInfo::exists(dir.file("PicInfo")));

    edit("APmcEdt")->setText(QStringLiteral("旅行"));
    check("APmcChk")->setChecked(true);
    // A text is typed and its switch turned on just before removing all, to see what remove all
    // resets.
    trigger("APDelAllFile");
    EXPECT_TRUE(entries("APLst").isEmpty());
    EXPECT_EQ(text("APListTSPnl"), QStringLiteral("图片文件列表(暂无)"));
    EXPECT_EQ(previewCaption(), QStringLiteral("请调入图片文件到列表！"));
    // With no entries, the picture label hides and the caption returns to its empty-list text.
    EXPECT_FALSE(find<QLabel>("APImg")->isVisible());
    EXPECT_EQ(edit("APmcEdt")->text(), QString());
    EXPECT_TRUE(check("APmcChk")->isChecked()) << "switches survive remove all";
    EXPECT_FALSE(pictureListActive());
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(ImportWindow, PictureSaveStoresTickedEntriesAndKeepsTheRest) {
    WritePictureFile(source("a.jpg"), 640, 480, "JPG");
    WritePictureFile(source("b.jpg"), 40, 30, "JPG");
    WritePictureFile(source("c.bmp"), 90, 120, "BMP");
    open();
    load("APLoadBtn", {"a.jpg", "b.jpg", "c.bmp"});
    // b.jpg at index 1 is unticked, so 9D78224DD1 stays unused and a.jpg and c.bmp get 0 and 2.
    untick("APLst", 1);
    check("APmcChk")->setChecked(true);
    // The spaces are trimmed in the record but stay in the box.
    edit("APmcEdt")->setText(QStringLiteral(" 家庭 "));
    check("APddChk")->setChecked(true); // blank place
    gaugeSteps.clear();
    button("APSaveBtn")->click();

    EXPECT_EQ(gauge()->maximum(), 8);
    EXPECT_EQ(*std::max_element(gaugeSteps.begin(), gaugeSteps.end()), 7);
    EXPECT_TRUE(frm->isEnabled());
    EXPECT_EQ(prompts.messages, QStringList{"你选择的图片已经保存完毕！"});
    // The saved entries leave the list; b.jpg stays, unticked, as the only and current entry.
    EXPECT_EQ(entries("APLst"), QStringList{"b.jpg-"});
    EXPECT_EQ(current("APLst"), 0);
    EXPECT_EQ(text("APListTSPnl"), QStringLiteral("图片文件列表(共1个)"));
    EXPECT_EQ(previewCaption(), QStringLiteral("当前图片分辨率：40×30 像素"));
    EXPECT_TRUE(pictureListActive());
    EXPECT_EQ(edit("APmcEdt")->text(), QStringLiteral(" 家庭 ")) << "defaults kept";
    EXPECT_EQ(frm->focusWidget(), find<QListView>("APLst"));

    const QByteArray catalogue = ReadAll(dir.file("PicInfo"));
    // Two records of 121 bytes. The first is a.jpg's, with the trimmed album and placeholders
    // elsewhere; the APddEdt line, switched on but blank, also leaves its placeholder.
    ASSERT_EQ(catalogue.size(), 242);
    TPicInfoRec expected = PicRecord("9D78224DD0", "家庭", "未输入");
    expected.tm.set(ToGbk(QStringLiteral("未输入")));
    expected.sj.set(ToGbk(QStringLiteral("0000年00月00日")));
    expected.dd.set(ToGbk(QStringLiteral("未输入")));
    EXPECT_EQ(catalogue.left(121),
              QByteArray(reinterpret_cast<const char*>(&expected), sizeof expected));
    // The second record differs only in its id, 9D78224DD2 for c.bmp at index 2.
    expected.fileId.set("9D78224DD2");
    EXPECT_EQ(catalogue.mid(121),
              QByteArray(reinterpret_cast<const char*>(&expected), sizeof expected));

    // A JPEG is copied byte for byte; the bitmap is re-encoded at its 90×120 size, and each s file
    // is 80×60 whatever the source's shape.
    EXPECT_EQ(ReadAll(dir.file("PicLib/p9D78224DD0.jpg")), ReadAll(source("a.jpg")));
    const QByteArray stored = ReadAll(dir.file("PicLib/p9D78224DD2.jpg"));
    EXPECT_TRUE(stored.startsWith("\xFF\xD8")) << "a bitmap is stored as JPEG";
    EXPECT_EQ(QImage::fromData(stored).size(), QSize(90, 120));
    for (const char* thumb : {"PicLib/s9D78224DD0.jpg", "PicLib/s9D78224DD2.jpg"})
        EXPECT_EQ(QImage(dir.file(thumb)).size(), QSize(80, 60)) << thumb;

    // Ticking b.jpg and saving again empties the list: a third record (363 = 3 × 121) and the
    // all-saved message.
    trigger("APAllChecked");
    button("APSaveBtn")->click();
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("列表中的图片已全部保存到系统图片库！"));
    EXPECT_TRUE(entries("APLst").isEmpty());
    EXPECT_FALSE(pictureListActive());
    // The album text goes with the emptied list, while its switch stays on.
    EXPECT_EQ(edit("APmcEdt")->text(), QString());
    EXPECT_TRUE(check("APmcChk")->isChecked());
    EXPECT_EQ(frm->focusWidget(), button("APLoadBtn")) << "the save button is disabled";
    EXPECT_EQ(ReadAll(dir.file("PicInfo")).size(), 363);
    EXPECT_TRUE(QFileInfo::exists(dir.file("PicLib/p9D78224DD0.jpg")));
    EXPECT_FALSE(button("IntoPicEditBtn")->isEnabled()) << "refreshed only on leaving";
    button("APMExitBtn")->click();
    EXPECT_TRUE(button("IntoPicEditBtn")->isEnabled());
}

TEST_F(ImportWindow, PartlySavedPicturesNameTheFailuresAndStayListed) {
    WritePictureFile(source("a.jpg"), 40, 30, "JPG");
    WritePictureFile(source("gone.jpg"), 40, 30, "JPG", Qt::blue);
    open();
    load("APLoadBtn", {"a.jpg", "gone.jpg"});
    // gone.jpg is removed after listing, so the load accepted it and only the save fails.
    QFile::remove(source("gone.jpg"));
    button("APSaveBtn")->click();
    ASSERT_EQ(prompts.messages.size(), 1);
    // One summary message gives the count saved and names the failed file; no separate error box
    // opens.
    EXPECT_TRUE(prompts.messages[0].startsWith(QStringLiteral("已保存 1 个图片")));
    EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("gone.jpg")));
    // The summary named it; the entry is marked and its reason shows in the box.
    EXPECT_EQ(previewCaption(), QStringLiteral("当前图片分辨率：未知"));
    // The failed entry stays listed, now unticked and current, while a.jpg leaves the list.
    EXPECT_EQ(entries("APLst"), QStringList{"gone.jpg-"});
    EXPECT_TRUE(prompts.errors.isEmpty());
    EXPECT_FALSE(find<PicturePreview>("APPnl")->shownText().isEmpty());
    // Only a.jpg is stored: one record plus its p and s files.
    EXPECT_EQ(ReadAll(dir.file("PicInfo")).size(), 121);
    EXPECT_EQ(QDir(dir.file("PicLib")).entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(frm->isEnabled());
}

// Each switch and box of a default line fills its own field of the saved
// record, and the fields with no line get their placeholders.
TEST_F(ImportWindow, EveryDefaultLineFillsItsOwnField) {
    WritePictureFile(source("a.jpg"), 40, 30, "JPG");
    WriteWav(source("a.wav"), 50);
    open();
    const struct {
        const char* check;
        const char* edit;
        const char* text;
    } lines[] = {{"APmcChk", "APmcEdt", "旅行"},           {"APflChk", "APflEdt", "风景"},
                 {"APsjChk", "APsjEdt", "2004年05月06日"}, {"APddChk", "APddEdt", "北京"},
                 {"AMflChk", "AMflEdt", "音乐"},           {"AMfgChk", "AMfgEdt", "通俗"},
                 {"AMlyChk", "AMlyEdt", "国外"},           {"AMsjChk", "AMsjEdt", "1999年"}};
    // Every line is switched on and given its own text before the loads, so each text can appear
    // in only one field.
    for (const auto& line : lines) {
        check(line.check)->setChecked(true);
        edit(line.edit)->setText(QString::fromUtf8(line.text));
    }
    load("APLoadBtn", {"a.jpg"});
    load("AMLoadBtn", {"a.wav"});
    button("APSaveBtn")->click();
    button("AMSaveBtn")->click();
    ASSERT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();

    TPicInfoRec picture;
    const QByteArray pictures = ReadAll(dir.file("PicInfo"));
    ASSERT_EQ(pictures.size(), qsizetype(sizeof picture));
    memcpy(&picture, pictures.constData(), sizeof picture);
    TMusicInfoRec music;
    const QByteArray musicRecords = ReadAll(dir.file("MusicInfo"));
    ASSERT_EQ(musicRecords.size(), qsizetype(sizeof music));
    memcpy(&music, musicRecords.constData(), sizeof music);
    // The record texts in the order of the lines, then the fields no line fills: the picture
    // record's tm and the music record's mc and yc, which keep their placeholders.
    const QStringList got{
        FromGbk(picture.mc.text()), FromGbk(picture.fl.text()), FromGbk(picture.sj.text()),
        FromGbk(picture.dd.text()), FromGbk(picture.tm.text()), FromGbk(music.fl.text()),
        FromGbk(music.fg.text()),   FromGbk(music.ly.text()),   FromGbk(music.sj.text()),
        FromGbk(music.mc.text()),   FromGbk(music.yc.text())};
    // Joined into one string, so a mismatch prints every field at once.
    EXPECT_EQ(got.join(QLatin1Char(' ')).toStdString(),
              "旅行 风景 2004年05月06日 北京 未输入 音乐 通俗 国外 1999年 未输入 未输入");
}

TEST_F(ImportWindow, DateAndYearBoxesTakeDigitsAndReadBlanksAsZero) {
    open();
    QLineEdit* date = edit("APsjEdt");
    date->setFocus();
    // The box starts as the placeholder, so typing at 0 writes over digits in place, and 2004
    // fills the year.
    date->setCursorPosition(0);
    QTest::keyClicks(date, "2004");
    EXPECT_EQ(date->text(), QStringLiteral("2004年00月00日"));

    date->clear(); // every position blank
    date->setCursorPosition(0);
    // Only digits land: x and the space are skipped, so 2, 0, 0 and 4 fill the year again.
    QTest::keyClicks(date, "2x0 04");
    EXPECT_EQ(date->text(), QStringLiteral("2004年00月00日"));
    date->setCursorPosition(5);
    // Position 5 is the first digit of the month. 1 gives 10, then 3, 4 and 5 would make months
    // 13, 14 and 15 and are refused, and the tool tip names the last one refused, 2004年15月00日.
    QTest::keyClicks(date, "1345"); // the cursor steps over "月" by itself
    EXPECT_EQ(date->text(), QStringLiteral("2004年10月00日")) << "13, 14 and 15 are no months";
    EXPECT_EQ(QToolTip::text(), "没有“2004年15月00日”这一天：月份是 01 到 12，不知道时写 00。");
    // 2 makes the month 12; the cursor passes 月, and 3 becomes the first digit of the day, giving
    // 30.
    QTest::keyClicks(date, "2");
    QTest::keyClicks(date, "3");
    EXPECT_EQ(date->text(), QStringLiteral("2004年12月30日"));
    QToolTip::hideText();

    QLineEdit* year = edit("AMsjEdt");
    year->clear();
    // Cleared, the year is four blank positions that read as 0, so a 9 typed at position 2 gives
    // 0090.
    year->setCursorPosition(2);
    QTest::keyClicks(year, "9");
    EXPECT_EQ(year->text(), QStringLiteral("0090年"));
}

TEST_F(ImportWindow, MusicHalfPreviewsSavesAndResets) {
    WriteWav(source("a.wav"), 200);
    WriteMidi(source("b.mid"), 100);
    WriteMp3(source("c.mp3"), 4);
    open();
    // Four choices with a.wav twice give three rows, all ticked, with the first current.
    load("AMLoadBtn", {"a.wav", "b.mid", "c.mp3", "a.wav"});
    EXPECT_EQ(prompts.fileDialogTitles.last(), QStringLiteral("调入音乐文件"));
    EXPECT_EQ(prompts.fileDialogFilters.last(),
              (QStringList{"全部 (*.mp3;*.mid;*.wav)", "Mp3 File (*.mp3)", "Midi File (*.mid)",
                           "Wave File (*.wav)"}));
    EXPECT_EQ(entries("AMLst"), (QStringList{"a.wav+", "b.mid+", "c.mp3+"}));
    EXPECT_EQ(text("AMListTSPnl"), QStringLiteral("音乐文件列表(共3个)"));
    EXPECT_EQ(current("AMLst"), 0);

    QPushButton* play = button("AMPlayBtn");
    auto* timer = find<QTimer>("AMTimer");
    EXPECT_EQ(play->toolTip(), QStringLiteral("播放列表中的当前音乐"));
    // While it plays, the button shows "<", its tip offers to stop, and the timer runs.
    play->click();
    EXPECT_EQ(play->text(), QStringLiteral("<"));
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(play->toolTip(), QStringLiteral("停止播放"));
    QElapsedTimer clock;
    clock.start();
    // Events are pumped for up to five seconds until the track ends and the button shows 4 again.
    while (play->text() != QLatin1String("4") && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(play->text(), QStringLiteral("4")) << "the end of the track stops the preview";
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(find<IndicatorShape>("AMPlayTSShape")->brushColor(), QColor(0, 151, 0));

    // Play starts again; a click on row 1 then stops it and makes that row current.
    play->click();
    auto* list = find<QListView>("AMLst");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(model("AMLst")->index(1, 0)).center());
    EXPECT_EQ(play->text(), QStringLiteral("4")) << "a click on the list stops it";
    EXPECT_EQ(current("AMLst"), 1);

    // Down then up brings b.mid back to row 1.
    button("AMFileDownBtn")->click();
    button("AMFileUpBtn")->click();
    EXPECT_EQ(entries("AMLst"), (QStringList{"a.wav+", "b.mid+", "c.mp3+"}));
    // b.mid is unticked; the type default has six characters and is cut to four in the record; the
    // year switch is on with its box still at the placeholder.
    untick("AMLst", 1);
    check("AMflChk")->setChecked(true);
    edit("AMflEdt")->setText(QStringLiteral("六个汉字类型"));
    check("AMsjChk")->setChecked(true);
    // The preview is started so the save can be seen to stop it.
    play->click();
    gaugeSteps.clear();
    button("AMSaveBtn")->click();
    EXPECT_EQ(play->text(), QStringLiteral("4")) << "saving stops the preview";
    EXPECT_EQ(gauge()->maximum(), 3);
    EXPECT_EQ(*std::max_element(gaugeSteps.begin(), gaugeSteps.end()), 3);
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("你选择的音乐已保存到系统音乐库！"));
    EXPECT_FALSE(prompts.busyAtMessage.last()) << "the message waits for the busy state";
    // a.wav and c.mp3 leave; b.mid stays, unticked, with no entry current.
    EXPECT_EQ(entries("AMLst"), QStringList{"b.mid-"});
    EXPECT_EQ(current("AMLst"), -1);
    EXPECT_EQ(text("AMListTSPnl"), QStringLiteral("音乐文件列表(共1个)"));
    EXPECT_EQ(frm->focusWidget(), button("AMSaveBtn")) << "the busy state took the focus";

    const QByteArray catalogue = ReadAll(dir.file("MusicInfo"));
    // Two records of 113 bytes: a.wav's at index 0 and c.mp3's from index 2, which sits at offset
    // 113 and names M9D78224DD2.mp3; the year, switched on but blank, keeps its placeholder.
    ASSERT_EQ(catalogue.size(), 226);
    TMusicInfoRec rec;
    memcpy(&rec, catalogue.constData() + 113, sizeof rec);
    EXPECT_EQ(FromGbk(rec.fileName.text()), QStringLiteral("M9D78224DD2.mp3"));
    EXPECT_EQ(FromGbk(rec.fl.text()), QStringLiteral("六个汉字"));
    EXPECT_EQ(FromGbk(rec.sj.text()), QStringLiteral("0000年"));
    EXPECT_EQ(ReadAll(dir.file("MusicLib/M9D78224DD0.wav")), ReadAll(source("a.wav")));

    // Ticking b.mid and saving all stores a third record, 339 = 3 × 113, and empties the list.
    trigger("AMAllChecked");
    button("AMSaveBtn")->click();
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("列表中的曲目已全部保存到系统音乐库！"));
    EXPECT_FALSE(prompts.busyAtMessage.last()) << "the message waits for the busy state";
    EXPECT_TRUE(entries("AMLst").isEmpty());
    EXPECT_FALSE(button("AMSaveBtn")->isEnabled());
    // Emptying the list turns the type switch off but keeps the year switch; leaving the panel
    // then turns that one off too and empties the type choices.
    EXPECT_FALSE(check("AMflChk")->isChecked());
    EXPECT_TRUE(check("AMsjChk")->isChecked()) << "remove all keeps the year switch";
    EXPECT_EQ(frm->focusWidget(), button("AMLoadBtn")) << "the save button is disabled";
    EXPECT_EQ(ReadAll(dir.file("MusicInfo")).size(), 339);

    button("APMExitBtn")->click();
    // Leaving enables IntoMusicEditBtn now that tracks exist.
    EXPECT_TRUE(button("IntoMusicEditBtn")->isEnabled());
    EXPECT_FALSE(check("AMsjChk")->isChecked());
    EXPECT_TRUE(combo("AMflCmb").isEmpty());
    EXPECT_TRUE(prompts.errors.isEmpty());
}

// The switch below the buttons names each saved track from its own file; off,
// the names stay unentered. Leaving the panel turns it off.
TEST_F(ImportWindow, MusicNamesFromTheFilesWhenSwitchedOn) {
    WriteMp3(source("x.mp3"), 20,
             Id3v2Tag(3, {Utf16Frame("TIT2", QStringLiteral("月亮代表我的心")),
                          Utf16Frame("TPE1", QStringLiteral("邓丽君"))}),
             {});
    WriteWav(source(QStringLiteral("彩云追月.wav")), 50);
    WriteMidi(source(QStringLiteral("春江花月夜.mid")), 100, "Track 1");
    open();
    // The switch starts off, with its caption and a tool tip.
    QCheckBox* names = check("AMNameFromFileChk");
    EXPECT_EQ(names->text(), QStringLiteral("名称取自文件标签或文件名"));
    EXPECT_FALSE(names->toolTip().isEmpty());
    EXPECT_FALSE(names->isChecked());
    EXPECT_EQ(names->mapTo(frm.get(), QPoint(0, 0)),
              button("AMSaveBtn")->mapTo(frm.get(), QPoint(0, 0)) + QPoint(-169, 32));
    EXPECT_EQ(names->size(), QSize(333, 20));

    const QStringList files = {"x.mp3", "彩云追月.wav", "春江花月夜.mid"};
    // The same three files are saved twice: first with the switch off, then with it on.
    load("AMLoadBtn", files);
    button("AMSaveBtn")->click();
    names->setChecked(true);
    load("AMLoadBtn", files);
    button("AMSaveBtn")->click();
    ASSERT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
    QStringList got;
    // Records come back in save order: three with placeholder names, then the tagged title and
    // singer, the WAV's file name and the MIDI's file name, its Track 1 track name passed over.
    for (const TMusicInfoRec& r : Library(dir.path()).music().readAll())
        got << FromGbk(r.mc.text()) + "/" + FromGbk(r.yc.text());
    EXPECT_EQ(got, (QStringList{"未输入/未输入", "未输入/未输入", "未输入/未输入",
                                "月亮代表我的心/邓丽君", "彩云追月/未输入", "春江花月夜/未输入"}));

    button("APMExitBtn")->click();
    button("IntoAddPMBtn")->click();
    EXPECT_FALSE(names->isChecked());
}

TEST_F(ImportWindow, MusicPreviewOfAMissingFileStaysIdleAndRemovalsWithoutCurrentDoNothing) {
    WriteWav(source("a.wav"), 50);
    WriteWav(source("b.wav"), 50);
    open();
    // gone.wav was never written.
    load("AMLoadBtn", {"a.wav", "gone.wav"});
    // The load finds that the file cannot be played, says so once and marks it.
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(QStringLiteral("gone.wav")));
    EXPECT_EQ(entries("AMLst"), (QStringList{"a.wav+", "gone.wav-"}));
    find<QListView>("AMLst")->setCurrentIndex(model("AMLst")->index(1, 0));
    // Playing the unusable entry leaves the button idle and opens no second error box.
    button("AMPlayBtn")->click();
    EXPECT_EQ(button("AMPlayBtn")->text(), QStringLiteral("4"));
    EXPECT_FALSE(find<QTimer>("AMTimer")->isActive());
    EXPECT_EQ(prompts.errors.size(), 1);

    button("AMSaveBtn")->click(); // a.wav is saved, gone.wav stays unticked
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("你选择的音乐已保存到系统音乐库！"));
    EXPECT_FALSE(prompts.busyAtMessage.last()) << "the message waits for the busy state";
    // The saved a.wav leaves, gone.wav stays unticked, and no entry is current after the save.
    EXPECT_EQ(entries("AMLst"), QStringList{"gone.wav-"});
    EXPECT_EQ(current("AMLst"), -1);
    load("AMLoadBtn", {"gone.wav"});
    EXPECT_EQ(current("AMLst"), -1) << "a load that appends nothing keeps no entry current";
    // With no current entry, the move buttons, play and remove current all do nothing.
    for (const char* b : {"AMFileUpBtn", "AMFileDownBtn", "AMPlayBtn"})
        button(b)->click();
    trigger("AMDelNowFile");
    EXPECT_EQ(entries("AMLst"), QStringList{"gone.wav-"});
    EXPECT_EQ(button("AMPlayBtn")->text(), QStringLiteral("4"));
    EXPECT_EQ(prompts.errors.size(), 1);
}

TEST_F(ImportWindow, FixedTextsMenusAndHints) {
    open();
    const char* captions[][2] = {
        {"APmcChk", "像册相同："},           {"APflChk", "分类相同："},
        {"APsjChk", "时间相同："},           {"APddChk", "地点相同："},
        {"AMflChk", "类型相同："},           {"AMfgChk", "风格相同："},
        {"AMlyChk", "地区相同："},           {"AMsjChk", "年代相同："},
        {"APLoadBtn", "调入图片文件到列表"}, {"APSaveBtn", "保存列表文件到图片库"},
        {"AMLoadBtn", "调入音乐文件到列表"}, {"AMSaveBtn", "保存列表文件到音乐库"},
        {"APMExitBtn", "返回主界面"},
    };
    for (auto& c : captions)
        EXPECT_EQ(find<QAbstractButton>(c[0])->text(), QString::fromUtf8(c[1])) << c[0];
    // The symbol buttons show a single character and explain themselves in a tool tip.
    const char* hints[][3] = {
        {"APFileUpBtn", "5", "当前文件调整到前面"}, {"APFileDownBtn", "6", "当前文件调整到后面"},
        {"AMFileUpBtn", "5", "当前文件调整到前面"}, {"AMFileDownBtn", "6", "当前文件调整到后面"},
        {"AMPlayBtn", "4", "播放列表中的当前音乐"},
    };
    for (auto& h : hints) {
        EXPECT_EQ(button(h[0])->text(), QString::fromUtf8(h[1])) << h[0];
        EXPECT_EQ(button(h[0])->toolTip(), QString::fromUtf8(h[2])) << h[0];
    }
    // Each context menu holds two tick actions, a separator (read here as an empty string) and two
    // remove actions.
    const char* menus[][6] = {
        {"APMenu", "全部图片文件选择状态", "全部图片文件非选状态", "", "撤出列表当前图片文件",
         "撤出列表全部图片文件"},
        {"AMMenu", "全部音乐文件选择状态", "全部音乐文件非选状态", "", "撤出列表当前音乐文件",
         "撤出列表全部音乐文件"},
    };
    for (auto& m : menus) {
        QStringList items, want;
        for (QAction* a : find<QMenu>(m[0])->actions())
            items << (a->isSeparator() ? QString() : a->text());
        for (int i = 1; i < 6; ++i)
            want << QString::fromUtf8(m[i]);
        EXPECT_EQ(items, want) << m[0];
    }
    EXPECT_EQ(find<QTimer>("AMTimer")->interval(), 50);
    EXPECT_EQ(find<IndicatorShape>("AMPlayTSShape")->size(), QSize(14, 5));
}

TEST_F(ImportWindow, PictureListFollowsTheKeyboardAndKeepsItsCurrentEntryMarked) {
    WritePictureFile(source("a.jpg"), 800, 600, "JPG");
    WritePictureFile(source("b.bmp"), 600, 800, "BMP");
    WritePictureFile(source("c.jpg"), 3000, 1000, "JPG");
    open();
    load("APLoadBtn", {"a.jpg", "b.bmp", "c.jpg"});
    // Keys go straight to the list; each move changes the current entry and the preview follows.
    auto* list = find<QListView>("APLst");
    const struct {
        Qt::Key key;
        int current;
        const char* size;
    } moves[] = {{Qt::Key_Down, 1, "600×800"},
                 {Qt::Key_End, 2, "3000×1000"},
                 {Qt::Key_Up, 1, "600×800"},
                 {Qt::Key_Home, 0, "800×600"}};
    for (const auto& m : moves) {
        QTest::keyClick(list, m.key);
        EXPECT_EQ(current("APLst"), m.current) << m.size;
        EXPECT_EQ(previewCaption(), QStringLiteral("当前图片分辨率：%1 像素").arg(m.size));
    }
    // Space toggles the tick of the current entry, a.jpg.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(entries("APLst"), (QStringList{"a.jpg-", "b.bmp+", "c.jpg+"}));

    // Whether the current entry is also selected, which is what keeps it marked.
    const auto marked = [&] {
        return list->selectionModel()->isSelected(list->currentIndex());
    };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(20, list->viewport()->height() - 4)); // below the entries
    EXPECT_EQ(current("APLst"), 0);
    EXPECT_TRUE(marked()) << "a click beside the entries";
    // A Ctrl-click on the current entry must not clear its selection.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualRect(model("APLst")->index(0, 0)).center());
    EXPECT_TRUE(marked()) << "a Ctrl-click on the current entry";
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(ImportWindow, PicturePreviewGoesByTheExtension) {
    // A folder named old.bmp holds a JPEG, so only the file's own extension may count, not one
    // elsewhere in its path.
    QDir(sources.path()).mkdir("old.bmp");
    WritePictureFile(source("old.bmp/a.jpg"), 40, 30, "JPG");
    // Extensions match whatever their case: JPEG, Bmp and HEIC.
    WritePictureFile(source("b.JPEG"), 50, 30, "JPG");
    WritePictureFile(source("c.Bmp"), 60, 30, "BMP");
    // JPEG bytes under a .png name fail, since the extension picks the reader; this is the one
    // case that adds an error box.
    WritePictureFile(source("d.png"), 70, 30, "JPG");
    QFile::copy(SamplePicture("turned.heic"), source("e.HEIC"));
    QFile::copy(SamplePicture("message.webp"), source("f.webp"));
    open();
    const struct {
        const char* name;
        const char* label; // empty: the show fails
    } cases[] = {{"old.bmp/a.jpg", "当前图片分辨率：40×30 像素"},
                 {"b.JPEG", "当前图片分辨率：50×30 像素"},
                 {"c.Bmp", "当前图片分辨率：60×30 像素"},
                 {"d.png", ""},
                 {"e.HEIC", "当前图片分辨率：120×160 像素"},
                 {"f.webp", "当前图片分辨率：160×120 像素"}};
    for (const auto& c : cases) {
        // Errors are counted per case, so each load must add exactly zero boxes or one.
        const qsizetype errors = prompts.errors.size();
        load("APLoadBtn", {QString::fromUtf8(c.name)});
        const QString caption = previewCaption();
        const bool shown = *c.label != '\0';
        EXPECT_EQ(find<PicturePreview>("APPnl")->showsPicture(), shown) << c.name;
        EXPECT_EQ(prompts.errors.size(), errors + (shown ? 0 : 1)) << c.name;
        if (shown)
            EXPECT_EQ(caption, QString::fromUtf8(c.label)) << c.name;
        else
            EXPECT_TRUE(prompts.errors.last().contains(QStringLiteral("d.png")));
    }
    // The single error box, for d.png, opened only after the window had left its busy state.
    EXPECT_EQ(prompts.busyAtError, QList<bool>{false}) << "the error waits for the busy state";
}

// A date left at its placeholder gives way to the day each photo was taken; a
// typed date wins over it.
TEST_F(ImportWindow, PhotosKeepTheirOwnDayUnlessADateIsTyped) {
    const QByteArray jpeg = MakeJpeg({.width = 48, .height = 32});
    // The same JPEG twice, once with an EXIF date added.
    WriteAll(source("dated.jpg"), WithExif(jpeg, 1, "2019:05:01 09:30:00"));
    WriteAll(source("plain.jpg"), jpeg);
    open();
    const auto storedDays = [&] {
        QStringList days;
        const QByteArray catalogue = ReadAll(dir.file("PicInfo"));
        // Walks the catalogue one whole record at a time and ignores any trailing partial record.
        for (qsizetype at = 0; at + qsizetype(sizeof(TPicInfoRec)) <= catalogue.size();
             at += sizeof(TPicInfoRec)) {
            TPicInfoRec rec;
            std::memcpy(&rec, catalogue.constData() + at, sizeof rec);
            days << FromGbk(rec.sj.text());
        }
        return days;
    };

    load("APLoadBtn", {"dated.jpg", "plain.jpg"});
    // The EXIF day shows on a second line of the tool tip; without one, the tip is the path alone.
    EXPECT_EQ(model("APLst")->index(0, 0).data(Qt::ToolTipRole).toString(),
              source("dated.jpg") + QStringLiteral("\n拍摄日期：2019年05月01日"));
    EXPECT_EQ(model("APLst")->index(1, 0).data(Qt::ToolTipRole).toString(), source("plain.jpg"));
    button("APSaveBtn")->click();
    // dated.jpg keeps its photo day, and plain.jpg, having none, gets the placeholder.
    EXPECT_EQ(storedDays(), (QStringList{"2019年05月01日", "0000年00月00日"}));

    load("APLoadBtn", {"dated.jpg"});
    // The library holds it already: it is stored again only when ticked by hand.
    EXPECT_EQ(entries("APLst"), QStringList{"dated.jpg-"});
    // Ticked by hand although it repeats a stored photo, and with a typed date switched on.
    model("APLst")->setData(model("APLst")->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    check("APsjChk")->setChecked(true);
    edit("APsjEdt")->setText(QStringLiteral("2020年01月02日"));
    button("APSaveBtn")->click();
    // The typed date wins over the EXIF day in the third record.
    EXPECT_EQ(storedDays().last(), QStringLiteral("2020年01月02日"));
}

TEST_F(ImportWindow, PhonePicturesAreStoredAsJpegsAsShown) {
    QFile::copy(SamplePicture("turned.heic"), source("IMG_0001.HEIC"));
    QFile::copy(SamplePicture("screenshot.png"), source("Screenshot.png"));
    open();
    load("APLoadBtn", {"IMG_0001.HEIC", "Screenshot.png"});
    EXPECT_EQ(entries("APLst"), (QStringList{"IMG_0001.HEIC+", "Screenshot.png+"}));
    button("APSaveBtn")->click();
    EXPECT_EQ(prompts.messages, QStringList{"列表中的图片已全部保存到系统图片库！"});
    const struct {
        const char* id;
        QSize size;
    } stored[] = {{"9D78224DD0", {120, 160}}, {"9D78224DD1", {160, 120}}};
    // Both become JPEG data in PicLib under ids 0 and 1 by position; the HEIC keeps the 120×160
    // that the preview reports for the same sample, and each s file is 80×60.
    for (const auto& s : stored) {
        const QByteArray picture = ReadAll(dir.file(QStringLiteral("PicLib/p%1.jpg").arg(s.id)));
        EXPECT_TRUE(picture.startsWith("\xFF\xD8")) << s.id;
        EXPECT_EQ(QImage::fromData(picture, "JPG").size(), s.size) << s.id;
        EXPECT_EQ(QImage(dir.file(QStringLiteral("PicLib/s%1.jpg").arg(s.id))).size(),
                  QSize(80, 60));
    }
}

TEST_F(ImportWindow, MusicListKeyboardMovesAndClicksBesideTheEntriesStopThePreview) {
    WriteWav(source("a.wav"), 3000);
    WriteWav(source("b.wav"), 3000);
    open();
    // Focus lands on the list after the load, so keys sent to it act at once.
    load("AMLoadBtn", {"a.wav", "b.wav"});
    auto* list = find<QListView>("AMLst");
    EXPECT_EQ(frm->focusWidget(), list);
    QPushButton* play = button("AMPlayBtn");
    play->click();
    ASSERT_EQ(play->text(), QStringLiteral("<"));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(current("AMLst"), 1);
    EXPECT_EQ(play->text(), QStringLiteral("4")) << "a move with the keyboard";

    play->click();
    ASSERT_EQ(play->text(), QStringLiteral("<"));
    // A click in the empty space below the entries stops the preview but keeps row 1 current.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(20, list->viewport()->height() - 4));
    EXPECT_EQ(play->text(), QStringLiteral("4")) << "a click below the entries";
    EXPECT_EQ(current("AMLst"), 1);

    play->click();
    button("AMFileUpBtn")->click();
    trigger("AMAllUnChecked");
    EXPECT_EQ(play->text(), QStringLiteral("<")) << "moves and ticks keep it playing";
    EXPECT_EQ(entries("AMLst"), (QStringList{"b.wav-", "a.wav-"}));
    EXPECT_TRUE(prompts.errors.isEmpty());
}

TEST_F(ImportWindow, EmptyListsIgnoreKeysClicksAndMenus) {
    open();
    for (const char* name : {"APLst", "AMLst"}) {
        auto* list = find<QListView>(name);
        // Keys, a click and a double-click on an empty list make no entry current.
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Space, Qt::Key_Delete})
            QTest::keyClick(list, key);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(current(name), -1) << name;
    }
    // Every menu action and list button on the empty lists must do nothing: no error box, no
    // message box and no PicInfo.
    for (const char* action : {"APAllChecked", "APAllUnChecked", "APDelNowFile", "APDelAllFile",
                               "AMAllChecked", "AMAllUnChecked", "AMDelNowFile", "AMDelAllFile"})
        find<QAction>(action)->activate(QAction::Trigger);
    for (const char* b : {"APFileUpBtn", "APFileDownBtn", "AMFileUpBtn", "AMFileDownBtn",
                          "AMPlayBtn", "APSaveBtn", "AMSaveBtn"})
        QTest::mouseClick(button(b), Qt::LeftButton);
    EXPECT_TRUE(entries("APLst").isEmpty());
    EXPECT_TRUE(entries("AMLst").isEmpty());
    EXPECT_EQ(text("APListTSPnl"), QStringLiteral("图片文件列表(暂无)"));
    EXPECT_EQ(text("AMListTSPnl"), QStringLiteral("音乐文件列表(暂无)"));
    EXPECT_EQ(previewCaption(), QStringLiteral("请调入图片文件到列表！"));
    EXPECT_EQ(button("AMPlayBtn")->text(), QStringLiteral("4"));
    EXPECT_TRUE(prompts.errors.isEmpty());
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.file("PicInfo")));
}

// Files the program cannot use are found when they are listed: one error box for
// the whole load, each marked in the list with its reason, none saved, and no
// further box when they become current again.
TEST_F(ImportWindow, UnusableFilesAreReportedOnceMarkedAndNeverSaved) {
    WritePictureFile(source("good.jpg"), 40, 30, "JPG");
    WriteAll(source("text.jpg"), "this is not a picture");
    // A PPM file, a kind the program does not read.
    WritePictureFile(source("photo.ppm"), 40, 30, "PPM");
    WriteWav(source("a.wav"), 50);
    WriteAll(source("empty.mp3"), QByteArray());
    open();

    // One load with two unusable files gives a single error box that names both.
    load("APLoadBtn", {"good.jpg", "text.jpg", "photo.ppm"});
    ASSERT_EQ(prompts.errors.size(), 1);
    for (const char* name : {"text.jpg", "photo.ppm"})
        EXPECT_TRUE(prompts.errors[0].contains(QLatin1String(name))) << name;
    // A file of another kind is told so; an extension the program does not read
    // gets the general sentence, which names the kinds it reads.
    EXPECT_TRUE(prompts.errors[0].contains(QStringLiteral("不是本程序能读取的图片")));
    EXPECT_TRUE(prompts.errors[0].contains(QStringLiteral("这个文件不是图片")));
    EXPECT_EQ(entries("APLst"), (QStringList{"good.jpg+", "text.jpg-", "photo.ppm-"}));
    // Row 1, text.jpg, carries a decoration and has no check box, so APAllChecked below cannot
    // tick it.
    const QModelIndex bad = model("APLst")->index(1, 0);
    // The tool tip gives the path, then the reason: the sentence and libjpeg's text.
    EXPECT_TRUE(bad.data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("\n这个文件不是图片，或者它的内容与扩展名不符。\n"
                                             "详情：Not a JPEG file")));
    EXPECT_FALSE(bad.data(Qt::DecorationRole).isNull());
    EXPECT_FALSE(model("APLst")->flags(bad) & Qt::ItemIsUserCheckable);

    auto* view = find<QListView>("APLst");
    // Switching between usable and unusable rows: each unusable one captions an unknown size, and
    // row 0 shows good.jpg's size again.
    for (int row : {1, 0, 2, 1}) {
        view->setCurrentIndex(model("APLst")->index(row, 0));
        const bool usable = row == 0;
        const QString caption = previewCaption();
        EXPECT_EQ(find<PicturePreview>("APPnl")->showsPicture(), usable) << row;
        EXPECT_EQ(caption.contains(QStringLiteral("未知")), !usable)
            << row << " the size caption never keeps the previous picture's size";
    }
    trigger("APAllChecked");
    EXPECT_EQ(entries("APLst"), (QStringList{"good.jpg+", "text.jpg-", "photo.ppm-"}));

    // Music too: the empty MP3 is named with a sentence of its own in a second box.
    load("AMLoadBtn", {"a.wav", "empty.mp3"});
    ASSERT_EQ(prompts.errors.size(), 2);
    EXPECT_TRUE(prompts.errors[1].contains(QStringLiteral("empty.mp3")));
    EXPECT_TRUE(prompts.errors[1].contains(QStringLiteral("这是一个空文件（0 字节）。")));
    EXPECT_EQ(entries("AMLst"), (QStringList{"a.wav+", "empty.mp3-"}));

    // The saves store only good.jpg and a.wav, one record each, and the unusable entries stay
    // listed.
    button("APSaveBtn")->click();
    button("AMSaveBtn")->click();
    EXPECT_EQ(prompts.errors.size(), 2) << "no box for a file already reported";
    EXPECT_EQ(ReadAll(dir.file("PicInfo")).size(), 121);
    EXPECT_EQ(ReadAll(dir.file("MusicInfo")).size(), 113);
    EXPECT_EQ(QDir(dir.file("MusicLib")).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(entries("APLst"), (QStringList{"text.jpg-", "photo.ppm-"}));
    EXPECT_EQ(entries("AMLst"), QStringList{"empty.mp3-"});
}

// A photo the library holds, or one listed twice, stays listed but unticked,
// with a mark and a colour of its own, not those of a file that cannot be used,
// and its tool tip says what it repeats. One box after the load counts them.
// Ticked by hand, it is saved like any other.
TEST_F(ImportWindow, DuplicatesAreListedUntickedWithAMarkOfTheirOwn) {
    // Two different JPEGs made from different seeds; a.jpg then gets two copies and b.jpg one.
    WriteAll(source("a.jpg"), MakeJpeg({.width = 48, .height = 32, .seed = 1}));
    WriteAll(source("b.jpg"), MakeJpeg({.width = 48, .height = 32, .seed = 2}));
    for (const char* copy : {"a copy.jpg", "a third.jpg"})
        QFile::copy(source("a.jpg"), source(copy));
    QFile::copy(source("b.jpg"), source("b copy.jpg"));
    WriteAll(source("bad.jpg"), "not a picture");
    open();
    load("APLoadBtn", {"a.jpg"});
    check("APmcChk")->setChecked(true);
    edit("APmcEdt")->setText(QStringLiteral("旅行"));
    // a.jpg enters the library under the album 旅行, so later copies of it have a library match.
    button("APSaveBtn")->click();
    // The notes of this first save are cleared, so the checks below see only the next load.
    prompts.messages.clear();
    prompts.busyAtMessage.clear();

    load("APLoadBtn", {"a copy.jpg", "b.jpg", "b copy.jpg"});
    // a copy.jpg matches the library and b copy.jpg matches b.jpg earlier in the same load, so
    // both come in unticked and one message counts 2.
    EXPECT_EQ(entries("APLst"), (QStringList{"a copy.jpg-", "b.jpg+", "b copy.jpg-"}));
    EXPECT_EQ(prompts.messages,
              QStringList{"有2个文件与图片库中的图片或列表中前面的文件相同，已在列表中标出，"
                          "没有勾选；如要再保存一份，请勾选它。"});
    EXPECT_EQ(prompts.busyAtMessage, QList<bool>{false}) << "the box waits for the busy state";
    EXPECT_TRUE(prompts.errors.isEmpty());
    const auto row = [&](int r) {
        return model("APLst")->index(r, 0);
    };
    // The library match's tip quotes the stored record's texts, the list match's tip names the
    // earlier path, and b.jpg's tip is its path alone.
    const QString inLibrary = row(0).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(inLibrary.startsWith(source("a copy.jpg") + QLatin1Char('\n')));
    EXPECT_TRUE(inLibrary.contains(QStringLiteral("像册“旅行”，标题“未输入”")))
        << inLibrary.toStdString();
    EXPECT_TRUE(row(2).data(Qt::ToolTipRole).toString().contains(source("b.jpg")));
    EXPECT_EQ(row(1).data(Qt::ToolTipRole).toString(), source("b.jpg"));
    EXPECT_FALSE(row(0).data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(row(1).data(Qt::DecorationRole).isNull());
    EXPECT_TRUE(model("APLst")->flags(row(0)) & Qt::ItemIsUserCheckable);

    // With a file that cannot be used: still one box, the error box.
    load("APLoadBtn", {"bad.jpg", "a third.jpg"});
    // With bad.jpg in the load, the duplicate count goes into the error box and no second message
    // box opens.
    EXPECT_EQ(entries("APLst").mid(3), (QStringList{"bad.jpg-", "a third.jpg-"}));
    ASSERT_EQ(prompts.errors.size(), 1);
    EXPECT_TRUE(prompts.errors[0].contains(QStringLiteral("bad.jpg")));
    EXPECT_TRUE(prompts.errors[0].contains(QStringLiteral("有1个文件与图片库中的图片")));
    EXPECT_EQ(prompts.messages.size(), 1);
    const auto icon = [&](int r) {
        return row(r).data(Qt::DecorationRole).value<QIcon>().pixmap(14).toImage();
    };
    // Icons are compared as 14-pixel images: a duplicate's mark differs from an unusable file's,
    // its colour differs too, and both duplicates share one colour.
    EXPECT_NE(icon(4), icon(3)) << "not the warning sign";
    const QColor duplicate = row(4).data(Qt::ForegroundRole).value<QColor>();
    EXPECT_TRUE(duplicate.isValid());
    EXPECT_NE(duplicate, row(3).data(Qt::ForegroundRole).value<QColor>());
    EXPECT_EQ(duplicate, row(0).data(Qt::ForegroundRole).value<QColor>());

    // With b.jpg unticked and a copy.jpg ticked by hand, only the copy saves, as a second record
    // whose stored file has a.jpg's bytes.
    untick("APLst", 1);
    model("APLst")->setData(row(0), Qt::Checked, Qt::CheckStateRole);
    button("APSaveBtn")->click();
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("你选择的图片已经保存完毕！"));
    EXPECT_EQ(entries("APLst"), (QStringList{"b.jpg-", "b copy.jpg-", "bad.jpg-", "a third.jpg-"}));
    const QByteArray catalogue = ReadAll(dir.file("PicInfo"));
    ASSERT_EQ(catalogue.size(), 2 * 121);
    TPicInfoRec saved;
    std::memcpy(&saved, catalogue.constData() + 121, sizeof saved);
    EXPECT_EQ(ReadAll(dir.file(QStringLiteral("PicLib/p%1.jpg").arg(FromGbk(saved.fileId.text())))),
              ReadAll(source("a.jpg")));
}

// A file that opens but is not whole (a photo cut short or written over after
// its header, a song cut short) is found as it is listed: unticked, with the
// warning sign in a colour of its own, and its tool tip and the one box after
// the load say why. Ticked by hand, a photo keeps what it has: it is saved, and
// the summary says that part of it is missing.
TEST_F(ImportWindow, FilesNotWholeAreMarkedWhenListed) {
    WritePictureFile(source("whole.jpg"), 320, 240, "JPG");
    const QByteArray bytes = ReadAll(source("whole.jpg"));
    // The first half of a whole JPEG, and the same JPEG with noise after its header.
    WriteAll(source("cut.jpg"), bytes.left(bytes.size() / 2));
    WriteAll(source("noise.jpg"), NoiseAfterHeader(bytes));
    WriteAll(source("bad.jpg"), "not a picture");
    WriteMidi(source("song.mid"), 3000);
    // An MP3 rendered from a MIDI, and its first 3000 bytes as a song cut short.
    RenderMidiToMp3(source("song.mid"), source("song.mp3"));
    WriteAll(source("cut.mp3"), ReadAll(source("song.mp3")).left(3000));
    open();

    load("APLoadBtn", {"whole.jpg", "cut.jpg", "noise.jpg", "bad.jpg"});
    // Only whole.jpg stays ticked; the cut, noisy and bad files all come in unticked.
    EXPECT_EQ(entries("APLst"), (QStringList{"whole.jpg+", "cut.jpg-", "noise.jpg-", "bad.jpg-"}));
    ASSERT_EQ(prompts.errors.size(), 1);
    const QString box = prompts.errors[0];
    // One box with two sections, one unusable file and two that seem incomplete or damaged, each
    // path followed by its reason on the next line.
    EXPECT_TRUE(box.contains(QStringLiteral("以下1个文件不能使用"))) << box.toStdString();
    EXPECT_TRUE(box.contains(QStringLiteral("以下2个文件似乎不完整或已损坏")));
    EXPECT_TRUE(box.contains(QDir::toNativeSeparators(source("cut.jpg")) +
                             QStringLiteral("\n文件不完整，可能没有复制或下载完。")));
    EXPECT_TRUE(box.contains(QDir::toNativeSeparators(source("noise.jpg")) +
                             QStringLiteral("\n文件内容已经损坏。")));
    EXPECT_FALSE(box.contains(QStringLiteral("whole.jpg")));
    const auto row = [&](int r) {
        return model("APLst")->index(r, 0);
    };
    EXPECT_EQ(row(1).data(Qt::ToolTipRole).toString(),
              source("cut.jpg") + QStringLiteral("\n文件不完整，可能没有复制或下载完。"));
    EXPECT_FALSE(row(1).data(Qt::DecorationRole).isNull());
    const QColor damaged = row(1).data(Qt::ForegroundRole).value<QColor>();
    EXPECT_TRUE(damaged.isValid());
    // A damaged row has a valid colour of its own, not bad.jpg's, and it keeps its check box.
    EXPECT_NE(damaged, row(3).data(Qt::ForegroundRole).value<QColor>()) << "not a problem's red";
    EXPECT_TRUE(model("APLst")->flags(row(1)) & Qt::ItemIsUserCheckable);

    // cut.jpg, ticked by hand, is saved with what it holds, and the one summary names it.
    model("APLst")->setData(row(1), Qt::Checked, Qt::CheckStateRole);
    button("APSaveBtn")->click();
    ASSERT_EQ(prompts.messages.size(), 1);
    const QString summary = prompts.messages[0];
    EXPECT_TRUE(summary.contains(QStringLiteral("cut.jpg"))) << summary.toStdString();
    EXPECT_FALSE(summary.contains(QStringLiteral("whole.jpg"))) << summary.toStdString();
    EXPECT_EQ(ReadAll(dir.file("PicInfo")).size(), 2 * 121);

    // Only the cut MP3 is reported, in a second error box, and it comes in unticked.
    load("AMLoadBtn", {"song.mp3", "cut.mp3"});
    EXPECT_EQ(entries("AMLst"), (QStringList{"song.mp3+", "cut.mp3-"}));
    ASSERT_EQ(prompts.errors.size(), 2);
    EXPECT_TRUE(prompts.errors[1].contains(QDir::toNativeSeparators(source("cut.mp3")) +
                                           QStringLiteral("\n文件不完整")));
    EXPECT_FALSE(prompts.errors[1].contains(QStringLiteral("song.mp3")));
}

// The preview is decoded off the window's thread and only the picture the user
// is on counts: one passed over on the way is never told, one that can no
// longer be shown is told once, when the user stays on it, and marked.
TEST_F(ImportWindow, PreviewTellsOnlyThePictureTheUserStaysOn) {
    WritePictureFile(source("a.jpg"), 40, 30, "JPG");
    WritePictureFile(source("gone.jpg"), 50, 30, "JPG", Qt::blue);
    open();
    load("APLoadBtn", {"a.jpg", "gone.jpg"});
    // The first preview finishes while both files still exist; gone.jpg disappears only for later
    // decodes.
    previewCaption();
    QFile::remove(source("gone.jpg"));
    auto* view = find<QListView>("APLst");
    const auto stayOn = [&](int row) {
        view->setCurrentIndex(model("APLst")->index(row, 0));
        return previewCaption();
    };

    // Row 1 is made current and left at once for row 0, without waiting, so the missing file is
    // only passed over.
    view->setCurrentIndex(model("APLst")->index(1, 0));
    EXPECT_EQ(stayOn(0), QStringLiteral("当前图片分辨率：40×30 像素"));
    EXPECT_TRUE(find<PicturePreview>("APPnl")->showsPicture());
    EXPECT_TRUE(prompts.errors.isEmpty());
    EXPECT_EQ(entries("APLst"), (QStringList{"a.jpg+", "gone.jpg+"}));

    // Staying on row 1 captions an unknown size, opens one box and unticks gone.jpg.
    EXPECT_EQ(stayOn(1), QStringLiteral("当前图片分辨率：未知"));
    EXPECT_EQ(prompts.errors.size(), 1);
    EXPECT_EQ(entries("APLst"), (QStringList{"a.jpg+", "gone.jpg-"}));
    EXPECT_FALSE(find<PicturePreview>("APPnl")->shownText().isEmpty());

    // Back and forth again: a.jpg's size returns, and gone.jpg opens no second box.
    EXPECT_EQ(stayOn(0), QStringLiteral("当前图片分辨率：40×30 像素"));
    EXPECT_EQ(stayOn(1), QStringLiteral("当前图片分辨率：未知"));
    EXPECT_EQ(prompts.errors.size(), 1) << "told once";
}

// The heading above a list counts its entries at the moment a message shows.
TEST_F(ImportWindow, HeadingsAreCurrentWhenTheSaveMessageShows) {
    WritePictureFile(source("a.jpg"), 40, 30, "JPG");
    WritePictureFile(source("gone.jpg"), 40, 30, "JPG", Qt::blue);
    WritePictureFile(source("b.jpg"), 40, 30, "JPG", Qt::green);
    open();
    // At every message box, the picture list's heading is read.
    prompts.heading = [this] {
        return text("APListTSPnl");
    };
    load("APLoadBtn", {"a.jpg", "gone.jpg"});
    QFile::remove(source("gone.jpg"));
    // a.jpg saves and gone.jpg fails and stays, so the heading already counts one entry when the
    // summary shows.
    button("APSaveBtn")->click();
    trigger("APDelAllFile");
    load("APLoadBtn", {"b.jpg"});
    // b.jpg alone saves all, so the list is already empty when the message shows.
    button("APSaveBtn")->click();
    EXPECT_EQ(prompts.headingAtMessage, (QStringList{QStringLiteral("图片文件列表(共1个)"),
                                                     QStringLiteral("图片文件列表(暂无)")}));
}

// Tab walks the panel as it reads: the picture half before the music half, each
// list before its buttons, and every symbol button can be reached.
TEST_F(ImportWindow, TabFollowsTheReadingOrder) {
    WritePictureFile(source("a.jpg"), 40, 30, "JPG");
    WriteWav(source("a.wav"), 50);
    open();
    load("APLoadBtn", {"a.jpg"});
    load("AMLoadBtn", {"a.wav"});
    find<QListView>("APLst")->setFocus();
    QStringList visited;
    // Tab is pressed until APMExitBtn gets focus, at most 40 times, noting each focused name.
    for (int i = 0; i < 40 && !visited.contains(QStringLiteral("APMExitBtn")); ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const QStringList expected{"APLst",   "APFileUpBtn", "APFileDownBtn", "APmcEdt",
                               "APsjEdt", "APddEdt",     "APLoadBtn",     "APSaveBtn",
                               "AMLst",   "AMPlayBtn",   "AMFileUpBtn",   "AMFileDownBtn",
                               "AMflEdt", "AMsjEdt",     "AMLoadBtn",     "AMSaveBtn"};
    // Each expected name must come after the one before it, with other widgets free to fall
    // between; a name never reached gives -1, which is not above the starting -1, so it fails.
    qsizetype at = -1;
    for (const QString& name : expected) {
        const qsizetype found = visited.indexOf(name);
        EXPECT_GT(found, at) << name.toStdString() << " in " << visited.join(' ').toStdString();
        at = std::max(at, found);
    }
}

// Leaving with ticked files listed asks first: Cancel stays with the lists and
// the default texts as they were, Save saves both halves and leaves only when
// every ticked file was saved, Don't save leaves with nothing saved. Nothing
// ticked, nothing asked.
TEST_F(ImportWindow, LeavingWithTickedFilesAsksFirst) {
    const QString question = QStringLiteral("列表中标记为 √ 的文件还没有保存，要保存吗？");
    WritePictureFile(source("a.jpg"), 40, 30, "JPG");
    WritePictureFile(source("b.jpg"), 40, 30, "JPG", Qt::blue);
    WritePictureFile(source("c.jpg"), 40, 30, "JPG", Qt::green);
    WritePictureFile(source("gone.jpg"), 40, 30, "JPG", Qt::red);
    WriteWav(source("a.wav"), 50);
    WriteWav(source("b.wav"), 60);
    open();
    const auto shown = [this] {
        return frm->findChild<QStackedWidget*>()->currentWidget()->objectName();
    };
    const auto enter = [this] {
        button("IntoAddPMBtn")->click();
    };

    // Only an unticked a.jpg is listed, so leaving asks nothing.
    load("APLoadBtn", {"a.jpg"});
    untick("APLst", 0);
    button("APMExitBtn")->click();
    EXPECT_TRUE(prompts.saveQuestions.isEmpty()) << "nothing ticked";
    EXPECT_EQ(shown(), "MainPnl");

    enter();
    load("APLoadBtn", {"a.jpg"});
    load("AMLoadBtn", {"a.wav"});
    check("APmcChk")->setChecked(true);
    edit("APmcEdt")->setText(QStringLiteral("旅行"));
    // Cancel keeps the panel with its lists, its text and its switch, and saves nothing.
    prompts.saveAnswers = {SaveChoice::Cancel};
    button("APMExitBtn")->click();
    EXPECT_EQ(prompts.saveQuestions, QStringList{question});
    EXPECT_EQ(shown(), "PicMusicAddPnl");
    EXPECT_EQ(entries("APLst"), QStringList{"a.jpg+"});
    EXPECT_EQ(entries("AMLst"), QStringList{"a.wav+"});
    EXPECT_EQ(edit("APmcEdt")->text(), QStringLiteral("旅行"));
    EXPECT_TRUE(check("APmcChk")->isChecked());
    EXPECT_FALSE(QFile::exists(dir.file("PicInfo")));

    // Save stores both halves, the typed album included, then leaves, with one message per half.
    prompts.saveAnswers = {SaveChoice::Save};
    button("APMExitBtn")->click();
    EXPECT_EQ(shown(), "MainPnl");
    EXPECT_EQ(prompts.messages, (QStringList{"列表中的图片已全部保存到系统图片库！",
                                             "列表中的曲目已全部保存到系统音乐库！"}));
    TPicInfoRec saved;
    const QByteArray pictures = ReadAll(dir.file("PicInfo"));
    ASSERT_EQ(pictures.size(), qsizetype(sizeof saved));
    memcpy(&saved, pictures.constData(), sizeof saved);
    EXPECT_EQ(FromGbk(saved.mc.text()), QStringLiteral("旅行")) << "the typed album went too";
    EXPECT_EQ(ReadAll(dir.file("MusicInfo")).size(), 113);

    enter();
    load("APLoadBtn", {"b.jpg"});
    // Discard leaves without saving, so PicInfo still holds only a.jpg's record.
    prompts.saveAnswers = {SaveChoice::Discard};
    button("APMExitBtn")->click();
    EXPECT_EQ(shown(), "MainPnl");
    EXPECT_EQ(ReadAll(dir.file("PicInfo")).size(), 121);
    enter();
    EXPECT_TRUE(entries("APLst").isEmpty()) << "the list was dropped";

    // A save that leaves a ticked file unsaved keeps the panel, and the music
    // waits for the pictures.
    load("APLoadBtn", {"c.jpg", "gone.jpg"});
    load("AMLoadBtn", {"b.wav"});
    QFile::remove(source("gone.jpg"));
    // gone.jpg fails, so the panel stays and the music half is not saved: MusicInfo still holds
    // one record.
    prompts.saveAnswers = {SaveChoice::Save};
    button("APMExitBtn")->click();
    EXPECT_EQ(shown(), "PicMusicAddPnl");
    EXPECT_TRUE(prompts.messages.last().startsWith(QStringLiteral("已保存 1 个图片")));
    // After this save, gone.jpg is still listed ticked.
    EXPECT_EQ(entries("APLst"), QStringList{"gone.jpg+"});
    EXPECT_EQ(entries("AMLst"), QStringList{"b.wav+"});
    EXPECT_EQ(ReadAll(dir.file("MusicInfo")).size(), 113);
    // Four questions, one per exit with ticked files: Cancel, Save, Discard and this last Save.
    EXPECT_EQ(prompts.saveQuestions.size(), 4);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
}

// Closing the window over ticked files asks the same question.
TEST_F(ImportWindow, ClosingTheWindowAsksForTickedFiles) {
    WritePictureFile(source("a.jpg"), 40, 30, "JPG");
    open();
    load("APLoadBtn", {"a.jpg"});
    prompts.saveAnswers = {SaveChoice::Cancel};
    // Cancel refuses the close, and the window stays visible with its list.
    EXPECT_FALSE(frm->close());
    EXPECT_TRUE(frm->isVisible());
    EXPECT_EQ(entries("APLst"), QStringList{"a.jpg+"});

    prompts.saveAnswers = {SaveChoice::Save};
    // Save stores a.jpg, then the close goes through.
    EXPECT_TRUE(frm->close());
    EXPECT_FALSE(frm->isVisible());
    EXPECT_EQ(ReadAll(dir.file("PicInfo")).size(), 121);
    EXPECT_EQ(prompts.saveQuestions.size(), 2);
}

TEST_F(ImportWindow, ClosingTheWindowMayDropTheTickedFiles) {
    WriteWav(source("a.wav"), 50);
    open();
    load("AMLoadBtn", {"a.wav"});
    // Discard closes without writing MusicInfo.
    prompts.saveAnswers = {SaveChoice::Discard};
    EXPECT_TRUE(frm->close());
    EXPECT_FALSE(QFile::exists(dir.file("MusicInfo")));
    EXPECT_EQ(prompts.saveQuestions.size(), 1);
}

// The first file dialog opens in the user's own Pictures or Music folder (the
// home folder when there is none), never in the program folder.
TEST_F(ImportWindow, FirstFileDialogsStartInTheUsersOwnFolders) {
    QTemporaryDir home;
    // HOME points at a temporary folder that has Pictures and no Music, and XDG_CONFIG_HOME is
    // unset so no existing configuration can point the folders elsewhere.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Pictures")));
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    open();
    button("APLoadBtn")->click();
    button("AMLoadBtn")->click();
    // The environment is restored right after the two dialogs; the config variable only if it had
    // a value before.
    qputenv("HOME", oldHome);
    if (!oldConfig.isEmpty())
        qputenv("XDG_CONFIG_HOME", oldConfig);
    // Pictures exists and Music does not, so the music dialog opens in the home folder itself.
    EXPECT_EQ(prompts.fileDialogFolders,
              (QStringList{home.path() + QStringLiteral("/Pictures"), home.path()}));
}

} // namespace
