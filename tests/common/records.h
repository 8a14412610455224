#pragma once

#include "store/records.h"

#include <QByteArray>

// Catalogue records for tests and sample libraries, built from UTF-8 texts.

// The GBK bytes of a UTF-8 text.
QByteArray Gbk(const char* utf8);

// One picture; texts in UTF-8, stored as GBK. A null description means hasSm 0
// (and, where files are written, no description file).
struct TestPic {
    const char* id;
    const char* album = "待定";
    const char* title = "未输入";
    const char* category = "未输入";
    const char* place = "未输入";
    const char* date = "0000年00月00日";
    const char* description = nullptr;
};

// One music item; texts are written as given (blanks too). `fileName` is its
// name in MusicLib.
struct TestMusic {
    const char* fileName;
    const char* name = "未输入";
    const char* singer = "未输入";
    const char* type = "歌曲";
    const char* style = "通俗";
    const char* year = "0000年";
    const char* region = "中国内地";
};

TPicInfoRec PicRecord(const TestPic& pic);
TMusicInfoRec MusicRecord(const TestMusic& music);
