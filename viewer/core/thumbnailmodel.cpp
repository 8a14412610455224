#include "viewer/core/thumbnailmodel.h"

#include "store/error.h"
#include "viewer/core/pictures.h"

#include <QMutex>
#include <QPainter>
#include <deque>

// The rows asked for, newest first, shared with the worker.
struct ThumbnailModel::Queue {
    QMutex mutex;
    std::deque<int> rows;
    bool working = false;
};

ThumbnailModel::ThumbnailModel(const Album& album, Report report, QObject* parent)
    : QAbstractListModel(parent), album_(album), report_(std::move(report)), cache_(400),
      queue_(std::make_unique<Queue>()) {
    // One worker: thumbnails are small, and the other core prepares the pictures.
    pool_.setMaxThreadCount(1);
}

ThumbnailModel::~ThumbnailModel() {
    {
        QMutexLocker lock(&queue_->mutex);
        queue_->rows.clear();
    }
    pool_.waitForDone();
}

QImage ThumbnailModel::placeholder() {
    QImage image(kSize, QImage::Format_RGB32);
    image.fill(QColor(60, 60, 60));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(130, 130, 130), 2));
    p.drawRect(QRectF(28.5, 18.5, 23, 19));
    p.drawLine(QPointF(30, 36), QPointF(50, 20));
    return image;
}

int ThumbnailModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : album_.pictureCount();
}

QImage ThumbnailModel::thumbnail(int row) const {
    if (const QImage* cached = cache_.object(row))
        return *cached;
    request(row);
    static const QImage waiting = [] {
        QImage image(kSize, QImage::Format_RGB32);
        image.fill(QColor(40, 40, 40));
        return image;
    }();
    return waiting;
}

void ThumbnailModel::request(int row) const {
    if (pending_.contains(row))
        return;
    pending_.insert(row);
    bool start = false;
    {
        QMutexLocker lock(&queue_->mutex);
        queue_->rows.push_front(row);
        while (queue_->rows.size() > size_t(kWaiting)) {
            pending_.remove(queue_->rows.back());
            queue_->rows.pop_back();
        }
        start = !queue_->working;
        queue_->working = true;
    }
    if (!start)
        return;
    // The model waits for its worker before it goes, and answers on its own thread.
    auto* self = const_cast<ThumbnailModel*>(this);
    pool_.start([self] {
        Queue& queue = *self->queue_;
        for (;;) {
            int row;
            {
                QMutexLocker lock(&queue.mutex);
                if (queue.rows.empty()) {
                    queue.working = false;
                    return;
                }
                row = queue.rows.front();
                queue.rows.pop_front();
            }
            QImage image;
            QString error;
            try {
                image = LoadFitted(self->album_.thumbnailPath(row), kSize);
            } catch (const AppError& e) {
                error = e.text();
            } catch (const std::exception& e) {
                error = QString::fromLocal8Bit(e.what());
            }
            QMetaObject::invokeMethod(
                self, [self, row, image, error] { self->loaded(row, image, error); },
                Qt::QueuedConnection);
        }
    });
}

void ThumbnailModel::loaded(int row, const QImage& image, const QString& error) {
    pending_.remove(row);
    ++reads_;
    if (!error.isEmpty())
        report_(error);
    cache_.insert(row, new QImage(error.isEmpty() ? image : placeholder()));
    const QModelIndex item = index(row);
    emit dataChanged(item, item, {Qt::DecorationRole});
}

QVariant ThumbnailModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= album_.pictureCount())
        return {};
    switch (role) {
    case Qt::DecorationRole:
        return thumbnail(index.row());
    case Qt::ToolTipRole:
        return QStringLiteral("%1  %2").arg(index.row() + 1).arg(album_.picture(index.row()).title);
    case Qt::SizeHintRole:
        return kSize;
    default:
        return {};
    }
}
