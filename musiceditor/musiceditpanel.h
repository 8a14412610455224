#pragma once

#include "toolkit/workpanel.h"

class MusicEditPanel : public WorkPanel {
    Q_OBJECT
public:
    MusicEditPanel(AppContext& context, QWidget* parent = nullptr);

private slots:
    void EMExitBtnClick();
};
