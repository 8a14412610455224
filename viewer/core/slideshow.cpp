/*
 * Wraps a repeating QTimer whose timeout is advance; running_ mirrors whether it was started.
 */
#include "viewer/core/slideshow.h"

SlideshowClock::SlideshowClock(int intervalMs, QObject* parent) : QObject(parent) {
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &SlideshowClock::advance);
}

void SlideshowClock::setRunning(bool running) {
    if (running == running_)
        return;
    running_ = running;
    if (running_)
        timer_.start();
    else
        timer_.stop();
    emit runningChanged(running_);
}

void SlideshowClock::restart() {
    // start() on a running QTimer begins the full interval again; when stopped, nothing starts.
    if (running_)
        timer_.start();
}
