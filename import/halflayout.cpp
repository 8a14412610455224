/*
 * Builds the two tables that the import panel's halves are laid out from, one for pictures and one
 * for music. Each table is a function-local static, built on the first call and returned by
 * reference, so a half can keep the reference and point into its `defaults` for as long as the
 * program runs. Each default entry names its widgets with the half's prefix and says whether it
 * gets a pick list, an input mask with a normaliser, or a switch that turns off when the list is
 * emptied.
 */
#include "import/halflayout.h"

namespace {

// A pick list's fixed entries, those the catalogue's editor offers too.
template <class Choices, ChoiceList Choices::*list> ChoiceList Fixed() {
    // Each call builds a new Choices object and copies out one member list. One instance exists
    // for each class and member, so it takes no arguments and fits the plain function pointer
    // DefaultField::choices expects.
    return Choices().*list;
}

} // namespace

// columnStep is 0, so the four lines share one column and stand rowStep apart. For example, the
// place line (row 3) has its switch at x 178, y 198 + 3·23 = 267, and its box at 178 + 75 = 253.
// Only the category list takes typing of its own.
const HalfLayout& PictureHalfLayout() {
    static const HalfLayout layout = {
        .prefix = "AP",
        .kind = QStringLiteral("图片"),
        .title = QStringLiteral("① 为系统图片库加入图片"),
        .list = QRect(10, 47, 340, 112),
        .loadButton = QRect(10, 312, 164, 28),
        .saveButton = QRect(186, 312, 164, 28),
        .loadText = QStringLiteral("调入图片文件到列表"),
        .saveText = QStringLiteral("保存列表文件到图片库"),
        .grid = {.left = 178,
                 .columnStep = 0,
                 .top = 198,
                 .rowStep = 23,
                 .switchWidth = 75,
                 .boxWidth = 97},
        .defaults = {{.field = "album",
                      .check = "APmcChk",
                      .caption = "像册相同：",
                      .edit = "APmcEdt",
                      .list = "APmcCmb",
                      .choices = Fixed<PictureChoices, &PictureChoices::albums>},
                     {.field = "category",
                      .check = "APflChk",
                      .caption = "分类相同：",
                      .edit = "APflEdt",
                      .row = 1,
                      .list = "APflCmb",
                      .choices = Fixed<PictureChoices, &PictureChoices::categories>,
                      .listTyped = true},
                     {.field = "date",
                      .check = "APsjChk",
                      .caption = "时间相同：",
                      .edit = "APsjEdt",
                      .row = 2,
                      .mask = "0000年00月00日;_",
                      .normalise = NormaliseDateText},
                     {.field = "place",
                      .check = "APddChk",
                      .caption = "地点相同：",
                      .edit = "APddEdt",
                      .row = 3}},
    };
    return layout;
}

// Two columns 170 apart, two rows. For example, the year line (column 1, row 1) has its switch at
// x 6 + 170 = 176, y 226 + 26 = 252, and its masked box at 176 + 76 = 252. The three pick-list
// lines set offWhenEmptied, so emptying the list turns their switches off.
const HalfLayout& MusicHalfLayout() {
    static const HalfLayout layout = {
        .prefix = "AM",
        .kind = QStringLiteral("音乐"),
        .title = QStringLiteral("② 为系统音乐库加入音乐"),
        .list = QRect(6, 47, 333, 150),
        .loadButton = QRect(6, 282, 164, 28),
        .saveButton = QRect(175, 282, 164, 28),
        .loadText = QStringLiteral("调入音乐文件到列表"),
        .saveText = QStringLiteral("保存列表文件到音乐库"),
        .grid = {.left = 6,
                 .columnStep = 170,
                 .top = 226,
                 .rowStep = 26,
                 .switchWidth = 76,
                 .boxWidth = 87},
        .defaults = {{.field = "type",
                      .check = "AMflChk",
                      .caption = "类型相同：",
                      .edit = "AMflEdt",
                      .list = "AMflCmb",
                      .choices = Fixed<MusicChoices, &MusicChoices::types>,
                      .offWhenEmptied = true},
                     {.field = "style",
                      .check = "AMfgChk",
                      .caption = "风格相同：",
                      .edit = "AMfgEdt",
                      .column = 1,
                      .list = "AMfgCmb",
                      .choices = Fixed<MusicChoices, &MusicChoices::styles>,
                      .offWhenEmptied = true},
                     {.field = "region",
                      .check = "AMlyChk",
                      .caption = "地区相同：",
                      .edit = "AMlyEdt",
                      .row = 1,
                      .list = "AMlyCmb",
                      .choices = Fixed<MusicChoices, &MusicChoices::regions>,
                      .offWhenEmptied = true},
                     {.field = "year",
                      .check = "AMsjChk",
                      .caption = "年代相同：",
                      .edit = "AMsjEdt",
                      .column = 1,
                      .row = 1,
                      .mask = "0000年;_",
                      .normalise = NormaliseYearText}},
    };
    return layout;
}
