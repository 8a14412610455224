#pragma once

#include "app/workpanel.h"

class PicEditPanel : public WorkPanel {
    Q_OBJECT
public:
    PicEditPanel(AppContext& context, QWidget* parent = nullptr);

private slots:
    void EPExitBtnClick();
};
