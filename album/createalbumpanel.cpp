#include "album/createalbumpanel.h"

#include "toolkit/widgets.h"

CreateAlbumPanel::CreateAlbumPanel(AppContext& context, QWidget* parent)
    : WorkPanel(context, parent) {
    auto* exitBtn = MakeButton(this, "CExitBtn", QStringLiteral("返回主界面"));
    exitBtn->setGeometry(600, 340, 95, 27);
    connect(exitBtn, &QPushButton::clicked, this, &CreateAlbumPanel::CExitBtnClick);
}

void CreateAlbumPanel::CExitBtnClick() {
    emit finished();
}
