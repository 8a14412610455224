#pragma once

#include <QByteArray>
#include <QString>

// What a music file says about itself, in Unicode: an empty text, or year 0,
// where it says nothing.
struct MusicTags {
    QString title;
    QString artist;
    QString genre;
    int year = 0;

    bool isEmpty() const {
        return title.trimmed().isEmpty() && artist.trimmed().isEmpty() &&
               genre.trimmed().isEmpty() && year == 0;
    }
};

struct MusicTagsRead {
    enum class Outcome {
        Read,    // the file was read; its tags may still be empty
        Missing, // no such file
        Damaged, // not a readable MP3, WAV or MIDI file
    };
    Outcome outcome = Outcome::Missing;
    MusicTags tags;
};

// The tags of an MP3 (its ID3v2 tag, then its ID3v1 tag for what the first
// lacks), a WAV (its ID3v2 chunk, then its INFO list) or a MIDI file (the name
// of its first track, unless it is a name a sequencer gives any track: see
// IsGenericTrackName). The kind is told by the file's first bytes, not by its
// name. Texts stored in a single-byte field are read as GBK where they are GBK,
// as so many Chinese files have them.
MusicTagsRead ReadMusicTags(const QString& path);

// The first track's name (the meta event FF 03) of a MIDI file's bytes. The
// reading never goes past the bytes given, the header's length or a chunk's.
struct MidiTrackName {
    enum class Outcome {
        Found,
        None,    // the first track ends without a name, or there is no track
        Damaged, // no MIDI header, or the events break off before a name
    };
    Outcome outcome = Outcome::None;
    QByteArray name;
};
MidiTrackName ReadMidiTrackName(const QByteArray& file);

// Whether a MIDI track's name is one a sequencer writes into every file rather
// than the song's: "Track 1", "Untitled", "音轨 2", "Tempo Track", a bare number
// and the like, whatever the case, spacing and number.
bool IsGenericTrackName(const QString& name);

// Bytes of a text whose encoding nobody recorded: UTF-8 when they are valid
// UTF-8, else GBK when they are valid GBK, else Latin-1.
QString DecodeUnmarkedText(const QByteArray& bytes);
