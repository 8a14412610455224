/*
 * Claims the program folder, then shows the main window centred on the screen's free area and runs
 * the event loop.
 */
#include "app/kestrixfrm.h"
#include "store/programlock.h"
#include "toolkit/prompts.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelvora"));
    LoadQtTranslation(app);

    DialogPrompts prompts;
    const QString programDir = QCoreApplication::applicationDirPath();
    // Declared before the window, so the folder stays claimed until after the window is destroyed.
    const auto lock = ClaimProgramFolder(programDir, prompts);
    if (!lock)
        return 1;
    TKestrixFrm window(programDir, prompts);
    prompts.setParent(&window);

    const QRect screen = window.screen()->availableGeometry();
    window.move(screen.center() - window.rect().center());
    window.show();
    return app.exec();
}
