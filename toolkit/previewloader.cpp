#include "toolkit/previewloader.h"

#include "store/error.h"

PreviewLoader::PreviewLoader(QObject* parent) : QObject(parent) {
    pool_.setMaxThreadCount(1);
}

PreviewLoader::~PreviewLoader() {
    pool_.waitForDone();
}

void PreviewLoader::request(const QString& path, QSize box) {
    path_ = path;
    box_ = box;
    ++newest_;
    waiting_ = true;
    if (!running_)
        start();
}

void PreviewLoader::cancel() {
    waiting_ = false;
    ++newest_;
}

void PreviewLoader::start() {
    waiting_ = false;
    running_ = true;
    pool_.start([this, request = newest_, path = path_, box = box_] {
        PreviewPicture picture;
        QString error;
        try {
            picture = LoadPicture(path, box);
            // Smoothed to the size the box shows here, not on the window's thread.
            picture.image = picture.image.scaled(FitToBox(picture.size, box), Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation);
        } catch (const AppError& e) {
            error = e.text();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        // Delivered on the window's thread; dropped when the loader is gone.
        QMetaObject::invokeMethod(
            this, [this, request, path, picture, error] { finish(request, path, picture, error); },
            Qt::QueuedConnection);
    });
}

void PreviewLoader::finish(quint64 request, const QString& path, const PreviewPicture& picture,
                           const QString& error) {
    running_ = false;
    if (waiting_)
        start();
    if (request != newest_)
        return;
    if (error.isEmpty())
        emit loaded(path, picture);
    else
        emit failed(path, error);
}
