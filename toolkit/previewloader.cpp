/*
 * Wraps a NewestLoader so that pictures are decoded and scaled on a worker. The load function
 * rewrites AppError text through `reason` when one is given. The completion function turns each
 * outcome into the loaded or failed signal, with an empty error meaning success.
 */
#include "toolkit/previewloader.h"

PreviewLoader::PreviewLoader(QObject* parent, std::function<QString(const AppError&)> reason)
    : QObject(parent),
      loader_(
          {1, 1},
          [reason = std::move(reason)](const Request& r) {
              PreviewPicture picture;
              try {
                  picture = LoadPicture(r.path, r.box);
              } catch (const AppError& e) {
                  if (!reason)
                      throw;
                  // The new AppError carries only the reworded text.
                  throw AppError(reason(e));
              }
              // Smoothed to the size the box shows here, not on the window's thread.
              picture.image = picture.image.scaled(FitToBox(picture.size, r.box),
                                                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
              return picture;
          },
          [this](const Request& r, const PreviewPicture& picture, const QString& error) {
              // An empty error text is how the loader marks a successful load.
              if (error.isEmpty())
                  emit loaded(r.path, picture);
              else
                  emit failed(r.path, error);
          }) {}

void PreviewLoader::request(const QString& path, QSize box) {
    // Forgetting first means the result of any older request is dropped rather than delivered.
    loader_.forget();
    loader_.request(Request{path, box});
}

void PreviewLoader::cancel() {
    loader_.forget();
}
