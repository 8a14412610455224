/*
 * Supplies the thumbnail strip's rows, tooltips and item sizes, reading each thumbnail file only
 * the first time a view asks for it. Up to 400 images are cached, each insert costing one. A
 * failed read is sent to the report callback and replaced by a drawn placeholder that is cached
 * like a real thumbnail, so that row is not read or reported again while it stays in the cache.
 */
#include "viewer/thumbnailmodel.h"

#include "store/error.h"
#include "viewer/pictures.h"

#include <QPainter>

ThumbnailModel::ThumbnailModel(const Album& album, Report report, QObject* parent)
    : QAbstractListModel(parent), album_(album), report_(std::move(report)), cache_(400) {}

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
    // Counts real file reads only; cache hits leave it unchanged.
    ++reads_;
    QImage image;
    try {
        image = LoadFitted(album_.thumbnailPath(row), kSize);
    } catch (const AppError& e) {
        report_(e.text());
        image = placeholder();
    }
    // The cache takes ownership of the heap copy; a row evicted later is read again on its next
    // request.
    cache_.insert(row, new QImage(image));
    return image;
}

QVariant ThumbnailModel::data(const QModelIndex& index, int role) const {
    // Rows past the album's picture count return an empty value.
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
