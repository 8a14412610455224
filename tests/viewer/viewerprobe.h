#pragma once

#include "common/playback.h"
#include "viewer/windows/viewerwidgets.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

// What the viewer tests read off a window: its controls by name, the picture
// view and the notice bar.

template <typename T = QWidget> T* Find(QWidget& window, const char* name) {
    T* child = window.findChild<T*>(QLatin1String(name));
    if (!child)
        ADD_FAILURE() << "no control " << name;
    return child;
}

inline QString Text(QWidget& window, const char* name) {
    QLabel* label = Find<QLabel>(window, name);
    return label ? label->text() : QString();
}

inline PictureView& Picture(QWidget& window) {
    return *static_cast<PictureView*>(Find(window, "PImg"));
}

inline bool ShowsPicture(QWidget& window) {
    return WaitFor([&] { return !Picture(window).picture().isNull(); });
}

// Every notice of the bar, one a line; empty while the bar is hidden.
inline QString Notice(QWidget& window) {
    QLabel* bar = Find<QLabel>(window, "NoticeLab");
    return bar && !bar->isHidden() ? bar->toolTip() : QString();
}
