/*
 * Tests choosing tracks on demand. FilterTracks gives the numbers of the tracks meeting every
 * condition that is set, and FieldChoices lists each value of a field once. OnDemandModel shows
 * only the matching rows, while its ticks stay with the album's tracks. Tracks 0 and 4 of the five
 * test tracks differ only in name.
 */
#include "viewer/core/ondemand.h"

#include <gtest/gtest.h>

namespace {

QList<AlbumTrack> Tracks() {
    // The arguments follow AlbumTrack's order, and its last field is left empty.
    const auto t = [](const char* name, const char* type, const char* singer, const char* style,
                      const char* year, const char* region) {
        return AlbumTrack{QString::fromUtf8(name),
                          QString::fromUtf8(type),
                          QString::fromUtf8(singer),
                          QString::fromUtf8(style),
                          QString::fromUtf8(year),
                          QString::fromUtf8(region),
                          {}};
    };
    return {t("茉莉花", "民歌", "宋祖英", "抒情", "1990年", "内地"),
            t("月亮代表我的心", "流行", "邓丽君", "抒情", "1977年", "台湾"),
            t("甜蜜蜜", "流行", "邓丽君", "轻快", "1979年", "台湾"),
            t("东方之珠", "流行", "罗大佑", "抒情", "1991年", "香港"),
            t("好一朵茉莉花", "民歌", "宋祖英", "抒情", "1990年", "内地")};
}

} // namespace

struct FilterCase {
    const char* name;
    // The cases fill these as type, style, region, year, singer, which differs from AlbumTrack's
    // order; an empty condition matches any track.
    MusicConditions conditions;
    // Track numbers in album order.
    QList<int> found;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

class OnDemandFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(OnDemandFilter, ListsTheTracksMeetingEveryCondition) {
    EXPECT_EQ(FilterTracks(Tracks(), GetParam().conditions), GetParam().found);
}

// In TypeAndStyle, 流行 matches 1, 2 and 3, and 抒情 then drops 2, which is 轻快. In Contradicting, no
// 民歌 track is from 香港.
INSTANTIATE_TEST_SUITE_P(
    Cases, OnDemandFilter,
    ::testing::Values(
        FilterCase{"NoCondition", {}, {0, 1, 2, 3, 4}},
        FilterCase{"Type", {QStringLiteral("流行"), {}, {}, {}, {}}, {1, 2, 3}},
        FilterCase{
            "TypeAndStyle", {QStringLiteral("流行"), QStringLiteral("抒情"), {}, {}, {}}, {1, 3}},
        FilterCase{"TypeStyleRegion",
                   {QStringLiteral("流行"), QStringLiteral("抒情"), QStringLiteral("台湾"), {}, {}},
                   {1}},
        FilterCase{"SingerAndYear",
                   {{}, {}, {}, QStringLiteral("1990年"), QStringLiteral("宋祖英")},
                   {0, 4}},
        FilterCase{"AllFive",
                   {QStringLiteral("流行"), QStringLiteral("轻快"), QStringLiteral("台湾"),
                    QStringLiteral("1979年"), QStringLiteral("邓丽君")},
                   {2}},
        FilterCase{
            "Contradicting", {QStringLiteral("民歌"), {}, QStringLiteral("香港"), {}, {}}, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(OnDemandFilter, ChoicesAreEachTextOnceInAlbumOrder) {
    // 宋祖英 first appears at 0, 邓丽君 at 1 (and is not listed again for 2), and 罗大佑 at 3.
    EXPECT_EQ(FieldChoices(Tracks(), MusicField::Singer),
              (QStringList{QStringLiteral("宋祖英"), QStringLiteral("邓丽君"),
                           QStringLiteral("罗大佑")}));
    EXPECT_EQ(
        FieldChoices(Tracks(), MusicField::Region),
        (QStringList{QStringLiteral("内地"), QStringLiteral("台湾"), QStringLiteral("香港")}));
}

TEST(OnDemandModel, TicksBelongToTracksAcrossConditions) {
    const QList<AlbumTrack> tracks = Tracks();
    OnDemandModel model(tracks);
    ASSERT_EQ(model.rowCount(), 5);
    // Album tracks 4 and 1 are ticked while no condition is set.
    model.setData(model.index(4), Qt::Checked, Qt::CheckStateRole);
    model.setData(model.index(1), Qt::Checked, Qt::CheckStateRole);

    // After filtering on type the rows are tracks 1, 2 and 3, so row 0 is the ticked track 1 and
    // row 1 is track 2.
    model.setConditions({QStringLiteral("流行"), {}, {}, {}, {}});
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(),
              QStringLiteral("月亮代表我的心"));
    EXPECT_EQ(model.data(model.index(0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.data(model.index(1), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Row 2 is track 3; chosen then also holds track 4, which the filter hides.
    model.setData(model.index(2), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(model.chosen(), (QList<int>{1, 3, 4})) << "in album order, the hidden one kept";

    // Unticking row 0 drops track 1.
    model.setData(model.index(0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(model.chosen(), (QList<int>{3, 4}));
    // Hidden ticks are cleared as well.
    model.clearChosen();
    EXPECT_TRUE(model.chosen().isEmpty());
}
