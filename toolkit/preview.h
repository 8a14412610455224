#pragma once

#include "media/symbols.h"

#include <QColor>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>

class AppError;
class MusicPlayer;
class Prompts;
class QTimer;

// A button whose text() is a state caption ("4" play, "<" stop, "5" up, "6" down,
// "9" previous, ":" next, "3" back, "L" and "R" turn left and right) and which paints the
// matching symbol instead of it.
class SymbolButton : public QPushButton {
    Q_OBJECT
public:
    // Its text is the symbol's caption, which it paints as the symbol.
    SymbolButton(SymbolShape symbol, QWidget* parent);
    void setSymbol(SymbolShape symbol);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Reached with Tab, the button shows its hint as the mouse would.
    void focusInEvent(QFocusEvent* event) override;

private:
    SymbolShape symbol_;
};

// A symbol button with its name, symbol, hint and place; like every button it
// is reached with Tab.
SymbolButton* MakeSymbolButton(QWidget* parent, const char* name, SymbolShape symbol,
                               const QString& hint, const QRect& where);

// The small lamp of a preview that blinks while the music plays.
class IndicatorShape : public QWidget {
    Q_OBJECT
public:
    explicit IndicatorShape(QWidget* parent);
    QColor brushColor() const { return colour_; }
    void setBrushColor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
};

// One music preview: play button, indicator and 50 ms timer driving the shared
// player. Its state is idle or playing; the button shows it as its caption
// ("4" idle, "<" playing), its hint and the indicator. The player lets one
// preview play at a time: starting one stops the one that played before.
class MusicPreview : public QObject {
    Q_OBJECT
public:
    static const QColor kIdle;    // dark green
    static const QColor kPlaying; // bright green

    enum class State { Idle, Playing };

    struct Hints {
        QString idle;
        QString playing;
        QString initial; // shown until the first stop; empty = the idle hint
    };
    // The track list for Next and Previous; empty functions when there are none.
    struct Tracks {
        std::function<int()> current; // -1 = no current row
        std::function<int()> count;
        std::function<void(int)> makeCurrent;
    };

    // file() gives the path to play, or an empty text when there is nothing to play.
    MusicPreview(MusicPlayer& player, Prompts& prompts, SymbolButton* button,
                 IndicatorShape* indicator, Hints hints, std::function<QString()> file,
                 QObject* parent);
    ~MusicPreview() override;

    void setTracks(Tracks tracks) { tracks_ = std::move(tracks); }
    // The words of the error box when the file cannot be played; without them,
    // the player's own, which name the file.
    void setProblemText(std::function<QString(const AppError&)> text) {
        problemText_ = std::move(text);
    }

    State state() const { return state_; }
    bool playing() const { return state_ == State::Playing; }
    QTimer* timer() const { return timer_; }

    void Toggle();
    void Start();
    void Stop();
    void Tick();
    void Next();
    void Previous();
    // What other operations of a panel call: stops only a playing preview.
    void StopIfPlaying();

private:
    void show(const QString& hint);
    void step(int delta);

    MusicPlayer& player_;
    Prompts& prompts_;
    SymbolButton* button_;
    IndicatorShape* indicator_;
    QTimer* timer_;
    Hints hints_;
    std::function<QString()> file_;
    Tracks tracks_;
    std::function<QString(const AppError&)> problemText_;
    State state_ = State::Idle;
};
