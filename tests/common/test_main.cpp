#include "common/testscreens.h"

#include <gtest/gtest.h>

#include <QTemporaryFile>

#ifdef ZELVORA_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

QList<QSize>& Screens() {
    static QList<QSize> screens;
    return screens;
}

// The offscreen platform reads its screens from a file; the file lasts the whole
// run, for the programs the tests start to read as well.
void ConfigureOffscreenScreens(QTemporaryFile& config) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (Screens().isEmpty() || platform != "offscreen")
        return;
    if (!config.open() || config.write(OffscreenScreensConfig(Screens(), true)) < 0 ||
        !config.flush())
        qFatal("cannot write the offscreen screens to %s", qPrintable(config.fileName()));
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
}

} // namespace

TestScreens::TestScreens(const QList<QSize>& sizes) {
    Screens() = sizes;
}

const QList<QSize>& DeclaredTestScreens() {
    return Screens();
}

// Tests run headless: Qt's offscreen platform and SDL's dummy audio driver,
// unless the caller chose otherwise.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QTemporaryFile screens;
    ConfigureOffscreenScreens(screens);
    TestApplication app(argc, argv);
    TestApplication::setApplicationName(QStringLiteral("Zelvora"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
