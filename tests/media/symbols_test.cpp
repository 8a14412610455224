#include "media/symbols.h"

#include <gtest/gtest.h>

// Every symbol fills part of its box and nothing outside it, whatever the box.
TEST(Symbols, EveryShapeStaysInsideItsBox) {
    const SymbolShape shapes[] = {
        SymbolShape::Play,     SymbolShape::Back,     SymbolShape::Stop,     SymbolShape::Up,
        SymbolShape::Down,     SymbolShape::Pause,    SymbolShape::Previous, SymbolShape::Next,
        SymbolShape::Minimise, SymbolShape::TurnLeft, SymbolShape::TurnRight};
    for (const QRectF& box : {QRectF(0, 0, 20, 20), QRectF(7.5, 3, 6, 6)}) {
        for (const SymbolShape shape : shapes) {
            const QRectF bounds = SymbolPath(shape, box).boundingRect();
            EXPECT_FALSE(bounds.isEmpty()) << int(shape);
            EXPECT_TRUE(box.contains(bounds)) << int(shape);
        }
    }
}

// The box is square and in the button's middle; a small button keeps the least.
TEST(Symbols, BoxIsASquareInTheButtonsMiddle) {
    struct Case {
        QRect button;
        int inset, least;
        QRectF box;
    } cases[] = {
        {{0, 0, 40, 32}, 12, 6, {10, 6, 20, 20}},
        {{0, 0, 26, 24}, 10, 4, {6, 5, 14, 14}},
        {{10, 20, 12, 10}, 12, 6, {13, 22, 6, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SymbolBox(c.button, c.inset, c.least), c.box);
}
