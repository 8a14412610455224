#include "store/catalogfields.h"

const std::vector<PictureField>& PictureFields() {
    static const std::vector<PictureField> fields = {
        {.text = &TPicInfoRec::mc, .name = "album", .placeholder = Placeholder::pending},
        {.text = &TPicInfoRec::tm,
         .inAlbum = &TAlbumPicRec::tm,
         .name = "title",
         .key = "title",
         .placeholder = Placeholder::notEntered},
        {.text = &TPicInfoRec::sj,
         .inAlbum = &TAlbumPicRec::sj,
         .name = "date",
         .key = "date",
         .placeholder = Placeholder::noDate},
        {.text = &TPicInfoRec::dd,
         .inAlbum = &TAlbumPicRec::dd,
         .name = "place",
         .key = "place",
         .placeholder = Placeholder::notEntered},
        {.text = &TPicInfoRec::fl,
         .inAlbum = &TAlbumPicRec::fl,
         .name = "category",
         .key = "category",
         .placeholder = Placeholder::notEntered},
    };
    return fields;
}

const std::vector<MusicField>& MusicFields() {
    static const std::vector<MusicField> fields = {
        {.text = &TMusicInfoRec::mc,
         .inAlbum = &TAlbumMusicRec::mc,
         .name = "name",
         .key = "name",
         .placeholder = Placeholder::notEntered},
        {.text = &TMusicInfoRec::fl,
         .inAlbum = &TAlbumMusicRec::fl,
         .name = "type",
         .key = "type",
         .placeholder = Placeholder::notEntered},
        {.text = &TMusicInfoRec::yc,
         .inAlbum = &TAlbumMusicRec::yc,
         .name = "singer",
         .key = "singer",
         .placeholder = Placeholder::notEntered},
        {.text = &TMusicInfoRec::fg,
         .inAlbum = &TAlbumMusicRec::fg,
         .name = "style",
         .key = "style",
         .placeholder = Placeholder::notEntered},
        {.text = &TMusicInfoRec::sj,
         .inAlbum = &TAlbumMusicRec::sj,
         .name = "year",
         .key = "year",
         .placeholder = Placeholder::noYear},
        {.text = &TMusicInfoRec::ly,
         .inAlbum = &TAlbumMusicRec::ly,
         .name = "region",
         .key = "region",
         .placeholder = Placeholder::notEntered},
    };
    return fields;
}
