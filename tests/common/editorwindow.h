#pragma once

#include "app/kestrixfrm.h"
#include "common/scriptedprompts.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// The real window on a program folder, opened on one catalogue editor, with what
// its tests do to it: find controls, read and click the list, type as the user.
struct EditorWindow {
    ScriptedPrompts prompts;
    std::unique_ptr<TKestrixFrm> frm;
    const char* listName;

    explicit EditorWindow(const char* list) : listName(list) {}

    // Shows the window for the program folder and clicks the start button.
    void show(const QString& programDir, const char* startButton) {
        frm = std::make_unique<TKestrixFrm>(programDir, prompts);
        frm->show();
        QApplication::setActiveWindow(frm.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        child<QPushButton>(startButton)->click();
    }
    template <class W> W* child(const char* name) const {
        W* w = frm->findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* edit(const char* name) const { return child<QLineEdit>(name); }
    QTableView* list() const { return child<QTableView>(listName); }
    QString shown() const {
        return frm->findChild<QStackedWidget*>()->currentWidget()->objectName();
    }
    int rows() const { return list()->model()->rowCount(); }
    QString cell(int row, int column) const {
        return list()->model()->index(row, column).data().toString();
    }
    int current() const { return list()->currentIndex().row(); }
    void select(int row) const {
        const QRect at = list()->visualRect(list()->model()->index(row, 3));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at.center());
    }
    void trigger(const char* action) const { child<QAction>(action)->trigger(); }
    // The user's own typing: focus, select all, type.
    void type(QWidget* w, const QString& text) const {
        w->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(w))
            line->selectAll();
        if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
            memo->selectAll();
        QTest::keyClicks(w, text);
    }
    // Text committed at once, as an input method or a paste does: through textEdited.
    void typeChinese(QLineEdit* edit, const QString& text) const {
        edit->setFocus();
        edit->setText(text);
        emit edit->textEdited(text);
    }
};
