#pragma once

#include "common/audiofixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <functional>

// One short file of each music format with the length range a player may report.
struct AudioFixture {
    const char* name;
    std::function<void(const QString&)> write;
    qint64 minLength, maxLength; // ms
};

inline const AudioFixture kAudioFixtures[] = {
    {"tone.wav", [](const QString& p) { WriteWav(p, 300); }, 290, 310},
    {"note.mid", [](const QString& p) { WriteMidi(p, 300); }, 250, 1500},
    {"silence.mp3", [](const QString& p) { WriteMp3(p, 12); }, 250, 400},
};

// Runs the event loop until done() holds or the deadline passes.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}
