#pragma once
// The main view's one time axis: the columns every shown strip takes and
// the stretch of time they show. The view turns a pixel into a time, and a
// time into a column, here and nowhere else: the mouse, the selection band,
// the marker, the cursor columns and the read-outs all go through it, and
// every channel, shown or hidden, of whatever length and rate, takes the
// time it gives and converts it by its own rate. A hidden channel has no
// strip of its own to map pixels with.
//
// A plain value, made by the view from its layout and its scroll model
// whenever it is needed.

#include <span>

#include "core/CChannels.h"

namespace vocomet {

// The columns [left, right) of a band; empty when right <= left.
struct ColumnSpan {
    int left = 0;
    int right = 0;
    bool IsEmpty() const { return right <= left; }
    bool operator==(const ColumnSpan&) const = default;
};

// A stretch of the time axis, ms.
struct TimeSpan {
    double start = 0.0;
    double end = 0.0;
};

struct ViewAxis {
    int left = 0;           // client x of the strips' left edge
    int right = 0;          // client x just past their right edge
    double startMs = 0.0;   // the time at left
    double endMs = 0.0;     // the time at right

    int Width() const { return right - left; }
    // The time at client x. Left or right of the strips it runs on before
    // the start or past the end; strips of no width, or an axis showing no
    // time, give the start.
    double TimeAt(double x) const;
    // The column time t falls in, unbounded (a time before the start lies
    // left of the strips); left when the axis shows no time. A time taken
    // from a column comes back to that column.
    int ColumnAt(double t) const;
    // As ColumnAt, kept to left .. right: a time before the shown stretch
    // stands at the strips' left edge, one after it at their right edge.
    int ColumnWithin(double t) const;
    // The columns a stretch of time covers within the strips.
    ColumnSpan ColumnsOf(double from, double to) const;
};

// What the channels have selected, on the time axis: from the earliest
// start to the latest end of the selections of the channels that hold
// samples. They all hold the same stretch, but for a command that kept each
// channel's selection to its own samples (Select All, Select Window), where
// a channel that ends sooner holds less of it, or nothing (an empty
// selection at its end, which is left out). Without any selection, the
// point where the first channel's stands: the marker.
TimeSpan SelectedTimes(std::span<const CChannels> channels);

}  // namespace vocomet
