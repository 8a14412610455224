// A widget by its module path; a picture of Qt Gui is allowed.
#include <QImage>
#include <QtWidgets/QLabel>
