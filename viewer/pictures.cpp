/*
 * Reads pictures shrunk to fit a box and keeps them in a cache that loads them on a two-thread
 * pool. FittedSize picks the target size, and LoadFitted reads a file at that size with the file's
 * orientation applied. PictureCache::prepare runs a loader supplied by the caller off the GUI
 * thread and hands each result back through a queued call to finish, which stores it in done_ and
 * emits ready. A generation counter, bumped by setBox, makes results started under an older box
 * drop out when they arrive.
 */
#include "viewer/pictures.h"

#include "store/error.h"

#include <QDir>
#include <QImageReader>

// Only ever shrinks: a size already inside the box comes back unchanged, and so does an empty size
// or an empty box.
QSize FittedSize(const QSize& size, const QSize& box) {
    if (size.isEmpty() || box.isEmpty())
        return size;
    if (size.width() <= box.width() && size.height() <= box.height())
        return size;
    // Example: 4000x3000 into 1920x1200 is limited by height and gives 1600x1200; expandedTo keeps
    // a very thin picture at least 1x1.
    return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage LoadFitted(const QString& path, const QSize& box) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // This is the stored size from the file's header, before any turn; an invalid size means the
    // file could not be opened as an image.
    const QSize stored = reader.size();
    if (!stored.isValid())
        throw AppError(QStringLiteral("无法打开图片\"%1\"：%2")
                           .arg(QDir::toNativeSeparators(path), reader.errorString()));
    // The reader scales what is stored; the turn comes after.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    // A 90-degree turn swaps the sides, so the fit is judged on the upright size: a stored
    // 3000x4000 that is turned is 4000x3000 upright.
    const QSize upright = turned ? stored.transposed() : stored;
    const QSize fitted = FittedSize(upright, box);
    if (fitted != upright)
        reader.setScaledSize(turned ? fitted.transposed() : fitted);
    QImage picture = reader.read();
    if (picture.isNull())
        throw AppError(QStringLiteral("无法显示图片\"%1\"：%2")
                           .arg(QDir::toNativeSeparators(path), reader.errorString()));
    return picture;
}

PictureCache::PictureCache(Loader loader, const QSize& box, QObject* parent)
    : QObject(parent), loader_(std::move(loader)), box_(box) {
    // At most two loads run at once.
    pool_.setMaxThreadCount(2);
}

PictureCache::~PictureCache() {
    // Queued loads are dropped and running ones are awaited, because each running task still uses
    // this object and loader_.
    pool_.clear();
    pool_.waitForDone();
}

void PictureCache::prepare(int index) {
    // An index that is already loaded or in flight starts no second load, so repeated calls for
    // one picture are cheap.
    if (done_.contains(index) || pending_.contains(index))
        return;
    pending_.insert(index);
    // The box and generation are copied when the task is queued, so a later setBox changes neither
    // what this task loads nor the generation it reports.
    pool_.start([this, index, box = box_, generation = generation_] {
        Result result;
        try {
            // Errors are caught here and kept as text in the result, so nothing is thrown across
            // threads.
            result.picture = loader_(index, box);
        } catch (const AppError& e) {
            result.error = e.text();
        } catch (const std::exception& e) {
            result.error = QString::fromLocal8Bit(e.what());
        }
        // Queued to this object's thread, so done_ and pending_ are only ever touched there.
        QMetaObject::invokeMethod(
            this, [this, index, generation, result] { finish(index, generation, result); },
            Qt::QueuedConnection);
    });
}

void PictureCache::finish(int index, int generation, const Result& result) {
    // A result from before the last setBox is dropped; setBox has already cleared pending_ for it.
    if (generation != generation_)
        return;
    pending_.remove(index);
    done_.insert(index, result);
    emit ready(index);
}

void PictureCache::keepOnly(const QSet<int>& indices) {
    // Only finished pictures are trimmed; loads still pending are left alone.
    for (auto it = done_.begin(); it != done_.end();)
        it = indices.contains(it.key()) ? std::next(it) : done_.erase(it);
}

void PictureCache::setBox(const QSize& box) {
    if (box == box_)
        return;
    box_ = box;
    // After this bump, loads still running finish but their results are dropped, and clearing
    // pending_ lets prepare start fresh loads for the same indices.
    ++generation_;
    done_.clear();
    pending_.clear();
}
