#include "toolkit/widgets.h"

#include "media/picture.h"
#include "store/textfield.h"

#include <QImage>
#include <QLineEdit>
#include <QPixmap>

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QLabel* MakeCaption(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QValidator::State GbkLimit::validate(QString& input, int&) const {
    return ToGbk(input).size() <= bytes_ ? Acceptable : Invalid;
}

QString MaskedBoxText(const QLineEdit* box) {
    QString text = box->displayText();
    return text.replace(QLatin1Char('_'), QLatin1Char(' '));
}

PicturePreview::PicturePreview(QWidget* parent, const char* boxName, const char* imageName,
                               const QRect& where, const QColor& background)
    : QFrame(parent), image_(new QLabel(this)) {
    setObjectName(QLatin1String(boxName));
    setGeometry(where);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    setPalette(palette);
    image_->setObjectName(QLatin1String(imageName));
    image_->setScaledContents(true);
    image_->hide();
}

void PicturePreview::showPicture(const QImage& picture) {
    const int w = FitWidth(picture.width(), picture.height(), width(), height());
    const int h = FitHeight(picture.width(), picture.height(), width(), height());
    image_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    image_->setPixmap(
        QPixmap::fromImage(picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    image_->show();
}

void PicturePreview::clearPicture() {
    image_->hide();
    image_->clear();
}

bool PicturePreview::showsPicture() const {
    return !image_->isHidden();
}
