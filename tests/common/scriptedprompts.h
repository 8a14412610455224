#pragma once

#include "toolkit/prompts.h"

#include <QStringList>
#include <deque>
#include <gtest/gtest.h>

// Dialogs answered from a script; every text shown is recorded in order.
class ScriptedPrompts : public Prompts {
public:
    QStringList messages;               // texts of OK boxes
    QStringList questions;              // texts of Yes/No questions
    QStringList errors;                 // texts of error boxes
    std::deque<bool> answers;           // next confirm() answers; a question beyond them fails
    QStringList saveQuestions;          // texts of save-before-leaving questions
    std::deque<SaveChoice> saveAnswers; // next askSave() answers; a question beyond them fails
    QStringList choiceTexts;            // texts of choose() offers
    QList<QStringList> choiceLists;     // the choices each offered
    // The next choose() answers, by the text of the choice; an empty one, or
    // none left, chooses nothing. A text that was not offered fails.
    std::deque<QString> choiceAnswers;
    std::deque<QStringList> fileChoices; // next openFiles() results; cancelled when empty
    std::deque<QString> folderChoices;   // next chooseFolder() results; cancelled when empty
    QStringList fileDialogTitles;
    QList<QStringList> fileDialogFilters;
    QStringList fileDialogFolders; // the start folder each openFiles() was given

    void message(const QString& text) override { messages << text; }
    bool confirm(const QString& text) override {
        questions << text;
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return false;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void error(const QString& text) override { errors << text; }
    SaveChoice askSave(const QString& text) override {
        saveQuestions << text;
        if (saveAnswers.empty()) {
            ADD_FAILURE() << "unexpected save question: " << text.toStdString();
            return SaveChoice::Cancel;
        }
        const SaveChoice answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }
    std::optional<int> choose(const QString& text, const QStringList& choices) override {
        choiceTexts << text;
        choiceLists << choices;
        if (choiceAnswers.empty())
            return std::nullopt;
        const QString answer = choiceAnswers.front();
        choiceAnswers.pop_front();
        if (answer.isEmpty())
            return std::nullopt;
        const qsizetype index = choices.indexOf(answer);
        if (index < 0) {
            ADD_FAILURE() << "not offered: " << answer.toStdString();
            return std::nullopt;
        }
        return int(index);
    }
    QStringList openFiles(const QString& title, const QStringList& filters,
                          const QString& startFolder) override {
        fileDialogTitles << title;
        fileDialogFilters << filters;
        fileDialogFolders << startFolder;
        if (fileChoices.empty())
            return {};
        QStringList files = fileChoices.front();
        fileChoices.pop_front();
        return files;
    }
    QString chooseFolder(const QString& title) override {
        fileDialogTitles << title;
        if (folderChoices.empty())
            return {};
        QString folder = folderChoices.front();
        folderChoices.pop_front();
        return folder;
    }
};
