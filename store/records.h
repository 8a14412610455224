#pragma once

#include "store/textfield.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// A picture of the catalogue PicInfo: 121 bytes as they lie in the file.
struct TPicInfoRec {
    TextField<20> mc;       // album; "待定" when none was chosen
    TextField<20> tm;       // title
    TextField<14> sj;       // date, "0000年00月00日" when unknown
    TextField<20> dd;       // place
    TextField<20> fl;       // category
    std::uint8_t hasSm = 0; // 1 when the description file exists
    TextField<20> fileId;   // library id naming the picture's files
    bool operator==(const TPicInfoRec&) const = default;
};

// A music item of the catalogue MusicInfo: 113 bytes as they lie in the file.
struct TMusicInfoRec {
    TextField<30> mc;       // name
    TextField<8> fl;        // type
    TextField<20> yc;       // singer
    TextField<10> fg;       // style
    TextField<6> sj;        // year, "0000年" when unknown
    TextField<12> ly;       // region
    TextField<20> fileName; // name of the copy in MusicLib
    bool operator==(const TMusicInfoRec&) const = default;
};

#pragma pack(pop)

// The name an item's files go by in its library: what tells two items apart
// whatever their texts or places.
inline QByteArray LibraryKey(const TPicInfoRec& r) {
    return r.fileId.text();
}
inline QByteArray LibraryKey(const TMusicInfoRec& r) {
    return r.fileName.text();
}

static_assert(sizeof(TPicInfoRec) == 121);
static_assert(offsetof(TPicInfoRec, tm) == 21);
static_assert(offsetof(TPicInfoRec, sj) == 42);
static_assert(offsetof(TPicInfoRec, dd) == 57);
static_assert(offsetof(TPicInfoRec, fl) == 78);
static_assert(offsetof(TPicInfoRec, hasSm) == 99);
static_assert(offsetof(TPicInfoRec, fileId) == 100);

static_assert(sizeof(TMusicInfoRec) == 113);
static_assert(offsetof(TMusicInfoRec, fl) == 31);
static_assert(offsetof(TMusicInfoRec, yc) == 40);
static_assert(offsetof(TMusicInfoRec, fg) == 61);
static_assert(offsetof(TMusicInfoRec, sj) == 72);
static_assert(offsetof(TMusicInfoRec, ly) == 79);
static_assert(offsetof(TMusicInfoRec, fileName) == 92);
