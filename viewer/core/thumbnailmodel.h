#pragma once

#include "store/newestloader.h"
#include "viewer/core/album.h"

#include <QAbstractListModel>
#include <QCache>
#include <QImage>
#include <functional>

// The strip of the album's own 80 x 60 thumbnails. A thumbnail is read only when
// a view asks for it, so an album of any size opens at once, and on a worker of
// its own, so a slow or hostile file never holds the window: the newest requests
// load first, those the view has long scrolled past are dropped, and a cell stays
// dark until its thumbnail arrives. A missing or broken thumbnail shows a
// placeholder and is reported once.
class ThumbnailModel : public QAbstractListModel {
    Q_OBJECT
public:
    using Report = std::function<void(const QString&)>;
    ThumbnailModel(const Album& album, Report report, QObject* parent = nullptr);

    static constexpr QSize kSize{80, 60};
    static QImage placeholder();
    // How many requests may wait: a few strips' worth.
    static constexpr int kWaiting = 64;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // How many thumbnails have been read so far.
    int reads() const { return reads_; }

private:
    QImage thumbnail(int row) const;
    void loaded(int row, const QImage& image, const QString& error);

    const Album& album_;
    Report report_;
    mutable QCache<int, QImage> cache_;
    int reads_ = 0;
    // A view asks in data(), which is const.
    mutable NewestLoader<int, QImage> loader_;
};
