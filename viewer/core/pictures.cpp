/*
 * LoadFitted reads the size and orientation, fits the picture to the box in its upright shape,
 * decodes at a covering scale and scales the rest exactly. PictureCache passes Ask records to the
 * loader. It keeps each result or error text in done_ by index until keepOnly or setBox drops it.
 */
#include "viewer/core/pictures.h"

#include "media/jpegcodec.h"
#include "media/picture.h"
#include "store/error.h"

QImage LoadFitted(const QString& path, const QSize& box) {
    JpegReader reader(path);
    const QSize stored(reader.width(), reader.height());
    // The picture is scaled as it is stored; the turn comes after.
    const int orientation = reader.orientation();
    // Orientations 5 and up swap width and height, so the fit is made upright. Example: stored
    // 4000x3000, orientation 6, box 800x600: upright 3000x4000 fits as 450x600, so the target is
    // 600x450 in stored frame.
    const bool turned = orientation >= 5;
    const QSize fitted = ShrinkToBox(turned ? stored.transposed() : stored, box);
    const QSize target = turned ? fitted.transposed() : fitted;
    reader.setScale(
        CoveringScale(stored.width(), stored.height(), target.width(), target.height()));
    QImage picture = DecodeJpeg(reader, path);
    // The covering DCT scale can leave the decode larger than the target, so it is scaled down to
    // the exact size.
    if (picture.size() != target)
        picture = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return Upright(picture.convertToFormat(QImage::Format_RGB32), orientation);
}

PictureCache::PictureCache(Loader loader, const QSize& box, QObject* parent)
    : QObject(parent), box_(box),
      loader_(
          {2, 0},
          [loader = std::move(loader)](const Ask& ask) { return loader(ask.index, ask.box); },
          [this](const Ask& ask, const QImage& picture, const QString& error) {
              // Results and errors alike count as ready, so a failed picture is not asked for
              // again while kept.
              done_.insert(ask.index, {picture, error});
              emit ready(ask.index);
          }) {}

void PictureCache::prepare(const std::vector<int>& indices) {
    std::vector<Ask> wanted;
    for (int index : indices)
        if (!done_.contains(index))
            wanted.push_back({index, box_});
    loader_.request(wanted);
}

void PictureCache::keepOnly(const QSet<int>& indices) {
    for (auto it = done_.begin(); it != done_.end();)
        it = indices.contains(it.key()) ? std::next(it) : done_.erase(it);
}

void PictureCache::setBox(const QSize& box) {
    if (box == box_)
        return;
    box_ = box;
    loader_.forget();
    done_.clear();
}
