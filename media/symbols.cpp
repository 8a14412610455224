/*
 * Gives the square a control's symbol fills, and builds each symbol as a path to fill inside any
 * box it is given, every point placed at fractions of that box's width and height from its corner.
 */
#include "media/symbols.h"

#include <QPainterPathStroker>

#include <algorithm>

QRectF SymbolBox(const QRect& button, int inset, int least) {
    // Example: a 40×30 button with inset 8 and least 12 gives a 22-pixel side; a 16×16 one gives
    // 12, which is larger than the button less its inset.
    const int side = std::max(least, std::min(button.width(), button.height()) - inset);
    QRectF box(0, 0, side, side);
    box.moveCenter(QRectF(button).center());
    return box;
}

QPainterPath SymbolPath(SymbolShape shape, const QRectF& box) {
    QPainterPath path;
    const qreal l = box.left(), t = box.top(), w = box.width(), h = box.height();
    const auto triangle = [&](QPointF a, QPointF b, QPointF c) {
        path.moveTo(a);
        path.lineTo(b);
        path.lineTo(c);
        path.closeSubpath();
    };
    switch (shape) {
    case SymbolShape::Play:
        triangle({l + w * 0.2, t}, {l + w * 0.2, t + h}, {l + w * 0.95, t + h / 2});
        break;
    case SymbolShape::Back:
        // Play mirrored across the box's middle: 0.2 of the width becomes 0.8 and 0.95 becomes
        // 0.05.
        triangle({l + w * 0.8, t}, {l + w * 0.8, t + h}, {l + w * 0.05, t + h / 2});
        break;
    case SymbolShape::Stop:
        path.addRect(QRectF(l + w * 0.15, t + h * 0.15, w * 0.7, h * 0.7));
        break;
    case SymbolShape::Up:
        triangle({l + w / 2, t}, {l, t + h * 0.9}, {l + w, t + h * 0.9});
        break;
    case SymbolShape::Down:
        triangle({l, t + h * 0.1}, {l + w, t + h * 0.1}, {l + w / 2, t + h});
        break;
    case SymbolShape::Pause:
        path.addRect(QRectF(l + w * 0.18, t, w * 0.22, h));
        path.addRect(QRectF(l + w * 0.6, t, w * 0.22, h));
        break;
    case SymbolShape::Previous:
        path.addRect(QRectF(l, t, w * 0.15, h));
        triangle({l + w, t}, {l + w, t + h}, {l + w * 0.2, t + h / 2});
        break;
    case SymbolShape::Next:
        triangle({l, t}, {l, t + h}, {l + w * 0.8, t + h / 2});
        path.addRect(QRectF(l + w * 0.85, t, w * 0.15, h));
        break;
    case SymbolShape::Minimise:
        path.addRect(QRectF(l + w * 0.2, t + h * 0.7, w * 0.6, h * 0.13));
        break;
    case SymbolShape::TurnLeft:
    case SymbolShape::TurnRight: {
        // The ring runs from the right side round to the top, where the arrow
        // points on in the turn's direction; the left turn is its mirror image.
        const bool right = shape == SymbolShape::TurnRight;
        // The centre sits at 0.56 of the height, leaving room above the ring for the arrowhead.
        // Qt's angles run anticlockwise from three o'clock, so the right turn sweeps −270° from 0°
        // and the left +270° from 180°, both ending at the top.
        const qreal cx = l + w / 2, cy = t + h * 0.56, r = w * 0.3;
        QPainterPath ring;
        const QRectF circle(cx - r, cy - r, 2 * r, 2 * r);
        ring.arcMoveTo(circle, right ? 0 : 180);
        ring.arcTo(circle, right ? 0 : 180, right ? -270 : 270);
        // Turns the open arc into a band 0.13 of the width across; flat caps end it square.
        QPainterPathStroker stroker;
        stroker.setWidth(w * 0.13);
        stroker.setCapStyle(Qt::FlatCap);
        path.addPath(stroker.createStroke(ring));
        const qreal tip = right ? w * 0.24 : -w * 0.24;
        triangle({cx, cy - r - h * 0.16}, {cx, cy - r + h * 0.16}, {cx + tip, cy - r});
        // Winding fill keeps regions covered twice, as where the arrowhead overlaps the band,
        // filled; odd-even filling would leave them hollow.
        path.setFillRule(Qt::WindingFill);
        break;
    }
    }
    return path;
}
