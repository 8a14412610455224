/*
 * Lists, once each, the text fields of the picture and music catalogues. For each field, the table
 * records its record member, plain name, placeholder, optional value check, album-index member and
 * web key. Both tables are built on first call and then returned by reference.
 */
#include "store/catalogfields.h"

#include "store/choices.h"

const std::vector<PictureField>& PictureFields() {
    // The album entry has neither an album-index member nor a web key; only the date entry has a
    // value check (DateProblem). FieldNamed looks entries up by their names, so a name used there
    // must stay in this table.
    static const std::vector<PictureField> fields = {
        {.field = {&TPicInfoRec::mc, "album", Placeholder::pending}},
        {.field = {&TPicInfoRec::tm, "title", Placeholder::notEntered},
         .inAlbum = &TAlbumPicRec::tm,
         .key = "title"},
        {.field = {&TPicInfoRec::sj, "date", Placeholder::noDate, DateProblem},
         .inAlbum = &TAlbumPicRec::sj,
         .key = "date"},
        {.field = {&TPicInfoRec::dd, "place", Placeholder::notEntered},
         .inAlbum = &TAlbumPicRec::dd,
         .key = "place"},
        {.field = {&TPicInfoRec::fl, "category", Placeholder::notEntered},
         .inAlbum = &TAlbumPicRec::fl,
         .key = "category"},
    };
    return fields;
}

const std::vector<MusicField>& MusicFields() {
    // Every music field has an album-index member and a web key. The year field uses its own
    // placeholder and no value check.
    static const std::vector<MusicField> fields = {
        {.field = {&TMusicInfoRec::mc, "name", Placeholder::notEntered},
         .inAlbum = &TAlbumMusicRec::mc,
         .key = "name"},
        {.field = {&TMusicInfoRec::fl, "type", Placeholder::notEntered},
         .inAlbum = &TAlbumMusicRec::fl,
         .key = "type"},
        {.field = {&TMusicInfoRec::yc, "singer", Placeholder::notEntered},
         .inAlbum = &TAlbumMusicRec::yc,
         .key = "singer"},
        {.field = {&TMusicInfoRec::fg, "style", Placeholder::notEntered},
         .inAlbum = &TAlbumMusicRec::fg,
         .key = "style"},
        {.field = {&TMusicInfoRec::sj, "year", Placeholder::noYear},
         .inAlbum = &TAlbumMusicRec::sj,
         .key = "year"},
        {.field = {&TMusicInfoRec::ly, "region", Placeholder::notEntered},
         .inAlbum = &TAlbumMusicRec::ly,
         .key = "region"},
    };
    return fields;
}
