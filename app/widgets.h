#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>

// Controls carry their names as object names, so tests and the window find them.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption);
QLabel* MakeCaption(QWidget* parent, const char* name, const QString& text);
