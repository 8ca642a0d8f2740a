/*
 * Turns table rows into chart data in Bark and places the chart in a pixel rectangle.
 * ComputeFormantChartData maps each row's horizontal frequency and F1 through BarkOfHz and splits
 * the rows into runs of adjacent equal labels with GroupRowsByLabel. Each run of three rows or
 * more goes through ComputeGroupStatistics, then EllipseOf, then EllipseOutline. The geometry
 * functions are a separate path that turns Bark values into pixels. No state is kept between
 * calls.
 */
#include "analysis/FormantChart.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vocomet {

namespace {

constexpr double kPi = 3.1415926535898;

// Clamps to the int range before the cast. NaN fails the first test and so gives the int minimum.
int Truncate(double v) {
    if (!(v > std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (!(v < std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

}  // namespace

double BarkOfHz(int hz) {
    const double k = hz / 1000.0;
    const double r = k / 7.5;
    return 13.0 * std::atan(0.76 * k) + 3.5 * std::atan(r * r);
}

std::optional<int> F2PrimeHz(int f1, int f2, int f3) {
    if (f3 == f1 || f1 == 0)
        return std::nullopt;
    const double a = f1, b = f2, c = f3;
    // Example: F1 500, F2 1500, F3 2500 gives 1500 + 500 * 1000 / 2000 = 1750.
    const double v = b + (c - b) / 2.0 * (b - a) / (c - a);
    if (!std::isfinite(v))
        return std::nullopt;
    return Truncate(v);
}

std::optional<int> HorizontalHz(int f1, int f2, int f3, int plotType) {
    switch (plotType) {
    // Any plot type other than F2' or F3 falls to the default and gives F2.
    case kPlotF2Prime: return F2PrimeHz(f1, f2, f3);
    case kPlotF3: return f3;
    default: return f2;
    }
}

// Y grows downwards as Bark rises, and X moves left as Bark rises, so higher frequencies sit
// further from the top-right axes.
int FormantChartGeometry::YOfBark(double bark) const { return Truncate(ky * bark + y0); }
int FormantChartGeometry::XOfBark(double bark) const { return Truncate(x0 - kx * bark); }

FormantChartGeometry MakeFormantChartGeometry(int left, int top, int right, int bottom, int d, int e) {
    (void)left;
    (void)bottom;
    FormantChartGeometry g;
    // With d = 1 and e = 1 the F1 axis is 100 px in from the right and the horizontal axis 50 px
    // down from the top, at 48 px per Bark down and 32 across.
    g.xR = right - 100 * d;
    g.yT = top + 50 * d;
    g.ky = 48 * d * e;
    g.kx = 32 * d * e;
    // These offsets put 200 Hz exactly on yT and 400 Hz on xR, up to truncation.
    g.y0 = Truncate(g.yT - g.ky * BarkOfHz(200));
    g.x0 = Truncate(g.xR + g.kx * BarkOfHz(400));
    return g;
}

FormantChartGeometry FitFormantChartGeometry(int left, int top, int right, int bottom, int d, int e, double xFarBark,
                                             double f1FarBark, int leftMargin, int bottomMargin) {
    FormantChartGeometry g = MakeFormantChartGeometry(left, top, right, bottom, d, e);
    // The share of the natural scale that brings the far value to the
    // limit, from the axis where 400 Hz (horizontal) and 200 Hz (F1) stand.
    const auto share = [](double natural, double span, double room) {
        if (!(span > 0.0) || !std::isfinite(span))
            return 1.0;
        // Example: kx 32, span 10 Bark and room 161 px give 160 / 320 = 0.5. A span of 0 or less,
        // or one that is not finite, sets no limit.
        return (room - 1.0) / (natural * span);  // a pixel spare for truncation
    };
    double factor = std::min({1.0, share(g.kx, xFarBark - BarkOfHz(400), static_cast<double>(g.xR) - (left + leftMargin)),
                              share(g.ky, f1FarBark - BarkOfHz(200), static_cast<double>(bottom - bottomMargin) - g.yT)});
    // This floor keeps kx at least 1 px per Bark even when the far value then no longer fits.
    factor = std::max(factor, 1.0 / g.kx);
    g.kx *= factor;
    g.ky *= factor;
    // The offsets are recomputed with the shrunk scales so the axes stay where
    // MakeFormantChartGeometry put them.
    g.y0 = Truncate(g.yT - g.ky * BarkOfHz(200));
    g.x0 = Truncate(g.xR + g.kx * BarkOfHz(400));
    return g;
}

std::vector<int> F1Ticks(int range) {
    std::vector<int> ticks;
    // Range 1250 rounds down to 1200 and gives 200 .. 1200. A range below 200 gives no ticks.
    for (int f = 200; f <= range / 100 * 100; f += 100)
        ticks.push_back(f);
    return ticks;
}

std::vector<int> HorizontalTicks(int range) {
    std::vector<int> ticks;
    for (int f = 400; f <= range / 100 * 100; f += 100)
        ticks.push_back(f);
    return ticks;
}

std::vector<FormantGroup> GroupRowsByLabel(std::span<const std::string> labels) {
    std::vector<FormantGroup> groups;
    for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
        // Only neighbours join a run: labels A, A, B, A give {0, 2}, {2, 1} and {3, 1}.
        if (groups.empty() || labels[i] != labels[groups.back().first])
            groups.push_back({i, 1});
        else
            ++groups.back().count;
    }
    return groups;
}

GroupStatistics ComputeGroupStatistics(std::span<const double> f1Bark, std::span<const double> xBark) {
    GroupStatistics s;
    // The shorter span sets n, and n never exceeds kMaxGroupRows.
    const std::size_t n = std::min({f1Bark.size(), xBark.size(), static_cast<std::size_t>(kMaxGroupRows)});
    s.n = static_cast<int>(n);
    if (n == 0)
        return s;
    for (std::size_t i = 0; i < n; ++i) {
        s.meanF1 += f1Bark[i];
        s.meanX += xBark[i];
    }
    s.meanF1 /= static_cast<double>(n);
    s.meanX /= static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double dy = f1Bark[i] - s.meanF1;
        const double dx = xBark[i] - s.meanX;
        s.varF1 += dy * dy;
        s.varX += dx * dx;
        s.covariance += dx * dy;
    }
    // These are population moments, divided by n rather than n - 1.
    s.varF1 /= static_cast<double>(n);
    s.varX /= static_cast<double>(n);
    s.covariance /= static_cast<double>(n);
    return s;
}

std::optional<GroupEllipse> EllipseOf(const GroupStatistics& s) {
    if (!(s.varF1 > 0.0) || !(s.varX > 0.0) || !std::isfinite(s.varF1 + s.varX + s.covariance))
        return std::nullopt;
    // r + p and r - p are the eigenvalues of the covariance matrix. Example: varX 4, varF1 1,
    // covariance 0 give q 1.5, p 1.5, r 2.5, so major 2 and minor 1, and phi is pi/2, along X.
    const double q = (s.varX - s.varF1) / 2.0;
    const double p = std::sqrt(q * q + s.covariance * s.covariance);
    const double r = (s.varX + s.varF1) / 2.0;
    GroupEllipse e;
    e.major = r + p > 0.0 ? std::sqrt(r + p) : 0.0;
    e.minor = r - p > 0.0 ? std::sqrt(r - p) : 0.0;
    if (!(e.major > 0.0))
        return std::nullopt;
    if (s.covariance != 0.0)
        e.phi = std::atan((p + q) / s.covariance);
    else
        e.phi = s.varX >= s.varF1 ? kPi / 2.0 : 0.0;
    const double ratio = e.minor / e.major;
    e.eccentricity = std::sqrt(std::max(0.0, 1.0 - ratio * ratio));
    return e;
}

std::array<BarkPoint, kEllipsePoints> EllipseOutline(const GroupStatistics& s, const GroupEllipse& e) {
    std::array<BarkPoint, kEllipsePoints> points{};
    const double e2 = e.eccentricity * e.eccentricity;
    for (int k = 0; k < kEllipsePoints; ++k) {
        const double w = k * 2.0 * kPi / kEllipsePoints;
        const double c = std::cos(e.phi - w);
        const double g = 1.0 - e2 * c * c;
        // This is the polar form of an ellipse about its centre, with the angle taken from the
        // major axis. The factor 2 gives two standard deviations.
        const double rho = e.minor > 0.0 && g > 0.0 ? 2.0 * e.minor / std::sqrt(g) : 0.0;
        // The sine goes to X and the cosine to F1, so w is measured from the F1 axis, matching
        // phi.
        points[k] = {s.meanX + rho * std::sin(w), s.meanF1 + rho * std::cos(w)};
    }
    return points;
}

FormantChartData ComputeFormantChartData(std::span<const FormantChartRow> rows, int plotType) {
    FormantChartData data;
    data.plotType = plotType;
    std::vector<std::string> labels;
    labels.reserve(rows.size());
    data.points.reserve(rows.size());
    for (const FormantChartRow& row : rows) {
        const std::optional<int> x = HorizontalHz(row.f1, row.f2, row.f3, plotType);
        labels.push_back(row.label);
        // A row without a value keeps an empty slot, so point indices stay equal to row indices
        // and group.first can index them.
        data.points.push_back(x ? std::optional<BarkPoint>(BarkPoint{BarkOfHz(*x), BarkOfHz(row.f1)}) : std::nullopt);
    }
    std::vector<double> f1Bark;
    std::vector<double> xBark;
    for (const FormantGroup& group : GroupRowsByLabel(labels)) {
        // The count includes rows without a point. A run with a single point still gets a mean,
        // but it gets no outline because both variances are 0.
        if (group.count < 3)
            continue;
        f1Bark.clear();
        xBark.clear();
        for (int r = group.first; r < group.first + group.count; ++r)
            if (const auto& p = data.points[static_cast<std::size_t>(r)]) {
                f1Bark.push_back(p->f1);
                xBark.push_back(p->x);
            }
        // A run in which no row has a point yields no shape at all.
        if (f1Bark.empty())
            continue;
        const GroupStatistics stats = ComputeGroupStatistics(f1Bark, xBark);
        FormantGroupShape shape{group.first, {stats.meanX, stats.meanF1}, std::nullopt};
        if (const std::optional<GroupEllipse> ellipse = EllipseOf(stats))
            shape.outline = EllipseOutline(stats, *ellipse);
        data.groups.push_back(shape);
    }
    return data;
}

}  // namespace vocomet
