#include "piceditor/piceditpanel.h"

#include "app/widgets.h"

PicEditPanel::PicEditPanel(AppContext& context, QWidget* parent) : WorkPanel(context, parent) {
    auto* exitBtn = MakeButton(this, "EPExitBtn", QStringLiteral("返回主界面"));
    exitBtn->setGeometry(600, 340, 95, 27);
    connect(exitBtn, &QPushButton::clicked, this, &PicEditPanel::EPExitBtnClick);
}

void PicEditPanel::EPExitBtnClick() {
    emit finished();
}
