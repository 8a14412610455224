#pragma once

#include <QString>
#include <stdexcept>

// The one error type of the store and the picture routines: a sentence for the
// user that names the file and carries the operating system's or library's text.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};
