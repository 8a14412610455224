#pragma once

#include <QImage>
#include <QLabel>
#include <QMargins>
#include <QPushButton>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

class Notices;

// Buttons whose caption is a symbol-font letter ("4" play, "9" previous, ...):
// the caption stays the text, the button paints the symbol itself.
enum class Symbol {
    Play,
    Pause,
    Previous,
    Next,
    RepeatOne,
    RepeatAll,
    Close,
    Minimise,
    FullScreen
};

class ViewerButton : public QPushButton {
public:
    ViewerButton(QWidget* parent, const char* name, const QString& caption, Symbol symbol,
                 const QString& hint);
    void setSymbol(Symbol symbol);
    // A play button: pause (";") while what it starts runs, play ("4") while not.
    void showRunning(bool running);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Symbol symbol_;
};

// A picture fitted into the widget, proportions kept and centred on its
// background; without a picture it shows a line of text instead.
class PictureView : public QWidget {
public:
    PictureView(QWidget* parent, const char* name, const QColor& background);
    void showPicture(const QImage& picture);
    void showText(const QString& text);
    const QImage& picture() const { return picture_; }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    QString text_;
    QColor background_;
};

// A thumbnail of the strip, drawn as it is, framed when it is the current one.
class ThumbnailDelegate : public QStyledItemDelegate {
public:
    ThumbnailDelegate(const QSize& cell, QObject* parent)
        : QStyledItemDelegate(parent), cell_(cell) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return cell_; }

private:
    QSize cell_;
};

// One line telling the latest problem met; the tool tip lists them all. Hidden
// while there is nothing to tell.
class NoticeBar : public QLabel {
public:
    NoticeBar(QWidget* parent, Notices& notices);

private:
    void refresh();
    Notices& notices_;
};

// The window's texts are Chinese: the setup's CJK font, where it is installed.
void UseChineseFont();
// A style sheet of the viewers, compiled in from windows/styles/<name>.qss;
// empty when there is none by that name.
QString ViewerStyleSheet(const QString& name);
// A picture's text read as a dash where nobody entered it: empty, or a
// placeholder of a field an album's index holds.
QString Shown(const QString& text);

// The album folder: the first argument, or the folder the program lies in.
QString AlbumFolderFromArguments(const QStringList& arguments);
// A viewer's window title: its own name, then the album's name, which tells one
// album's window from another's in the taskbar; for an album without a name,
// the album folder's.
QString AlbumWindowTitle(const QString& viewerName, const QString& albumName,
                         const QString& albumFolder);

// What a window manager's frame takes around a window before the window is
// shown and its real frame is known: a title bar above, thin borders elsewhere.
inline constexpr QMargins kFrameAllowance(8, 40, 8, 8);

// Where a window whose inside is `wanted` goes on a screen whose free area (less
// the taskbar) is `available`, framed by `frame`: as large as wanted but no
// larger than the free area leaves, centred in it, and never smaller than
// `minimum`; a window larger than the area keeps its title bar on the screen.
QRect FittedGeometry(const QRect& available, const QSize& wanted, const QSize& minimum,
                     const QMargins& frame);
