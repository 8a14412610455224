#include "import/picmusicaddpanel.h"

#include "app/widgets.h"

PicMusicAddPanel::PicMusicAddPanel(AppContext& context, QWidget* parent)
    : WorkPanel(context, parent) {
    auto* exitBtn = MakeButton(this, "APMExitBtn", QStringLiteral("返回主界面"));
    exitBtn->setGeometry(600, 340, 95, 27);
    connect(exitBtn, &QPushButton::clicked, this, &PicMusicAddPanel::APMExitBtnClick);
}

void PicMusicAddPanel::APMExitBtnClick() {
    emit finished();
}
