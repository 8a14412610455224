/*
 * Turns an album's chosen pictures into a slideshow video. PlanVideo gathers each picture's file
 * and caption texts. AlbumVideo::run prepares the title card and each picture, fitted over a
 * blurred copy at baseSize with a caption image, on worker threads. It then draws every frame in
 * order with SlideViewAt's slow zoom, a cross-fade into the next part and fades from and to black,
 * handing each frame to a callback. write feeds those frames and a loudness-evened soundtrack to
 * the encoder; compose only draws.
 */
#include "album/albumvideo.h"

#include "media/jpegcodec.h"
#include "media/picture.h"
#include "media/soundtrack.h"
#include "store/catalogfields.h"
#include "store/error.h"
#include "store/parallel.h"
#include "store/safefile.h"
#include "store/textfield.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The base a picture's frames are drawn from holds this many times the frame's
// pixels each way, so that the deepest zoom still shrinks it and stays sharp.
constexpr double kDeepestZoom = 1.08;

QSize baseSize(QSize frame) {
    // A 1920×1080 frame gets a 2074×1166 base (2073.6 and 1166.4 rounded).
    return QSize(int(std::lround(frame.width() * kDeepestZoom)),
                 int(std::lround(frame.height() * kDeepestZoom)));
}

// A catalogue text as one line: control characters (a line break in a title,
// a byte left over from a cut character) become spaces.
QString lineOf(const QByteArray& gbk) {
    QString text = FromGbk(TrimText(gbk));
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter)
            c = QLatin1Char(' ');
    // simplified then trims the ends and folds each run of spaces into one.
    return text.simplified();
}

QString shownText(const PictureField& field, const TPicInfoRec& record) {
    const QByteArray text = TrimText(field.field.text.get(record));
    // A text the field does not count as entered shows as empty, so no caption line is drawn for
    // it.
    return field.field.entered(text) ? lineOf(text) : QString();
}

QFont captionFont(int pixels, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Droid Sans Fallback"), QStringLiteral("sans-serif")});
    // Pixel sizes are floored at 8, so a small frame never asks for a zero-sized font.
    font.setPixelSize(std::max(8, pixels));
    font.setBold(bold);
    return font;
}

// A cheap, smooth blur: the picture shrunk to a twentieth, box-blurred there
// and drawn back up.
QImage blurredCover(const QImage& picture, QSize size) {
    // A 1920×1080 size is blurred at 96×54; no side goes under 4 pixels.
    const QSize small(std::max(4, size.width() / 20), std::max(4, size.height() / 20));
    // Expanding covers the small size on both sides; the copy below crops the overflow from the
    // centre.
    QImage tiny = picture.scaled(small, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGB32);
    tiny = tiny.copy((tiny.width() - small.width()) / 2, (tiny.height() - small.height()) / 2,
                     small.width(), small.height());
    // Two passes of a 3×3 box; each pass reads a copy of the last one, so no pixel sees its
    // neighbours' new values.
    for (int pass = 0; pass < 2; ++pass) {
        const QImage from = tiny;
        for (int y = 0; y < tiny.height(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(tiny.scanLine(y));
            for (int x = 0; x < tiny.width(); ++x) {
                int r = 0, g = 0, b = 0, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int sx = std::clamp(x + dx, 0, tiny.width() - 1);
                        const int sy = std::clamp(y + dy, 0, tiny.height() - 1);
                        const QRgb p = reinterpret_cast<const QRgb*>(from.constScanLine(sy))[sx];
                        r += qRed(p);
                        g += qGreen(p);
                        b += qBlue(p);
                        ++n;
                    }
                // Clamping repeats edge pixels, so n is always 9.
                out[x] = qRgb(r / n, g / n, b / n);
            }
        }
    }
    QImage cover = tiny.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&cover);
    // Black at alpha 140 dims the blur under the sharp picture.
    painter.fillRect(cover.rect(), QColor(0, 0, 0, 140));
    return cover;
}

// A frame-sized card: a dark gradient with lines of text in its middle.
QImage card(QSize size, const QString& big, const QString& small) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient shade(0, 0, 0, size.height());
    shade.setColorAt(0, QColor(38, 44, 58));
    shade.setColorAt(1, QColor(12, 14, 20));
    painter.fillRect(image.rect(), shade);
    painter.setPen(Qt::white);
    const int h = size.height();
    // The big line sits bottom-aligned in a box ending just below the middle: for h = 1080 the box
    // is 567 pixels high, with a tenth of the width spare on each side.
    QRect upper(size.width() / 10, 0, size.width() * 8 / 10, h / 2 + h / 40);
    QFont font = captionFont(h * 8 / 100, true);
    painter.setFont(font);
    painter.drawText(upper, Qt::AlignHCenter | Qt::AlignBottom,
                     QFontMetrics(font).elidedText(big, Qt::ElideRight, upper.width()));
    if (!small.isEmpty()) {
        font = captionFont(h * 4 / 100, false);
        painter.setFont(font);
        painter.setPen(QColor(210, 214, 222));
        // The small line starts h/30 below the big line's box.
        const QRect lower(upper.left(), upper.bottom() + h / 30, upper.width(), h / 4);
        painter.drawText(lower, Qt::AlignHCenter | Qt::AlignTop,
                         QFontMetrics(font).elidedText(small, Qt::ElideRight, lower.width()));
    }
    return image;
}

// The caption over a picture: the title, and the date and place below it.
QImage caption(QSize frame, const VideoSlide& slide) {
    // Blank parts are dropped, so a lone date or place stands alone; two are joined by an
    // ideographic space.
    const QString second = QStringList{slide.date, slide.place}
                               .filter(QRegularExpression(QStringLiteral("\\S")))
                               .join(QStringLiteral("　"));
    if (slide.title.isEmpty() && second.isEmpty())
        return {};
    // The caption image is band-sized and drawn later at the band's corner, over the frame.
    const QRect band = CaptionBand(frame);
    QImage image(band.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QLinearGradient shade(0, 0, 0, band.height());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(0.35, QColor(0, 0, 0, 120));
    shade.setColorAt(1, QColor(0, 0, 0, 170));
    painter.fillRect(image.rect(), shade);
    const int h = frame.height();
    const int margin = frame.width() / 20;
    const int width = band.width() - 2 * margin;
    const QFont titleFont = captionFont(h * 58 / 1000, true);
    const QFont lineFont = captionFont(h * 42 / 1000, false);
    // Lines are laid upwards from 3% of the frame's height above the band's foot: date and place
    // first, the title one line height plus h/100 above them.
    int baseline = band.height() - h * 3 / 100;
    if (!second.isEmpty()) {
        painter.setFont(lineFont);
        painter.setPen(QColor(225, 228, 235));
        painter.drawText(margin, baseline,
                         QFontMetrics(lineFont).elidedText(second, Qt::ElideRight, width));
        baseline -= QFontMetrics(lineFont).height() + h / 100;
    }
    if (!slide.title.isEmpty()) {
        painter.setFont(titleFont);
        painter.setPen(Qt::white);
        painter.drawText(margin, baseline,
                         QFontMetrics(titleFont).elidedText(slide.title, Qt::ElideRight, width));
    }
    return image;
}

// The picture upright and fitted into `box` (never enlarged): a JPEG shrunk by
// area as its rows are decoded, another kind of picture loaded whole.
QImage PictureFor(const QString& path, QSize box) {
    // JpegReader's constructor throws for a file it cannot read as JPEG; such a file is loaded
    // whole by LoadPicture instead. Any AppError thrown past here is caught in run, which shows a
    // card.
    std::optional<JpegReader> reader;
    try {
        reader.emplace(path);
    } catch (const AppError&) {
        return LoadPicture(path, box).image;
    }
    // Only the screen-sized copy is kept.
    return MakeScreenPictures(*reader, box, QSize(16, 9)).screen;
}

} // namespace

QString DateSpan(const QStringList& dates) {
    static const QRegularExpression whole(QStringLiteral("^\\d{4}年\\d{2}月\\d{2}日$"));
    QString first, last;
    for (const QString& date : dates) {
        // Dates not in the full year-month-day form, or with year 0000, are skipped.
        if (!whole.match(date).hasMatch() || date.startsWith(QLatin1String("0000")))
            continue;
        // Zero-padded dates of one form compare as strings in time order.
        if (first.isEmpty() || date < first)
            first = date;
        if (last.isEmpty() || date > last)
            last = date;
    }
    // No date leaves both empty and returns empty; a single distinct date returns it alone.
    if (first == last)
        return first;
    return first + QStringLiteral(" — ") + last;
}

VideoPlan PlanVideo(const QString& name, const std::vector<const TPicInfoRec*>& pictures,
                    const std::function<QString(int)>& pictureFile) {
    const PictureField& title = FieldNamed(PictureFields(), "title");
    const PictureField& date = FieldNamed(PictureFields(), "date");
    const PictureField& place = FieldNamed(PictureFields(), "place");
    VideoPlan plan;
    plan.name = name;
    QStringList dates;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const TPicInfoRec& r = *pictures[i];
        // pictureFile is asked by position in pictures, so the slides keep the album order.
        VideoSlide slide{pictureFile(int(i)), shownText(title, r), shownText(date, r),
                         shownText(place, r)};
        dates << slide.date;
        plan.slides.push_back(std::move(slide));
    }
    plan.dates = DateSpan(dates);
    return plan;
}

SlideView SlideViewAt(int slide, double progress, QSize frame) {
    progress = std::clamp(progress, 0.0, 1.0);
    // Pictures zoom in and out in turn, towards one of four points.
    const double reach = kDeepestZoom - 1;
    // Even slides zoom in from 1 to 1.08, odd ones out from 1.08 to 1; at progress 0.5 both are at
    // 1.04.
    const double zoom = slide % 2 == 0 ? 1 + reach * progress : kDeepestZoom - reach * progress;
    static constexpr double kFocus[4][2] = {{0.5, 0.5}, {0.38, 0.42}, {0.62, 0.42}, {0.5, 0.38}};
    // The focus changes every second slide, cycling through four points: slides 4 and 5 use {0.62,
    // 0.42}.
    const auto& f = kFocus[(slide / 2) % 4];
    return {zoom, QPointF(frame.width() * f[0], frame.height() * f[1])};
}

QRect CaptionBand(QSize frame) {
    // For a 1080-pixel frame the band is 216 high, from row 864.
    const int h = frame.height() * 20 / 100;
    return QRect(0, frame.height() - h, frame.width(), h);
}

QImage FittedSlide(const QImage& picture, QSize frame) {
    QSize fitted = FitToBox(picture.size(), frame);
    // A picture of the frame's shape, to a pixel or two, takes it whole.
    const bool whole = std::abs(fitted.width() - frame.width()) <= 2 &&
                       std::abs(fitted.height() - frame.height()) <= 2;
    if (whole)
        fitted = frame;
    // fitted already keeps the picture's shape, give or take two pixels when whole, so the ratio
    // can be ignored.
    const QImage scaled = picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (whole)
        return scaled.convertToFormat(QImage::Format_RGB32);
    // The blur is made from the fitted copy: it loses nothing a blur keeps.
    QImage base = blurredCover(scaled, frame);
    QPainter painter(&base);
    // The picture is centred; the blur shows in the bars on either side.
    painter.drawImage((frame.width() - fitted.width()) / 2, (frame.height() - fitted.height()) / 2,
                      scaled);
    return base;
}

// A part of the video ready to be drawn: the title card or a picture.
struct Prepared {
    QImage base;    // baseSize(frame), drawn into the frame by its view (the title
                    // card: the frame itself)
    QImage caption; // over CaptionBand(frame); none when empty
    // Why a picture was shown as a card; write lists these after the frames.
    QString failure;
};

struct AlbumVideo::Slides {
    std::vector<Prepared> parts; // [0] the title card, then one per picture
};

AlbumVideo::AlbumVideo(VideoPlan plan, const VideoFormat& format, VideoTiming timing)
    : plan_(std::move(plan)), format_(format), timing_(timing) {}

AlbumVideo::~AlbumVideo() = default;

void AlbumVideo::run(Slides& slides, const std::function<bool(int, const QImage&)>& take) const {
    const QSize frame = format_.size;
    const QSize base = baseSize(frame);
    const int count = int(plan_.slides.size()) + 1;
    // Every part starts empty; prepare fills part k on a worker, and run empties it once its
    // frames are done.
    slides.parts.assign(size_t(count), {});
    const auto prepare = [&](int k) {
        Prepared& part = slides.parts[size_t(k)];
        if (k == 0) {
            // The title card stands still: made at the frame's size, it is copied
            // into its frames as it is.
            part.base = card(frame, plan_.name, plan_.dates);
            return;
        }
        const VideoSlide& slide = plan_.slides[size_t(k - 1)];
        try {
            // Decoded straight to base size, then fitted on a blurred cover of that same size.
            part.base = FittedSlide(PictureFor(slide.picture, base), base);
        } catch (const AppError& e) {
            part.failure = e.text();
            // A failed picture becomes a card at base size, so it zooms like any picture and its
            // caption still shows.
            part.base =
                card(base, QStringLiteral("这张图片无法读取"), QFileInfo(slide.picture).fileName());
        }
        part.caption = caption(frame, slide);
    };
    // Two parts ahead at most: a part's base is a frame's worth of pixels.
    ParallelItems items(count, 0, 2, prepare);

    const auto draw = [&](QPainter& painter, int k, int at, int length, double opacity) {
        const Prepared& part = slides.parts[size_t(k)];
        painter.setOpacity(opacity);
        if (k == 0) {
            painter.drawImage(0, 0, part.base);
        } else {
            // Dividing by length - 1 lets the last frame reach progress 1: with 150 frames, frame
            // 149 gives 1.0.
            const SlideView view = SlideViewAt(k - 1, double(at) / (length - 1), frame);
            QTransform t;
            t.translate(view.focus.x(), view.focus.y());
            t.scale(view.zoom, view.zoom);
            t.translate(-view.focus.x(), -view.focus.y());
            // QTransform applies the last call first: a base point is scaled to frame pixels (2074
            // to 1920 across), then zoomed about the focus.
            t.scale(double(frame.width()) / base.width(), double(frame.height()) / base.height());
            painter.setTransform(t);
            painter.drawImage(0, 0, part.base);
            // Reset so the caption is drawn unzoomed at the band.
            painter.resetTransform();
        }
        if (!part.caption.isNull())
            painter.drawImage(CaptionBand(frame).topLeft(), part.caption);
    };

    QImage image(frame, QImage::Format_RGB32);
    int f = 0;
    for (int k = 0; k < count; ++k) {
        // The next part is awaited too, since the cross-fade at this part's end draws it.
        items.await(k);
        if (k + 1 < count)
            items.await(k + 1);
        const int length = k == 0 ? timing_.titleFrames : timing_.pictureFrames;
        for (int at = 0; at < length; ++at, ++f) {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            draw(painter, k, at, length, 1.0);
            // With 150 and 15 frames, fading starts at frame 135; the next part is overlaid at
            // 1/16 up to 15/16 opacity, then takes over fully.
            const int fadeFrom = length - timing_.fadeFrames;
            if (k + 1 < count && at >= fadeFrom)
                draw(painter, k + 1, 0, timing_.pictureFrames,
                     double(at - fadeFrom + 1) / (timing_.fadeFrames + 1));
            painter.setOpacity(1);
            double black = 0;
            if (f < timing_.fadeFrames)
                black = 1 - double(f + 1) / (timing_.fadeFrames + 1);
            if (k + 1 == count && at >= length - timing_.endFrames)
                black = double(at - (length - timing_.endFrames) + 1) / timing_.endFrames;
            if (black > 0)
                painter.fillRect(image.rect(), QColor(0, 0, 0, int(std::lround(255 * black))));
            // The painter ends before the frame is handed on, so take sees every stroke.
            painter.end();
            // take returning false stops the video at this frame.
            if (!take(f, image))
                return;
        }
        // Images are freed once shown; failure stays for write's report.
        slides.parts[size_t(k)].base = QImage();
        slides.parts[size_t(k)].caption = QImage();
    }
}

void AlbumVideo::compose(const std::function<void(const QImage&)>& take) const {
    Slides slides;
    run(slides, [&](int, const QImage& frame) {
        take(frame);
        // compose never stops early.
        return true;
    });
}

VideoOutcome AlbumVideo::write(const QString& target, const Progress& progress,
                               const std::atomic<bool>* cancel) const {
    VideoOutcome outcome;
    const int total = frames();
    ProgressGauge gauge(progress, total);

    std::vector<Soundtrack::Track> tracks;
    const std::vector<Loudness> loudness =
        MakeInParallel<Loudness>(int(plan_.music.size()), 0, [&](int i) {
            try {
                // Tracks are measured in parallel; one that cannot be measured still goes to
                // Soundtrack, with a gain from a default Loudness.
                return MeasureLoudness(plan_.music[i], format_.sampleRate);
            } catch (const AppError&) {
                return Loudness{};
            }
        });
    for (int i = 0; i < plan_.music.size(); ++i)
        tracks.push_back({plan_.music[i], EvenGain(loudness[size_t(i)])});
    Soundtrack sound(std::move(tracks), format_.sampleRate,
                     qint64(total) * format_.sampleRate / format_.framesPerSecond);

    UnnamedFile file(target);
    VideoEncoder encoder(file.path(), format_, target);
    Slides slides;
    run(slides, [&](int f, const QImage& frame) {
        // Stopping here skips finish and publish, so the unnamed file never gets the target's
        // name.
        if (cancel && cancel->load()) {
            outcome.cancelled = true;
            return false;
        }
        encoder.addFrame(frame);
        encoder.soundUpToFrames([&](float* buffer, int n) { sound.fill(buffer, n); });
        gauge.at(f + 1);
        return true;
    });
    if (outcome.cancelled)
        return outcome;
    // The encoder finishes before the file is published.
    encoder.finish();
    file.publish();
    gauge.done(total);
    // k starts at 1 because part 0 is the title card, which never fails.
    for (size_t k = 1; k < slides.parts.size(); ++k)
        if (!slides.parts[k].failure.isEmpty())
            outcome.unreadablePictures << slides.parts[k].failure;
    outcome.unreadableMusic = sound.unreadable();
    return outcome;
}
