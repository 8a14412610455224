#pragma once

#include <QString>

// Small music files written at run time for the player and import tests.

// 16-bit mono PCM holding a quiet tone.
void WriteWav(const QString& path, int milliseconds, int rate = 22050);
// A WAV whose header claims `claimedSeconds` of sound where the file holds a few
// milliseconds: the mixer opens it, plays and stops at once.
void WriteShortWav(const QString& path, int milliseconds, int claimedSeconds);
// A one-track MIDI file with a single note of the given length.
void WriteMidi(const QString& path, int milliseconds);
// Silent MPEG-1 Layer III frames at 128 kbit/s, 44.1 kHz (26 ms per frame), no
// Xing header.
void WriteMp3(const QString& path, int frames);
