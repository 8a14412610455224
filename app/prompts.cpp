/*
 * Implements the prompts with Qt message boxes and file dialogs, each titled with the application
 * name and parented to parent_.
 */
#include "app/prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

void DialogPrompts::message(const QString& text) {
    QMessageBox::information(parent_, QApplication::applicationName(), text);
}

// Any answer other than No counts as confirmation.
bool DialogPrompts::confirm(const QString& text) {
    return QMessageBox::question(parent_, QApplication::applicationName(), text,
                                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::No;
}

void DialogPrompts::error(const QString& text) {
    QMessageBox::critical(parent_, QApplication::applicationName(), text);
}

// Each filter is turned into Qt syntax and the results are joined with ";;", the separator
// QFileDialog expects between filters.
QStringList DialogPrompts::openFiles(const QString& title, const QStringList& filters) {
    QStringList qtFilters;
    for (const QString& f : filters)
        qtFilters << QtFileFilter(f);
    return QFileDialog::getOpenFileNames(parent_, title, QString(), qtFilters.join(";;"));
}

QString DialogPrompts::chooseFolder(const QString& title) {
    return QFileDialog::getExistingDirectory(parent_, title);
}

// Only the first parenthesised group is rewritten, its semicolons turned into spaces: "Pictures
// (*.jpg;*.bmp)" becomes "Pictures (*.jpg *.bmp)"; a filter without parentheses comes back
// unchanged.
QString QtFileFilter(const QString& filter) {
    static const QRegularExpression patterns(QStringLiteral("\\(([^)]*)\\)"));
    QString result = filter;
    const auto match = patterns.match(filter);
    if (match.hasMatch()) {
        QString list = match.captured(1);
        list.replace(QLatin1Char(';'), QLatin1Char(' '));
        result.replace(match.capturedStart(1), match.capturedLength(1), list);
    }
    return result;
}
