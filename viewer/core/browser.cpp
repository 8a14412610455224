/*
 * Keeps the current picture index and has the cache hold that picture and its two neighbours,
 * wrapping round both ends of the album. show moves without touching the slideshow. choose, next
 * and previous restart the slideshow interval first, and the slideshow's advance calls show.
 * pictureChanged comes from show when the picture is already ready, or later from ready.
 */
#include "viewer/core/browser.h"

#include "viewer/core/notices.h"

PictureBrowser::PictureBrowser(const Album& album, const QSize& box, Notices& notices,
                               int slideshowMs, QObject* parent)
    : QObject(parent), album_(album), notices_(notices),
      cache_([&album](int index,
                      const QSize& fit) { return LoadFitted(album.picturePath(index), fit); },
             box),
      slideshow_(slideshowMs) {
    connect(&cache_, &PictureCache::ready, this, &PictureBrowser::ready);
    connect(&slideshow_, &SlideshowClock::advance, this, [this] {
        // The count check keeps the modulo from dividing by zero in an empty album.
        if (count() > 0)
            show((current_ + 1) % count());
    });
}

QImage PictureBrowser::picture() const {
    return current_ >= 0 ? cache_.picture(current_) : QImage();
}

bool PictureBrowser::isReady() const {
    return current_ >= 0 && cache_.isReady(current_);
}

bool PictureBrowser::isPrepared(int index) const {
    return cache_.isReady(index);
}

bool PictureBrowser::failed() const {
    return isReady() && !cache_.error(current_).isEmpty();
}

void PictureBrowser::show(int index) {
    // Out-of-range indices are ignored, so current_ stays -1 until a valid show.
    if (index < 0 || index >= count())
        return;
    current_ = index;
    prepareAround();
    emit currentChanged(index);
    if (isReady())
        emit pictureChanged();
}

void PictureBrowser::choose(int index) {
    if (index < 0 || index >= count())
        return;
    slideshow_.restart();
    show(index);
}

void PictureBrowser::next() {
    if (count() > 0)
        choose((current_ + 1) % count());
}

void PictureBrowser::previous() {
    if (count() > 0)
        choose(current_ <= 0 ? count() - 1 : current_ - 1);
}

void PictureBrowser::setBox(const QSize& box) {
    if (box == cache_.box())
        return;
    cache_.setBox(box);
    if (current_ >= 0)
        prepareAround();
}

void PictureBrowser::prepareAround() {
    const int n = count();
    // Example: n 5, current 4 gives after 0 and before 3; with n 1 all three are 0. Callers reach
    // here only with current_ valid, so n > 0.
    const int after = (current_ + 1) % n;
    const int before = (current_ + n - 1) % n;
    // Dropping the others first keeps done_ to three entries; prepare then skips the ones already
    // done.
    cache_.keepOnly({current_, after, before});
    cache_.prepare({current_, after, before});
}

void PictureBrowser::ready(int index) {
    const QString error = cache_.error(index);
    if (!error.isEmpty())
        notices_.add(error);
    if (index == current_)
        emit pictureChanged();
}
