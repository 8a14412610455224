#include "app/kestrixfrm.h"
#include "common/programdir.h"
#include "common/scriptedprompts.h"
#include "common/testscreens.h"
#include "musiceditor/musiclibrary.h"
#include "piceditor/piclibrary.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <map>
#include <vector>

namespace {

const TestScreens kScreens({{1366, 768}, {1024, 600}});

// Every shown control of a panel with its place in the panel. What a list or a
// box draws inside itself is its own affair: only their own places count.
std::map<QWidget*, QRect> Places(QWidget* panel) {
    std::map<QWidget*, QRect> places;
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(panel))
            continue;
        bool inner = false;
        for (QWidget* up = w->parentWidget(); up && up != panel; up = up->parentWidget())
            inner = inner || qobject_cast<QAbstractScrollArea*>(up);
        if (!inner)
            places[w] = QRect(w->mapTo(panel, QPoint(0, 0)), w->size());
    }
    return places;
}

std::string Named(QWidget* w) {
    const QString text =
        qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text() : w->objectName();
    return (QString::fromLatin1(w->metaObject()->className()) + " " + text).toStdString();
}

// Nothing sticks out of its box, and no two controls that lay apart at the
// first size lie over each other now.
void ExpectTidy(const std::map<QWidget*, QRect>& first, const std::map<QWidget*, QRect>& now,
                const std::string& where) {
    for (const auto& [w, place] : now) {
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
            << where << ": " << Named(w) << " leaves its box";
        for (const auto& [other, otherPlace] : now) {
            if (w < other && w->parentWidget() == other->parentWidget() &&
                !first.at(w).intersects(first.at(other))) {
                EXPECT_FALSE(place.intersects(otherPlace))
                    << where << ": " << Named(w) << " over " << Named(other);
            }
        }
    }
}

struct Road {
    const char* start;
    const char* panel;
    std::vector<const char*> taller; // lists that show more rows
    std::vector<const char*> larger; // pictures that grow both ways
    const char* picture = nullptr;   // the picture a preview shows from the start
};

} // namespace

// At its first size every control has its place and nothing moves; maximised
// on a 1366 × 768 screen the lists show more rows and the pictures grow; on a
// 1024 × 600 one nothing is cut off; back at the first size every control is
// where it was.
TEST(GrowingWindow, PanelsGrowAndComeBackToTheirPlaces) {
    PicLibraryDir pictures;
    pictures.write({{"7F0000000001", "外婆家", "门前"}, {"7F0000000002", "外婆家", "院子"}});
    MusicLibraryDir music;
    music.write({{"M30000000001.wav", "送别"}, {"M30000000002.wav", "茉莉花"}});
    CopyTree(music.dir.path(), pictures.dir.path());

    const Road roads[] = {
        {"IntoAddPMBtn", "PicMusicAddPnl", {"APLst", "AMLst"}, {"APPnl"}},
        {"IntoPicEditBtn", "PicEditPnl", {"EPLst"}, {"EPPnl"}, "EPImg"},
        {"IntoMusicEditBtn", "MusicEditPnl", {"EMLst"}, {}},
        {"IntoCreateAlbumBtn", "CreateAlbumPnl", {"CMLst"}, {"CPPnl"}, "CPImg"},
    };
    for (const Road& road : roads) {
        ScriptedPrompts prompts;
        TKestrixFrm frm(pictures.dir.path(), prompts);
        frm.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
        EXPECT_EQ(frm.size(), QSize(705, 431));
        EXPECT_EQ(frm.minimumSize(), QSize(705, 431)) << "the first size is the smallest";
        frm.findChild<QPushButton*>(road.start)->click();
        auto* panel = frm.findChild<QWidget*>(road.panel);
        ASSERT_EQ(frm.findChild<QStackedWidget*>()->currentWidget(), panel) << road.panel;
        EXPECT_EQ(panel->size(), QSize(705, 377));
        if (road.picture)
            QTRY_VERIFY(panel->findChild<QLabel*>(road.picture)->isVisible());
        const auto first = Places(panel);
        ExpectTidy(first, first, std::string(road.panel) + " at first");
        std::map<QTableView*, int> headers;
        for (auto* list : panel->findChildren<QTableView*>())
            headers[list] = list->horizontalHeader()->length();

        frm.showMaximized();
        QTRY_VERIFY(frm.width() > 1300 && frm.height() > 650);
        const auto large = Places(panel);
        ExpectTidy(first, large, std::string(road.panel) + " maximised");
        for (const char* name : road.taller) {
            auto* list = panel->findChild<QWidget*>(name);
            EXPECT_GT(list->height(), first.at(list).height() + 150) << name;
        }
        for (const char* name : road.larger) {
            auto* box = panel->findChild<QWidget*>(name);
            EXPECT_GT(box->width(), first.at(box).width() + 150) << name;
            EXPECT_GT(box->height(), first.at(box).height() + 100) << name;
        }
        if (road.picture) {
            // The picture is fitted to its larger box again.
            auto* picture = panel->findChild<QLabel*>(road.picture);
            EXPECT_GT(picture->height(), first.at(picture).height() + 100) << road.picture;
        }
        // A wider list gives the room to its texts, not to its ticks.
        for (auto [list, length] : headers) {
            EXPECT_EQ(list->columnWidth(0), 24);
            EXPECT_EQ(list->horizontalHeader()->length() - length,
                      list->width() - first.at(list).width())
                << Named(list);
        }

        frm.showNormal();
        frm.resize(1024 - 8, 600 - 60);
        QTRY_COMPARE(frm.size(), QSize(1024 - 8, 600 - 60));
        ExpectTidy(first, Places(panel), std::string(road.panel) + " at 1024 x 600");

        frm.resize(frm.minimumSize());
        QTRY_COMPARE(frm.size(), QSize(705, 431));
        for (const auto& [w, place] : Places(panel))
            EXPECT_EQ(place, first.at(w)) << road.panel << ": " << Named(w) << " moved";
    }
}
