#pragma once

#include <QByteArray>
#include <QList>
#include <vector>

#include "media/picture.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QValidator>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QImage;
class QLineEdit;
class QMenu;
class QTableView;

// Controls carry their names as object names, so tests and the window find them.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption);
QLabel* MakeCaption(QWidget* parent, const char* name, const QString& text);

// The controls of the panels' forms, each at its place with its object name.
QLabel* MakeCaption(QWidget* parent, const char* name, const QString& text, const QRect& where);
// A section heading in the window's blue.
QLabel* MakeTitle(QWidget* parent, const QString& text, const QRect& where);
// A plain text at its place, with no name: nothing looks for it.
QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& where);
// The white-on-blue caption bar above a list.
QLabel* MakeListCaption(QWidget* parent, const char* name, const QRect& where);
QCheckBox* MakeSwitch(QWidget* parent, const char* name, const QString& text, const QRect& where);
// An edit taking at most `bytes` GBK bytes of typing (see GbkLimit), with the
// limit in its tool tip; clicked while it shows a placeholder, its text is
// selected so that typing replaces it.
QLineEdit* MakeEdit(QWidget* parent, const char* name, const QRect& where, int bytes = 20);
// A date or year box: the mask's blank digit positions read as spaces (see
// MaskedBoxText); only digits, "-", "." and the editing keys get through. With
// `problem`, the box refuses typing that makes its value (its text through
// `normalise`) one the field cannot take, as MaskedValueCheck says.
QLineEdit* MakeMaskedBox(QWidget* parent, const char* name, const QString& mask,
                         const QString& text, const QRect& where,
                         QString (*normalise)(const QString& boxText) = nullptr,
                         QString (*problem)(const QString& value) = nullptr);
// A drop-down whose own text part lies under an edit: only its arrow shows.
QComboBox* MakeDropDown(QWidget* parent, const char* name, QLineEdit* over, bool editable);
QAction* MakeMenuItem(QMenu* menu, const char* name, const QString& text);
// Fills a drop-down with GBK entries; `selected` -1 leaves none chosen.
void FillChoices(QComboBox* combo, const QList<QByteArray>& items, int selected = 0);
// A report-style list: whole-row selection of one row at most, grid lines, no
// editing in place, no sorting, rows of one height, columns of fixed widths; the
// selected row keeps its colour while another control has the focus.
void SetUpReportList(QTableView* list, const std::vector<int>& widths);
// Puts the program's own text into an edit: whole, however far past the
// edit's typing limit (GbkLimit) it goes.
void ShowWhole(QLineEdit* edit, const QString& text);
// Replaces a box's text with the program's own, keeping the user's cursor where
// it was.
void ReplaceKeepingCursor(QLineEdit* box, const QString& text);

// Edits whose text goes into a catalogue field take no more GBK bytes from
// typing than the field holds: ten Chinese characters fill twenty bytes. Typing
// or pasting past the limit inserts what fits and tells the limit at the edit.
// The limit is one of typing only: a text the program shows through ShowWhole
// stays whole, however long; the user may shorten it, and typing into it
// cannot make it longer. With `only`, the edit takes no other characters and
// cuts without a word: the limit's words count Chinese characters, which such
// an edit (a number's) never takes.
class GbkLimit : public QValidator {
public:
    GbkLimit(int bytes, QLineEdit* edit, const QString& only = {});
    State validate(QString& input, int& cursor) const override;
    // The program is about to set `text`: it goes in as it is.
    void expect(const QString& text) const { last_ = text; }

private:
    int bytes_;
    QLineEdit* edit_;
    QString only_;
    mutable QString last_; // the text last let through
};

// A masked box whose value can be one no field takes, a date no calendar has:
// a keystroke or paste that would make it so is refused, the box keeps the value
// it had and the reason shows beside it. A text the program shows (through
// ShowWhole) stands as it is, a stored impossible date too; the user's edits of
// it then go through until it is a date again, and the reason shows with each.
class MaskedValueCheck : public QValidator {
public:
    using Normalise = QString (*)(const QString& boxText);
    using Problem = QString (*)(const QString& value);
    MaskedValueCheck(Normalise normalise, Problem problem, QLineEdit* edit);
    State validate(QString& input, int& cursor) const override;
    // The program is about to set `text`: no reason is told for it.
    void expect(const QString& text) const { shown_ = text; }

private:
    Normalise normalise_;
    Problem problem_;
    QLineEdit* edit_;
    mutable QString shown_;
};

// Shows a short text in a tool tip just below the widget.
void TellAt(QWidget* at, const QString& text);

// "最多 N 个汉字（2N 个字母或数字）" for a limit of 2N bytes.
QString LimitText(int bytes);
// Shows the limit in a tool tip at the widget, after an insertion was cut.
void TellLimit(QWidget* at, int bytes);

// The text after an edit that may have gone past a limit of `limit` bytes, as
// `bytes` counts them. What the edit inserted between the unchanged start and
// end of `before` is cut, a whole character at a time from its end, until the
// text fits, or does not grow when `before` was already longer. `cursor` gets
// the end of what was kept of the insertion.
QString FitInsertion(const QString& before, const QString& after, int limit,
                     const std::function<qsizetype(const QString&)>& bytes, int* cursor);

// A masked box's text with every unfilled position read as a space; text()
// would drop those positions altogether.
QString MaskedBoxText(const QLineEdit* box);

// A box that shows a picture fitted into it with its proportions kept and
// centred. The box and its image carry their own object names. A box that
// grows fits its picture again at once and tells its panel, which may load a
// sharper one for the new size.
class PicturePreview : public QFrame {
    Q_OBJECT
public:
    PicturePreview(QWidget* parent, const char* boxName, const char* imageName, const QRect& where,
                   const QColor& background);
    // Fits the picture by its own pixel size; the image may be a smaller decode.
    void showPicture(const PreviewPicture& picture);
    // A short note in place of a picture that cannot be shown.
    void showText(const QString& text);
    void clearPicture();
    bool showsPicture() const;
    QString shownText() const;

signals:
    void resized();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();

    QLabel* image_;
    PreviewPicture picture_;
};
