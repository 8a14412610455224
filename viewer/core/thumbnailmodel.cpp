/*
 * Serves thumbnails from a QCache. A miss queues the row on the loader and returns a dark cell.
 * loaded stores the image, or a placeholder, then emits dataChanged, so the view asks again and
 * now hits the cache.
 */
#include "viewer/core/thumbnailmodel.h"

#include "viewer/core/pictures.h"

#include <QPainter>

ThumbnailModel::ThumbnailModel(const Album& album, Report report, QObject* parent)
    : QAbstractListModel(parent), album_(album), report_(std::move(report)), cache_(400),
      // One worker: thumbnails are small, and the other core prepares the pictures.
      loader_(
          {1, kWaiting}, [this](int row) { return LoadFitted(album_.thumbnailPath(row), kSize); },
          [this](int row, const QImage& image, const QString& error) {
              loaded(row, image, error);
          }) {}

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
    // object() gives null on a miss.
    if (const QImage* cached = cache_.object(row))
        return *cached;
    loader_.request(row);
    // Built once and shared by every missing cell.
    static const QImage waiting = [] {
        QImage image(kSize, QImage::Format_RGB32);
        image.fill(QColor(40, 40, 40));
        return image;
    }();
    return waiting;
}

void ThumbnailModel::loaded(int row, const QImage& image, const QString& error) {
    ++reads_;
    // A failed read is reported and its placeholder cached, so further asks for the row hit the
    // cache instead of reading again.
    if (!error.isEmpty())
        report_(error);
    // QCache takes ownership of the new image.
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
        // Tooltips number pictures from 1, before the title.
        return QStringLiteral("%1  %2").arg(index.row() + 1).arg(album_.picture(index.row()).title);
    case Qt::SizeHintRole:
        return kSize;
    default:
        return {};
    }
}
