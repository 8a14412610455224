#pragma once

#include "media/picture.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

// Loads preview pictures off the window's thread, so that moving through a list
// never waits for a decode. Only the newest request counts: a request made while
// another loads waits for it, replacing any request already waiting, and what
// an older request loads is dropped.
class PreviewLoader : public QObject {
    Q_OBJECT
public:
    explicit PreviewLoader(QObject* parent);
    ~PreviewLoader() override;

    void request(const QString& path, QSize box);
    // The newest request no longer counts.
    void cancel();

signals:
    void loaded(const QString& path, const PreviewPicture& picture);
    void failed(const QString& path, const QString& reason);

private:
    void start();
    void finish(quint64 request, const QString& path, const PreviewPicture& picture,
                const QString& error);

    QThreadPool pool_;
    bool running_ = false;
    bool waiting_ = false;
    QString path_;
    QSize box_;
    quint64 newest_ = 0;
};
