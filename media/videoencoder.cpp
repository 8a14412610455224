/*
 * Writes an MP4 file of H.264 video, through libx264, and AAC sound with FFmpeg. The constructor
 * sets up the muxer, both encoders, reusable picture and sound frames and a BGRA-to-YUV converter,
 * then opens the file and writes its header. addFrame converts and encodes one picture, addSound
 * gathers samples into whole AAC frames, and finish sends the rest, drains both encoders and
 * writes the trailer. Every failure throws an AppError naming the file.
 */
#include "media/videoencoder.h"

#include "media/fferror.h"
#include "store/error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QDir>

#include <algorithm>
#include <vector>

namespace {

struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScaleFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

} // namespace

// Example: 1920×1080 has 2.25 times the pixels of 720p, so peakKbps is 4500; the other fields keep
// what VideoFormat's default construction gives.
VideoFormat VideoFormatFor(QSize size) {
    VideoFormat format;
    format.size = size;
    // 2 Mbit/s at 720p, in proportion to the pixels above it.
    format.peakKbps = int(2000LL * size.width() * size.height() / (1280 * 720));
    return format;
}

struct VideoEncoder::State {
    QString path;
    AVFormatContext* muxer = nullptr;
    std::unique_ptr<AVCodecContext, CodecFree> video;
    std::unique_ptr<AVCodecContext, CodecFree> audio;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    std::unique_ptr<AVFrame, FrameFree> picture;
    std::unique_ptr<AVFrame, FrameFree> sound;
    std::unique_ptr<AVPacket, PacketFree> packet{av_packet_alloc()};
    std::unique_ptr<SwsContext, ScaleFree> toYuv;
    std::vector<float> pending; // interleaved stereo not yet a whole AAC frame
    qint64 frames = 0;
    qint64 soundFrames = 0; // sample frames added
    qint64 soundSent = 0;   // sample frames given to the encoder

    // Closes the output if it was opened and frees the muxer with its streams; a file whose finish
    // never ran is closed as it stands.
    ~State() {
        if (muxer) {
            if (muxer->pb)
                avio_closep(&muxer->pb);
            avformat_free_context(muxer);
        }
    }

    [[noreturn]] void fail(const QString& what, int code) const {
        throw AppError(QStringLiteral("无法写入视频\"%1\"：%2（%3）")
                           .arg(QDir::toNativeSeparators(path), what, FfmpegErrorText(code)));
    }
    void check(int code, const char* what) const {
        if (code < 0)
            fail(QString::fromUtf8(what), code);
    }

    // Sends a frame (null: the end) and writes every packet that comes out.
    void encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
        check(avcodec_send_frame(codec, frame), "编码失败");
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            check(got, "编码失败");
            // Without its length the last picture would end where it starts.
            if (codec->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration == 0)
                packet->duration = 1;
            // Packets come in the codec's time base; avformat_write_header may have changed the
            // stream's, so they are rescaled.
            av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(muxer, packet.get()), "写入文件失败");
            // The file layer keeps the first write error to itself until it is asked.
            if (muxer->pb && muxer->pb->error < 0)
                fail(QStringLiteral("写入文件失败"), muxer->pb->error);
        }
    }

    // Moves the first count interleaved frames of pending into the frame's two planes, as planar
    // float needs, and stamps them in sample frames to match the 1/sampleRate time base. count
    // must not exceed one encoder frame.
    void sendSound(int count) {
        check(av_frame_make_writable(sound.get()), "编码失败");
        sound->nb_samples = count;
        auto* left = reinterpret_cast<float*>(sound->data[0]);
        auto* right = reinterpret_cast<float*>(sound->data[1]);
        for (int i = 0; i < count; ++i) {
            left[i] = pending[size_t(2 * i)];
            right[i] = pending[size_t(2 * i + 1)];
        }
        pending.erase(pending.begin(), pending.begin() + 2 * count);
        sound->pts = soundSent;
        soundSent += count;
        encode(audio.get(), audioStream, sound.get());
    }
};

// shownAs, when given, names the file in messages instead of path. The file itself is opened only
// once both encoders and the converter are ready, and the header is written last.
VideoEncoder::VideoEncoder(const QString& path, const VideoFormat& format, const QString& shownAs)
    : d_(std::make_unique<State>()), format_(format) {
    State& d = *d_;
    d.path = shownAs.isEmpty() ? path : shownAs;
    // Every failure comes back as a code and is told in our own message.
    av_log_set_level(AV_LOG_QUIET);
    // "file:" keeps a name with a colon from being taken for a protocol.
    const QByteArray url = "file:" + QFile::encodeName(path);
    d.check(avformat_alloc_output_context2(&d.muxer, nullptr, "mp4", url.constData()),
            "无法建立文件");

    // Found by name since preset, profile and crf below are libx264's own options.
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!h264 || !aac)
        d.fail(QStringLiteral("系统的 FFmpeg 没有 H.264 或 AAC 编码器"), AVERROR_ENCODER_NOT_FOUND);

    d.video.reset(avcodec_alloc_context3(h264));
    AVCodecContext* v = d.video.get();
    v->width = format.size.width();
    v->height = format.size.height();
    v->time_base = AVRational{1, format.framesPerSecond};
    v->framerate = AVRational{format.framesPerSecond, 1};
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->gop_size = 2 * format.framesPerSecond; // a seek lands within two seconds
    v->thread_count = 0;                      // every core
    // A peak rate for the encoder's buffer model, with a buffer of two seconds at that rate: 4500
    // kbps gives 9000000 bits.
    v->rc_max_rate = int64_t(format.peakKbps) * 1000;
    v->rc_buffer_size = int(v->rc_max_rate * 2);
    // Tags the stream as BT.709 in limited range, the same matrix and range the converter is set
    // to below.
    v->color_primaries = AVCOL_PRI_BT709;
    v->color_trc = AVCOL_TRC_BT709;
    v->colorspace = AVCOL_SPC_BT709;
    v->color_range = AVCOL_RANGE_MPEG;
    if (d.muxer->oformat->flags & AVFMT_GLOBALHEADER)
        v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(v->priv_data, "preset", format.preset, 0);
    av_opt_set(v->priv_data, "profile", "high", 0);
    av_opt_set_double(v->priv_data, "crf", format.quality, 0);
    d.check(avcodec_open2(v, h264, nullptr), "无法打开 H.264 编码器");
    d.videoStream = avformat_new_stream(d.muxer, nullptr);
    d.check(avcodec_parameters_from_context(d.videoStream->codecpar, v), "无法建立视频流");
    d.videoStream->time_base = v->time_base;

    d.audio.reset(avcodec_alloc_context3(aac));
    AVCodecContext* a = d.audio.get();
    a->sample_fmt = AV_SAMPLE_FMT_FLTP;
    a->sample_rate = format.sampleRate;
    a->bit_rate = int64_t(format.audioKbps) * 1000;
    a->profile = FF_PROFILE_AAC_LOW;
    a->time_base = AVRational{1, format.sampleRate};
    av_channel_layout_default(&a->ch_layout, 2);
    if (d.muxer->oformat->flags & AVFMT_GLOBALHEADER)
        a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    d.check(avcodec_open2(a, aac, nullptr), "无法打开 AAC 编码器");
    d.audioStream = avformat_new_stream(d.muxer, nullptr);
    d.check(avcodec_parameters_from_context(d.audioStream->codecpar, a), "无法建立声音流");
    d.audioStream->time_base = a->time_base;

    d.picture.reset(av_frame_alloc());
    d.picture->format = v->pix_fmt;
    d.picture->width = v->width;
    d.picture->height = v->height;
    d.check(av_frame_get_buffer(d.picture.get(), 0), "内存不足");
    d.sound.reset(av_frame_alloc());
    d.sound->format = a->sample_fmt;
    d.sound->nb_samples = a->frame_size;
    d.sound->sample_rate = a->sample_rate;
    d.check(av_channel_layout_copy(&d.sound->ch_layout, &a->ch_layout), "内存不足");
    d.check(av_frame_get_buffer(d.sound.get(), 0), "内存不足");

    // BGRA matches the bytes of QImage's RGB32 and ARGB32 on a little-endian machine; only the
    // pixel format changes, not the size.
    d.toYuv.reset(sws_getContext(v->width, v->height, AV_PIX_FMT_BGRA, v->width, v->height,
                                 AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!d.toYuv)
        d.fail(QStringLiteral("无法转换画面"), AVERROR(EINVAL));
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Full-range source, limited-range BT.709 output; brightness 0, with contrast and saturation
    // at 1 << 16, which leaves them unchanged.
    sws_setColorspaceDetails(d.toYuv.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);

    d.check(avio_open(&d.muxer->pb, url.constData(), AVIO_FLAG_WRITE), "无法建立文件");
    AVDictionary* options = nullptr;
    // faststart moves the file's index to its front when the trailer is written, so playing can
    // start before the whole file is read.
    av_dict_set(&options, "movflags", "+faststart", 0);
    const int header = avformat_write_header(d.muxer, &options);
    av_dict_free(&options);
    d.check(header, "写入文件失败");
}

VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::addFrame(const QImage& rgb32) {
    State& d = *d_;
    Q_ASSERT(rgb32.size() == format_.size);
    const QImage image =
        rgb32.format() == QImage::Format_RGB32 || rgb32.format() == QImage::Format_ARGB32
            ? rgb32
            : rgb32.convertToFormat(QImage::Format_RGB32);
    // The encoder may still hold the previous picture's buffer, so the frame is made writable
    // before it is overwritten.
    d.check(av_frame_make_writable(d.picture.get()), "编码失败");
    const uint8_t* source[] = {image.constBits()};
    const int stride[] = {int(image.bytesPerLine())};
    sws_scale(d.toYuv.get(), source, stride, 0, image.height(), d.picture->data,
              d.picture->linesize);
    // Picture n carries pts n in the 1/framesPerSecond time base, so it starts at n /
    // framesPerSecond seconds.
    d.picture->pts = d.frames++;
    d.encode(d.video.get(), d.videoStream, d.picture.get());
}

// Only whole encoder frames are sent: with a frame size of 1024, adding 3000 frames sends two and
// leaves 952 in pending.
void VideoEncoder::addSound(const float* stereo, int frames) {
    State& d = *d_;
    d.pending.insert(d.pending.end(), stereo, stereo + 2 * size_t(frames));
    d.soundFrames += frames;
    const int frameSize = d.audio->frame_size;
    while (d.pending.size() >= 2 * size_t(frameSize))
        d.sendSound(frameSize);
}

// Rounded down: 90 pictures at 30 per second and 48000 Hz are due 144000 sample frames.
qint64 VideoEncoder::soundDue() const {
    return d_->frames * format_.sampleRate / format_.framesPerSecond;
}

qint64 VideoEncoder::soundAdded() const {
    return d_->soundFrames;
}

// The last partial sound frame goes out short. Both encoders are drained before the trailer so
// that every packet is in the file's index, and the file layer's kept error is checked before
// closing.
void VideoEncoder::finish() {
    State& d = *d_;
    if (!d.pending.empty())
        d.sendSound(int(d.pending.size() / 2));
    d.encode(d.audio.get(), d.audioStream, nullptr);
    d.encode(d.video.get(), d.videoStream, nullptr);
    d.check(av_write_trailer(d.muxer), "写入文件失败");
    if (d.muxer->pb->error < 0)
        d.fail(QStringLiteral("写入文件失败"), d.muxer->pb->error);
    d.check(avio_closep(&d.muxer->pb), "写入文件失败");
}
