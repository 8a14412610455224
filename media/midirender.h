#pragma once

#include <QString>
#include <QtGlobal>

// Renders a Standard MIDI File to an MP3 that any browser plays, with a
// General MIDI sound font: 44.1 kHz stereo, 128 kbit/s.
struct MidiRenderOptions {
    QString soundFont;         // empty: GeneralMidiSoundFont()
    int longestSeconds = 1800; // a file that claims to last longer is cut here
};

// The sound font installed with the system; empty when there is none.
QString GeneralMidiSoundFont();

// Writes `mp3` whole or not at all; throws AppError naming the file that could
// not be read, rendered or written. Returns the milliseconds of sound written.
qint64 RenderMidiToMp3(const QString& midi, const QString& mp3,
                       const MidiRenderOptions& options = {});
