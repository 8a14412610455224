#pragma once

#include "app/workpanel.h"

class PicMusicAddPanel : public WorkPanel {
    Q_OBJECT
public:
    PicMusicAddPanel(AppContext& context, QWidget* parent = nullptr);

private slots:
    void APMExitBtnClick();
};
