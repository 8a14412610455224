/*
 * Writes the raw TMusicInfoRec bytes of every item into MusicInfo and, when files is set, a short
 * WAV in MusicLib for each item whose name is a plain file name.
 */
#include "musiclibrary.h"

#include "common/audiofixtures.h"

#include <QDir>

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
