#pragma once

#include "media/videoencoder.h"
#include "store/progress.h"
#include "store/records.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QStringList>
#include <atomic>
#include <vector>

// One picture of the video: its file and the texts of its caption, empty where
// the catalogue holds nothing or its placeholder.
struct VideoSlide {
    QString picture;
    QString title;
    QString date;
    QString place;
};

// What an album's video shows and plays.
struct VideoPlan {
    QString name;  // the album's, on the title card
    QString dates; // the span of its pictures' dates; empty when none is known
    std::vector<VideoSlide> slides;
    QStringList music; // playable files, in order
};

// The plan of the chosen pictures, in album order, with their files as
// `pictureFile` names them.
VideoPlan PlanVideo(const QString& name, const std::vector<const TPicInfoRec*>& pictures,
                    const std::function<QString(int)>& pictureFile);
// "2019年05月03日 — 2021年10月01日", or the one day, or empty: the earliest and
// the latest of the dates that are whole and entered.
QString DateSpan(const QStringList& dates);

// The video's time: a title card, then every picture for the slideshow's
// interval, each flowing into the next over a short cross-fade at the end of
// its time; the last fades to black.
struct VideoTiming {
    int titleFrames = 90;    // 3 s at 30 frames a second
    int pictureFrames = 150; // 5 s, the viewers' slideshow interval
    int fadeFrames = 15;     // 0.5 s
    int endFrames = 30;      // the fade to black

    int total(int slides) const { return titleFrames + slides * pictureFrames; }
};

// The slow zoom a picture moves in: at `progress` (0 to 1 over its time) the
// frame shows the fitted picture scaled by `zoom` about `focus`, a point of the
// frame (in pixels) that stays where it is.
struct SlideView {
    double zoom = 1;
    QPointF focus;
};
SlideView SlideViewAt(int slide, double progress, QSize frame);

// Where a picture's caption lies: a band across the foot of the frame.
QRect CaptionBand(QSize frame);

// The picture fitted into the frame, upright, over a dimmed, blurred copy of
// itself where it leaves room; `picture` is upright already.
QImage FittedSlide(const QImage& picture, QSize frame);

struct VideoOutcome {
    bool cancelled = false;
    // Pictures shown as a card instead, with why, in order.
    QStringList unreadablePictures;
    QStringList unreadableMusic;
};

// Composes the frames and the sound of a plan.
class AlbumVideo {
public:
    AlbumVideo(VideoPlan plan, const VideoFormat& format, VideoTiming timing = {});
    ~AlbumVideo();

    int frames() const { return timing_.total(int(plan_.slides.size())); }

    // Writes the video to `target` whole, or not at all: it is written without
    // a name and named only once complete, so a cancel, an error or a kill
    // leaves no file. progress(i) follows frame i; `cancel` is read between
    // frames. Throws AppError when it cannot be written.
    VideoOutcome write(const QString& target, const Progress& progress = {},
                       const std::atomic<bool>* cancel = nullptr) const;
    // Every frame made in order and handed to `take`, without encoding: the
    // composing's own share of the work, for measuring.
    void compose(const std::function<void(const QImage&)>& take) const;

private:
    struct Slides;
    void run(Slides& slides, const std::function<bool(int, const QImage&)>& take) const;

    VideoPlan plan_;
    VideoFormat format_;
    VideoTiming timing_;
};
