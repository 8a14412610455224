#pragma once

#include "store/library.h"

#include <QWidget>

class BusyHost;
class MusicPlayer;
class Opener;
class Prompts;

// What every work panel gets from the window.
struct AppContext {
    Library library;
    Prompts& prompts;
    BusyHost& busy;
    MusicPlayer* player = nullptr;
    Opener* opener = nullptr; // what hands files and programs to the desktop
};

// A panel of the work area. The window enters it from the start panel; the panel
// says when it is done through finished(), after resetting itself.
class WorkPanel : public QWidget {
    Q_OBJECT
public:
    WorkPanel(AppContext& context, QWidget* parent) : QWidget(parent), context_(context) {}

    // Reads what the panel needs from the libraries; may throw AppError, and the
    // window then stays on the start panel.
    virtual void enter() {}
    // Asked before the panel is left or the window closed over it; false keeps
    // the panel open. May ask the user and save.
    virtual bool mayLeave() { return true; }

signals:
    void finished();

protected:
    AppContext& context_;
};
