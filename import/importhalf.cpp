/*
 * Holds the part that the picture and music halves of the import panel share. From a HalfLayout it
 * builds a list view over an ImportList model, the caption bar, the up and down buttons, the popup
 * menu, the load and save buttons and the default box, and registers each with Anchors so it
 * follows window growth. The model's current row is the one that counts. The view's currentChanged
 * writes it into the model unless syncing_ is set, and the model's currentChanged calls syncView,
 * which sets syncing_ while it moves the view so the two never feed back into each other. Every
 * model change (load, clear, remove, replace) runs under syncing_ and ends with one syncView.
 * Loading appends the files, probes the new ones on workers inside a BusyScope, then marks
 * problems and damage on the model here and returns one message about them.
 */
#include "import/importhalf.h"

#include "import/importlist.h"
#include "import/importsave.h"
#include "media/readproblem.h"
#include "store/error.h"
#include "store/parallel.h"
#include "toolkit/anchors.h"
#include "toolkit/busy.h"
#include "toolkit/preview.h"
#include "toolkit/widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

namespace {

// The current entry stays marked: a click beside the entries or a Ctrl-click on
// the marked one would otherwise unmark it.
class FileListView : public QListView {
public:
    using QListView::QListView;
    // Called after the base class has handled the release, so the handler sees the selection the
    // click left.
    std::function<void()> leftClicked; // anywhere in the list, on an entry or not

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        QListView::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && leftClicked)
            leftClicked();
    }
    // An invalid index (a click beside the entries) or the already selected one gives NoUpdate, so
    // with SingleSelection no click can leave the list without a marked entry. Every other index
    // gets the view's usual command.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        if (!index.isValid() || selectionModel()->isSelected(index))
            return QItemSelectionModel::NoUpdate;
        return QListView::selectionCommand(index, event);
    }
};

// A long path gives way in its folders: the file name stays whole as long as it
// fits at all.
class PathDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QFontMetrics metrics(option->font);
        const QString path = QDir::toNativeSeparators(option->text);
        // The text's room is the cell minus the icon and a 30 px margin. For example, a 340 px
        // cell with a 14 px icon leaves 296 px.
        const int room = option->rect.width() - option->decorationSize.width() - 30;
        if (metrics.horizontalAdvance(path) <= room) {
            option->text = path;
            return;
        }
        // The name comes from the original text, and the folder is cut from the native path by the
        // name's length. This works because native separators are single characters, so both
        // strings are the same length.
        const QString name = QFileInfo(option->text).fileName();
        const QString folder = path.left(path.size() - name.size());
        // With 296 px of room and a 120 px name, the folder is squeezed into 176 px and the whole
        // name follows. If no more than the width of "……" remains, the name itself is elided in
        // the middle to the full room.
        const int left = room - metrics.horizontalAdvance(name);
        option->text = left > metrics.horizontalAdvance(QStringLiteral("……"))
                           ? metrics.elidedText(folder, Qt::ElideMiddle, left) + name
                           : metrics.elidedText(name, Qt::ElideMiddle, room);
        // The text already fits, so the view must not elide it a second time.
        option->textElideMode = Qt::ElideNone;
    }
};

} // namespace

ImportHalf::ImportHalf(AppContext& context, const HalfLayout& layout, QWidget* parent)
    : QWidget(parent), context_(context), layout_(layout), kind_(layout.kind) {
    resize(layout.size);
    // Anchors records the half's starting size; later growth is measured from it.
    anchors_ = new Anchors(this, size());
    MakeTitle(this, layout.title, QRect(layout.list.left(), 4, 330, 20));
    const QString prefix = QLatin1String(layout.prefix);
    // Object names are the half's prefix plus a suffix, as Latin-1 bytes. For example, "AP" +
    // "Lst" gives "APLst".
    const auto name = [&](const char* suffix) {
        return (prefix + QLatin1String(suffix)).toLatin1();
    };
    // The caption bar is 20 px high and sits 1 px above the list. The picture list's top of 47
    // puts the bar at y 26.
    const QRect bar(layout.list.left(), layout.list.top() - 21, layout.list.width(), 20);
    caption_ = MakeListCaption(this, name("ListTSPnl").constData(), bar);

    list_ = new ImportList(this);
    auto* view = new FileListView(this);
    // A left click anywhere in the list is passed on to the half's virtual listClicked.
    view->leftClicked = [this] {
        listClicked();
    };
    view_ = view;
    view_->setObjectName(QLatin1String(name("Lst")));
    view_->setModel(list_);
    view_->setGeometry(layout.list);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setUniformItemSizes(true);
    view_->setIconSize(QSize(14, 14));
    view_->setItemDelegate(new PathDelegate(view_));
    view_->setContextMenuPolicy(Qt::CustomContextMenu);

    upButton_ = new SymbolButton(SymbolShape::Up, this);
    upButton_->setObjectName(QLatin1String(name("FileUpBtn")));
    upButton_->setToolTip(QStringLiteral("当前文件调整到前面"));
    // QRect::right() is left + width − 1. For the picture half that is 10 + 340 − 1 = 349, so up
    // goes at x 307 and down at x 328, each 20 wide.
    upButton_->setGeometry(bar.right() - 42, bar.top() + 1, 20, 18);
    downButton_ = new SymbolButton(SymbolShape::Down, this);
    downButton_->setObjectName(QLatin1String(name("FileDownBtn")));
    downButton_->setToolTip(QStringLiteral("当前文件调整到后面"));
    downButton_->setGeometry(bar.right() - 21, bar.top() + 1, 20, 18);

    loadButton_ = MakeButton(this, name("LoadBtn").constData(), layout.loadText);
    loadButton_->setGeometry(layout.loadButton);
    saveButton_ = MakeButton(this, name("SaveBtn").constData(), layout.saveText);
    saveButton_->setGeometry(layout.saveButton);
    // The caption widens with the window and up and down move with its right edge. The view widens
    // and grows by the layout's listDown share of the extra height. The load and save buttons
    // split the extra width between them and move down with the bottom.
    anchors_->add(caption_, kWider);
    anchors_->add({upButton_, downButton_}, kToRight);
    anchors_->add(view_, kWider.andDown(0, layout.listDown));
    anchors_->add(loadButton_, Follow{0, 0.5, 1, 1});
    anchors_->add(saveButton_, Follow{0.5, 1, 1, 1});

    menu_ = new QMenu(this);
    menu_->setObjectName(QLatin1String(name("Menu")));
    allTicked_ = MakeMenuItem(menu_, name("AllChecked").constData(),
                              QStringLiteral("全部%1文件选择状态").arg(kind_));
    allUnticked_ = MakeMenuItem(menu_, name("AllUnChecked").constData(),
                                QStringLiteral("全部%1文件非选状态").arg(kind_));
    menu_->addSeparator();
    removeCurrent_ = MakeMenuItem(menu_, name("DelNowFile").constData(),
                                  QStringLiteral("撤出列表当前%1文件").arg(kind_));
    removeAll_ = MakeMenuItem(menu_, name("DelAllFile").constData(),
                              QStringLiteral("撤出列表全部%1文件").arg(kind_));
    // Delete takes the current entry out of the list, as the menu does; the
    // menu shows the key beside the entry.
    removeCurrent_->setShortcut(QKeySequence::Delete);
    removeCurrent_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    view_->addAction(removeCurrent_);
    // setActive enables and disables these together; the header allows a half to add its own.
    listButtons_ = {upButton_, downButton_, saveButton_};

    connect(view_, &QListView::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(view_->viewport()->mapToGlobal(at)); });
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                // While syncing_ is set the change came from the model itself, and writing it back
                // would repeat it.
                if (syncing_)
                    return;
                // An invalid index, for example after the selection is cleared, becomes -1,
                // meaning no current entry.
                list_->setCurrent(index.isValid() ? index.row() : -1);
                currentPicked();
            });
    connect(list_, &ImportList::currentChanged, this, &ImportHalf::syncView);
    connect(loadButton_, &QPushButton::clicked, this, &ImportHalf::LoadBtnClick);
    connect(saveButton_, &QPushButton::clicked, this, &ImportHalf::SaveBtnClick);
    connect(upButton_, &QPushButton::clicked, this, &ImportHalf::FileUpBtnClick);
    connect(downButton_, &QPushButton::clicked, this, &ImportHalf::FileDownBtnClick);
    connect(allTicked_, &QAction::triggered, this, &ImportHalf::AllCheckedClick);
    connect(allUnticked_, &QAction::triggered, this, &ImportHalf::AllUnCheckedClick);
    connect(removeCurrent_, &QAction::triggered, this, &ImportHalf::DelNowFileClick);
    connect(removeAll_, &QAction::triggered, this, &ImportHalf::DelAllFileClick);
}

void ImportHalf::addDefault(const DefaultField& entry, const QString& blank,
                            QString (*problem)(const QString& value)) {
    const DefaultGrid& grid = layout_.grid;
    // Worked through for the music year line: left = 6 + 1·170 = 176, top = 226 + 1·26 = 252, and
    // the box starts after the 76 px switch.
    const int left = grid.left + entry.column * grid.columnStep;
    const int top = grid.top + entry.row * grid.rowStep;
    // The widget pointers start null; picks stays null for a line without a pick list, and the
    // other methods test it.
    DefaultLine line{&entry, blank, nullptr, nullptr, nullptr};
    line.on = MakeSwitch(this, entry.check, QString::fromUtf8(entry.caption),
                         QRect(left, top, grid.switchWidth, 20));
    const QRect box(left + grid.switchWidth, top, grid.boxWidth, 20);
    // The columns share the box's extra width; the lines follow the list's bottom.
    const int columns = grid.columnStep > 0 ? 2 : 1;
    const double share = layout_.defaultsSpan / columns;
    const double from = layout_.defaultsFrom + entry.column * share;
    const double down = layout_.listDown;
    // The switch only moves, right across to its column's start and down with the list's bottom;
    // it never widens.
    anchors_->add(line.on, Follow{from, from, down, down});
    if (entry.mask) {
        QLineEdit* edit = MakeMaskedBox(this, entry.edit, QString::fromUtf8(entry.mask), blank, box,
                                        entry.normalise, problem);
        // textEdited is emitted for the user's edits and not for setText. On each edit the box's
        // text is normalised and put back with the cursor kept in place.
        connect(edit, &QLineEdit::textEdited, this, [edit, normalise = entry.normalise] {
            ReplaceKeepingCursor(edit, normalise(MaskedBoxText(edit)));
        });
        line.edit = edit;
    } else {
        // A line with a pick list leaves the right 18 px of its box to the list's arrow.
        line.edit = MakeEdit(this, entry.edit, entry.list ? box.adjusted(0, 0, -18, 0) : box);
    }
    if (entry.list) {
        QComboBox* picks = MakeDropDown(this, entry.list, line.edit, entry.listTyped);
        // Picking an entry copies its text into the edit. The edit is the connection's context, so
        // the connection ends with it.
        connect(picks, &QComboBox::activated, line.edit,
                [picks, edit = line.edit](int index) { edit->setText(picks->itemText(index)); });
        line.picks = picks;
        anchors_->add(picks, Follow{from, from + share, down, down});
    }
    // Masked boxes keep their width; plain edits widen by their column's share, as their pick list
    // does.
    anchors_->add(line.edit, entry.mask ? Follow{from, from, down, down}
                                        : Follow{from, from + share, down, down});
    // entry points into layout_.defaults, which outlives the half when the layout comes from
    // PictureHalfLayout or MusicHalfLayout.
    defaults_.push_back(line);
}

void ImportHalf::showChoices(QComboBox* picks, const ChoiceList& choices) {
    FillChoices(picks, choices.items());
}

// Gives one item per line, in table order: the field's name, its switch state and its text. A
// masked box's text goes through MaskedBoxText.
ImportDefaults ImportHalf::defaultTexts() const {
    ImportDefaults texts;
    for (const DefaultLine& line : defaults_)
        texts.push_back({line.entry->field, line.on->isChecked(),
                         line.entry->mask ? MaskedBoxText(line.edit) : line.edit->text()});
    return texts;
}

void ImportHalf::clearDefaults(bool all) {
    for (const DefaultLine& line : defaults_) {
        // A masked box goes back to its field's blank and a plain edit becomes empty.
        if (line.entry->mask)
            line.edit->setText(line.blank);
        else
            line.edit->clear();
        if (all || line.entry->offWhenEmptied)
            line.on->setChecked(false);
        if (all && line.picks)
            line.picks->clear();
    }
}

// Chains setTabOrder pair by pair. For the picture half that is the view, `listControls`, then
// each switch and its edit (with a pick list after it for album and category), then load and save.
void ImportHalf::orderTabs(const QList<QWidget*>& listControls) {
    QList<QWidget*> order{view_};
    order << listControls;
    for (const DefaultLine& line : defaults_) {
        order << line.on << line.edit;
        if (line.picks)
            order << line.picks;
    }
    order << loadButton_ << saveButton_;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void ImportHalf::enter() {
    // The pick lists are filled before the list is emptied.
    readChoices();
    emptyList();
}

void ImportHalf::reset() {
    // emptyList turns off only the offWhenEmptied switches; the clearDefaults(true) after it turns
    // every switch off and empties the pick lists.
    emptyList();
    clearDefaults(true);
}

void ImportHalf::emptyList() {
    // Playback stops before any entry leaves the model. The half's listEmptied hook runs last,
    // once the list and boxes are already blank.
    stopPlaying();
    showEmpty();
    clearDefaults(false);
    listEmptied();
}

bool ImportHalf::hasTicked() const {
    return list_->tickedCount() > 0;
}

void ImportHalf::SaveBtnClick() {
    save();
}

void ImportHalf::FileUpBtnClick() {
    list_->moveUp();
}

void ImportHalf::FileDownBtnClick() {
    list_->moveDown();
}

void ImportHalf::AllCheckedClick() {
    list_->setAllTicked(true);
}

void ImportHalf::AllUnCheckedClick() {
    list_->setAllTicked(false);
}

void ImportHalf::DelNowFileClick() {
    // Without a current entry there is nothing to remove, and nothing else changes.
    if (list_->current() < 0)
        return;
    stopPlaying();
    removeCurrentEntry();
    // Removing the last entry goes through emptyList, so the buttons are disabled and the defaults
    // blanked as after Remove all. Otherwise the half hears of the new current entry.
    if (list_->count() == 0)
        emptyList();
    else
        currentPicked();
}

void ImportHalf::DelAllFileClick() {
    emptyList();
}

void ImportHalf::syncView() {
    // setCurrentIndex below emits currentChanged; the guard stops that from being written back
    // into the model.
    QScopedValueRollback guard(syncing_, true);
    const int row = list_->current();
    if (row < 0) {
        view_->selectionModel()->clear();
        return;
    }
    view_->setCurrentIndex(list_->index(row));
    view_->scrollTo(list_->index(row));
}

void ImportHalf::setActive(bool active) {
    // The menu actions and listButtons_ go on and off together.
    for (QAction* a : {allTicked_, allUnticked_, removeCurrent_, removeAll_})
        a->setEnabled(active);
    for (QWidget* w : listButtons_)
        w->setEnabled(active);
}

void ImportHalf::showCount() {
    // With three files in the picture half the caption reads 图片文件列表(共3个).
    caption_->setText(QStringLiteral("%1文件列表(共%2个)").arg(kind_).arg(list_->count()));
}

void ImportHalf::clearList() {
    // Clearing the model resets the view's current index; the guard keeps that from reaching the
    // model.
    QScopedValueRollback guard(syncing_, true);
    list_->clear();
}

void ImportHalf::showEmpty() {
    clearList();
    setActive(false);
    caption_->setText(QStringLiteral("%1文件列表(暂无)").arg(kind_));
}

bool ImportHalf::removeCurrentEntry() {
    {
        QScopedValueRollback guard(syncing_, true);
        if (!list_->removeCurrent())
            return false;
    }
    syncView();
    showCount();
    return true;
}

QString ImportHalf::loadPaths(const QStringList& paths,
                              const std::function<Probed(const QString&)>& probe,
                              const std::function<QString(const AppError&)>& reason, int threads,
                              BusyScope& busy) {
    // The model appends the chosen files and returns how many rows it added, reporting its
    // progress to the busy scope as it goes.
    int added;
    {
        QScopedValueRollback guard(syncing_, true);
        added = list_->load(paths, [&](int i) { busy.progress(i); });
    }
    // The new rows are the last `added` ones. For example, a count of 5 after adding 3 makes first
    // = 2.
    const int first = list_->count() - added;
    // The workers are given copies of the new paths, so they never read the model.
    QStringList listed;
    for (int row = first; row < list_->count(); ++row)
        listed << list_->entries()[row].path;
    // The files are read on workers while the window goes on painting; the list
    // is marked afterwards, here.
    struct Tried {
        Probed probed;
        QString problem;
    };
    std::vector<Tried> tried;
    busy.run([&](const Progress&) {
        // Each worker calls `probe` and writes only its own Tried. An AppError becomes the text
        // that `reason` gives for it.
        tried = MakeInParallel<Tried>(added, threads, [&](int i) {
            Tried t;
            try {
                t.probed = probe(TrimmedPath(listed[i]));
            } catch (const AppError& e) {
                t.problem = reason(e);
            }
            return t;
        });
    });
    QStringList bad, damaged;
    for (int i = 0; i < added; ++i) {
        const int row = first + i;
        const QString& path = listed[i];
        const Tried& t = tried[size_t(i)];
        if (!t.problem.isEmpty()) {
            list_->setProblem(row, t.problem);
            // The message uses the problem as the model stored it for the row.
            bad << QDir::toNativeSeparators(path) + QLatin1Char('\n') + list_->problem(row);
            continue;
        }
        list_->setTaken(row, t.probed.taken);
        if (!t.probed.damage.isEmpty()) {
            list_->setDamage(row, t.probed.damage);
            damaged << QDir::toNativeSeparators(path) + QLatin1Char('\n') + t.probed.damage;
        }
    }
    // The model's current row may have moved during the guarded load, so the view is brought in
    // step once here.
    syncView();
    setActive(list_->count() > 0);
    showCount();
    QStringList parts;
    if (!bad.isEmpty())
        parts << QStringLiteral("以下%1个文件不能使用，已在列表中标出，不会保存：\n\n")
                         .arg(bad.size()) +
                     bad.join(QStringLiteral("\n\n"));
    if (!damaged.isEmpty())
        parts << QStringLiteral("以下%1个文件似乎不完整或已损坏，已在列表中标出，没有打 √；"
                                "仍要保存的，可以手动打 √：\n\n")
                         .arg(damaged.size()) +
                     damaged.join(QStringLiteral("\n\n"));
    // Unusable files come first, then damaged ones, with a blank line between the parts. When
    // neither kind occurs the result is an empty string.
    return parts.join(QStringLiteral("\n\n"));
}

void ImportHalf::showLeft(const ImportOutcome& outcome, int current) {
    {
        // The model's entries become those the save left, with `current` current; the view follows
        // once after the guard ends.
        QScopedValueRollback guard(syncing_, true);
        list_->replace(outcome.left, current);
    }
    syncView();
    showCount();
}

QString ImportHalf::failureMessage(const QString& head, const ImportOutcome& outcome) {
    // head's %1 is the count saved; each failure follows on its own line.
    return head.arg(outcome.saved) + QLatin1Char('\n') + outcome.failures.join(QLatin1Char('\n'));
}

QString ImportHalf::damagedNote(const ImportOutcome& outcome) {
    if (outcome.damaged.isEmpty())
        return {};
    // Begins with a blank line so the caller can append it to another message.
    return QStringLiteral("\n\n以下图片已保存，但图片数据不完整或已损坏：\n") +
           outcome.damaged.join(QLatin1Char('\n'));
}

QString ImportHalf::stoppedMessage(const ImportOutcome& outcome) {
    QString text = outcome.stopped + QStringLiteral("\n保存中止：已保存的 %1 个文件已移出列表，"
                                                    "其余文件仍留在列表中。")
                                         .arg(outcome.saved);
    if (!outcome.failures.isEmpty())
        text += QLatin1Char('\n') + outcome.failures.join(QLatin1Char('\n'));
    return text;
}

QString PictureProblem(const AppError& error) {
    // The cast gives null for any other kind of AppError, which then gets the general sentence.
    if (const auto* read = dynamic_cast<const ReadError*>(&error))
        return read->reason();
    return QStringLiteral(
               "不是本程序能读取的图片（能读取的是 JPEG、BMP、HEIC、PNG 和 WebP 图片）。\n详情：") +
           error.text();
}

QString MusicProblem(const AppError& error) {
    if (const auto* read = dynamic_cast<const ReadError*>(&error))
        return read->reason();
    return QStringLiteral("音乐文件不能播放。\n详情：") + error.text();
}
