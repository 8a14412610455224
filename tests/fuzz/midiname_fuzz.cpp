// A MIDI file in the music library is outside input: any bytes must give a
// track name or none without reading past them, and the name must be bytes of
// the file.
#include "media/musictags.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input: the sanitizer sees any read past its end.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const MidiTrackName found = ReadMidiTrackName(bytes);
    if (found.outcome != MidiTrackName::Outcome::Found) {
        if (!found.name.isEmpty())
            std::abort();
        return 0;
    }
    if (!bytes.contains(found.name))
        std::abort();
    DecodeUnmarkedText(found.name);
    return 0;
}
