#pragma once

#include "store/newestloader.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

// Reads a JPEG upright (the camera's orientation mark applied) and fitted into
// `box` with its proportions kept, never enlarged. It is decoded at the smallest
// DCT scale that still covers the fitted size, so a photo far larger than the
// screen costs a fraction of a full decode, and through the project's reader, so
// a hostile file costs no more than the reader allows. Throws AppError naming
// the file.
QImage LoadFitted(const QString& path, const QSize& box);

// Pictures prepared on worker threads, so the next one is ready before it is
// asked for. The loader runs on a worker and throws AppError for a picture that
// cannot be shown; the cache keeps that error text in place of the picture.
class PictureCache : public QObject {
    Q_OBJECT
public:
    using Loader = std::function<QImage(int index, const QSize& box)>;
    PictureCache(Loader loader, const QSize& box, QObject* parent = nullptr);

    // Starts preparing the pictures neither ready nor on their way, the first
    // most urgent, ahead of any asked for before.
    void prepare(const std::vector<int>& indices);
    bool isReady(int index) const { return done_.contains(index); }
    QImage picture(int index) const { return done_.value(index).picture; }
    QString error(int index) const { return done_.value(index).error; }
    // Forgets every ready picture but these.
    void keepOnly(const QSet<int>& indices);
    // Forgets every picture; those on their way are dropped when they arrive.
    void setBox(const QSize& box);
    const QSize& box() const { return box_; }

signals:
    void ready(int index);

private:
    struct Result {
        QImage picture;
        QString error;
    };

    struct Ask {
        int index;
        QSize box;
        bool operator==(const Ask&) const = default;
    };

    QSize box_;
    QHash<int, Result> done_;
    NewestLoader<Ask, QImage> loader_;
};
