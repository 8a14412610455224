#include "musiclibrary.h"

#include "common/audiofixtures.h"

#include <QDir>

QByteArray Gbk(const char* utf8) {
    return ToGbk(QString::fromUtf8(utf8));
}

TMusicInfoRec MusicRecord(const TestMusic& m) {
    TMusicInfoRec r;
    r.mc.set(Gbk(m.name));
    r.fl.set(Gbk(m.type));
    r.yc.set(Gbk(m.singer));
    r.fg.set(Gbk(m.style));
    r.sj.set(Gbk(m.year));
    r.ly.set(Gbk(m.region));
    r.fileName.set(Gbk(m.fileName));
    return r;
}

void MusicLibraryDir::write(const std::vector<TestMusic>& items, bool files) const {
    QDir().mkpath(dir.file("MusicLib"));
    QByteArray bytes;
    for (const TestMusic& m : items) {
        const TMusicInfoRec r = MusicRecord(m);
        bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
        const QString name = FromGbk(TrimText(Gbk(m.fileName)));
        if (files && IsPlainFileName(Gbk(m.fileName)))
            WriteWav(libFile(name), 200, 8000);
    }
    WriteAll(dir.file("MusicInfo"), bytes);
}
