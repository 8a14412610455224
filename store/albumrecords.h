#pragma once

#include "store/textfield.h"

#include <cstddef>
#include <cstdint>

// The index records of an album folder. "pic" holds TAlbumPicRec (standard album)
// or TAlbumPicLiteRec (music collection), "music" holds TAlbumMusicRec; each file
// is a plain run of records, no header.
#pragma pack(push, 1)

struct TAlbumPicRec {
    TextField<20> tm;       // title
    TextField<14> sj;       // date
    TextField<20> dd;       // place
    TextField<20> fl;       // category
    std::uint8_t hasSm = 0; // not 0: "Data/w<no>" holds the description
    TextField<10> no;       // the number in the picture's file names, decimal
};

struct TAlbumPicLiteRec {
    TextField<20> tm; // title
    TextField<10> no;
};

struct TAlbumMusicRec {
    TextField<30> mc;       // name
    TextField<8> fl;        // type
    TextField<20> yc;       // singer
    TextField<10> fg;       // style
    TextField<6> sj;        // year
    TextField<12> ly;       // region
    TextField<10> fileName; // "m<n><ext>" inside "Data", cut at 10 bytes
};

#pragma pack(pop)

static_assert(sizeof(TAlbumPicRec) == 90);
static_assert(offsetof(TAlbumPicRec, sj) == 21);
static_assert(offsetof(TAlbumPicRec, dd) == 36);
static_assert(offsetof(TAlbumPicRec, fl) == 57);
static_assert(offsetof(TAlbumPicRec, hasSm) == 78);
static_assert(offsetof(TAlbumPicRec, no) == 79);

static_assert(sizeof(TAlbumPicLiteRec) == 32);
static_assert(offsetof(TAlbumPicLiteRec, no) == 21);

static_assert(sizeof(TAlbumMusicRec) == 103);
static_assert(offsetof(TAlbumMusicRec, fl) == 31);
static_assert(offsetof(TAlbumMusicRec, yc) == 40);
static_assert(offsetof(TAlbumMusicRec, fg) == 61);
static_assert(offsetof(TAlbumMusicRec, sj) == 72);
static_assert(offsetof(TAlbumMusicRec, ly) == 79);
static_assert(offsetof(TAlbumMusicRec, fileName) == 92);
