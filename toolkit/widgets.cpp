/*
 * Builds the program's named widgets at fixed positions and gives its text boxes their input
 * rules. Plain edits get a GbkLimit validator, which uses FitInsertion to trim insertions to a GBK
 * byte limit, and a filter that selects a placeholder text when the box is entered. Masked date
 * boxes get a MaskedValueCheck validator and a filter that lets only digits, '-' and '.' through.
 * Text the program itself puts in a box goes through ShowWhole, which first tells the validator to
 * expect it. PicturePreview shows either a centred, scaled picture or a wrapped text on a coloured
 * frame.
 */
#include "toolkit/widgets.h"

#include "media/picture.h"
#include "store/catalogfields.h"
#include "store/textfield.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QTableView>
#include <QToolTip>
#include <algorithm>

namespace {

// Date and year boxes take only digits, "-", "." and the editing keys.
class NumberKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            // Text below 32 or equal to 127 comes from control keys such as Backspace, and keys
            // with no text, such as the arrows, pass as well.
            const bool character =
                !text.isEmpty() && text[0].unicode() >= 32 && text[0].unicode() != 127;
            // Returning true eats the key before the box sees it.
            if (character && !QStringLiteral("0123456789-.").contains(text[0]))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Brings the placeholder's selection: a click places the cursor when the button
// is pressed, so the text is selected when it is released.
class PlaceholderSelection : public QObject {
public:
    explicit PlaceholderSelection(QLineEdit* edit) : QObject(edit), edit_(edit) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A mouse focus only marks the click: the press that follows places the cursor, which
            // would undo a selection made now.
            clicked_ = reason == Qt::MouseFocusReason;
            // Tab and Backtab bring no press, so the placeholder is selected at once.
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                selectPlaceholder();
        } else if (event->type() == QEvent::MouseButtonRelease && clicked_) {
            clicked_ = false;
            // A selection the user dragged out during the click is kept.
            if (!edit_->hasSelectedText())
                selectPlaceholder();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void selectPlaceholder() {
        // Built on first use from the placeholders of all picture and music fields, and compared
        // as GBK bytes.
        static const QList<QByteArray> placeholders = [] {
            QList<QByteArray> texts;
            for (const PictureField& field : PictureFields())
                texts << field.field.placeholder();
            for (const MusicField& field : MusicFields())
                texts << field.field.placeholder();
            return texts;
        }();
        if (placeholders.contains(ToGbk(edit_->text())))
            edit_->selectAll();
    }
    QLineEdit* edit_;
    bool clicked_ = false;
};

// The byte count GbkLimit measures against its limit.
qsizetype GbkBytes(const QString& text) {
    return ToGbk(text).size();
}

} // namespace

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QLabel* MakeCaption(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLabel* MakeCaption(QWidget* parent, const char* name, const QString& text, const QRect& where) {
    QLabel* label = MakeCaption(parent, name, text);
    label->setGeometry(where);
    return label;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& where) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(where);
    return label;
}

QLabel* MakeTitle(QWidget* parent, const QString& text, const QRect& where) {
    QLabel* label = MakeLabel(parent, text, where);
    label->setStyleSheet(QStringLiteral("font-weight: bold; color: rgb(40, 70, 130);"));
    return label;
}

QLabel* MakeListCaption(QWidget* parent, const char* name, const QRect& where) {
    QLabel* label = MakeCaption(parent, name, QString(), where);
    label->setIndent(4);
    label->setStyleSheet(
        QStringLiteral("background: rgb(40, 70, 130); color: white; border-radius: 2px;"));
    return label;
}

QCheckBox* MakeSwitch(QWidget* parent, const char* name, const QString& text, const QRect& where) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(where);
    return box;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QRect& where, int bytes) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(where);
    edit->setValidator(new GbkLimit(bytes, edit));
    // The tooltip states the same byte limit the validator keeps.
    edit->setToolTip(LimitText(bytes));
    // The validator and both filters are children of the edit and go with it.
    edit->installEventFilter(new PlaceholderSelection(edit));
    return edit;
}

QLineEdit* MakeMaskedBox(QWidget* parent, const char* name, const QString& mask,
                         const QString& text, const QRect& where,
                         QString (*normalise)(const QString& boxText),
                         QString (*problem)(const QString& value)) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(where);
    edit->setInputMask(mask);
    edit->setTextMargins(-2, 0, -2, 0);
    // The whole date must fit a narrow box.
    QFont font = edit->font();
    font.setPixelSize(11);
    edit->setFont(font);
    edit->setText(text);
    // Without both functions the box has only its mask and the key filter.
    if (normalise && problem)
        edit->setValidator(new MaskedValueCheck(normalise, problem, edit));
    edit->installEventFilter(new NumberKeys(edit));
    return edit;
}

QComboBox* MakeDropDown(QWidget* parent, const char* name, QLineEdit* over, bool editable) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(editable);
    // The combo lies under the edit and reaches 18 px further right; raising the edit leaves only
    // that strip of the combo, with its arrow, uncovered.
    combo->setGeometry(over->geometry().adjusted(0, 0, 18, 0));
    over->raise();
    return combo;
}

QAction* MakeMenuItem(QMenu* menu, const char* name, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    return action;
}

void FillChoices(QComboBox* combo, const QList<QByteArray>& items, int selected) {
    combo->clear();
    for (const QByteArray& item : items)
        combo->addItem(FromGbk(item));
    combo->setCurrentIndex(selected);
}

void SetUpReportList(QTableView* list, const std::vector<int>& widths) {
    // Whole rows are selected one at a time and never edited in place; Tab leaves the list instead
    // of moving between cells.
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(true);
    list->setWordWrap(false);
    list->setTabKeyNavigation(false);
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(19);
    QHeaderView* header = list->horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    // A minimum above 24 would widen the 24 px tick column.
    header->setMinimumSectionSize(24);
    header->setSectionResizeMode(QHeaderView::Fixed);
    for (int c = 0; c < int(widths.size()); ++c)
        list->setColumnWidth(c, widths[c]);
    // Inactive highlight colours copy the active ones, so the selected row looks the same when the
    // list loses focus.
    QPalette keep = list->palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        keep.setColor(QPalette::Inactive, role, keep.color(QPalette::Active, role));
    list->setPalette(keep);
}

void ShowWhole(QLineEdit* edit, const QString& text) {
    // Qt runs the validator on the program's text as on typing: it must know
    // the text is no insertion.
    if (const auto* limit = dynamic_cast<const GbkLimit*>(edit->validator()))
        limit->expect(text);
    // A box has one validator, so at most one of the two casts finds it.
    if (const auto* check = dynamic_cast<const MaskedValueCheck*>(edit->validator()))
        check->expect(text);
    edit->setText(text);
}

void ReplaceKeepingCursor(QLineEdit* box, const QString& text) {
    // setText puts the cursor at the end, so its position is taken first and put back.
    const int cursor = box->cursorPosition();
    ShowWhole(box, text);
    box->setCursorPosition(cursor);
}

GbkLimit::GbkLimit(int bytes, QLineEdit* edit, const QString& only)
    : QValidator(edit), bytes_(bytes), edit_(edit), only_(only) {}

QValidator::State GbkLimit::validate(QString& input, int& cursor) const {
    // With only_ set, any character outside it makes Qt refuse the whole edit.
    if (!only_.isEmpty() &&
        std::any_of(input.cbegin(), input.cend(), [this](QChar c) { return !only_.contains(c); }))
        return Invalid;
    // last_ is the previous accepted text, from which FitInsertion works out what was inserted.
    if (GbkBytes(input) > bytes_) {
        int end = cursor;
        const QString fitted = FitInsertion(last_, input, bytes_, GbkBytes, &end);
        // A box limited to certain characters is trimmed without a tip.
        if (fitted != input && only_.isEmpty())
            TellLimit(edit_, bytes_);
        input = fitted;
        cursor = end;
    }
    last_ = input;
    // Every text that gets this far is accepted, trimmed or not.
    return Acceptable;
}

MaskedValueCheck::MaskedValueCheck(Normalise normalise, Problem problem, QLineEdit* edit)
    : QValidator(edit), normalise_(normalise), problem_(problem), edit_(edit) {}

QValidator::State MaskedValueCheck::validate(QString& input, int&) const {
    // The box hands over its text with the mask's blank character in unfilled
    // positions; it is "_" in every mask of the program.
    const QString value = normalise_(QString(input).replace(QLatin1Char('_'), QLatin1Char(' ')));
    const QString problem = problem_(value);
    if (problem.isEmpty())
        return Acceptable;
    // No tip when the value equals shown_ normalised the same way.
    if (value != normalise_(shown_))
        TellAt(edit_, problem);
    // Qt takes back an edit that turns an acceptable text into an invalid one,
    // and lets edits of a text that was invalid already go through.
    return Invalid;
}

void TellAt(QWidget* at, const QString& text) {
    // The tip appears below the widget's lower left corner.
    QToolTip::showText(at->mapToGlobal(QPoint(0, at->height())), text, at);
}

QString LimitText(int bytes) {
    // A Chinese character takes two GBK bytes: 30 bytes reads as 15 characters or 30 letters.
    return QStringLiteral("最多 %1 个汉字（%2 个字母或数字）").arg(bytes / 2).arg(bytes);
}

void TellLimit(QWidget* at, int bytes) {
    TellAt(at, LimitText(bytes));
}

QString FitInsertion(const QString& before, const QString& after, int limit,
                     const std::function<qsizetype(const QString&)>& bytes, int* cursor) {
    const qsizetype total = bytes(after);
    const qsizetype previous = bytes(before);
    qsizetype start = 0;
    // The common start and end of before and after bound the inserted part, [start, end) of after;
    // the tail loop stops at start, so the two never overlap.
    while (start < before.size() && start < after.size() && before[start] == after[start])
        ++start;
    qsizetype tail = 0;
    while (tail < before.size() - start && tail < after.size() - start &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    // A common start or end must not split a surrogate pair.
    if (start > 0 && after[start - 1].isHighSurrogate())
        --start;
    if (tail > 0 && after[after.size() - tail].isLowSurrogate())
        --tail;
    const qsizetype end = after.size() - tail;
    // A text within the limit, or no longer in bytes than before, is taken whole with the cursor
    // after the insertion, so edits that don't grow an over-long text go through.
    if (total <= limit || total <= previous) {
        *cursor = int(end);
        return after;
    }
    const QString kept = after.left(start) + after.right(tail);
    // The room is what the limit, or the old size if larger, leaves beside the kept start and end.
    const qsizetype room = std::max<qsizetype>(limit, previous) - bytes(kept);
    qsizetype used = 0;
    qsizetype taken = start;
    while (taken < end) {
        // A surrogate pair inside the insertion is taken or dropped whole.
        const qsizetype width = after[taken].isHighSurrogate() && taken + 1 < end ? 2 : 1;
        const qsizetype size = bytes(after.mid(taken, width));
        if (used + size > room)
            break;
        used += size;
        taken += width;
    }
    *cursor = int(taken);
    return after.left(taken) + after.right(tail);
}

QString MaskedBoxText(const QLineEdit* box) {
    // displayText() shows the mask's '_' in unfilled places; they read as spaces, as in
    // MaskedValueCheck.
    QString text = box->displayText();
    return text.replace(QLatin1Char('_'), QLatin1Char(' '));
}

PicturePreview::PicturePreview(QWidget* parent, const char* boxName, const char* imageName,
                               const QRect& where, const QColor& background)
    : QFrame(parent), image_(new QLabel(this)) {
    setObjectName(QLatin1String(boxName));
    setGeometry(where);
    // The frame paints the background colour itself; the label stays hidden until something is
    // shown.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    setPalette(palette);
    image_->setObjectName(QLatin1String(imageName));
    image_->setScaledContents(true);
    image_->setWordWrap(true);
    image_->setAlignment(Qt::AlignCenter);
    image_->setStyleSheet(QStringLiteral("color: white;"));
    image_->hide();
}

void PicturePreview::showText(const QString& text) {
    // A text replaces any picture; unscaled, it wraps inside a 4 px inset.
    picture_ = {};
    image_->setPixmap(QPixmap());
    image_->setScaledContents(false);
    image_->setText(text);
    image_->setGeometry(4, 4, width() - 8, height() - 8);
    image_->show();
}

void PicturePreview::showPicture(const PreviewPicture& picture) {
    picture_ = picture;
    image_->setScaledContents(true);
    fit();
    image_->show();
}

void PicturePreview::fit() {
    // The size FitToBox gives is used for both the label and its pixmap, centred in the frame, so
    // the label does not stretch it further.
    const QSize fitted = FitToBox(picture_.size, size());
    const int w = fitted.width(), h = fitted.height();
    image_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    image_->setPixmap(QPixmap::fromImage(
        picture_.image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void PicturePreview::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // A picture is refitted and a text re-inset to the new size; resized() follows either way.
    if (showsPicture())
        fit();
    else if (!image_->isHidden())
        image_->setGeometry(4, 4, width() - 8, height() - 8);
    emit resized();
}

void PicturePreview::clearPicture() {
    picture_ = {};
    image_->hide();
    image_->clear();
}

bool PicturePreview::showsPicture() const {
    // QLabel holds one content at a time, so a visible label without text is showing the picture.
    return !image_->isHidden() && image_->text().isEmpty();
}

QString PicturePreview::shownText() const {
    return image_->isHidden() ? QString() : image_->text();
}
