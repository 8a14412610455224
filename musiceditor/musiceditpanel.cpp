#include "musiceditor/musiceditpanel.h"

#include "toolkit/widgets.h"

MusicEditPanel::MusicEditPanel(AppContext& context, QWidget* parent) : WorkPanel(context, parent) {
    auto* exitBtn = MakeButton(this, "EMExitBtn", QStringLiteral("返回主界面"));
    exitBtn->setGeometry(600, 340, 95, 27);
    connect(exitBtn, &QPushButton::clicked, this, &MusicEditPanel::EMExitBtnClick);
}

void MusicEditPanel::EMExitBtnClick() {
    emit finished();
}
