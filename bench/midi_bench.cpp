// How much faster than real time a song renders to MP3 for the web album. The
// song is made here: three minutes of a four-part arrangement at 120 bpm, piano
// chords, bass, string pad and drums, busier than most family songs.
#include "common/audiofixtures.h"
#include "media/midirender.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// One MIDI message at an absolute tick; the list is sorted by tick and turned into delta times
// when the track is written.
struct Event {
    quint32 tick;
    QByteArray bytes;
};

// At 120 bpm there are two beats a second, so 180 seconds gives 360 beats; each beat adds six
// piano notes (three-note chords on each half beat), a bass note, a kick or snare and two hi-hats,
// and every fourth beat adds a three-note string chord.
QByteArray Song(int seconds) {
    const int division = MidiTrack::kDivision; // 120 bpm
    const int beats = seconds * 2;
    std::vector<Event> events;
    // Each note becomes two events: a note-on at `at` and a note-off with release velocity 0x40 at
    // `at + length`.
    const auto note = [&](int channel, int key, int velocity, quint32 at, quint32 length) {
        const auto bytes = [](int status, int key, int value) {
            QByteArray b;
            b.append(char(status)).append(char(key)).append(char(value));
            return b;
        };
        events.push_back({at, bytes(0x90 | channel, key, velocity)});
        events.push_back({at + length, bytes(0x80 | channel, key, 0x40)});
    };
    events.push_back({0, QByteArray("\xC0\x00", 2)}); // piano
    events.push_back({0, QByteArray("\xC1\x21", 2)}); // finger bass
    events.push_back({0, QByteArray("\xC2\x30", 2)}); // strings
    const int roots[] = {60, 57, 53, 55};             // C, Am, F, G
    for (int beat = 0; beat < beats; ++beat) {
        const quint32 at = quint32(beat * division);
        // The chord root changes every four beats and the four roots repeat every sixteen beats.
        const int root = roots[(beat / 4) % 4];
        for (int half = 0; half < 2; ++half)
            for (int step : {0, 4, 7})
                note(0, root + step - (step == 4 && root == 57 ? 1 : 0), 80,
                     at + quint32(half * division / 2), division / 2 - 20);
        note(1, root - 24, 100, at, division - 40);
        if (beat % 4 == 0)
            for (int step : {-12, 0, 7})
                note(2, root + step, 60, at, 4 * division - 10);
        note(9, beat % 2 ? 38 : 36, 110, at, 100); // snare or kick
        for (int e = 0; e < 2; ++e)
            note(9, 42, 70, at + quint32(e * division / 2), 60); // hi-hat
    }
    // Tick order is needed because each delta is an unsigned difference from the previous event;
    // the stable sort also keeps the three tick-0 program changes ahead of the first notes.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.tick < b.tick; });
    MidiTrack midi;
    quint32 now = 0;
    for (const Event& e : events) {
        midi.event(e.tick - now, e.bytes);
        now = e.tick;
    }
    return midi.file();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString midi = dir.filePath(QStringLiteral("m1.mid"));
    QFile file(midi);
    if (!file.open(QIODevice::WriteOnly) || file.write(Song(180)) < 0)
        return 1;
    file.close();
    std::printf("sound font: %s\n", qPrintable(GeneralMidiSoundFont()));
    std::vector<double> factors;
    for (int round = 1; round <= rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const qint64 ms = RenderMidiToMp3(midi, dir.filePath(QStringLiteral("m1.mid.mp3")));
        // At least one millisecond, so a very fast render never divides by zero.
        const qint64 spent = std::max<qint64>(1, timer.elapsed());
        // Sound length over time spent: 180 000 ms of sound rendered in 6 000 ms gives 30x.
        factors.push_back(double(ms) / double(spent));
        std::printf("round %d: %.1f s of sound in %.2f s: %.1fx real time\n", round, ms / 1000.0,
                    spent / 1000.0, factors.back());
    }
    std::sort(factors.begin(), factors.end());
    // With an even number of rounds this picks the upper of the two middle values.
    std::printf("median: %.1fx real time (goal: at least 20x)\n", factors[factors.size() / 2]);
}
