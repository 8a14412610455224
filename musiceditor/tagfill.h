#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct MusicTags;
struct TMusicInfoRec;

// A file's tags made into catalogue texts: GBK, trimmed, cut to their fields'
// widths on a whole character; empty where the tag gives nothing the field can
// take. `lossy` tells that a character GBK cannot hold was left out of one.
struct TagTexts {
    QByteArray name, singer, year, style;
    bool lossy[4] = {};
};
TagTexts TagTextsOf(const MusicTags& tags);

// The catalogue style a genre stands for clearly, GBK; empty for any other genre.
QByteArray StyleOfGenre(const QString& genre);

// "1987" -> "1987年"; empty for a year outside 1000 to 9999.
QByteArray YearTextOf(int year);

// Gives the texts to the fields that still hold their placeholders; the others
// keep what was entered. Returns which fields changed, in the order name,
// singer, year, style; `lossy` becomes whether a text given or meant for one of
// those fields lost a character.
struct TagFill {
    bool changed[4] = {};
    bool lossy = false;
    bool any() const { return changed[0] || changed[1] || changed[2] || changed[3]; }
};
TagFill FillFromTags(TMusicInfoRec& record, const TagTexts& texts);

// How a message names a row (0-based): by its place in the list, as the form's
// title does, and by its name (GBK) as the row shows it, "第2首(月亮代表我的心)";
// by its place alone while its name is not entered. Never by its library file,
// whose name is an id.
QString RowTitle(int row, const QByteArray& name);

// What filling the ticked rows from their files came to. Rows are 0-based.
struct TagFillReport {
    struct Item {
        int row;
        QByteArray name; // as the row shows it once filled
    };
    int ticked = 0;
    int changedRows = 0;
    QList<Item> missing;  // no file in MusicLib by the record's name
    QList<Item> damaged;  // a file that is no readable MP3, WAV or MIDI file
    QList<Item> untagged; // a file that names nothing
    QList<Item> lossy;    // a text that lost characters GBK cannot hold
};

// The one message after filling; empty when there is nothing to tell beyond
// what the list shows.
QString TagFillMessage(const TagFillReport& report);
