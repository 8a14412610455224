#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSize>
#include <QString>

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

// The offscreen platform's configuration file for screens of these sizes side
// by side, with window frames or without.
inline QByteArray OffscreenScreensConfig(const QList<QSize>& sizes, bool frames) {
    QJsonArray screens;
    int x = 0;
    for (const QSize& size : sizes) {
        screens.append(QJsonObject{{"name", QStringLiteral("Screen%1").arg(screens.size() + 1)},
                                   {"x", x},
                                   {"y", 0},
                                   {"width", size.width()},
                                   {"height", size.height()},
                                   {"logicalDpi", 96},
                                   {"logicalBaseDpi", 96},
                                   {"dpr", 1}});
        x += size.width();
    }
    return QJsonDocument(QJsonObject{{"windowFrameMargins", frames}, {"screens", screens}})
        .toJson();
}
