#pragma once

#include "viewer/core/album.h"
#include "viewer/core/pictures.h"
#include "viewer/core/slideshow.h"

#include <QImage>
#include <QObject>
#include <QSize>

class Notices;

// Where the viewer stands in the album's pictures. The picture shown and its
// neighbours are prepared on workers, fitted to the box the window shows them in.
class PictureBrowser : public QObject {
    Q_OBJECT
public:
    PictureBrowser(const Album& album, const QSize& box, Notices& notices,
                   int slideshowMs = kSlideshowMs, QObject* parent = nullptr);

    int count() const { return album_.pictureCount(); }
    int current() const { return current_; }
    // The current picture once it is prepared; null while it is on its way or
    // when it cannot be shown (then failed() holds).
    QImage picture() const;
    bool isReady() const;
    bool failed() const;
    // Whether a picture is prepared (or known to fail) before it is shown.
    bool isPrepared(int index) const;

    void show(int index);
    // A picture chosen by hand, which the slideshow leaves for a whole interval.
    void choose(int index);
    // Next and previous go round the album.
    void next();
    void previous();
    // A new box drops the prepared pictures and prepares them again.
    void setBox(const QSize& box);
    SlideshowClock& slideshow() { return slideshow_; }

signals:
    void currentChanged(int index);
    // The current picture became ready or failed.
    void pictureChanged();

private:
    void prepareAround();
    void ready(int index);

    const Album& album_;
    Notices& notices_;
    int current_ = -1;
    PictureCache cache_;
    SlideshowClock slideshow_;
};
