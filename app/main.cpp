#include "app/kestrixfrm.h"
#include "toolkit/prompts.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelvora"));
    LoadQtTranslation(app);

    DialogPrompts prompts;
    TKestrixFrm window(QCoreApplication::applicationDirPath(), prompts);
    prompts.setParent(&window);

    const QRect screen = window.screen()->availableGeometry();
    window.move(screen.center() - window.rect().center());
    window.show();
    return app.exec();
}
