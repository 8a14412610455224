/*
 * Widgets and helpers that the viewer windows share. There is a push button that keeps its caption
 * but paints a drawn symbol, and a picture view that shrinks an image to fit or shows text
 * instead. A thumbnail delegate frames the selected or hovered cell, and a notice bar redraws
 * itself each time Notices reports an addition. Free functions set the font, load compiled-in
 * style sheets, pick the album folder and title, fit a window to the screen, and show unentered
 * texts as a dash.
 */
#include "viewer/windows/viewerwidgets.h"

#include "media/symbols.h"
#include "store/catalogfields.h"
#include "store/textfield.h"
#include "viewer/core/notices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>
#include <optional>

// The style sheets are compiled into the library; a static library needs them
// registered by name.
static void RegisterStyleSheets() {
    // Qt does not allow Q_INIT_RESOURCE inside a namespace, so this sits outside the anonymous
    // one.
    Q_INIT_RESOURCE(viewerstyles);
}

namespace {

// A circular arrow: an open ring with a head at its end.
void Ring(QPainter& p, const QRectF& r, const QColor& colour) {
    // The pen is 14% of the box width but never under 1.5, so a 20-wide box gets 2.8. The ring is
    // inset by one pen width so the stroke stays inside `r`.
    const qreal pen = std::max<qreal>(1.5, r.width() * 0.14);
    const QRectF ring = r.adjusted(pen, pen, -pen, -pen);
    p.setPen(QPen(colour, pen, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree, counted anticlockwise from three o'clock. The arc
    // starts at 100° and sweeps 290° to 30°, which leaves a 70° gap.
    p.drawArc(ring, 100 * 16, 290 * 16);
    // The tip lies on the ring at the arc's 100° start. The sine is subtracted because screen y
    // grows downwards.
    const QPointF tip(ring.center().x() + ring.width() / 2 * std::cos(qDegreesToRadians(100.0)),
                      ring.center().y() - ring.height() / 2 * std::sin(qDegreesToRadians(100.0)));
    const qreal s = pen * 1.6;
    QPainterPath head;
    // The head is a triangle around the tip that points in +x. Its length scales with the pen
    // through s = 1.6 × pen.
    head.addPolygon(QPolygonF{tip + QPointF(-s * 0.2, -s), tip + QPointF(-s * 0.2, s),
                              tip + QPointF(s * 1.3, 0)});
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(head);
}

// The symbols drawn as filled shapes; the others are drawn with lines.
std::optional<SymbolShape> FilledShape(Symbol symbol) {
    // RepeatOne, RepeatAll, Close and FullScreen get nullopt, and paintEvent draws each of them
    // with lines.
    switch (symbol) {
    case Symbol::Play:
        return SymbolShape::Play;
    case Symbol::Pause:
        return SymbolShape::Pause;
    case Symbol::Previous:
        return SymbolShape::Previous;
    case Symbol::Next:
        return SymbolShape::Next;
    case Symbol::Minimise:
        return SymbolShape::Minimise;
    default:
        return std::nullopt;
    }
}

} // namespace

ViewerButton::ViewerButton(QWidget* parent, const char* name, const QString& caption, Symbol symbol,
                           const QString& hint)
    : QPushButton(caption, parent), symbol_(symbol) {
    setObjectName(QLatin1String(name));
    setToolTip(hint);
    // A click does not take keyboard focus, so the keys keep going to the window.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void ViewerButton::setSymbol(Symbol symbol) {
    symbol_ = symbol;
    update();
}

void ViewerButton::showRunning(bool running) {
    // The caption and the painted symbol are changed together, so text() and the picture always
    // agree.
    setText(running ? QStringLiteral(";") : QStringLiteral("4"));
    setSymbol(running ? Symbol::Pause : Symbol::Play);
}

// One painter draws the button without its caption, as the style has it, and
// the symbol over it.
void ViewerButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform); // as the style expects of a painter
    QStyleOptionButton button;
    initStyleOption(&button);
    // The caption is cleared only in the style option, so the style draws the button's face
    // without the symbol-font letter while text() keeps it.
    button.text.clear();
    style()->drawControl(QStyle::CE_PushButton, &button, &p, this);

    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = SymbolBox(rect(), 12, 6);
    // The disabled colour group greys the symbol together with the button.
    const QColor colour =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    if (const std::optional<SymbolShape> shape = FilledShape(symbol_)) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(SymbolPath(*shape, r));
        return;
    }
    const qreal w = r.width(), h = r.height();
    switch (symbol_) {
    case Symbol::RepeatOne:
    case Symbol::RepeatAll: {
        Ring(p, r, colour);
        QFont f = font();
        // The letter is half the box height and bold, centred inside the ring: "1" for RepeatOne,
        // otherwise "A".
        f.setPixelSize(int(h * 0.5));
        f.setBold(true);
        p.setFont(f);
        p.setPen(colour);
        p.drawText(r, Qt::AlignCenter,
                   symbol_ == Symbol::RepeatOne ? QStringLiteral("1") : QStringLiteral("A"));
        break;
    }
    case Symbol::Close: {
        p.setPen(QPen(colour, std::max<qreal>(1.5, w * 0.14), Qt::SolidLine, Qt::RoundCap));
        // The cross is inset 20% on each side, so a 20×20 box gives lines across a 12×12 square.
        const QRectF x = r.adjusted(w * 0.2, h * 0.2, -w * 0.2, -h * 0.2);
        p.drawLine(x.topLeft(), x.bottomRight());
        p.drawLine(x.topRight(), x.bottomLeft());
        break;
    }
    case Symbol::FullScreen: {
        p.setPen(QPen(colour, std::max<qreal>(1.5, w * 0.12)));
        const QRectF x = r.adjusted(w * 0.1, h * 0.1, -w * 0.1, -h * 0.1);
        // Each corner gets two arms, 35% of the inset width long, and the signs of dx and dy turn
        // them inwards.
        const qreal k = x.width() * 0.35;
        for (const auto& [corner, dx, dy] :
             {std::tuple{x.topLeft(), k, k}, std::tuple{x.topRight(), -k, k},
              std::tuple{x.bottomLeft(), k, -k}, std::tuple{x.bottomRight(), -k, -k}}) {
            p.drawLine(corner, corner + QPointF(dx, 0));
            p.drawLine(corner, corner + QPointF(0, dy));
        }
        break;
    }
    default:
        break;
    }
}

PictureView::PictureView(QWidget* parent, const char* name, const QColor& background)
    : QWidget(parent), background_(background) {
    setObjectName(QLatin1String(name));
    // paintEvent fills the whole rect with the background first, so Qt does not need to erase it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureView::showPicture(const QImage& picture) {
    picture_ = picture;
    text_.clear();
    update();
}

void PictureView::showText(const QString& text) {
    picture_ = QImage();
    text_ = text;
    update();
}

void PictureView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), background_);
    if (!picture_.isNull()) {
        const qreal dpr = devicePixelRatioF();
        // Dividing by the device pixel ratio gives logical size: an 800×600 image at ratio 2
        // counts as 400×300.
        QSizeF size = QSizeF(picture_.size()) / dpr;
        // Images are only ever scaled down. A 1200×800 image in a 600×600 view becomes 600×400 and
        // is centred with 100 above and below, while a smaller image keeps its size.
        if (size.width() > width() || size.height() > height())
            size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(QRectF(rect()).center());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, picture_);
        return;
    }
    // showPicture clears the text and showText clears the picture, so at most one of them is
    // drawn.
    if (!text_.isEmpty()) {
        p.setPen(QColor(200, 200, 200));
        p.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap, text_);
    }
}

void ThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const QImage thumbnail = index.data(Qt::DecorationRole).value<QImage>();
    // The thumbnail is drawn unscaled, centred in the cell that sizeHint gives.
    QRect where(QPoint(), thumbnail.size());
    where.moveCenter(option.rect.center());
    painter->drawImage(where, thumbnail);
    if (option.state & QStyle::State_Selected) {
        painter->setPen(QPen(QColor(0xe0, 0xa8, 0x4a), 3));
        // The 3-pixel frame is drawn outside the image's edge, so it does not cover the picture.
        // Hover gets a thinner frame.
        painter->drawRect(where.adjusted(-2, -2, 1, 1));
    } else if (option.state & QStyle::State_MouseOver) {
        painter->setPen(QPen(QColor(0x8d, 0x99, 0xa8), 1));
        painter->drawRect(where.adjusted(-1, -1, 0, 0));
    }
}

NoticeBar::NoticeBar(QWidget* parent, Notices& notices) : QLabel(parent), notices_(notices) {
    setObjectName(QStringLiteral("NoticeLab"));
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    setStyleSheet(ViewerStyleSheet(QStringLiteral("noticebar")));
    // Each added notice redraws the bar. The call below shows any notices that exist already, and
    // hides the bar when there are none.
    connect(&notices_, &Notices::added, this, [this] { refresh(); });
    refresh();
}

void NoticeBar::refresh() {
    const QStringList& all = notices_.all();
    setVisible(!all.isEmpty());
    if (all.isEmpty())
        return;
    // A reader's message ends with the library's own words on a line of their
    // own: the bar keeps to the first line, the tool tip has the rest.
    QString line = QStringLiteral("⚠ ") + all.last().section(QLatin1Char('\n'), 0, 0);
    if (all.size() > 1)
        line += QStringLiteral("（共 %1 条提示，指向这里可看全部）").arg(all.size());
    setText(line);
    setToolTip(all.join(QLatin1Char('\n')));
}

void UseChineseFont() {
    const QString family = QStringLiteral("WenQuanYi Micro Hei");
    // When the family is not installed, the application font is left unchanged.
    if (!QFontDatabase::families().contains(family))
        return;
    QFont font(family);
    // The current application point size is kept, so only the family changes.
    font.setPointSize(QApplication::font().pointSize());
    QApplication::setFont(font);
}

QString ViewerStyleSheet(const QString& name) {
    RegisterStyleSheets();
    QFile file(QStringLiteral(":/viewer/styles/%1.qss").arg(name));
    // A name with no compiled-in sheet gives an empty string, which leaves a widget unstyled.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString AlbumFolderFromArguments(const QStringList& arguments) {
    // Argument 0 is the program itself, so the first user argument is at 1. Any further arguments
    // are ignored.
    if (arguments.size() > 1)
        return arguments.at(1);
    return QCoreApplication::applicationDirPath();
}

QString AlbumWindowTitle(const QString& viewerName, const QString& albumName,
                         const QString& albumFolder) {
    // QDir drops a trailing separator; an absolute path names "." and "..".
    const QString name =
        albumName.isEmpty() ? QDir(QDir(albumFolder).absolutePath()).dirName() : albumName;
    return name.isEmpty() ? viewerName : viewerName + QStringLiteral(" — ") + name;
}

QRect FittedGeometry(const QRect& available, const QSize& wanted, const QSize& minimum,
                     const QMargins& frame) {
    const QRect room = available.marginsRemoved(frame);
    // boundedTo comes before expandedTo, so `minimum` wins even when it exceeds the room left.
    const QSize size = wanted.boundedTo(room.size()).expandedTo(minimum);
    QRect framed(QPoint(), size.grownBy(frame));
    // For an available area of 1920×1040 and a frame of (8,40,8,8), a wanted size of 1000×700 fits
    // the 1904×992 room. The framed 1016×748 is centred, and the returned inside begins 8 right
    // and 40 below the framed corner.
    framed.moveCenter(available.center());
    // Too large a window still shows its title bar and its left edge.
    framed.moveLeft(std::max(framed.left(), available.left()));
    framed.moveTop(std::max(framed.top(), available.top()));
    return framed.marginsRemoved(frame);
}

QString Shown(const QString& text) {
    // The list is built once, on the first call, from the placeholders of every field marked
    // inAlbum, each passed through FromGbk.
    static const QStringList placeholders = [] {
        QStringList texts;
        for (const PictureField& field : PictureFields())
            if (field.inAlbum)
                texts << FromGbk(field.field.placeholder());
        return texts;
    }();
    return text.isEmpty() || placeholders.contains(text) ? QStringLiteral("—") : text;
}
