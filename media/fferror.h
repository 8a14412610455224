#pragma once

extern "C" {
#include <libavutil/error.h>
}

#include <QString>

// FFmpeg's own words for one of its error codes.
inline QString FfmpegErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}
