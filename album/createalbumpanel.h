#pragma once

#include "toolkit/workpanel.h"

class CreateAlbumPanel : public WorkPanel {
    Q_OBJECT
public:
    CreateAlbumPanel(AppContext& context, QWidget* parent = nullptr);

private slots:
    void CExitBtnClick();
};
