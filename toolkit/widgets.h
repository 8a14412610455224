#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QValidator>

class QImage;
class QLineEdit;

// Controls carry their names as object names, so tests and the window find them.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption);
QLabel* MakeCaption(QWidget* parent, const char* name, const QString& text);

// Edits whose text goes into a catalogue field take no more GBK bytes than the
// field holds: ten Chinese characters fill twenty bytes.
class GbkLimit : public QValidator {
public:
    GbkLimit(int bytes, QObject* parent) : QValidator(parent), bytes_(bytes) {}
    State validate(QString& input, int&) const override;

private:
    int bytes_;
};

// A masked box's text with every unfilled position read as a space; text()
// would drop those positions altogether.
QString MaskedBoxText(const QLineEdit* box);

// A fixed box that shows a picture fitted into it with its proportions kept and
// centred. The box and its image carry their own object names.
class PicturePreview : public QFrame {
public:
    PicturePreview(QWidget* parent, const char* boxName, const char* imageName, const QRect& where,
                   const QColor& background);
    void showPicture(const QImage& picture);
    void clearPicture();
    bool showsPicture() const;

private:
    QLabel* image_;
};
