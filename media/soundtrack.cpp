/*
 * Decodes music files with FFmpeg into interleaved stereo float at a chosen rate, measures their
 * loudness, and joins tracks into one faded sound of a set length. SoundReader::read copies from
 * State's ready buffer, which decodeMore refills by feeding packets to the decoder and passing
 * each decoded frame through convert. Soundtrack holds one SoundReader at a time and opens the
 * next track when the open one runs dry; fill keeps its place across calls in at_.
 */
#include "media/soundtrack.h"

#include "media/fferror.h"
#include "store/error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

struct SoundReader::State {
    AVFormatContext* input = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int stream = -1;
    int rate = 0;
    std::vector<float> ready; // converted, not yet read
    size_t readyAt = 0;
    bool inputDone = false;
    bool flushed = false;

    // Also runs when SoundReader's constructor throws, as d_ already exists by then, so it frees
    // whatever was opened so far; each call accepts a member that is still null.
    ~State() {
        swr_free(&resampler);
        avcodec_free_context(&codec);
        avformat_close_input(&input);
        av_packet_free(&packet);
        av_frame_free(&frame);
    }

    // With null, drains what the resampler still holds. Room for swr_get_out_samples' upper bound
    // of stereo frames is appended, then cut back to what swr_convert made; an error adds nothing.
    void convert(const AVFrame* from) {
        const int in = from ? from->nb_samples : 0;
        const int room = swr_get_out_samples(resampler, in);
        if (room <= 0)
            return;
        const size_t start = ready.size();
        ready.resize(start + 2 * size_t(room));
        auto* out = reinterpret_cast<uint8_t*>(ready.data() + start);
        const int made =
            swr_convert(resampler, &out, room,
                        from ? const_cast<const uint8_t**>(from->extended_data) : nullptr, in);
        ready.resize(start + 2 * size_t(std::max(made, 0)));
    }

    // Decodes until some sound is ready or the file ends; a damaged packet
    // or frame ends the sound where it is.
    void decodeMore() {
        // ready is cleared only once all of it was read. Receiving comes first: EAGAIN means the
        // decoder wants a packet, and EOF means it is drained after the null packet.
        while (readyAt == ready.size() && !flushed) {
            ready.clear();
            readyAt = 0;
            const int got = avcodec_receive_frame(codec, frame);
            if (got == 0) {
                convert(frame);
                av_frame_unref(frame);
                continue;
            }
            if (got == AVERROR_EOF) {
                convert(nullptr);
                flushed = true;
                continue;
            }
            if (got != AVERROR(EAGAIN)) {
                inputDone = true;
                flushed = true;
                continue;
            }
            if (inputDone) {
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (av_read_frame(input, packet) < 0) {
                inputDone = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            // A packet the decoder refuses (a damaged MP3 frame) is skipped, as
            // players do.
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
    }
};

// Picks the file's best audio stream and its decoder, then sets up a resampler from that stream's
// channels, rate and sample format to stereo float at sampleRate.
SoundReader::SoundReader(const QString& path, int sampleRate) : d_(std::make_unique<State>()) {
    State& d = *d_;
    d.rate = sampleRate;
    const auto fail = [&](const QString& why) {
        throw AppError(
            QStringLiteral("音乐文件\"%1\"无法读取：%2").arg(QDir::toNativeSeparators(path), why));
    };
    const QByteArray url = "file:" + QFile::encodeName(path);
    if (const int e = avformat_open_input(&d.input, url.constData(), nullptr, nullptr); e < 0)
        fail(FfmpegErrorText(e));
    if (const int e = avformat_find_stream_info(d.input, nullptr); e < 0)
        fail(FfmpegErrorText(e));
    const AVCodec* decoder = nullptr;
    d.stream = av_find_best_stream(d.input, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (d.stream < 0 || !decoder)
        fail(QStringLiteral("其中没有声音"));
    d.codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(d.codec, d.input->streams[d.stream]->codecpar);
    if (const int e = avcodec_open2(d.codec, decoder, nullptr); e < 0)
        fail(FfmpegErrorText(e));
    if (d.codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&d.codec->ch_layout, d.codec->ch_layout.nb_channels);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (const int e = swr_alloc_set_opts2(&d.resampler, &stereo, AV_SAMPLE_FMT_FLT, sampleRate,
                                          &d.codec->ch_layout, d.codec->sample_fmt,
                                          d.codec->sample_rate, 0, nullptr);
        e < 0 || swr_init(d.resampler) < 0)
        fail(QStringLiteral("声音格式无法转换"));
}

SoundReader::~SoundReader() = default;

// Copies whole frames from ready, refilling it through decodeMore when it is used up. Fewer than
// frames come back only once decodeMore has nothing more, so 0 means the end.
int SoundReader::read(float* stereo, int frames) {
    State& d = *d_;
    int done = 0;
    while (done < frames) {
        d.decodeMore();
        const size_t available = (d.ready.size() - d.readyAt) / 2;
        if (available == 0)
            break;
        const size_t n = std::min(available, size_t(frames - done));
        std::memcpy(stereo + 2 * done, d.ready.data() + d.readyAt, n * 2 * sizeof(float));
        d.readyAt += 2 * n;
        done += int(n);
    }
    return done;
}

Loudness MeasureLoudness(const QString& path, int sampleRate) {
    SoundReader reader(path, sampleRate);
    float buffer[2 * 4096];
    double sum = 0, peak = 0;
    qint64 count = 0;
    for (int n; (n = reader.read(buffer, 4096)) > 0;) {
        for (int i = 0; i < 2 * n; ++i) {
            const double s = buffer[i];
            sum += s * s;
            peak = std::max(peak, std::abs(s));
        }
        count += 2 * n;
    }
    return {count > 0 ? std::sqrt(sum / double(count)) : 0.0, peak};
}

// Example: rms 0.05 and peak 0.5 give min(2.52, 4) = 2.52, then min(2.52, 0.98 / 0.5) = 1.96.
// Through max(1.0, …) the peak rule can hold a quiet track at 1 but never makes it quieter.
double EvenGain(const Loudness& loudness) {
    // -18 dBFS, the level music is usually mastered to with room for its peaks.
    constexpr double kTarget = 0.126;
    constexpr double kMostGain = 4.0;
    if (loudness.rms <= 1e-6)
        return 1.0;
    double gain = std::min(kTarget / loudness.rms, kMostGain);
    if (loudness.peak > 0)
        gain = std::min(gain, std::max(1.0, 0.98 / loudness.peak));
    return gain;
}

// fadeFrom_ is the first faded frame. For example, 60 seconds at 48000 Hz with 3 seconds of fade
// give 2880000 − 144000 = 2736000. A sound shorter than its fade fades from frame 0.
Soundtrack::Soundtrack(std::vector<Track> tracks, int sampleRate, qint64 totalFrames,
                       double fadeSeconds)
    : tracks_(std::move(tracks)), sampleRate_(sampleRate), total_(totalFrames),
      fadeFrom_(std::max<qint64>(0, totalFrames - qint64(fadeSeconds * sampleRate))) {}

Soundtrack::~Soundtrack() = default;

// next_ moves on before each try, so a failing track is not tried again at once. With no tracks
// the loop never runs, so tracks_ is not indexed. Only fill resets failedInRow_, once sound comes,
// so after a false result every later call is false too.
bool Soundtrack::openNext() {
    // Every track failing in a row, from any point, ends in silence.
    while (failedInRow_ < int(tracks_.size())) {
        const Track& track = tracks_[next_];
        next_ = (next_ + 1) % tracks_.size();
        try {
            reader_ = std::make_unique<SoundReader>(track.path, sampleRate_);
            gain_ = track.gain;
            readerGave_ = false;
            return true;
        } catch (const AppError&) {
            ++failedInRow_;
            if (!unreadable_.contains(track.path))
                unreadable_ << track.path;
        }
    }
    return false;
}

// Always writes exactly frames stereo frames: track sound at its gain, zeros where no track gave
// any, then the fade by position in at_.
void Soundtrack::fill(float* stereo, int frames) {
    int done = 0;
    while (done < frames) {
        if (!reader_ && !openNext())
            break;
        const int n = reader_->read(stereo + 2 * done, frames - done);
        if (n == 0) {
            reader_.reset();
            // A track that plays nothing counts as failing, so that a list of
            // empty files cannot loop for ever.
            if (!readerGave_)
                ++failedInRow_;
            continue;
        }
        readerGave_ = true;
        failedInRow_ = 0;
        for (int i = 2 * done; i < 2 * (done + n); ++i)
            stereo[i] = float(stereo[i] * gain_);
        done += n;
    }
    std::fill(stereo + 2 * done, stereo + 2 * frames, 0.0f);
    for (int i = 0; i < frames; ++i) {
        const qint64 at = at_ + i;
        if (at >= fadeFrom_) {
            // left falls from 1 at fadeFrom_ to 0 at total_ and stays 0 after that; max(1, …)
            // keeps a fade of no length from dividing by zero. Halfway through the fade, left 0.5
            // gives gain 0.25.
            const double left = double(std::max<qint64>(0, total_ - at)) /
                                double(std::max<qint64>(1, total_ - fadeFrom_));
            // An even fall in loudness, not in amplitude.
            const float gain = float(left * left);
            stereo[2 * i] *= gain;
            stereo[2 * i + 1] *= gain;
        }
    }
    at_ += frames;
}
