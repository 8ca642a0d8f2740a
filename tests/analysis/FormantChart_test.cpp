#include "analysis/FormantChart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vocomet {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(FormantChart, BarkAndF2Prime) {
    // 13 atan(0.76) + 3.5 atan(1/56.25)
    EXPECT_NEAR(BarkOfHz(1000), 8.5105, 1e-4);
    EXPECT_NEAR(BarkOfHz(200), 13 * std::atan(0.152) + 3.5 * std::atan(0.0007111111), 1e-9);
    EXPECT_DOUBLE_EQ(BarkOfHz(0), 0.0);
    // 1500 + 500 * 1000 / 2000
    EXPECT_EQ(F2PrimeHz(500, 1500, 2500), 1750);
    // 1000 + 1000 * 500 / 2500; 900 + 250 * 300 / 800 = 993.75 truncated
    EXPECT_EQ(F2PrimeHz(500, 1000, 3000), 1200);
    EXPECT_EQ(F2PrimeHz(600, 900, 1400), 993);
    EXPECT_EQ(F2PrimeHz(500, 1500, 500), std::nullopt);
    EXPECT_EQ(F2PrimeHz(0, 1500, 2500), std::nullopt);
    EXPECT_EQ(HorizontalHz(500, 1500, 2500, kPlotF2), 1500);
    EXPECT_EQ(HorizontalHz(500, 1500, 2500, kPlotF3), 2500);
    EXPECT_EQ(HorizontalHz(500, 1500, 2500, kPlotF2Prime), 1750);
}

TEST(FormantChart, GeometryPutsTheAxesWhereTheTicksStart) {
    const FormantChartGeometry g = MakeFormantChartGeometry(0, 0, 800, 600, 1, 1);
    EXPECT_EQ(g.xR, 700);
    EXPECT_EQ(g.yT, 50);
    EXPECT_EQ(g.ky, 48);
    EXPECT_EQ(g.kx, 32);
    EXPECT_LE(std::abs(g.XOfHz(400) - g.xR), 1);
    EXPECT_LE(std::abs(g.YOfHz(200) - g.yT), 1);
    // F1 grows downwards, the horizontal value to the left.
    EXPECT_GT(g.YOfHz(800), g.YOfHz(300));
    EXPECT_LT(g.XOfHz(2500), g.XOfHz(800));
    // y = 48 z(500) + int(50 - 48 z(200))
    EXPECT_EQ(g.YOfHz(500), static_cast<int>(48 * BarkOfHz(500) + static_cast<int>(50 - 48 * BarkOfHz(200))));
    // The printer doubles both scales on top of its unit.
    const FormantChartGeometry p = MakeFormantChartGeometry(0, 0, 4000, 4000, 3, 2);
    EXPECT_EQ(p.ky, 288);
    EXPECT_EQ(p.kx, 192);
    EXPECT_EQ(p.xR, 3700);
    EXPECT_EQ(p.yT, 150);

    EXPECT_EQ(F1Ticks(1650), (std::vector<int>{200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300,
                                               1400, 1500, 1600}));
    EXPECT_EQ(HorizontalTicks(550), (std::vector<int>{400, 500}));
}

// The fitted chart keeps the axes where they are and only shrinks when the
// far end would not fit: a large rectangle keeps the natural scales, a
// small one brings the far values inside their margins. Both scales shrink
// together, so a Bark across stays 32:48 of a Bark down.
TEST(FormantChart, FittedScalesBringTheFarValuesInside) {
    struct Case {
        int right, bottom, d, e;
        int xFarHz, f1FarHz;
        bool natural;
    } cases[] = {
        {1300, 860, 1, 1, 3000, 1600, true},  // room enough: the scales of the chart
        {230, 370, 1, 1, 3000, 2000, false},  // the window's chart area at its default size
        {230, 370, 1, 1, 10000, 10000, false},
        {800, 300, 1, 1, 3000, 2000, false},      // short and wide: the height decides
        {8400, 10800, 10, 2, 3000, 2000, false},  // a 7 x 9 inch page at 1200 dpi
    };
    for (const Case& c : cases) {
        const int leftMargin = 15 * c.d, bottomMargin = 10 * c.d;
        const FormantChartGeometry natural = MakeFormantChartGeometry(0, 0, c.right, c.bottom, c.d, c.e);
        const FormantChartGeometry g = FitFormantChartGeometry(0, 0, c.right, c.bottom, c.d, c.e, BarkOfHz(c.xFarHz),
                                                               BarkOfHz(c.f1FarHz), leftMargin, bottomMargin);
        SCOPED_TRACE(std::to_string(c.right) + "x" + std::to_string(c.bottom));
        EXPECT_EQ(g.xR, natural.xR);
        EXPECT_EQ(g.yT, natural.yT);
        EXPECT_LE(std::abs(g.XOfHz(400) - g.xR), 1);
        EXPECT_LE(std::abs(g.YOfHz(200) - g.yT), 1);
        EXPECT_GE(g.XOfHz(c.xFarHz), leftMargin);
        EXPECT_LE(g.YOfHz(c.f1FarHz), c.bottom - bottomMargin);
        EXPECT_NEAR(g.kx / g.ky, 32.0 / 48.0, 1e-12);
        EXPECT_LE(g.kx, natural.kx);
        if (c.natural) {
            EXPECT_EQ(g.kx, natural.kx);
            EXPECT_EQ(g.ky, natural.ky);
        } else {
            // Shrunk no more than needed: one of the far values is at its limit.
            EXPECT_LT(g.kx, natural.kx);
            EXPECT_TRUE(g.XOfHz(c.xFarHz) - leftMargin <= 2 || c.bottom - bottomMargin - g.YOfHz(c.f1FarHz) <= 2)
                << g.XOfHz(c.xFarHz) << " " << g.YOfHz(c.f1FarHz);
        }
    }
    // No room at all: still one pixel per Bark across, never zero or negative.
    const FormantChartGeometry tiny = FitFormantChartGeometry(0, 0, 50, 40, 1, 1, BarkOfHz(3000), BarkOfHz(2000), 15, 10);
    EXPECT_EQ(tiny.kx, 1.0);
    EXPECT_EQ(tiny.ky, 1.5);
}

TEST(FormantChart, GroupsAreRunsOfEqualLabels) {
    const std::vector<std::string> labels = {"a", "a", "b", "a", "a", "a", "A"};
    EXPECT_EQ(GroupRowsByLabel(labels),
              (std::vector<FormantGroup>{{0, 2}, {2, 1}, {3, 3}, {6, 1}}));
    EXPECT_TRUE(GroupRowsByLabel(std::vector<std::string>{}).empty());
}

TEST(FormantChart, StatisticsAndEllipseAgainstHandValues) {
    // A cross: F1 spread 1, X spread 2, no covariance.
    const std::vector<double> f1 = {1, -1, 0, 0};
    const std::vector<double> x = {0, 0, 2, -2};
    const GroupStatistics s = ComputeGroupStatistics(f1, x);
    EXPECT_DOUBLE_EQ(s.meanF1, 0.0);
    EXPECT_DOUBLE_EQ(s.varF1, 0.5);
    EXPECT_DOUBLE_EQ(s.varX, 2.0);
    EXPECT_DOUBLE_EQ(s.covariance, 0.0);
    const std::optional<GroupEllipse> e = EllipseOf(s);
    ASSERT_TRUE(e);
    EXPECT_DOUBLE_EQ(e->major, std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(e->minor, std::sqrt(0.5));
    EXPECT_NEAR(e->phi, kPi / 2, 1e-12);  // along X, the larger variance
    EXPECT_NEAR(e->eccentricity, std::sqrt(1 - 0.25), 1e-12);
    const auto outline = EllipseOutline(s, *e);
    // W = 0 points along F1 (semi-axis 2 minor), W = pi/2 along X (2 major).
    EXPECT_NEAR(outline[0].f1, 2 * std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(outline[0].x, 0.0, 1e-9);
    EXPECT_NEAR(outline[50].x, 2 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(outline[50].f1, 0.0, 1e-9);
    for (const BarkPoint& p : outline)  // every point on the ellipse
        EXPECT_NEAR(p.x * p.x / 8.0 + p.f1 * p.f1 / 2.0, 1.0, 1e-9);

    // Three points on the diagonal: major along 45 degrees, minor 0, the
    // outline collapses onto the mean.
    const std::vector<double> d = {0, 1, 2};
    const GroupStatistics line = ComputeGroupStatistics(d, d);
    EXPECT_NEAR(line.covariance, 2.0 / 3.0, 1e-12);
    const std::optional<GroupEllipse> le = EllipseOf(line);
    ASSERT_TRUE(le);
    EXPECT_NEAR(le->major, std::sqrt(4.0 / 3.0), 1e-12);
    EXPECT_EQ(le->minor, 0.0);
    EXPECT_NEAR(le->phi, kPi / 4, 1e-12);
    for (const BarkPoint& p : EllipseOutline(line, *le)) {
        EXPECT_DOUBLE_EQ(p.x, 1.0);
        EXPECT_DOUBLE_EQ(p.f1, 1.0);
    }
}

TEST(FormantChart, IdenticalValuesGiveNoEllipse) {
    // Large equal values: a one-pass sum of squares would leave rounding
    // noise as a tiny variance.
    const double v = BarkOfHz(733);
    const std::vector<double> f1 = {v, v, v};
    const std::vector<double> x = {BarkOfHz(1100), BarkOfHz(1250), BarkOfHz(1400)};
    const GroupStatistics s = ComputeGroupStatistics(f1, x);
    EXPECT_EQ(s.varF1, 0.0);
    EXPECT_DOUBLE_EQ(s.meanF1, v);
    EXPECT_FALSE(EllipseOf(s));
}

// The table as the chart takes it: only runs of three equal labels or more
// get a mean, a row without a horizontal value counts towards the run but
// not towards the mean, and a group whose F1 does not vary has no outline.
TEST(FormantChart, TableDataGroupsRunsAndLeavesOutRowsWithoutAValue) {
    const std::vector<FormantChartRow> rows = {
        {300, 2200, 3000, "a"}, {320, 2300, 3000, "a"},                            // a run of 2: no group
        {700, 1200, 2500, "b"},                                                   // a run of 1
        {500, 1500, 2500, "a"}, {600, 1400, 600, "a"}, {550, 1700, 2600, "a"},    // F2' of row 4: none
        {400, 900, 2400, "o"},  {400, 1000, 2400, "o"}, {400, 1100, 2400, "o"},  // F1 constant
    };
    const FormantChartData f2 = ComputeFormantChartData(rows, kPlotF2);
    ASSERT_EQ(f2.points.size(), rows.size());
    ASSERT_EQ(f2.groups.size(), 2u);
    EXPECT_EQ(f2.groups[0].firstRow, 3);
    EXPECT_NEAR(f2.groups[0].mean.f1, (BarkOfHz(500) + BarkOfHz(600) + BarkOfHz(550)) / 3, 1e-12);
    EXPECT_NEAR(f2.groups[0].mean.x, (BarkOfHz(1500) + BarkOfHz(1400) + BarkOfHz(1700)) / 3, 1e-12);
    EXPECT_TRUE(f2.groups[0].outline);
    EXPECT_EQ(f2.groups[1].firstRow, 6);
    EXPECT_DOUBLE_EQ(f2.groups[1].mean.f1, BarkOfHz(400));
    EXPECT_FALSE(f2.groups[1].outline);

    const FormantChartData prime = ComputeFormantChartData(rows, kPlotF2Prime);
    EXPECT_FALSE(prime.points[4]);
    ASSERT_TRUE(prime.points[3]);
    EXPECT_DOUBLE_EQ(prime.points[3]->x, BarkOfHz(1750));
    ASSERT_EQ(prime.groups.size(), 2u);
    EXPECT_EQ(prime.groups[0].firstRow, 3);
    EXPECT_NEAR(prime.groups[0].mean.f1, (BarkOfHz(500) + BarkOfHz(550)) / 2, 1e-12);
}

}  // namespace
}  // namespace vocomet
