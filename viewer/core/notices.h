#pragma once

#include <QObject>
#include <QStringList>

// Problems met while showing an album: each is told once, and the viewer goes on.
class Notices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void add(const QString& text);
    const QStringList& all() const { return texts_; }

signals:
    void added(const QString& text);

private:
    QStringList texts_;
};
