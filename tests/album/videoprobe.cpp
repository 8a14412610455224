/*
 * Reads a written video file back through FFmpeg's libraries so tests can check what a player
 * would see: stream parameters, chosen decoded frames, the mixed-down sound, and a picture
 * difference measure. Input opens the file, picks the best stream of one media type and opens its
 * decoder. Its decode method feeds packets into that decoder and hands each frame to a callback
 * until the callback or the end of the stream stops it. ProbeVideo, DecodeFrames, CountFrames and
 * DecodeSound each build their own Input, released on return. IndexBeforeData walks the MP4 box
 * headers directly with QFile.
 */
#include "album/videoprobe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QFile>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Owns a demuxer context and, when the wanted media type is present, one opened decoder; stream
// stays -1 when no such stream is found, and then codec stays null and decode returns at once.
struct Input {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    int stream = -1;

    Input(const QString& path, AVMediaType type) {
        // The file: prefix makes FFmpeg take the rest as a local path, so a colon inside the path
        // is not read as another protocol.
        const QByteArray url = "file:" + QFile::encodeName(path);
        if (avformat_open_input(&format, url.constData(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0)
            throw std::runtime_error("cannot open " + path.toStdString());
        const AVCodec* decoder = nullptr;
        // Returns the index of the best stream of the type and sets decoder to its decoder; a
        // negative value means there is no usable stream.
        stream = av_find_best_stream(format, type, -1, -1, &decoder, 0);
        if (stream < 0)
            return;
        // The context is filled from the stream's parameters before it is opened, so the decoder
        // starts with the stream's size, format and extradata.
        codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
        avcodec_open2(codec, decoder, nullptr);
    }
    ~Input() {
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // Every decoded frame of the stream, in order, to `take`; false stops.
    void decode(const std::function<bool(AVFrame*)>& take) {
        // Without a stream of the wanted type the callback is never called.
        if (stream < 0)
            return;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // more stays true until the decoder reports end of stream or the callback returns false;
        // ended marks that the demuxer has run dry and the flush was sent.
        bool more = true, ended = false;
        while (more) {
            if (!ended) {
                // At the end of input a null packet switches the decoder to draining, so the
                // frames it still holds come out of the receive loop below.
                if (av_read_frame(format, packet) < 0) {
                    ended = true;
                    avcodec_send_packet(codec, nullptr);
                } else {
                    // Packets of other streams are skipped but still unreferenced, so the one
                    // packet can be reused for the next read.
                    if (packet->stream_index == stream)
                        avcodec_send_packet(codec, packet);
                    av_packet_unref(packet);
                }
            }
            // Takes every frame the decoder has ready; EAGAIN breaks with more still true to fetch
            // another packet, while EOF clears more and breaks for good.
            for (;;) {
                const int got = avcodec_receive_frame(codec, frame);
                if (got == AVERROR_EOF)
                    more = false;
                if (got < 0)
                    break;
                more = take(frame) && more;
                // Releases the frame's buffers before the next receive reuses the frame.
                av_frame_unref(frame);
                if (!more)
                    break;
            }
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
};

// Walks top-level MP4 boxes from offset 0, each headed by a 4-byte big-endian size and a 4-byte
// type. It returns true if a moov box comes before any mdat box. It returns false on mdat, on an
// unopenable file, on a size below 8, or when the boxes run out. Example: ftyp of 32 bytes, then
// moov gives true at offset 32.
bool IndexBeforeData(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (qint64 at = 0; at + 8 <= file.size();) {
        file.seek(at);
        const QByteArray head = file.read(8);
        // Bytes 00 00 00 20 give 32; each byte goes through quint8 first so a high byte does not
        // sign-extend.
        qint64 size = (quint32(quint8(head[0])) << 24) | (quint8(head[1]) << 16) |
                      (quint8(head[2]) << 8) | quint8(head[3]);
        const QByteArray type = head.mid(4, 4);
        if (type == "moov")
            return true;
        if (type == "mdat")
            return false;
        // Size 1 means a 64-bit big-endian size follows the type; it still counts from the box
        // start, so at += size lands on the next box.
        if (size == 1) {
            const QByteArray large = file.read(8);
            size = 0;
            for (char c : large)
                size = (size << 8) | quint8(c);
        }
        // A size below 8 cannot cover its own header; stopping here also keeps a size of 0 from
        // looping forever on the same offset.
        if (size < 8)
            return false;
        at += size;
    }
    return false;
}

} // namespace

// Looks at every stream, not only the decoded one: it counts streams of each kind, and for each
// kind keeps the fields of the last such stream. Duration is in AV_TIME_BASE units of
// microseconds, so 5 000 000 gives 5.0 seconds. The file is opened a second time for the box walk.
VideoStreams ProbeVideo(const QString& path) {
    VideoStreams s;
    Input input(path, AVMEDIA_TYPE_VIDEO);
    for (unsigned i = 0; i < input.format->nb_streams; ++i) {
        const AVStream* stream = input.format->streams[i];
        const AVCodecParameters* p = stream->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++s.videoStreams;
            s.videoCodec = QString::fromLatin1(avcodec_get_name(p->codec_id));
            s.profile = QString::fromLatin1(avcodec_profile_name(p->codec_id, p->profile));
            s.pixelFormat = QString::fromLatin1(av_get_pix_fmt_name(AVPixelFormat(p->format)));
            s.size = QSize(p->width, p->height);
            s.framesPerSecond = av_q2d(stream->avg_frame_rate);
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++s.audioStreams;
            s.audioCodec = QString::fromLatin1(avcodec_get_name(p->codec_id));
            s.audioProfile = QString::fromLatin1(avcodec_profile_name(p->codec_id, p->profile));
            s.channels = p->ch_layout.nb_channels;
            s.sampleRate = p->sample_rate;
        }
    }
    s.seconds = double(input.format->duration) / AV_TIME_BASE;
    s.indexFirst = IndexBeforeData(path);
    return s;
}

// Decoding stops as soon as every wanted frame is taken. n counts every decoded frame and next
// points at the next wanted number. Example: {0, 5} converts frames 0 and 5 and stops after frame
// 5. A repeated or out-of-order number is passed by n and never matched, so fewer images come
// back.
std::vector<QImage> DecodeFrames(const QString& path, const std::vector<int>& numbers) {
    Input input(path, AVMEDIA_TYPE_VIDEO);
    std::vector<QImage> frames;
    int n = 0;
    size_t next = 0;
    input.decode([&](AVFrame* frame) {
        if (next < numbers.size() && n == numbers[next]) {
            QImage image(frame->width, frame->height, QImage::Format_RGB888);
            // One converter per wanted frame, freed right after; RGB24 at the frame's own size has
            // the byte layout of QImage's RGB888.
            SwsContext* toRgb = sws_getContext(
                frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                frame->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
            const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
            // BT.709 coefficients on both sides, source range 0 (limited) to result range 1
            // (full), brightness 0, and contrast and saturation 1 << 16, which is 1.0 in 16.16
            // fixed point.
            sws_setColorspaceDetails(toRgb, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
            uint8_t* out[] = {image.bits()};
            // The QImage's own row length is used, since its rows are padded to 4 bytes.
            const int stride[] = {int(image.bytesPerLine())};
            sws_scale(toRgb, frame->data, frame->linesize, 0, frame->height, out, stride);
            sws_freeContext(toRgb);
            frames.push_back(image);
            ++next;
        }
        ++n;
        return next < numbers.size();
    });
    return frames;
}

int CountFrames(const QString& path) {
    Input input(path, AVMEDIA_TYPE_VIDEO);
    int n = 0;
    input.decode([&](AVFrame*) {
        ++n;
        return true;
    });
    return n;
}

std::vector<float> DecodeSound(const QString& path, int* rate) {
    Input input(path, AVMEDIA_TYPE_AUDIO);
    std::vector<float> sound;
    if (input.stream < 0)
        return sound;
    if (rate)
        *rate = input.codec->sample_rate;
    input.decode([&](AVFrame* frame) {
        // AAC decodes to planar float.
        const int channels = frame->ch_layout.nb_channels;
        for (int i = 0; i < frame->nb_samples; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += reinterpret_cast<const float*>(frame->extended_data[c])[i];
            sound.push_back(sum / float(channels));
        }
        return true;
    });
    return sound;
}

// Both images are read as 3 bytes per pixel, so x runs over byte offsets 3*left up to 3*(right+1),
// and every colour byte is one sample. The result is 10·log10(255²/mse). Every byte off by 1 gives
// mse 1 and about 48.13 dB.
double Psnr(const QImage& a, const QImage& b, const QRect& area) {
    double sum = 0;
    qint64 count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 3 * area.left(); x < 3 * (area.right() + 1); ++x) {
            const double d = double(p[x]) - double(q[x]);
            sum += d * d;
            ++count;
        }
    }
    // The floor of 1 keeps an empty area from dividing by zero; its sum is then 0, and the result
    // is 99.
    const double mse = sum / double(std::max<qint64>(1, count));
    return mse <= 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}
