#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <initializer_list>
#include <vector>

// How a child follows its parent once the parent is larger than the size it was
// laid out at: each edge moves by its share of the extra width or height. At the
// laid-out size, or smaller, every child keeps its own place.
struct Follow {
    double left = 0, right = 0, top = 0, bottom = 0;

    // Shares of the extra width for both side edges, of the extra height for
    // top and bottom.
    static constexpr Follow Across(double left, double right) { return {left, right, 0, 0}; }
    static constexpr Follow Down(double top, double bottom) { return {0, 0, top, bottom}; }
    constexpr Follow andDown(double t, double b) const { return {left, right, t, b}; }
    constexpr Follow andAcross(double l, double r) const { return {l, r, top, bottom}; }
};

inline constexpr Follow kWider = Follow::Across(0, 1);
inline constexpr Follow kToRight = Follow::Across(1, 1);
inline constexpr Follow kToBottom = Follow::Down(1, 1);
inline constexpr Follow kToCorner = {1, 1, 1, 1};
inline constexpr Follow kFill = {0, 1, 0, 1};

// Keeps a container's children where their Follow puts them as it is resized.
class Anchors : public QObject {
public:
    // `container` was laid out at `base`.
    Anchors(QWidget* container, QSize base);

    // The child's place now is its place at the base size.
    void add(QWidget* child, Follow follow);
    void add(std::initializer_list<QWidget*> children, Follow follow);

    // Where a child laid out at `place` in a container of `base` goes when the
    // container is `now`.
    static QRect placed(const QRect& place, const Follow& follow, QSize base, QSize now);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Child {
        QPointer<QWidget> widget;
        QRect place;
        Follow follow;
    };
    void apply();

    QWidget* container_;
    QSize base_;
    std::vector<Child> children_;
};
