#pragma once

#include <QList>
#include <QSize>

// Qt's offscreen platform shows a single 800 × 800 screen. A test program whose
// windows must fit real desktops declares once, at namespace scope, the screens
// it runs on instead, side by side from the left, the first one primary:
//
//     const TestScreens screens({{1366, 768}, {1024, 600}});
//
// They hold for the offscreen platform only; on another platform the tests see
// its own screens. Like a real desktop's, the windows have a frame, though a
// thin one.
struct TestScreens {
    explicit TestScreens(const QList<QSize>& sizes);
};

// The screens declared, empty without a declaration.
const QList<QSize>& DeclaredTestScreens();
