#include "album/albumvideo.h"
#include "common/audiofixtures.h"
#include "common/jpegfixtures.h"
#include "media/midirender.h"
#include "media/soundtrack.h"
#include "media/videoencoder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

// The album's video, measured:
//
//   video_bench pair [pictures] [rounds]    the whole video against the encoder
//       alone on the same frames and sound, made beforehand (goal: at most 1.2)
//   video_bench ffmpeg [pictures] [rounds]  against the ffmpeg command line
//       making the same slideshow from a filter graph (goal: at most 1.0)
//   video_bench album [pictures] [songs]    one album's time and its real-time
//       factor, at 720p (kept where ZELVORA_VIDEO_OUT says)
//   video_bench memory [pictures]           peak memory of a long album; each
//       picture shown for half a second, which leaves the memory as it is
//
// The pairs run in one process (the command line as a child), alternating,
// with the order turned each round; the figures are the medians of the
// per-round ratios of wall-clock and of processor time. The photos are camera-sized JPEGs,
// landscape and portrait.

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Sample {
    QTemporaryDir dir;
    QStringList photos;
    QStringList songs;

    Sample(int distinctPhotos, int songCount) {
        for (int i = 0; i < distinctPhotos; ++i) {
            JpegFixture fixture;
            const bool portrait = i % 3 == 2;
            fixture.width = portrait ? 3000 : 4000;
            fixture.height = portrait ? 4000 : 3000;
            fixture.seed = unsigned(i + 1);
            const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(i + 1));
            WriteBytes(path, MakeJpeg(fixture));
            photos << path;
        }
        for (int i = 0; i < songCount; ++i) {
            // A minute of a rendered MIDI tune: real music, as an album's MP3.
            MidiTrack track;
            for (int note = 0; note < 120; ++note) {
                const char pitch = char(60 + (note * 7 + i * 3) % 24);
                track.event(note == 0 ? 0 : 240, QByteArray("\x90") + pitch + char(90));
                track.event(240, QByteArray("\x80") + pitch + char(0));
            }
            const QString midi = dir.filePath(QStringLiteral("m%1.mid").arg(i + 1));
            WriteBytes(midi, track.file());
            RenderMidiToMp3(midi, midi + QStringLiteral(".mp3"));
            songs << midi + QStringLiteral(".mp3");
        }
    }

    VideoPlan plan(int pictures) const {
        VideoPlan plan{
            QStringLiteral("外婆家"), QStringLiteral("2019年05月03日 — 2021年10月01日"), {}, songs};
        for (int i = 0; i < pictures; ++i)
            plan.slides.push_back({photos[i % photos.size()], QStringLiteral("外婆家门前的小河"),
                                   QStringLiteral("2019年05月03日"), QStringLiteral("浙江绍兴")});
        return plan;
    }
};

double timed(const std::function<void()>& run) {
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The processor time of this process and its children so far, in seconds:
// steadier than the wall clock on a shared machine.
double ProcessorSeconds() {
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    return total;
}

// Runs `ours` and `other` once a round, the order turned each round after an
// uncounted warm-up, and returns the median of the rounds' ratios.
double Alternate(int rounds, const std::function<void()>& ours, const char* otherName,
                 const std::function<void()>& other) {
    std::vector<double> ratios, cpuRatios;
    for (int round = 0; round <= rounds; ++round) {
        double a, b, cpuA, cpuB;
        const auto run = [](const std::function<void()>& what, double& wall, double& cpu) {
            const double before = ProcessorSeconds();
            wall = timed(what);
            cpu = ProcessorSeconds() - before;
        };
        if (round % 2) {
            run(ours, a, cpuA);
            run(other, b, cpuB);
        } else {
            run(other, b, cpuB);
            run(ours, a, cpuA);
        }
        std::printf("round %d: video %.2f s (processor %.2f s), %s %.2f s (%.2f s), ratio %.3f "
                    "(processor %.3f)%s\n",
                    round, a, cpuA, otherName, b, cpuB, a / b, cpuA / cpuB,
                    round == 0 ? " (warm-up)" : "");
        if (round > 0) {
            ratios.push_back(a / b);
            cpuRatios.push_back(cpuA / cpuB);
        }
    }
    std::printf("median ratio of processor time: %.3f\n", median(cpuRatios));
    return median(ratios);
}

void pair(int pictures, int rounds) {
    Sample sample(std::min(pictures, 6), 1);
    const AlbumVideo video(sample.plan(pictures), VideoFormat{});
    // The frames and the sound made beforehand, for the encoder alone.
    std::vector<QImage> frames;
    video.compose([&](const QImage& frame) { frames.push_back(frame.copy()); });
    const VideoFormat format;
    const qint64 soundFrames = qint64(frames.size()) * format.sampleRate / format.framesPerSecond;
    std::vector<float> sound(size_t(2 * soundFrames));
    Soundtrack({{sample.songs[0], EvenGain(MeasureLoudness(sample.songs[0], format.sampleRate))}},
               format.sampleRate, soundFrames)
        .fill(sound.data(), int(soundFrames));
    const QString out = sample.dir.filePath(QStringLiteral("out.mp4"));
    const auto whole = [&] {
        video.write(out);
    };
    const auto encoderAlone = [&] {
        VideoEncoder encoder(out, format);
        qint64 at = 0;
        for (const QImage& frame : frames) {
            encoder.addFrame(frame);
            encoder.soundUpToFrames([&](float* buffer, int n) {
                std::copy_n(sound.data() + 2 * at, 2 * n, buffer);
                at += n;
            });
        }
        encoder.finish();
    };
    const double ratio = Alternate(rounds, whole, "encoder alone", encoderAlone);
    std::printf("%d pictures, %zu frames: median ratio %.3f\n", pictures, frames.size(), ratio);
    const double composing = timed([&] { video.compose([](const QImage&) {}); });
    std::printf("composing alone: %.2f s, %.2f ms a frame\n", composing,
                1000 * composing / double(frames.size()));
}

void againstCommandLine(int pictures, int rounds) {
    Sample sample(std::min(pictures, 6), 1);
    const AlbumVideo video(sample.plan(pictures), VideoFormat{});
    const VideoTiming timing;
    const QString out = sample.dir.filePath(QStringLiteral("out.mp4"));
    // The same slideshow as a filter graph: each photo fitted over a blurred
    // copy, zoomed slowly, cross-faded into the next, the music faded out.
    QStringList args{QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error")};
    QString graph;
    const double seconds = timing.pictureFrames / 30.0;
    for (int i = 0; i < pictures; ++i) {
        args << QStringLiteral("-loop") << QStringLiteral("1") << QStringLiteral("-framerate")
             << QStringLiteral("30") << QStringLiteral("-t") << QString::number(seconds)
             << QStringLiteral("-i") << sample.photos[i % sample.photos.size()];
        graph += QStringLiteral("[%1]split[a%1][b%1];[a%1]scale=1382:778:force_original_aspect_"
                                "ratio=increase,crop=1382:778,boxblur=20,eq=brightness=-0.2[g%1];"
                                "[b%1]scale=1382:778:force_original_aspect_ratio=decrease[f%1];"
                                "[g%1][f%1]overlay=(W-w)/2:(H-h)/2,zoompan=z='1+0.08*on/%2':d=1:"
                                "s=1280x720:fps=30,setsar=1[v%1];")
                     .arg(i)
                     .arg(timing.pictureFrames);
    }
    QString last = QStringLiteral("[v0]");
    for (int i = 1; i < pictures; ++i) {
        graph += QStringLiteral("%1[v%2]xfade=transition=fade:duration=0.5:offset=%3[x%2];")
                     .arg(last)
                     .arg(i)
                     .arg(i * (seconds - 0.5), 0, 'f', 3);
        last = QStringLiteral("[x%1]").arg(i);
    }
    // The cross-fades overlap the pictures here; ours lie inside their time.
    const double total = pictures * seconds - (pictures - 1) * 0.5;
    graph += last + QStringLiteral("fade=t=out:st=%1:d=1[out]").arg(total - 1);
    args << QStringLiteral("-i") << sample.songs[0] << QStringLiteral("-filter_complex") << graph
         << QStringLiteral("-map") << QStringLiteral("[out]") << QStringLiteral("-map")
         << QStringLiteral("%1:a").arg(pictures) << QStringLiteral("-af")
         << QStringLiteral("loudnorm,afade=t=out:st=%1:d=3").arg(total - 3)
         << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
         << QStringLiteral("veryfast") << QStringLiteral("-crf") << QStringLiteral("23")
         << QStringLiteral("-profile:v") << QStringLiteral("high") << QStringLiteral("-pix_fmt")
         << QStringLiteral("yuv420p") << QStringLiteral("-c:a") << QStringLiteral("aac")
         << QStringLiteral("-t") << QString::number(total) << QStringLiteral("-movflags")
         << QStringLiteral("+faststart") << sample.dir.filePath(QStringLiteral("cli.mp4"));
    const auto ours = [&] {
        video.write(out);
    };
    const auto commandLine = [&] {
        if (QProcess::execute(QStringLiteral("ffmpeg"), args) != 0)
            std::printf("ffmpeg failed\n");
    };
    std::printf("%d pictures: median ratio %.3f\n", pictures,
                Alternate(rounds, ours, "ffmpeg", commandLine));
}

void album(int pictures, int songs) {
    Sample sample(6, songs);
    const AlbumVideo video(sample.plan(pictures), VideoFormat{});
    const QString keep = qEnvironmentVariable("ZELVORA_VIDEO_OUT");
    const QString out = keep.isEmpty() ? sample.dir.filePath(QStringLiteral("album.mp4")) : keep;
    const double seconds = timed([&] { video.write(out); });
    const double length = video.frames() / 30.0;
    std::printf("%d pictures, %d songs, 720p: %.1f s for %.1f s of video (%.2f times real time), "
                "%.1f MB\n",
                pictures, songs, seconds, length, length / seconds,
                double(QFileInfo(out).size()) / 1e6);
}

void memory(int pictures) {
    Sample sample(6, 3);
    VideoTiming timing;
    timing.pictureFrames = 15;
    timing.fadeFrames = 5;
    timing.endFrames = 10;
    const AlbumVideo video(sample.plan(pictures), VideoFormat{}, timing);
    const double seconds =
        timed([&] { video.write(sample.dir.filePath(QStringLiteral("m.mp4"))); });
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%d pictures, %d frames, 720p: peak memory %.0f MB (%.1f s)\n", pictures,
                video.frames(), double(usage.ru_maxrss) / 1024, seconds);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("pair");
    const auto number = [&](int at, int fallback) {
        return argc > at ? std::atoi(argv[at]) : fallback;
    };
    if (mode == QLatin1String("pair"))
        pair(number(2, 4), number(3, 5));
    else if (mode == QLatin1String("ffmpeg"))
        againstCommandLine(number(2, 4), number(3, 3));
    else if (mode == QLatin1String("album"))
        album(number(2, 100), number(3, 3));
    else if (mode == QLatin1String("memory"))
        memory(number(2, 1000));
    else
        return 2;
    return 0;
}
