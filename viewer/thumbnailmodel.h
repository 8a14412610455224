#pragma once

#include "viewer/album.h"

#include <QAbstractListModel>
#include <QCache>
#include <QImage>
#include <functional>

// The strip of the album's own 80 x 60 thumbnails. A thumbnail is read only when
// a view asks for it, so an album of any size opens at once; a missing or broken
// one shows a placeholder and is reported once.
class ThumbnailModel : public QAbstractListModel {
    Q_OBJECT
public:
    using Report = std::function<void(const QString&)>;
    ThumbnailModel(const Album& album, Report report, QObject* parent = nullptr);

    static constexpr QSize kSize{80, 60};
    static QImage placeholder();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // How many thumbnails have been read so far.
    int reads() const { return reads_; }

private:
    QImage thumbnail(int row) const;

    const Album& album_;
    Report report_;
    mutable QCache<int, QImage> cache_;
    mutable int reads_ = 0;
};
