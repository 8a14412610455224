/*
 * Shows the program's message boxes and file dialogs. Each DialogPrompts call holds a NormalCursor
 * for as long as its dialog is open. Separate functions build each question box and read its
 * answer from the clicked button, so the answer is read from the box after exec(). The file also
 * loads Qt's own Chinese translation, finds user folders, and converts filters to Qt's filter
 * syntax.
 */
#include "toolkit/prompts.h"

#include "media/picture.h"
#include "store/error.h"
#include "toolkit/widgets.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>

namespace {

// A dialog shown in the middle of a long operation gets the normal pointer
// while it waits for the user.
class NormalCursor {
public:
    // An override cursor exists only while busy. The arrow is pushed on top of it and popped in
    // the destructor, leaving the busy cursor in place.
    NormalCursor() : busy_(QApplication::overrideCursor() != nullptr) {
        if (busy_)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~NormalCursor() {
        if (busy_)
            QApplication::restoreOverrideCursor();
    }

private:
    bool busy_;
};

bool OffersPictures(const QStringList& filters) {
    // The check runs on the filters as given, looking for the "*.jpg" or "*.bmp" substring.
    for (const QString& f : filters)
        if (f.contains(QLatin1String("*.jpg")) || f.contains(QLatin1String("*.bmp")))
            return true;
    return false;
}

// A preview pane beside the file list that shows the picture under the cursor.
void AddPicturePreview(QFileDialog& dialog) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    // A dialog whose layout is not a grid gets no preview.
    if (!grid)
        return;
    auto* preview = new PicturePreview(&dialog, "FilePreviewPnl", "FilePreviewImg",
                                       QRect(0, 0, 164, 123), QColor(128, 128, 128));
    preview->setFixedSize(164, 123);
    // Placed in a new column at row 1, and the dialog is widened by the preview's width plus the
    // grid spacing.
    grid->addWidget(preview, 1, grid->columnCount(), 1, 1, Qt::AlignTop);
    dialog.resize(dialog.sizeHint() + QSize(preview->width() + grid->horizontalSpacing(), 0));
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                     [preview](const QString& path) {
                         try {
                             preview->showPicture(LoadPicture(path, preview->size()));
                         } catch (const AppError&) {
                             preview->clearPicture();
                         }
                     });
}

} // namespace

void DialogPrompts::message(const QString& text) {
    NormalCursor normal;
    QMessageBox::information(parent_, QApplication::applicationName(), text);
}

std::unique_ptr<QMessageBox> MakeQuestionBox(QWidget* parent, const QString& text) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QApplication::applicationName(),
                                             text, QMessageBox::Yes | QMessageBox::No, parent);
    // Every question of the program deletes or overwrites on Yes: Enter must not.
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    return box;
}

bool DialogPrompts::confirm(const QString& text) {
    NormalCursor normal;
    // Any result other than No counts as yes; Escape gives No.
    return MakeQuestionBox(parent_, text)->exec() != QMessageBox::No;
}

std::unique_ptr<QMessageBox> MakeSaveQuestionBox(QWidget* parent, const QString& text) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QApplication::applicationName(),
                                             text, QMessageBox::NoButton, parent);
    // Each button is identified later by its objectName, which SaveQuestionAnswer compares.
    QPushButton* save = box->addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    save->setObjectName(QStringLiteral("SaveChoiceSave"));
    box->addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole)
        ->setObjectName(QStringLiteral("SaveChoiceDiscard"));
    QPushButton* cancel = box->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("SaveChoiceCancel"));
    box->setDefaultButton(save);
    box->setEscapeButton(cancel);
    return box;
}

SaveChoice SaveQuestionAnswer(const QMessageBox& box) {
    const QAbstractButton* clicked = box.clickedButton();
    // A box closed without any click counts as Cancel. Any other button counts as Discard.
    if (!clicked || clicked->objectName() == QLatin1String("SaveChoiceCancel"))
        return SaveChoice::Cancel;
    return clicked->objectName() == QLatin1String("SaveChoiceSave") ? SaveChoice::Save
                                                                    : SaveChoice::Discard;
}

SaveChoice DialogPrompts::askSave(const QString& text) {
    NormalCursor normal;
    const auto box = MakeSaveQuestionBox(parent_, text);
    box->exec();
    return SaveQuestionAnswer(*box);
}

std::unique_ptr<QMessageBox> MakeChoiceBox(QWidget* parent, const QString& text,
                                           const QStringList& choices) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, QApplication::applicationName(),
                                             text, QMessageBox::NoButton, parent);
    for (int i = 0; i < choices.size(); ++i)
        box->addButton(choices[i], QMessageBox::AcceptRole)->setProperty("choice", i);
    QPushButton* close = box->addButton(QStringLiteral("关闭"), QMessageBox::RejectRole);
    close->setObjectName(QStringLiteral("ChoiceClose"));
    box->setDefaultButton(close);
    box->setEscapeButton(close);
    return box;
}

std::optional<int> ChoiceAnswer(const QMessageBox& box) {
    const QAbstractButton* clicked = box.clickedButton();
    const QVariant choice = clicked ? clicked->property("choice") : QVariant();
    if (!choice.isValid())
        return std::nullopt;
    return choice.toInt();
}

std::optional<int> DialogPrompts::choose(const QString& text, const QStringList& choices) {
    NormalCursor normal;
    const auto box = MakeChoiceBox(parent_, text, choices);
    box->exec();
    return ChoiceAnswer(*box);
}

bool LoadQtTranslation(QCoreApplication& app) {
    // Parented to the application, so it lives as long as the application does. It is deleted
    // right away if the qtbase translation cannot be found.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void DialogPrompts::error(const QString& text) {
    NormalCursor normal;
    QMessageBox::critical(parent_, QApplication::applicationName(), text);
}

QStringList DialogPrompts::openFiles(const QString& title, const QStringList& filters,
                                     const QString& startFolder) {
    NormalCursor normal;
    QStringList qtFilters;
    for (const QString& f : filters)
        qtFilters << QtFileFilter(f);
    // Once a dialog has been accepted, its folder takes precedence over startFolder.
    QFileDialog dialog(parent_, title, lastFolder_.isEmpty() ? startFolder : lastFolder_);
    // The non-native dialog is the one whose grid layout AddPicturePreview can extend.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(qtFilters);
    if (OffersPictures(filters))
        AddPicturePreview(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // The folder is remembered only when the dialog is accepted.
    lastFolder_ = dialog.directory().absolutePath();
    return dialog.selectedFiles();
}

QString DialogPrompts::chooseFolder(const QString& title) {
    NormalCursor normal;
    // Starts in the remembered folder but does not update it; a cancelled dialog gives an empty
    // string.
    return QFileDialog::getExistingDirectory(parent_, title, lastFolder_);
}

QString UserFolder(QStandardPaths::StandardLocation kind) {
    const QString folder = QStandardPaths::writableLocation(kind);
    // Falls back to the home folder when the location is empty or is not an existing directory.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

QString QtFileFilter(const QString& filter) {
    // Only the first parenthesised pattern list is changed. Example: "Pictures (*.jpg;*.bmp)"
    // becomes "Pictures (*.jpg *.bmp)". A filter without parentheses is returned unchanged.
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
