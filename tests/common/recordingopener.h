/*
 * A test double for Opener that opens and starts nothing; it appends each request to a public list
 * and returns `succeeds` from every call.
 */
#pragma once

#include "toolkit/opener.h"

#include <QList>
#include <QStringList>
#include <QUrl>

// Opens nothing: records what it was asked to open, and answers as told.
class RecordingOpener : public Opener {
public:
    struct Start {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };
    QList<QUrl> urls;
    QList<Start> starts;
    // Set it to false to make both calls report failure; the request is still recorded.
    bool succeeds = true;

    bool openUrl(const QUrl& url) override {
        urls << url;
        return succeeds;
    }
    bool startProgram(const QString& program, const QStringList& arguments,
                      const QString& workingDirectory) override {
        starts << Start{program, arguments, workingDirectory};
        return succeeds;
    }
};
