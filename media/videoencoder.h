#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <memory>

// What an album's video is written as: H.264 (High profile, 4:2:0, BT.709) and
// AAC-LC stereo in an MP4 whose index comes first, so that a phone starts
// playing it while it still downloads.
struct VideoFormat {
    QSize size{1280, 720};
    int framesPerSecond = 30;
    int sampleRate = 48000;
    // x264's quality scale, capped by a peak rate in kbit/s that keeps a
    // long album a file chat apps take; see VideoBitRate().
    int quality = 23;
    int peakKbps = 2000;
    int audioKbps = 128;
    // x264's speed preset.
    const char* preset = "veryfast";
};

// The format for a frame size: the peak rate grows with the pixels.
VideoFormat VideoFormatFor(QSize size);

// Encodes frames and sound into an MP4 file. Frames are RGB32 images of the
// format's size, one per frame in order; sound is interleaved stereo float at
// the format's rate, added as it comes (best in step with the frames, so that
// the file interleaves them closely). finish() flushes both encoders and writes
// the index; until it returned the file is not whole (the caller syncs it). Every step throws
// AppError naming the file, with the library's text; a full disk is found at the write that failed,
// not only at the end.
class VideoEncoder {
public:
    // `shownAs` names the file in messages where `path` is not the name the
    // user knows it by.
    VideoEncoder(const QString& path, const VideoFormat& format, const QString& shownAs = {});
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    void addFrame(const QImage& rgb32);
    void addSound(const float* stereo, int frames);
    // Adds sound up to the end of the frames added so far, from `source`,
    // which fills the buffer it is given with that many frames of sound.
    template <class Source> void soundUpToFrames(Source&& source);
    void finish();

    const VideoFormat& format() const { return format_; }
    // Sample frames of sound that the frames added so far call for.
    qint64 soundDue() const;
    qint64 soundAdded() const;

private:
    struct State;
    std::unique_ptr<State> d_;
    VideoFormat format_;
};

template <class Source> void VideoEncoder::soundUpToFrames(Source&& source) {
    constexpr int kChunk = 4096;
    float buffer[2 * kChunk];
    for (qint64 due = soundDue() - soundAdded(); due > 0;) {
        const int n = int(std::min<qint64>(due, kChunk));
        source(buffer, n);
        addSound(buffer, n);
        due -= n;
    }
}
