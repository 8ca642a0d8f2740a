#pragma once
// How a channel strip scales its trace: the rule the main view's painter and
// the spectrogram pane's trace both follow.

#include "platform/WinTypes.h"

namespace vocomet {

class CChannels;

// Scale rule of a channel strip: baseline fraction k and the factors of the
// split into trace and derived panes.
struct StripScale {
    double baseline = 0.5;   // k
    double amplitude = 0.0;  // A, pixels per unit before the split
    double split = 1.0;      // I: share of the amplitude the trace keeps
    double shift = 0.0;      // s: extra baseline share of the trace
};
// The rule for a channel of strip height h; `previousBaseline` is what a
// channel of scale mode 2 takes. With a velocity or an acceleration pane
// shown the trace keeps the top share I of the strip whatever the mode, so
// that the panes below it never draw over it.
StripScale StripScaleOf(const CChannels& channel, int h, double previousBaseline);

// Where the parts of a strip go: the trace on top, then the velocity pane,
// then the acceleration pane, each pane the share I of the strip height
// with its baseline in its middle. A pane that is not shown is empty.
struct StripPanes {
    platform::Rect trace;
    platform::Rect velocity;
    platform::Rect acceleration;
};
StripPanes StripPanesOf(const CChannels& channel, const platform::Rect& strip, const StripScale& scale);

// Whether the channel shows its derived panes.
bool ShowsVelocity(const CChannels& channel);
bool ShowsAcceleration(const CChannels& channel);

}  // namespace vocomet
