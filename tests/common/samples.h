#pragma once

#include <QString>

// A picture made from a Debian wallpaper with Debian's own encoders (see
// tests/data/pictures/make.sh): 160 x 120 as shown, a red square in its top
// left corner. phone.heic, turned.heic (stored on its side, marked to be turned
// a quarter clockwise: 120 x 160 as shown), screenshot.png (its right half see-
// through) and message.webp.
inline QString SamplePicture(const char* name) {
    return QStringLiteral(ZELVORA_SOURCE_DIR "/tests/data/pictures/") + QLatin1String(name);
}
