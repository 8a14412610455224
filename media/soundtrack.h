#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// A music file decoded as it is read, as interleaved stereo float at a given
// rate, whatever its own format (MP3, WAV and what else the system's FFmpeg
// reads). Throws AppError naming the file when it cannot be opened or holds
// no sound; a damaged part later on ends the sound there.
class SoundReader {
public:
    SoundReader(const QString& path, int sampleRate);
    ~SoundReader();
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    // Fills up to `frames` sample frames; returns how many, 0 at the end.
    int read(float* stereo, int frames);

private:
    struct State;
    std::unique_ptr<State> d_;
};

// How loud a file is: the root mean square of its samples over the whole file,
// and its highest sample. Throws as SoundReader does.
struct Loudness {
    double rms = 0;
    double peak = 0;
};
Loudness MeasureLoudness(const QString& path, int sampleRate);

// The gain that brings a track of that loudness to the level every track of an
// album's video is played at: at most 4 times louder, never so loud that the
// track's own peaks would clip.
double EvenGain(const Loudness& loudness);

// An album's music as one sound of a given length: the tracks in order, each
// at its even gain, from the first again after the last, the whole faded out
// over its last seconds. A track that cannot be read is passed over; when none
// can, or none is given, the sound is silence.
class Soundtrack {
public:
    struct Track {
        QString path;
        double gain = 1;
    };
    Soundtrack(std::vector<Track> tracks, int sampleRate, qint64 totalFrames,
               double fadeSeconds = 3.0);
    ~Soundtrack();

    void fill(float* stereo, int frames);

    // The tracks' files that could not be read, each once.
    const QStringList& unreadable() const { return unreadable_; }

private:
    bool openNext();

    std::vector<Track> tracks_;
    int sampleRate_;
    qint64 total_;
    qint64 fadeFrom_;
    qint64 at_ = 0;
    size_t next_ = 0;
    int failedInRow_ = 0;
    std::unique_ptr<SoundReader> reader_;
    double gain_ = 1;
    bool readerGave_ = false; // the open track gave some sound
    QStringList unreadable_;
};
