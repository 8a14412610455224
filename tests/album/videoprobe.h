#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

// A written video read back with FFmpeg's own libraries, as a player reads it.

struct VideoStreams {
    int videoStreams = 0;
    int audioStreams = 0;
    QString videoCodec; // "h264"
    QString profile;    // "High"
    QString pixelFormat;
    QSize size;
    double framesPerSecond = 0;
    QString audioCodec;
    QString audioProfile; // "LC"
    int channels = 0;
    int sampleRate = 0;
    double seconds = 0;      // the file's duration
    bool indexFirst = false; // "moov" before "mdat": plays while it downloads
};
VideoStreams ProbeVideo(const QString& path);

// The frames of those numbers (counted from 0, ascending), as RGB888.
std::vector<QImage> DecodeFrames(const QString& path, const std::vector<int>& numbers);
// Every frame's count, decoded.
int CountFrames(const QString& path);
// The whole sound as mono float (the two channels' mean) at its own rate.
std::vector<float> DecodeSound(const QString& path, int* rate = nullptr);

// Peak signal-to-noise ratio of two RGB888 images over `area`, in dB.
double Psnr(const QImage& a, const QImage& b, const QRect& area);
