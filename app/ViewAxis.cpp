#include "app/ViewAxis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vocomet {

namespace {

// Columns are whole pixels; a time computed from a column may come back a
// hair short of it, which must not put it in the column before.
constexpr double kColumnSlack = 1e-7;

int ToColumn(double x) {
    const double limit = static_cast<double>(std::numeric_limits<int>::max() / 2);
    if (!std::isfinite(x))
        return 0;
    return static_cast<int>(std::clamp(std::floor(x + kColumnSlack), -limit, limit));
}

}  // namespace

double ViewAxis::TimeAt(double x) const {
    const double span = endMs - startMs;
    if (Width() <= 0 || !(span > 0.0))
        return startMs;
    return startMs + (x - left) * span / Width();
}

int ViewAxis::ColumnAt(double t) const {
    const double span = endMs - startMs;
    if (!(span > 0.0) || !std::isfinite(t))
        return left;
    return left + ToColumn((t - startMs) * Width() / span);
}

int ViewAxis::ColumnWithin(double t) const {
    if (!(t > startMs))
        return left;
    if (t >= endMs)
        return right;
    return std::clamp(ColumnAt(t), left, right);
}

ColumnSpan ViewAxis::ColumnsOf(double from, double to) const {
    const int a = ColumnWithin(from);
    const int b = ColumnWithin(to);
    return {std::min(a, b), std::max(a, b)};
}

TimeSpan SelectedTimes(std::span<const CChannels> channels) {
    TimeSpan span;
    bool point = false, any = false;
    for (const CChannels& ch : channels) {
        if (!(std::isfinite(ch.sampleCount) && ch.sampleCount > 0.0))
            continue;
        const double s = std::min(ch.selStartTime, ch.selEndTime);
        const double e = std::max(ch.selStartTime, ch.selEndTime);
        if (!(e > s)) {
            // A channel that holds nothing of the selection (it ends before
            // it) stands at its own end; it adds nothing, but without any
            // selection this is where the marker is.
            if (!any && !point)
                span = {s, s};
            point = true;
            continue;
        }
        span.start = any ? std::min(span.start, s) : s;
        span.end = any ? std::max(span.end, e) : e;
        any = true;
    }
    return span;
}

}  // namespace vocomet
