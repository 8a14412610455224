/*
 * Moves and stretches registered child widgets as their container grows. Each child's geometry at
 * the base size is stored once. On every resize of the container, the child is placed anew from
 * that stored rectangle rather than from its current one, so repeated resizes never pile up
 * rounding.
 */
#include "toolkit/anchors.h"

#include <QEvent>
#include <algorithm>
#include <cmath>

Anchors::Anchors(QWidget* container, QSize base)
    : QObject(container), container_(container), base_(base) {
    // The filter is how the object learns of the container's resizes; being parented to the
    // container, it is deleted along with it.
    container->installEventFilter(this);
}

void Anchors::add(QWidget* child, Follow follow) {
    // The place is stored before the child is moved, so it stays the base-size one even when the
    // container has already grown.
    children_.push_back({child, child->geometry(), follow});
    child->setGeometry(placed(child->geometry(), follow, base_, container_->size()));
}

void Anchors::add(std::initializer_list<QWidget*> children, Follow follow) {
    for (QWidget* child : children)
        add(child, follow);
}

QRect Anchors::placed(const QRect& place, const Follow& follow, QSize base, QSize now) {
    // A container smaller than its base gives zero growth. Example: base width 400, now 500, child
    // at left 10 with width 100, following kWider: left stays 10, the right edge moves from 110 to
    // 210, and the width becomes 200.
    const int dx = std::max(0, now.width() - base.width());
    const int dy = std::max(0, now.height() - base.height());
    // Edges, not sizes, are shared out, so that neighbours sharing an edge's
    // share keep the gap between them to the pixel.
    const auto moved = [](int edge, double share, int extra) {
        return edge + int(std::lround(share * extra));
    };
    const int left = moved(place.left(), follow.left, dx);
    const int right = moved(place.left() + place.width(), follow.right, dx);
    const int top = moved(place.top(), follow.top, dy);
    const int bottom = moved(place.top() + place.height(), follow.bottom, dy);
    return {left, top, right - left, bottom - top};
}

bool Anchors::eventFilter(QObject* watched, QEvent* event) {
    if (watched == container_ && event->type() == QEvent::Resize)
        apply();
    return false;
}

void Anchors::apply() {
    const QSize now = container_->size();
    for (const Child& child : children_)
        if (child.widget)
            child.widget->setGeometry(placed(child.place, child.follow, base_, now));
}
