#pragma once

#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QCoreApplication;
class QMessageBox;
class QWidget;

// The answers to "save before leaving?".
enum class SaveChoice { Save, Discard, Cancel };

// The only way the program talks to the user. The window gets the real dialogs;
// tests script the answers and record what was shown.
class Prompts {
public:
    virtual ~Prompts() = default;
    virtual void message(const QString& text) = 0; // OK box
    virtual bool confirm(const QString& text) = 0; // Yes/No question; true = Yes
    virtual void error(const QString& text) = 0;   // error box
    // Save, don't save or cancel: the question before work with unsaved
    // changes is left.
    virtual SaveChoice askSave(const QString& text) = 0;
    // One of `choices`, each a button, or none: the index of the chosen one.
    virtual std::optional<int> choose(const QString& text, const QStringList& choices) = 0;
    // filters are display texts such as "All (*.jpg;*.jpeg;*.bmp)"; empty =
    // cancelled. `startFolder` is where the first file dialog of a session
    // opens; later ones open where the last one was left.
    virtual QStringList openFiles(const QString& title, const QStringList& filters,
                                  const QString& startFolder) = 0;
    virtual QString chooseFolder(const QString& title) = 0; // empty = cancelled
};

// Message boxes and file dialogs of the platform, parented to the window. File
// dialogs open where the last one was left and preview pictures.
class DialogPrompts : public Prompts {
public:
    void setParent(QWidget* parent) { parent_ = parent; }
    void message(const QString& text) override;
    bool confirm(const QString& text) override;
    void error(const QString& text) override;
    SaveChoice askSave(const QString& text) override;
    std::optional<int> choose(const QString& text, const QStringList& choices) override;
    QStringList openFiles(const QString& title, const QStringList& filters,
                          const QString& startFolder) override;
    QString chooseFolder(const QString& title) override;

private:
    QWidget* parent_ = nullptr;
    QString lastFolder_; // where the last file dialog was left
};

// The user's own folder of that kind (QStandardPaths::PicturesLocation or
// MusicLocation), where files are first looked for; the home folder when the
// system names none that exists.
QString UserFolder(QStandardPaths::StandardLocation kind);

// "All (*.jpg;*.jpeg;*.bmp)" -> "All (*.jpg *.jpeg *.bmp)": Qt splits a filter's
// patterns on blanks.
QString QtFileFilter(const QString& filter);

// The Yes/No box of confirm(): No is the default and the escape button.
std::unique_ptr<QMessageBox> MakeQuestionBox(QWidget* parent, const QString& text);

// The box of askSave(): "保存", "不保存" and "取消". Enter saves, Esc cancels.
std::unique_ptr<QMessageBox> MakeSaveQuestionBox(QWidget* parent, const QString& text);
// The answer of a save question box after exec().
SaveChoice SaveQuestionAnswer(const QMessageBox& box);

// The box of choose(): a button for each choice, then "关闭", which Enter and
// Escape press: nothing is chosen by a key pressed out of habit.
std::unique_ptr<QMessageBox> MakeChoiceBox(QWidget* parent, const QString& text,
                                           const QStringList& choices);
// The index of the choice pressed in a choice box after exec(); none for "关闭".
std::optional<int> ChoiceAnswer(const QMessageBox& box);

// Qt's own Chinese texts for its dialogs and buttons ("Open", "Yes"…). Returns
// false when the translation is not installed; the texts then stay English.
bool LoadQtTranslation(QCoreApplication& app);
