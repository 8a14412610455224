#pragma once

#include "store/choices.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

// One default text of the import: a switch, and the box holding the text that
// every item saved while the switch is on gets in a field of its catalogue.
// A half's default box is made from its table, a line per entry.
struct DefaultField {
    // The catalogue field it fills: its name in the store's field table.
    const char* field;
    // The switch carries the caption; the box follows it on its line.
    const char* check;
    const char* caption;
    const char* edit;
    // The line's place in the box's grid.
    int column = 0;
    int row = 0;
    // A pick list under the edit: the entries it always offers (the values the
    // catalogue holds follow), and whether it takes typing of its own.
    const char* list = nullptr;
    ChoiceList (*choices)() = nullptr;
    bool listTyped = false;
    // A masked box in place of the edit, blank at its field's placeholder: its
    // mask, and what the box's text becomes as the user types.
    const char* mask = nullptr;
    QString (*normalise)(const QString& boxText) = nullptr;
    // Emptying the list turns the switch off.
    bool offWhenEmptied = false;
};

// Where a default box puts its lines: each column's switch at its left edge,
// the box after the switch, rows one below another.
struct DefaultGrid {
    int left;
    int columnStep;
    int top;
    int rowStep;
    int switchWidth;
    int boxWidth; // a pick list's arrow included
};

// What a half of the import panel is made of, apart from its own preview.
struct HalfLayout {
    const char* prefix; // "AP" or "AM", the object names' first letters
    QString kind;       // "图片" or "音乐", as the captions and the menu say it
    QSize size;         // the half's size in the smallest window
    // In a larger window: the share of the half's extra height the list takes,
    // and where across the half the default box starts and how much of the
    // extra width it takes; it moves down with the list's bottom.
    double listDown;
    double defaultsFrom;
    double defaultsSpan;
    QString title; // above the list's caption bar
    QRect list;    // the caption bar lies above it
    QRect loadButton, saveButton;
    QString loadText, saveText;
    DefaultGrid grid;
    std::vector<DefaultField> defaults;
};

const HalfLayout& PictureHalfLayout();
const HalfLayout& MusicHalfLayout();
