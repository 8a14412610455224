#pragma once

#include "toolkit/busy.h"
#include "toolkit/opener.h"
#include "toolkit/workpanel.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class Prompts;
class MusicPlayer;
class ProgramLock;

// The main window: top bar with the status caption, the work area with the start
// panel or one work panel, and the bottom bar with the progress gauge.
class TKestrixFrm : public QWidget, public BusyHost {
    Q_OBJECT
public:
    // With its own SDL2_mixer player.
    TKestrixFrm(const QString& programDir, Prompts& prompts, QWidget* parent = nullptr);
    // With the player given; tests hand in a scripted one.
    TKestrixFrm(const QString& programDir, Prompts& prompts, std::unique_ptr<MusicPlayer> player,
                QWidget* parent = nullptr);
    ~TKestrixFrm() override;

    const QString& programDir() const { return context_.library.programDir(); }
    // In place of the desktop: tests record what would be opened.
    void setOpener(Opener& opener) { context_.opener = &opener; }

    void beginBusy(int maximum) override;
    void setProgress(int position) override;
    void endBusy() override;
    void runAside(const std::function<void(const Progress&)>& work) override;
    void runCancellable(const std::function<void(const Progress&)>& work,
                        std::atomic<bool>& cancel) override;

    void RefreshStartButtons();

private slots:
    void IntoAddPMBtnClick();
    void IntoPicEditBtnClick();
    void IntoMusicEditBtnClick();
    void IntoCreateAlbumBtnClick();
    void FlatButton8Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void finishInterruptedSave();
    QWidget* makeTopBar();
    QWidget* makeStartPanel();
    QWidget* makeBottomBar();
    WorkPanel* addWorkPanel(WorkPanel* panel, const QString& objectName, bool refreshOnReturn);
    void enterPanel(WorkPanel* panel, const QString& caption);
    void showStartPanel();

    std::unique_ptr<MusicPlayer> player_;
    DesktopOpener desktop_;
    AppContext context_;
    QLabel* NowDoPnl = nullptr;
    QProgressBar* JDT = nullptr;
    QWidget* top_ = nullptr;
    QPushButton* cancel_ = nullptr; // beside the gauge while cancellable work runs
    std::atomic<bool>* cancelling_ = nullptr;
    QStackedWidget* work_ = nullptr;
    QWidget* MainPnl = nullptr;
    QPushButton* IntoAddPMBtn = nullptr;
    QPushButton* IntoPicEditBtn = nullptr;
    QPushButton* IntoMusicEditBtn = nullptr;
    QPushButton* IntoCreateAlbumBtn = nullptr;
    QPushButton* FlatButton8 = nullptr;
    WorkPanel* PicMusicAddPnl = nullptr;
    WorkPanel* PicEditPnl = nullptr;
    WorkPanel* MusicEditPnl = nullptr;
    WorkPanel* CreateAlbumPnl = nullptr;
    int busyDepth_ = 0;
    QPointer<QWidget> focusBeforeBusy_; // disabling the window takes the focus away
};

// Takes the program folder for this run. When another Zelvora already has it
// open, tells the user and returns null: the caller ends without touching the
// library.
std::unique_ptr<ProgramLock> ClaimProgramFolder(const QString& programDir, Prompts& prompts);
