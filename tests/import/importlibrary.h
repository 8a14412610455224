#pragma once

#include "common/programdir.h"
#include "media/picture.h"
#include "store/library.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

// A library and a folder of files to bring into it, with ids made at a fixed
// moment: 12 March 2004, 14:05:09, so that ids are 9D78224DD + list position.
struct ImportLibraryTest : ::testing::Test {
    ProgramDir dir;
    Library library{dir.path()};
    QTemporaryDir sources;

    void SetUp() override {
        SetLibraryIdClock([] { return QDateTime(QDate(2004, 3, 12), QTime(14, 5, 9)); });
    }
    void TearDown() override { SetLibraryIdClock({}); }

    QString source(const QString& name) const { return sources.path() + QLatin1Char('/') + name; }
};
