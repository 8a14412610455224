#pragma once

#include <Qt>
#include <array>

// What a key asks of an album viewer. Both viewer windows and the web page
// (album/web/page.js, KEY_ACTIONS) follow one table:
//
//   Left, Page Up, Backspace   Previous    the picture before, round from the first to the last
//   Right, Page Down           Next        the picture after, round from the last to the first
//   Home                       First       the album's first picture
//   End                        Last        the album's last picture
//   Space                      Slideshow   starts or holds the slideshow
//   F11                        FullScreen  full screen on or off, where the viewer has one
//   Escape                     Leave       leaves full screen, or closes the part open over the
//   picture
//
// Backspace goes back, as it does in a browser's history. Every picture chosen
// by a key, Home and End too, stays the slideshow's whole interval. A viewer
// ignores an action it has no part for.
enum class ViewerAction { None, Previous, Next, First, Last, Slideshow, FullScreen, Leave };

struct ViewerKey {
    Qt::Key key;
    ViewerAction action;
};

inline constexpr std::array<ViewerKey, 10> kViewerKeys{{
    {Qt::Key_Left, ViewerAction::Previous},
    {Qt::Key_PageUp, ViewerAction::Previous},
    {Qt::Key_Backspace, ViewerAction::Previous},
    {Qt::Key_Right, ViewerAction::Next},
    {Qt::Key_PageDown, ViewerAction::Next},
    {Qt::Key_Home, ViewerAction::First},
    {Qt::Key_End, ViewerAction::Last},
    {Qt::Key_Space, ViewerAction::Slideshow},
    {Qt::Key_F11, ViewerAction::FullScreen},
    {Qt::Key_Escape, ViewerAction::Leave},
}};

// The action of a Qt key code, None for a key the viewers leave alone.
ViewerAction ViewerKeyAction(int key);
