#include "app/StripScale.h"

#include <algorithm>

#include "core/CChannels.h"

namespace vocomet {

bool ShowsVelocity(const CChannels& ch) {
    return ch.velocityValid != 0 && ch.drawVelocity != 0;
}

bool ShowsAcceleration(const CChannels& ch) {
    return ch.accelerationValid != 0 && ch.drawAcceleration != 0;
}

StripScale StripScaleOf(const CChannels& ch, int h, double previousBaseline) {
    StripScale s;
    switch (ch.scaleMode) {
    case 0:
    case 3:
        s.baseline = 0.5;
        break;
    case 1:
        s.baseline = 0.0;
        break;
    case -1:
        s.baseline = 1.0;
        break;
    default:
        s.baseline = previousBaseline;
        break;
    }
    // Mode 1 runs from 0 at the strip's bottom to full scale at its top;
    // taking the baseline fraction 0 as the scale would draw a flat line.
    s.amplitude = ch.scaleMode == 1 ? h : h * s.baseline;
    const int panes = (ShowsVelocity(ch) ? 1 : 0) + (ShowsAcceleration(ch) ? 1 : 0);
    if (panes == 0)
        return s;
    // The trace keeps the top share I of the strip, drawn there as the
    // mode draws it over a whole strip: its baseline moves up by (1 - I)
    // of the part of the strip below it.
    if (panes == 2)
        s.split = ch.scaleMode == 1 ? 1.0 / 3.0 : 0.33;
    else
        s.split = 0.5;
    const double below = panes == 2 ? 2.0 / 3.0 : 0.5;
    s.shift = below * (1.0 - s.baseline);
    return s;
}

StripPanes StripPanesOf(const CChannels& ch, const platform::Rect& strip, const StripScale& scale) {
    StripPanes p;
    p.trace = strip;
    const bool velocity = ShowsVelocity(ch);
    const bool acceleration = ShowsAcceleration(ch);
    if (!velocity && !acceleration)
        return p;
    const int h = std::max(strip.Height(), 0);
    const int pane = static_cast<int>(h * scale.split);
    int bottom = strip.bottom;
    if (acceleration) {
        p.acceleration = platform::Rect{strip.left, bottom - pane, strip.right, bottom};
        bottom -= pane;
    }
    if (velocity) {
        p.velocity = platform::Rect{strip.left, bottom - pane, strip.right, bottom};
        bottom -= pane;
    }
    p.trace.bottom = bottom;
    return p;
}

}  // namespace vocomet
