/*
 * Lets the user pick one of the library's albums, browse its pictures, tick background music from
 * the music catalogue, choose an album type, an optional video size and an output folder, and then
 * write the album. The constructor builds the four steps' widgets, and enter() loads composer_
 * under a busy state and fills them. composer_ holds the shared state: the chosen album, the shown
 * picture and the music ticks, which the list edits directly. CCreateBtnClick turns that state and
 * the widgets into an AlbumOrder, runs AlbumWriter under a cancellable busy scope, then reports
 * the result, the gaps and an offer to open the album. Picture failures met while entering are
 * collected and shown only after the busy state ends.
 */
#include "album/createalbumpanel.h"

#include "album/albumopenings.h"
#include "media/picture.h"
#include "store/error.h"
#include "store/textfield.h"
#include "toolkit/anchors.h"
#include "toolkit/busy.h"
#include "toolkit/preview.h"
#include "toolkit/prompts.h"
#include "toolkit/tickedlist.h"
#include "toolkit/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

// A step heading: a list caption whose text is set after it is made, so the music heading can
// start empty and be filled by P_MusicCaption.
QLabel* heading(QWidget* parent, const char* name, const QString& text, const QRect& where) {
    QLabel* label = MakeListCaption(parent, name, where);
    label->setText(text);
    return label;
}

// A value shown after its label, in the heading colour so it stands out.
QLabel* value(QWidget* parent, const char* name, const QRect& where) {
    QLabel* label = MakeCaption(parent, name, QString(), where);
    label->setStyleSheet(QStringLiteral("color: rgb(40, 70, 130); font-weight: bold;"));
    return label;
}

// The path panel's text always starts with a space, as CSelectPathBtnClick also writes it; readers
// trim it. Windows starts at the root of C:, other systems at the home folder.
QString outputFolderAtStart() {
#ifdef Q_OS_WIN
    return QStringLiteral(" C:\\");
#else
    return QLatin1Char(' ') + QDir::toNativeSeparators(QDir::homePath());
#endif
}

// At most 20 gaps are listed, each as a native path, a full-width colon and the reason. With 25
// gaps, 20 lines are followed by a count line reading 25.
QString gapsText(const std::vector<AlbumGap>& gaps) {
    constexpr size_t kShown = 20;
    QString text = QStringLiteral("以下文件未能复制到像册中，像册的索引仍列出了它们：");
    for (size_t i = 0; i < gaps.size() && i < kShown; ++i)
        text += QLatin1Char('\n') + QDir::toNativeSeparators(gaps[i].file) + QStringLiteral("：") +
                gaps[i].reason;
    if (gaps.size() > kShown)
        text += QStringLiteral("\n……共%1个文件").arg(gaps.size());
    return text;
}

// What the closing message says of the album's video.
QString videoText(const AlbumVideoResult& video) {
    // Cancelled is tested before error, so a cancelled video is reported as cancelled even when an
    // error text is also set.
    if (video.cancelled)
        return QStringLiteral("视频已取消，没有生成；像册本身完好。");
    if (!video.error.isEmpty())
        return QStringLiteral("视频没有生成，像册本身完好：") + video.error;
    // Only a written video reaches here; its path is shown with native separators.
    QString text = QStringLiteral("视频 %1 也已生成，可以用手机和聊天软件发送。")
                       .arg(QDir::toNativeSeparators(video.file));
    if (!video.unreadablePictures.isEmpty())
        text += QStringLiteral("\n以下图片无法读取，视频中以一张说明代替：\n") +
                video.unreadablePictures.mid(0, 10).join(QLatin1Char('\n'));
    if (!video.unreadableMusic.isEmpty())
        text += QStringLiteral("\n以下音乐无法读取，视频中没有它们：\n") +
                QDir::toNativeSeparators(video.unreadableMusic.join(QLatin1Char('\n')));
    return text;
}

// The columns of CMLst after the tick: record r+1 of the music catalogue in row r.
std::vector<ListColumn> AlbumMusicColumns(const AlbumComposer& composer) {
    // Makes a row-to-text function for one member of TMusicInfoRec. It reads composer.music() on
    // each call, so the list always shows the live catalogue, and the table must not outlive the
    // composer it refers to.
    const auto text = [&composer](auto member) {
        return [&composer, member](int row) {
            return (composer.music()[size_t(row)].*member).text();
        };
    };
    // The name column also takes the list's spare width beside the scroll bar.
    return {{"顺序", 36,
             [](int row) {
                 // Rows are zero-based and the order column is one-based: row 0 shows "1".
                 return QByteArray::number(row + 1);
             }},
            {"曲目名称", 82, text(&TMusicInfoRec::mc)},
            {"曲目类型", 60, text(&TMusicInfoRec::fl)},
            {"曲目演唱", 60, text(&TMusicInfoRec::yc)},
            {"曲目风格", 60, text(&TMusicInfoRec::fg)},
            {"曲目年代", 60, text(&TMusicInfoRec::sj)},
            {"曲目地区", 60, text(&TMusicInfoRec::ly)}};
}

} // namespace

// The minimum size is applied first, so that Anchors below records 705 x 377 as the size the
// hard-coded geometries were laid out for.
CreateAlbumPanel::CreateAlbumPanel(AppContext& context, QWidget* parent)
    : WorkPanel(context, parent), composer_(context.library) {
    setMinimumSize(705, 377);
    resize(minimumSize());
    anchors_ = new Anchors(this, size());
    buildAlbumStep();
    buildMusicStep();
    buildTypeAndFolderSteps();
}

void CreateAlbumPanel::buildAlbumStep() {
    Pnl_ListTS =
        heading(this, "Pnl_ListTS", QStringLiteral("① 选择准备生成的像册"), QRect(0, 0, 705, 20));
    anchors_->add(Pnl_ListTS, kWider);

    auto* bar = new QFrame(this);
    bar->setGeometry(0, 24, 462, 28);
    bar->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    MakeLabel(bar, QStringLiteral("  选择像册："), QRect(2, 3, 76, 22));
    CPmcCmb = new QComboBox(bar);
    CPmcCmb->setObjectName(QStringLiteral("CPmcCmb"));
    CPmcCmb->setGeometry(80, 3, 200, 22);
    // activated fires only on a user's choice, not when enter() refills the combo box, which is
    // why enter() calls P_CPSelectShow itself.
    connect(CPmcCmb, &QComboBox::activated, this, &CreateAlbumPanel::CPmcCmbChange);

    // Two columns: the album and its music on the left, how much of its
    // catalogue is entered on the right.
    const int left = 8, right = 236, rowH = 19, top = 56;
    // Places a caption at column x and a bold value right after it, the pair 214 pixels wide. Row
    // 2 lies at y = 56 + 2 × 19 = 94.
    auto pair = [&](int x, int row, const char* caption, const char* name, int captionW) {
        MakeLabel(this, QString::fromUtf8(caption), QRect(x, top + row * rowH, captionW, rowH));
        return value(this, name, QRect(x + captionW, top + row * rowH, 214 - captionW, rowH));
    };
    CMCLab = pair(left, 0, "已选像册名称：", "CMCLab", 86);
    CZSLab = pair(left, 1, "像册图片总数：", "CZSLab", 86);
    CYYLab = pair(left, 2, "已选择背景音乐的数量：", "CYYLab", 134);
    MakeLabel(this, QStringLiteral("其中"), QRect(right, top, 40, rowH));
    struct EnteredCount {
        const char* field;
        const char* caption;
        const char* name;
    };
    // Row 0 of the right column holds "其中", so these counts take rows 1 to 4. Each label is kept
    // with its field name so P_CPSelectShow can fill it through AlbumStats::enteredIn.
    const EnteredCount counts[] = {
        {"title", "已输入题目的图片数量：", "CTMLab"},
        {"category", "已输入分类的图片数量：", "CFLLab"},
        {"date", "已输入时间的图片数量：", "CSJLab"},
        {"place", "已输入地点的图片数量：", "CDDLab"},
    };
    int row = 1;
    for (const EnteredCount& count : counts)
        enteredLabels_.emplace_back(count.field,
                                    pair(right + 14, row++, count.caption, count.name, 134));
    // After the loop, row is 5: y = 56 + 95 = 151, ending at 170, just above the browse bar at
    // 176.
    CSMLab = pair(right + 14, row, "已输入说明的图片数量：", "CSMLab", 134);

    auto* browse = new QFrame(this);
    browse->setGeometry(0, 176, 462, 26);
    browse->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    MakeLabel(browse, QStringLiteral("  查看已选像册的图片"), QRect(2, 2, 150, 22));
    CPSeePrevBtn = MakeSymbolButton(browse, "CPSeePrevBtn", SymbolShape::Back,
                                    QStringLiteral("查看上张图片"), QRect(300, 3, 40, 20));
    CNowPicTSPnl = MakeCaption(browse, "CNowPicTSPnl", QStringLiteral("0"), QRect(344, 3, 60, 20));
    CNowPicTSPnl->setAlignment(Qt::AlignCenter);
    CNowPicTSPnl->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    CPSeeNextBtn = MakeSymbolButton(browse, "CPSeeNextBtn", SymbolShape::Play,
                                    QStringLiteral("查看下张图片"), QRect(408, 3, 40, 20));
    connect(CPSeePrevBtn, &QPushButton::clicked, this, &CreateAlbumPanel::CPSeePrevBtnClick);
    connect(CPSeeNextBtn, &QPushButton::clicked, this, &CreateAlbumPanel::CPSeeNextBtnClick);

    // In a larger window the picture takes the extra width and half the extra
    // height; the music list under it the other half.
    CPPnl =
        new PicturePreview(this, "CPPnl", "CPImg", QRect(466, 23, 237, 178), QColor(48, 52, 60));
    anchors_->add(browse, Follow::Down(0.5, 0.5));
    anchors_->add(CPPnl, Follow{0, 1, 0, 0.5});
    // A sharper picture for the new size once the window stops changing.
    auto* sharpen = new QTimer(this);
    // Single-shot and restarted on every resize, so the picture is reloaded only once, 150 ms
    // after the last size change.
    sharpen->setSingleShot(true);
    sharpen->setInterval(150);
    // qOverload<> selects the argument-free QTimer::start.
    connect(CPPnl, &PicturePreview::resized, sharpen, qOverload<>(&QTimer::start));
    connect(sharpen, &QTimer::timeout, this, [this] {
        // When nothing is shown (no record, or a failed load), no reload is attempted.
        if (CPPnl->showsPicture())
            P_ShowPicture();
    });
}

void CreateAlbumPanel::buildMusicStep() {
    // Empty here; P_MusicCaption writes the text on entry and whenever the list's current row or
    // ticks change.
    CMListTSPnl = heading(this, "CMListTSPnl", QString(), QRect(0, 206, 462, 22));
    // The preview lies over the heading's right end, beside the counts.
    CMPlayTSShape = new IndicatorShape(this);
    CMPlayTSShape->setObjectName(QStringLiteral("CMPlayTSShape"));
    CMPlayTSShape->move(368, 215);
    CMPrevBtn = MakeSymbolButton(this, "CMPrevBtn", SymbolShape::Previous,
                                 QStringLiteral("播放上一首音乐"), QRect(386, 208, 24, 18));
    CMPlayBtn =
        MakeSymbolButton(this, "CMPlayBtn", SymbolShape::Play, QString(), QRect(411, 208, 24, 18));
    CMNextBtn = MakeSymbolButton(this, "CMNextBtn", SymbolShape::Next,
                                 QStringLiteral("播放下一首音乐"), QRect(436, 208, 24, 18));

    // The table is built on composer_.musicTicks() and reads composer_'s catalogue, so the ticks
    // made here are the choice that composer_.order() later uses.
    CMLst = new TickedList(
        "CMLst", new TickedTable(composer_.musicTicks(), AlbumMusicColumns(composer_), nullptr),
        this);
    CMLst->setGeometry(0, 228, 462, 149);
    CMLst->widenColumnsPast(462);
    anchors_->add(CMListTSPnl, kWider.andDown(0.5, 0.5));
    anchors_->add({CMPlayTSShape, CMPrevBtn, CMPlayBtn, CMNextBtn}, Follow{1, 1, 0.5, 0.5});
    anchors_->add(CMLst, kWider.andDown(0.5, 1));
    // With the keyboard focus the list's border turns the selection's colour and
    // thickens inwards, so that the rows keep their place.
    CMLst->setStyleSheet(QStringLiteral(
        "QTableView#CMLst { border: 1px solid palette(mid); padding: 1px; }"
        "QTableView#CMLst:focus { border: 2px solid palette(highlight); padding: 0; }"));
    connect(CMLst, &TickedList::currentChanged, this, &CreateAlbumPanel::CMLstChange);
    connect(CMLst, &TickedList::clickedAnywhere, this, &CreateAlbumPanel::CMLstClick);
    // A tick changes the model's data, so the counts and caption are refreshed through CMLstChange
    // just as for a new current row.
    connect(CMLst->model(), &QAbstractItemModel::dataChanged, this, &CreateAlbumPanel::CMLstChange);

    // The file is looked up only when playback needs it; currentMusicFile reports a failed lookup
    // itself and returns an empty path.
    preview_ = new MusicPreview(
        *context_.player, context_.prompts, CMPlayBtn, CMPlayTSShape,
        {QStringLiteral("播放当前曲目"), QStringLiteral("停止播放"),
         QStringLiteral("播放列表中的当前音乐")},
        [this] { return currentMusicFile(); }, this);
    preview_->timer()->setObjectName(QStringLiteral("CMTimer"));
    // The preview's previous/next steps use these: the current row, the row count, and a move that
    // makes a row current and scrolls it into view.
    preview_->setTracks({[this] { return currentMusicRow(); },
                         [this] { return CMLst->model()->rowCount(); },
                         [this](int row) {
                             makeMusicCurrent(row);
                             P_CMListPosition();
                         }});
    connect(CMPrevBtn, &QPushButton::clicked, this, &CreateAlbumPanel::CMPrevBtnClick);
    connect(CMNextBtn, &QPushButton::clicked, this, &CreateAlbumPanel::CMNextBtnClick);

    CMMenu = new QMenu(this);
    CMMenu->setObjectName(QStringLiteral("CMMenu"));
    connect(MakeMenuItem(CMMenu, "CMAllChecked", QStringLiteral("全部曲目选择状态")),
            &QAction::triggered, this, &CreateAlbumPanel::CMAllCheckedClick);
    connect(MakeMenuItem(CMMenu, "CMAllUnChecked", QStringLiteral("全部曲目非选状态")),
            &QAction::triggered, this, &CreateAlbumPanel::CMAllUnCheckedClick);
    CMLst->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(CMLst, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { CMMenu->popup(CMLst->viewport()->mapToGlobal(at)); });
}

void CreateAlbumPanel::buildTypeAndFolderSteps() {
    // The right column starts at 466 and is 239 wide, ending at the panel's 705-pixel edge.
    const int x = 466, w = 239;
    // In a larger window the column keeps to the right: the type beside the
    // music list's heading, the folder and the buttons at the foot.
    const Follow typeStep{1, 1, 0.5, 0.5};
    anchors_->add(
        heading(this, nullptr, QStringLiteral("③ 选择像册生成类型"), QRect(x, 206, w, 20)),
        typeStep);
    // A radio button with a grey note 16 pixels below it, both anchored together. CBZRadio sits at
    // y 227 with its note at 243; CYHRadio sits at 259.
    auto radio = [&](const char* name, const char* caption, const char* note, int y) {
        auto* button = new QRadioButton(QString::fromUtf8(caption), this);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(x + 6, y, w - 8, 18);
        QLabel* explain =
            MakeLabel(this, QString::fromUtf8(note), QRect(x + 26, y + 16, w - 28, 15));
        explain->setStyleSheet(QStringLiteral("color: rgb(96, 96, 96);"));
        anchors_->add({button, explain}, typeStep);
        return button;
    };
    CBZRadio = radio("CBZRadio", "标准完全类型", "适合已输入了完整的图片音乐信息", 227);
    CYHRadio = radio("CYHRadio", "音乐收藏类型", "适合以收藏音乐为主同时欣赏图片", 259);
    CBZRadio->setChecked(true);

    // The video rides along with either type, in the size chosen beside it.
    CVideoChk = new QCheckBox(QStringLiteral("同时生成手机视频"), this);
    CVideoChk->setObjectName(QStringLiteral("CVideoChk"));
    CVideoChk->setToolTip(
        QStringLiteral("同时生成视频，可以用手机和聊天软件发送：像册中的图片、说明和背景音乐，"
                       "写成像册文件夹中以像册名称命名的 MP4 文件"));
    CVideoChk->setGeometry(x + 6, 291, w - 70, 18);
    CVideoSizeCmb = new QComboBox(this);
    CVideoSizeCmb->setObjectName(QStringLiteral("CVideoSizeCmb"));
    // The item data is the frame size that CCreateBtnClick reads through currentData().toSize().
    CVideoSizeCmb->addItem(QStringLiteral("720p"), QSize(1280, 720));
    CVideoSizeCmb->addItem(QStringLiteral("1080p"), QSize(1920, 1080));
    CVideoSizeCmb->setToolTip(QStringLiteral("视频画面大小：720p 文件较小，1080p 更清晰"));
    CVideoSizeCmb->setGeometry(x + w - 62, 290, 62, 20);
    // The size choice is disabled while the video box is unticked; toggled keeps the two in step.
    CVideoSizeCmb->setEnabled(false);
    connect(CVideoChk, &QCheckBox::toggled, CVideoSizeCmb, &QWidget::setEnabled);
    anchors_->add({CVideoChk, CVideoSizeCmb}, typeStep);

    anchors_->add(
        heading(this, nullptr, QStringLiteral("④ 选择像册生成路径"), QRect(x, 312, w, 18)),
        kToCorner);
    CAlbumPathPnl =
        MakeCaption(this, "CAlbumPathPnl", outputFolderAtStart(), QRect(x, 331, 172, 20));
    CAlbumPathPnl->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    CSelectPathBtn = MakeButton(this, "CSelectPathBtn", QStringLiteral("浏览..."));
    CSelectPathBtn->setToolTip(QStringLiteral("选择像册生成路径"));
    CSelectPathBtn->setGeometry(x + 175, 330, 64, 22);
    connect(CSelectPathBtn, &QPushButton::clicked, this, &CreateAlbumPanel::CSelectPathBtnClick);

    CCreateBtn = MakeButton(this, "CCreateBtn", QStringLiteral("开始生成像册"));
    CCreateBtn->setGeometry(x, 353, 136, 24);
    connect(CCreateBtn, &QPushButton::clicked, this, &CreateAlbumPanel::CCreateBtnClick);
    CExitBtn = MakeButton(this, "CExitBtn", QStringLiteral("返回主界面"));
    CExitBtn->setGeometry(x + 140, 353, 99, 24);
    connect(CExitBtn, &QPushButton::clicked, this, &CreateAlbumPanel::CExitBtnClick);
    anchors_->add({CAlbumPathPnl, CSelectPathBtn, CCreateBtn, CExitBtn}, kToCorner);
}

void CreateAlbumPanel::enter() {
    // Both are cleared so that each visit reports a broken picture anew.
    reportedPictures_.clear();
    pictureFailures_.clear();
    composer_.clear();
    {
        BusyScope busy(context_.busy, composer_.entryMaximum());
        // While the busy state lasts, P_ShowPicture only collects failures. The flag is restored
        // when this block ends, before reportPictureFailures runs.
        QScopedValueRollback defer(deferReports_, true);
        busy.run([&](const Progress& progress) { composer_.load(progress); });
        CPmcCmb->clear();
        // Album names are GBK bytes, decoded for display. The combo index matches the index in
        // composer_.albums() that P_CPSelectShow passes to choose().
        for (const QByteArray& name : composer_.albums())
            CPmcCmb->addItem(FromGbk(name));
        CPmcCmb->setCurrentIndex(0);
        // Called directly, because setting the index from code does not emit activated.
        P_CPSelectShow();

        const bool music = composer_.hasMusicCatalogue();
        CMLst->setEnabled(music);
        for (QPushButton* b : {CMPlayBtn, CMPrevBtn, CMNextBtn})
            b->setEnabled(music);
        // The first music row is made current when the list has any rows.
        if (CMLst->model()->rowCount() > 0)
            makeMusicCurrent(0);
        CYYLab->setText(QString::number(composer_.tickedCount()));
        P_MusicCaption();
        // Each visit starts with the standard type, whatever was chosen before.
        CBZRadio->setChecked(true);
    }
    reportPictureFailures();
}

// ---- Step 1: the album and its pictures ----

void CreateAlbumPanel::CPmcCmbChange(int) {
    P_CPSelectShow();
}

void CreateAlbumPanel::P_CPSelectShow() {
    // The composer is told the combo index, and the labels are filled from its statistics for that
    // album.
    composer_.choose(CPmcCmb->currentIndex());
    const AlbumStats& s = composer_.stats();
    CMCLab->setText(FromGbk(s.name));
    CZSLab->setText(QString::number(s.total));
    for (const auto& [field, label] : enteredLabels_)
        label->setText(QString::number(s.enteredIn(field)));
    CSMLab->setText(QString::number(s.described));
    P_ShowPicture();
}

void CreateAlbumPanel::CPSeeNextBtnClick() {
    // next() and previous() return false at either end, and the display is then left as it is.
    if (composer_.next())
        P_ShowPicture();
}

void CreateAlbumPanel::CPSeePrevBtnClick() {
    if (composer_.previous())
        P_ShowPicture();
}

void CreateAlbumPanel::P_ShowPicture() {
    // The preview is cleared first, so a failed load leaves it empty. The ordinal and the buttons
    // are updated even when no picture is shown.
    CPPnl->clearPicture();
    CNowPicTSPnl->setText(QString::number(composer_.ordinal()));
    P_BrowseButtons();
    const int record = composer_.shown();
    // A negative record means there is no picture to show, for example in an empty album.
    if (record < 0)
        return;
    const QByteArray id = composer_.pictures()[size_t(record)].fileId.text();
    try {
        // The picture is loaded at the preview's current size; this is why the resize timer
        // reloads it.
        CPPnl->showPicture(LoadPicture(context_.library.storedPicturePath(id), CPPnl->size()));
    } catch (const AppError& e) {
        // Browsing goes on past a broken picture; each is told once per visit,
        // and on entry only once the busy state is over.
        if (reportedPictures_.contains(id))
            return;
        reportedPictures_.insert(id);
        pictureFailures_
            << QStringLiteral("图片\"%1\"无法显示：\n%2").arg(FromGbk(TrimText(id)), e.text());
        // While deferred, the message waits in pictureFailures_ until enter() shows it.
        if (!deferReports_)
            reportPictureFailures();
    }
}

void CreateAlbumPanel::P_BrowseButtons() {
    CPSeePrevBtn->setEnabled(composer_.canPrevious());
    CPSeeNextBtn->setEnabled(composer_.canNext());
}

void CreateAlbumPanel::reportPictureFailures() {
    // The list is emptied before the message is shown, and the failures are joined with blank
    // lines into a single message.
    const QStringList failures = std::exchange(pictureFailures_, {});
    if (!failures.isEmpty())
        context_.prompts.message(failures.join(QStringLiteral("\n\n")));
}

// ---- Step 2: the background music ----

int CreateAlbumPanel::currentMusicRow() const {
    return CMLst->currentRow();
}

void CreateAlbumPanel::makeMusicCurrent(int row) {
    CMLst->makeCurrent(row);
}

// Returns an empty path when no row is current or when the library lookup throws; in the latter
// case the error is shown here.
QString CreateAlbumPanel::currentMusicFile() {
    const int row = currentMusicRow();
    if (row < 0)
        return {};
    try {
        return context_.library.musicFilePath(composer_.music()[size_t(row)].fileName.text());
    } catch (const AppError& e) {
        context_.prompts.error(e.text());
        return {};
    }
}

void CreateAlbumPanel::P_MusicCaption() {
    const QString head = QStringLiteral("② 为准备生成的像册选择背景音乐");
    // With no music catalogue the heading reads "none yet". Otherwise it gives the row total and
    // the ticked count: 12 rows with 3 ticked show "( 共12首，已选3首 )".
    if (!composer_.hasMusicCatalogue()) {
        CMListTSPnl->setText(head + QStringLiteral("( 暂无曲目 )"));
        return;
    }
    const int m = CMLst->model()->rowCount();
    const int count = composer_.tickedCount();
    CMListTSPnl->setText(head + (count > 0
                                     ? QStringLiteral("( 共%1首，已选%2首 )").arg(m).arg(count)
                                     : QStringLiteral("( 共%1首，暂时未选 )").arg(m)));
}

void CreateAlbumPanel::CMLstChange() {
    // Nothing is refreshed without a current row. Otherwise any change of row or tick stops a
    // playing preview.
    if (currentMusicRow() < 0)
        return;
    preview_->StopIfPlaying();
    CYYLab->setText(QString::number(composer_.tickedCount()));
    P_MusicCaption();
}

void CreateAlbumPanel::CMLstClick() {
    preview_->StopIfPlaying();
    // A click anywhere, even below the rows, makes row 0 current when no row is.
    if (CMLst->model()->rowCount() > 0 && currentMusicRow() < 0)
        makeMusicCurrent(0);
    P_CMListPosition();
}

void CreateAlbumPanel::P_CMListPosition() {
    CMLst->showCurrent();
}

void CreateAlbumPanel::CMAllCheckedClick() {
    composer_.setAllTicked(true);
}

void CreateAlbumPanel::CMAllUnCheckedClick() {
    composer_.setAllTicked(false);
}

void CreateAlbumPanel::CMPrevBtnClick() {
    preview_->Previous();
}

void CreateAlbumPanel::CMNextBtnClick() {
    preview_->Next();
}

// ---- Steps 3 and 4, generation and leaving ----

void CreateAlbumPanel::CSelectPathBtnClick() {
    const QString chosen = context_.prompts.chooseFolder(QStringLiteral("请选择像册生成路径"));
    // An empty result means the dialog was dismissed, and the old path stays.
    if (chosen.isEmpty())
        return;
    const QString old = CAlbumPathPnl->text().trimmed();
    QString path = chosen.trimmed().isEmpty() ? old : QDir::toNativeSeparators(chosen.trimmed());
    // Drive A is a floppy drive: refused without a word.
    if (path.startsWith(QLatin1Char('A')))
        path = old;
    // The leading space is restored, matching outputFolderAtStart.
    CAlbumPathPnl->setText(QLatin1Char(' ') + path);
}

void CreateAlbumPanel::CCreateBtnClick() {
    // An empty QSize in AlbumOrder::video means no video is written.
    const QSize video = CVideoChk->isChecked() ? CVideoSizeCmb->currentData().toSize() : QSize();
    // The order borrows composer_'s vectors, so composer_ must stay unchanged until write returns.
    // The path panel's text goes in as shown, leading space included.
    const AlbumOrder order =
        composer_.order(CYHRadio->isChecked() ? AlbumType::MusicCollection : AlbumType::Standard,
                        CAlbumPathPnl->text(), video);
    const AlbumWriter writer(context_.library, order);
    AlbumResult result;
    // The writer reads this flag between files and frames; runCancellable is handed it to set.
    std::atomic<bool> cancel = false;
    const bool written = RunGuarded(context_.prompts, [&] {
        BusyScope busy(context_.busy, writer.maximum());
        // The preview is stopped before writing starts.
        preview_->StopIfPlaying();
        busy.runCancellable(
            [&](const Progress& progress) { result = writer.write(progress, &cancel); }, cancel);
    });
    // When the guarded run does not complete, nothing further is reported.
    if (!written)
        return;
    // Per AlbumWriter, a cancel before the album is whole removes its folder, so there is nothing
    // to show or open.
    if (result.cancelled) {
        context_.prompts.message(QStringLiteral("像册生成已取消，没有留下像册文件夹。"));
        return;
    }
    const QString folder = QDir::toNativeSeparators(result.folder);
    QString text = QStringLiteral("像册生成完毕，在 ") + folder + QStringLiteral("中！\n\n") +
                   QStringLiteral("在任何电脑或手机上，用浏览器打开其中的 %1 就能观看这本像册。")
                       .arg(folder + QDir::separator() + QStringLiteral("index.html"));
    if (result.video)
        text += QStringLiteral("\n\n") + videoText(*result.video);
    context_.prompts.message(text);
    // Gaps are told after the summary, and the offer to open comes last.
    if (!result.gaps.empty())
        context_.prompts.message(gapsText(result.gaps));
    offerToOpen(result);
}

// After everything about the album is told: the viewer or the page then opens
// over the window with nothing left to read behind it.
void CreateAlbumPanel::offerToOpen(const AlbumResult& album) {
    // When there is nothing the album can be opened with, no question is asked.
    const std::vector<AlbumOpening> openings = AlbumOpenings(album);
    if (openings.empty())
        return;
    QStringList choices;
    for (const AlbumOpening& opening : openings)
        choices << opening.text;
    const std::optional<int> chosen =
        context_.prompts.choose(QStringLiteral("要现在打开这本像册吗？"), choices);
    // A dismissed question, or an index outside the listed openings, opens nothing.
    if (!chosen || *chosen < 0 || size_t(*chosen) >= openings.size())
        return;
    const AlbumOpening& opening = openings[size_t(*chosen)];
    // A failed opening is reported with the opening's own path.
    if (!OpenAlbum(opening, album.folder, *context_.opener))
        context_.prompts.error(
            QStringLiteral("无法打开 %1。").arg(QDir::toNativeSeparators(opening.path)));
}

void CreateAlbumPanel::CExitBtnClick() {
    // Playback is stopped and the album state and display are cleared, so the next enter() starts
    // fresh, before finished is emitted.
    preview_->StopIfPlaying();
    composer_.clear();
    CPmcCmb->clear();
    CPPnl->clearPicture();
    emit finished();
}
