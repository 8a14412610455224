#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

// Picture files for the import tests, written at run time.
void WritePictureFile(const QString& path, int width, int height, const char* format,
                      QColor colour = QColor(200, 120, 40));

// The fields of a catalogue record as texts, for readable comparisons.
struct PicFields {
    QString mc, tm, sj, dd, fl, fileId;
    int hasSm;
};
struct TPicInfoRec;
PicFields Fields(const TPicInfoRec& rec);
