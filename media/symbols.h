#pragma once

#include <QPainterPath>
#include <QRect>
#include <QRectF>

// The symbols the playing controls show in place of their captions, as shapes
// to fill. Geometry only: the buttons that show them do the painting.
enum class SymbolShape {
    Play,      // a triangle pointing right
    Back,      // a triangle pointing left
    Stop,      // a square
    Up,        // a triangle pointing up
    Down,      // a triangle pointing down
    Pause,     // two bars
    Previous,  // a bar and a triangle pointing left
    Next,      // a triangle pointing right and a bar
    Minimise,  // a bar low down
    TurnLeft,  // three quarters of a ring, its arrow pointing anticlockwise
    TurnRight, // the same pointing clockwise
};

// The square a symbol fills on a button: `inset` less than the button's shorter
// side, never smaller than `least`, in the button's middle.
QRectF SymbolBox(const QRect& button, int inset, int least);

// The shape of a symbol drawn into `box`.
QPainterPath SymbolPath(SymbolShape shape, const QRectF& box);
