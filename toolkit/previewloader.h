#pragma once

#include "media/picture.h"
#include "store/error.h"
#include "store/newestloader.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <functional>

// Loads preview pictures off the window's thread, so that moving through a list
// never waits for a decode. Only the newest request counts: a request made while
// another loads waits for it, replacing any request already waiting, and what
// an older request loads is dropped.
class PreviewLoader : public QObject {
    Q_OBJECT
public:
    // `reason` words what a failed load threw; without it the error's own text.
    explicit PreviewLoader(QObject* parent,
                           std::function<QString(const AppError&)> reason = nullptr);

    void request(const QString& path, QSize box);
    // The newest request no longer counts.
    void cancel();

signals:
    void loaded(const QString& path, const PreviewPicture& picture);
    void failed(const QString& path, const QString& reason);

private:
    struct Request {
        QString path;
        QSize box;
        bool operator==(const Request&) const = default;
    };
    NewestLoader<Request, PreviewPicture> loader_;
};
