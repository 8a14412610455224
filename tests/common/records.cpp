/*
 * Builds catalogue records from UTF-8 test descriptions, converting each text to GBK before it is
 * stored in the record's fields.
 */
#include "common/records.h"

#include "store/textfield.h"

#include <QString>

QByteArray Gbk(const char* utf8) {
    return ToGbk(QString::fromUtf8(utf8));
}

TPicInfoRec PicRecord(const TestPic& pic) {
    TPicInfoRec r;
    r.mc.set(Gbk(pic.album));
    r.tm.set(Gbk(pic.title));
    r.sj.set(Gbk(pic.date));
    r.dd.set(Gbk(pic.place));
    r.fl.set(Gbk(pic.category));
    // Only whether a description exists is stored: any non-null pointer gives 1, even an empty
    // text.
    r.hasSm = pic.description ? 1 : 0;
    r.fileId.set(pic.id);
    return r;
}

TMusicInfoRec MusicRecord(const TestMusic& music) {
    TMusicInfoRec r;
    r.mc.set(Gbk(music.name));
    r.fl.set(Gbk(music.type));
    r.yc.set(Gbk(music.singer));
    r.fg.set(Gbk(music.style));
    r.sj.set(Gbk(music.year));
    r.ly.set(Gbk(music.region));
    r.fileName.set(Gbk(music.fileName));
    return r;
}
