#include "viewer/core/pictures.h"

#include "media/jpegcodec.h"
#include "media/picture.h"
#include "store/error.h"

QImage LoadFitted(const QString& path, const QSize& box) {
    JpegReader reader(path);
    const QSize stored(reader.width(), reader.height());
    // The picture is scaled as it is stored; the turn comes after.
    const int orientation = reader.orientation();
    const bool turned = orientation >= 5;
    const QSize fitted = ShrinkToBox(turned ? stored.transposed() : stored, box);
    const QSize target = turned ? fitted.transposed() : fitted;
    reader.setScale(
        CoveringScale(stored.width(), stored.height(), target.width(), target.height()));
    QImage picture = DecodeJpeg(reader, path);
    if (picture.size() != target)
        picture = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return Upright(picture.convertToFormat(QImage::Format_RGB32), orientation);
}

PictureCache::PictureCache(Loader loader, const QSize& box, QObject* parent)
    : QObject(parent), loader_(std::move(loader)), box_(box) {
    pool_.setMaxThreadCount(2);
}

PictureCache::~PictureCache() {
    pool_.clear();
    pool_.waitForDone();
}

void PictureCache::prepare(int index) {
    if (done_.contains(index) || pending_.contains(index))
        return;
    pending_.insert(index);
    pool_.start([this, index, box = box_, generation = generation_] {
        Result result;
        try {
            result.picture = loader_(index, box);
        } catch (const AppError& e) {
            result.error = e.text();
        } catch (const std::exception& e) {
            result.error = QString::fromLocal8Bit(e.what());
        }
        QMetaObject::invokeMethod(
            this, [this, index, generation, result] { finish(index, generation, result); },
            Qt::QueuedConnection);
    });
}

void PictureCache::finish(int index, int generation, const Result& result) {
    if (generation != generation_)
        return;
    pending_.remove(index);
    done_.insert(index, result);
    emit ready(index);
}

void PictureCache::keepOnly(const QSet<int>& indices) {
    for (auto it = done_.begin(); it != done_.end();)
        it = indices.contains(it.key()) ? std::next(it) : done_.erase(it);
}

void PictureCache::setBox(const QSize& box) {
    if (box == box_)
        return;
    box_ = box;
    ++generation_;
    done_.clear();
    pending_.clear();
}
