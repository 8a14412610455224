#pragma once

#include <QObject>
#include <QTimer>

// How long each picture of a slideshow stays before the next comes, in both
// viewers.
inline constexpr int kSlideshowMs = 5000;

// The slideshow's clock: while it runs it asks for the next picture every
// interval. A picture the user picks by hand gets the whole interval again.
class SlideshowClock : public QObject {
    Q_OBJECT
public:
    explicit SlideshowClock(int intervalMs, QObject* parent = nullptr);

    bool isRunning() const { return running_; }
    void setRunning(bool running);
    void toggle() { setRunning(!running_); }
    // Restarts the interval, for a picture chosen by hand.
    void restart();

signals:
    void advance();
    void runningChanged(bool running);

private:
    QTimer timer_;
    bool running_ = false;
};
