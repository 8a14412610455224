/*
 * Drives music previews. SymbolButton paints a vector symbol over a standard button frame, and
 * IndicatorShape is a small filled lamp. MusicPreview joins a button, a lamp, a 50 ms timer and
 * the shared player into an idle/playing state machine. Start claims the player with a callback
 * that stops this preview, then opens and plays the file. Tick blinks the lamp and stops at the
 * end of the track, and step moves through the track list and restarts playback on the new row.
 */
#include "toolkit/preview.h"

#include "media/musicplayer.h"
#include "media/symbols.h"
#include "store/error.h"
#include "toolkit/prompts.h"

#include <QFocusEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QToolTip>

namespace {

// The caption a symbol button carries as its text: the letter that stood for
// the symbol in the symbol font the first windows were drawn with.
QString SymbolCaption(SymbolShape symbol) {
    switch (symbol) {
    case SymbolShape::Play:
        return QStringLiteral("4");
    case SymbolShape::Back:
        return QStringLiteral("3");
    case SymbolShape::Stop:
        return QStringLiteral("<");
    case SymbolShape::Up:
        return QStringLiteral("5");
    case SymbolShape::Down:
        return QStringLiteral("6");
    case SymbolShape::Previous:
        return QStringLiteral("9");
    case SymbolShape::Next:
        return QStringLiteral(":");
    case SymbolShape::Pause:
        return QStringLiteral(";");
    case SymbolShape::Minimise:
        return QStringLiteral("0");
    case SymbolShape::TurnLeft:
        return QStringLiteral("L");
    case SymbolShape::TurnRight:
        return QStringLiteral("R");
    }
    // Reached only for a value outside the listed shapes, which leaves the button with no caption.
    return {};
}

} // namespace

const QColor MusicPreview::kIdle(0, 151, 0);
const QColor MusicPreview::kPlaying(2, 255, 2);

SymbolButton::SymbolButton(SymbolShape symbol, QWidget* parent)
    : QPushButton(SymbolCaption(symbol), parent), symbol_(symbol) {}

void SymbolButton::setSymbol(SymbolShape symbol) {
    symbol_ = symbol;
    setText(SymbolCaption(symbol));
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Only the style option loses the caption, so text() still holds it while the symbol is
    // painted in its place.
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);

    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawPath(SymbolPath(symbol_, SymbolBox(rect(), 10, 4)));
}

void SymbolButton::focusInEvent(QFocusEvent* event) {
    QPushButton::focusInEvent(event);
    // Only Tab and Shift+Tab focus shows the hint, placed at the button's lower left corner. Focus
    // from a click does not, and a button without a hint shows nothing.
    if ((event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) &&
        !toolTip().isEmpty())
        QToolTip::showText(mapToGlobal(QPoint(0, height())), toolTip(), this);
}

SymbolButton* MakeSymbolButton(QWidget* parent, const char* name, SymbolShape symbol,
                               const QString& hint, const QRect& where) {
    auto* button = new SymbolButton(symbol, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setGeometry(where);
    return button;
}

IndicatorShape::IndicatorShape(QWidget* parent) : QWidget(parent), colour_(MusicPreview::kIdle) {
    // The lamp starts in the idle colour.
    setFixedSize(14, 5);
}

void IndicatorShape::setBrushColor(const QColor& colour) {
    colour_ = colour;
    update();
}

void IndicatorShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colour_);
}

MusicPreview::MusicPreview(MusicPlayer& player, Prompts& prompts, SymbolButton* button,
                           IndicatorShape* indicator, Hints hints, std::function<QString()> file,
                           QObject* parent)
    : QObject(parent), player_(player), prompts_(prompts), button_(button), indicator_(indicator),
      timer_(new QTimer(this)), hints_(std::move(hints)), file_(std::move(file)) {
    timer_->setInterval(50);
    // state_ is still Idle here, so the button shows the play symbol and the timer stays stopped.
    // The initial hint stays until the first successful start or the first stop.
    show(hints_.initial.isEmpty() ? hints_.idle : hints_.initial);
    connect(button_, &QPushButton::clicked, this, &MusicPreview::Toggle);
    connect(timer_, &QTimer::timeout, this, &MusicPreview::Tick);
}

MusicPreview::~MusicPreview() {
    // Releases this preview from the player, as Stop does, before the preview goes away.
    player_.release(this);
}

void MusicPreview::show(const QString& hint) {
    // The symbol, the lamp colour and the timer are all derived from state_. Callers must
    // therefore set state_ first and pass only the hint.
    const bool on = state_ == State::Playing;
    button_->setSymbol(on ? SymbolShape::Stop : SymbolShape::Play);
    button_->setToolTip(hint);
    indicator_->setBrushColor(on ? kPlaying : kIdle);
    if (on)
        timer_->start();
    else
        timer_->stop();
}

void MusicPreview::Toggle() {
    if (playing())
        Stop();
    else
        Start();
}

void MusicPreview::Start() {
    const QString file = file_();
    // With no current entry there is nothing to play; the preview stays idle.
    if (file.isEmpty())
        return;
    // The callback lets the player stop this preview when another one takes over.
    player_.take(this, [this] { Stop(); });
    // Set before opening the file, so that show() turns the button into a stop button and starts
    // the timer. The current hint is kept until playback has really begun.
    state_ = State::Playing;
    show(button_->toolTip());
    try {
        player_.open(file);
        player_.play();
    } catch (const AppError& e) {
        // A preview left playing would poll a player with nothing open.
        Stop();
        // An error-text function set through setProblemText takes precedence over the error's own
        // text.
        prompts_.error(problemText_ ? problemText_(e) : e.text());
        return;
    }
    show(hints_.playing);
}

void MusicPreview::Stop() {
    // The state changes before show(), so the play symbol comes back and the timer stops. The
    // player is then closed and released.
    state_ = State::Idle;
    show(hints_.idle);
    player_.close();
    player_.release(this);
}

void MusicPreview::Tick() {
    if (!playing())
        return;
    // The end of the track is detected by an exact match of position and length. Otherwise the
    // lamp flips colour on each 50 ms tick, giving one blink every 100 ms.
    if (player_.position() == player_.length())
        Stop();
    else
        indicator_->setBrushColor(indicator_->brushColor() == kPlaying ? kIdle : kPlaying);
}

void MusicPreview::step(int delta) {
    // An empty count function means the preview has no track list.
    if (!tracks_.count)
        return;
    const int row = tracks_.current();
    // With no current row, +1 picks row 0 and -1 gives -1, which is rejected. There is no
    // wrapping: stepping +1 from row 4 of 5 reaches 5 and does nothing.
    const int next = row < 0 ? (delta > 0 ? 0 : -1) : row + delta;
    if (next < 0 || next >= tracks_.count())
        return;
    // The row changes before Start, which reads the file to play anew through file().
    tracks_.makeCurrent(next);
    StopIfPlaying();
    Start();
}

void MusicPreview::Next() {
    step(+1);
}

void MusicPreview::Previous() {
    step(-1);
}

void MusicPreview::StopIfPlaying() {
    if (playing())
        Stop();
}
