#include "app/ZoomScroll.h"

#include "app/ViewAxis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vocomet {

namespace {

// x within lo..hi; a NaN goes to lo.
double Clamp(double x, double lo, double hi) {
    if (!(x >= lo))
        return lo;
    return x > hi ? hi : x;
}

int TruncateToInt(double x) {
    if (!std::isfinite(x))
        return 0;
    x = std::trunc(x);
    if (x >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (x <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

// A count of samples a window can be placed in; false for an empty or
// meaningless count.
bool HasExtent(const CChannels& ch) {
    return std::isfinite(ch.sampleCount) && ch.sampleCount > 0.0;
}

// Stores the window s..e, kept within 0..n and in order.
void SetWindow(CChannels& ch, double s, double e, double n) {
    s = Clamp(s, 0.0, n);
    e = Clamp(e, s, n);
    ch.shownStart = s;
    ch.shownEnd = e;
    ch.shownLength = e - s;
}

void RememberWindow(CChannels& ch) {
    ch.prevWindowStart = ch.shownStart;
    ch.prevWindowEnd = ch.shownEnd;
}

// Samples covered by ms of the channel at its rate; 0 for anything unusable.
double SamplesForMs(const CChannels& ch, double ms) {
    const double len = ch.rate * ms / 1000.0;
    return std::isfinite(len) && len > 0.0 ? len : 0.0;
}

// The selection in a channel's own samples: its own positions where it
// holds the axis's selection, else the axis's times in its samples.
TimeSpan SelectionSamples(const CChannels& ch, TimeSpan axis) {
    const double s = std::min(ch.selStartTime, ch.selEndTime);
    const double e = std::max(ch.selStartTime, ch.selEndTime);
    if (s == axis.start && e == axis.end)
        return {std::min(ch.selStartSample, ch.selEndSample), std::max(ch.selStartSample, ch.selEndSample)};
    const double perMs = ch.duration > 0.0 ? ch.sampleCount / ch.duration : 0.0;
    return {axis.start * perMs, axis.end * perMs};
}

// Samples per ms of a channel's time base; 0 when it has none.
double SamplesPerMs(const CChannels& ch) {
    if (!HasExtent(ch) || !(ch.duration > 0.0))
        return 0.0;
    const double perMs = ch.sampleCount / ch.duration;
    return std::isfinite(perMs) ? perMs : 0.0;
}

// What the zoom rules that count samples decide once for the whole view, on
// the shown channel with the most samples per ms: the finest channel reaches
// the smallest window last, and every channel keeps the same stretch of time.
struct ViewZoomLimits {
    bool narrowable = false;  // Zoom In still narrows the window
    bool empty = false;       // the window is empty
    double finestPerMs = 0.0;

    // The smallest window in a channel's own samples: kSmallestZoomWindow
    // samples of the finest channel, as long in time.
    double SmallestWindow(const CChannels& ch) const {
        const double perMs = SamplesPerMs(ch);
        if (finestPerMs > 0.0 && perMs > 0.0)
            return ZoomScroll::kSmallestZoomWindow * (perMs / finestPerMs);
        return ZoomScroll::kSmallestZoomWindow;
    }
};

// Taken from the channels shown; a hidden one sets no limit, unless every
// channel is hidden.
ViewZoomLimits ZoomLimitsOf(std::span<const CChannels> channels) {
    const CChannels* finest = nullptr;
    for (const bool shownOnly : {true, false}) {
        for (const CChannels& ch : channels) {
            if (HasExtent(ch) && (!shownOnly || ch.show != 0) &&
                (!finest || SamplesPerMs(ch) > SamplesPerMs(*finest)))
                finest = &ch;
        }
        if (finest)
            break;
    }
    ViewZoomLimits limits;
    if (!finest)
        return limits;
    const double length = finest->shownEnd - finest->shownStart;
    limits.narrowable = length > ZoomScroll::kSmallestZoomWindow;
    limits.empty = length == 0.0;
    limits.finestPerMs = SamplesPerMs(*finest);
    return limits;
}

void ZoomChannel(CChannels& ch, ZoomMode mode, double zoomDurationMs, double n, TimeSpan selection,
                 const ViewZoomLimits& limits) {
    double s = ch.shownStart;
    double e = ch.shownEnd;
    switch (mode) {
    case ZoomMode::UnZoom:
        // The previous window stays, so a second UnZoom lands on the same one.
        SetWindow(ch, ch.prevWindowStart, ch.prevWindowEnd, n);
        return;
    case ZoomMode::In:
        RememberWindow(ch);
        if (limits.narrowable) {
            const double c = (e - s) * 0.25;
            e -= c;
            s += c;
        }
        SetWindow(ch, s, e, n);
        return;
    case ZoomMode::Out: {
        RememberWindow(ch);
        const double c = limits.empty ? 0.5 * limits.SmallestWindow(ch) : 0.5 * (e - s);
        SetWindow(ch, s - c, e + c, n);
        return;
    }
    case ZoomMode::Selection: {
        RememberWindow(ch);
        const TimeSpan own = SelectionSamples(ch, selection);
        SetWindow(ch, own.start, own.end, n);
        return;
    }
    case ZoomMode::FromCursorForDuration: {
        RememberWindow(ch);
        // The window starts at the marker; one that would reach past the end
        // is moved back to end there, so it keeps the asked duration
        // whenever the recording is that long.
        const double len = std::min(SamplesForMs(ch, zoomDurationMs), n);
        s = Clamp(ch.markerSample, 0.0, n);
        if (s + len > n)
            s = n - len;
        SetWindow(ch, s, s + len, n);
        return;
    }
    case ZoomMode::Home:
        RememberWindow(ch);
        SetWindow(ch, 0.0, n, n);
        return;
    }
}

bool IsZoomMode(ZoomMode mode) {
    const int m = static_cast<int>(mode);
    return m >= static_cast<int>(ZoomMode::UnZoom) && m <= static_cast<int>(ZoomMode::Home);
}

}  // namespace

double ZoomScroll::RecordingSpanMs(std::span<const CChannels> channels) { return AxisEndMs(channels); }

double ZoomScroll::WindowReach(const CChannels& channel, double spanMs) {
    const double n = channel.sampleCount;
    if (!(channel.duration > 0.0) || !(spanMs > channel.duration))
        return n;
    const double reach = spanMs * (n / channel.duration);
    return std::isfinite(reach) && reach > n ? reach : n;
}

// ---- ScrollBarState ----

int ScrollBarState::MaxPosition() const {
    return std::max(minimum, maximum - std::max(page - 1, 0));
}

void ScrollBarState::SetRange(int newMinimum, int newMaximum) {
    minimum = newMinimum;
    maximum = std::max(newMinimum, newMaximum);
    SetPage(page);
}

void ScrollBarState::SetPage(int newPage) {
    const long long span = static_cast<long long>(maximum) - minimum + 1;
    page = static_cast<int>(std::clamp<long long>(newPage, 0, span));
    SetPosition(position);
}

void ScrollBarState::SetPosition(int newPosition) {
    position = std::clamp(newPosition, minimum, MaxPosition());
}

// ---- ZoomScroll ----

ZoomScroll::ZoomScroll() {
    ResetHorizontal();
}

int ZoomScroll::ReferenceChannel(std::span<const CChannels> channels) {
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (channels[i].timeReference != 0)
            return static_cast<int>(i);
    }
    return -1;
}

int ZoomScroll::AxisChannel(std::span<const CChannels> channels) {
    if (channels.empty())
        return -1;
    // A lone channel is shown whatever its flag says.
    const auto usable = [&](int i) {
        const CChannels& ch = channels[static_cast<std::size_t>(i)];
        return (channels.size() == 1 || ch.show != 0) && HasExtent(ch);
    };
    const int reference = ReferenceChannel(channels);
    if (reference >= 0 && usable(reference))
        return reference;
    for (int i = 0; i < static_cast<int>(channels.size()); ++i)
        if (usable(i))
            return i;
    return std::max(reference, 0);
}

bool ZoomScroll::ScrollStateOf(const CChannels& channel, double reach, int& position, int& page) {
    if (!HasExtent(channel))
        return false;
    const double n = reach;
    position = TruncateToInt(channel.shownStart * kScrollRange / n);
    page = TruncateToInt((channel.shownEnd - channel.shownStart) * kScrollRange / n);
    // A page equal to the maximum would still leave one position to scroll to.
    if (page == kScrollRange)
        page = kScrollRange + 1;
    return true;
}

void ZoomScroll::SetHorizontalFrom(const CChannels& channel, double reach) {
    int position = 0, page = 0;
    if (!ScrollStateOf(channel, reach, position, page))
        return;
    horizontal.SetPage(page);
    horizontal.SetPosition(position);
}

void ZoomScroll::TakeVisibleTimes(CChannels& channel) {
    channel.GetVisibleTimeRange(visibleStartTime, visibleEndTime);
}

void ZoomScroll::TakeVisibleTimes(std::span<CChannels> channels) {
    const int axis = AxisChannel(channels);
    if (axis >= 0)
        TakeVisibleTimes(channels[static_cast<std::size_t>(axis)]);
}

bool ZoomScroll::ApplyZoom(ZoomMode mode, std::span<CChannels> channels, double zoomDurationMs) {
    if (!IsZoomMode(mode))
        return false;
    bool zoomed = false;
    const double spanMs = RecordingSpanMs(channels);
    const TimeSpan selection = SelectedTimes(channels);
    const ViewZoomLimits limits = ZoomLimitsOf(channels);
    for (CChannels& ch : channels) {
        if (!HasExtent(ch))
            continue;
        ZoomChannel(ch, mode, zoomDurationMs, WindowReach(ch, spanMs), selection, limits);
        zoomed = true;
    }
    if (!zoomed)
        return false;

    const int ref = AxisChannel(channels);
    if (ref >= 0 && HasExtent(channels[static_cast<std::size_t>(ref)])) {
        SetHorizontalFrom(channels[static_cast<std::size_t>(ref)],
                          WindowReach(channels[static_cast<std::size_t>(ref)], spanMs));
        TakeVisibleTimes(channels[static_cast<std::size_t>(ref)]);
    }
    canScroll = horizontal.maximum >= horizontal.page;
    return true;
}

void ZoomScroll::ResetHorizontal() {
    horizontal.SetRange(0, kScrollRange);
    horizontal.SetPage(kScrollRange + 1);
    horizontal.SetPosition(0);
}

void ZoomScroll::ShowWholeRecording(std::span<CChannels> channels) {
    ResetHorizontal();
    WindowFromScrollPos(channels);
    for (CChannels& ch : channels) {
        if (HasExtent(ch))
            RememberWindow(ch);
    }
}

void ZoomScroll::WindowFromScrollPos(std::span<CChannels> channels) {
    // The start comes from the position; the length is the channel's own.
    // Taking it from the whole-number page instead would shrink the window
    // to a multiple of 1/30000 of the recording at every scroll, and to
    // nothing once the window is shorter than that. A page over the whole
    // range shows the whole recording, also when an edit lengthened it.
    const bool whole = horizontal.page > kScrollRange;
    const double spanMs = RecordingSpanMs(channels);
    for (CChannels& ch : channels) {
        if (!HasExtent(ch))
            continue;
        const double n = WindowReach(ch, spanMs);
        const double length = whole ? n : Clamp(ch.shownEnd - ch.shownStart, 0.0, n);
        const double start = Clamp(static_cast<double>(horizontal.position) * n / kScrollRange, 0.0, n - length);
        SetWindow(ch, start, start + length, n);
    }
    TakeVisibleTimes(channels);
}

void ZoomScroll::BarFromWindows(std::span<CChannels> channels) {
    const int ref = AxisChannel(channels);
    if (ref < 0 || !HasExtent(channels[static_cast<std::size_t>(ref)]))
        return;
    SetHorizontalFrom(channels[static_cast<std::size_t>(ref)],
                      WindowReach(channels[static_cast<std::size_t>(ref)], RecordingSpanMs(channels)));
    canScroll = horizontal.maximum >= horizontal.page;
}

bool ZoomScroll::OnHScroll(ScrollCode code, int trackPosition, std::span<CChannels> channels) {
    const int p = horizontal.position;
    const int g = horizontal.page;
    // At deep zoom into a long recording the page rounds to 0; a line or a
    // page still moves by one unit then.
    const int line = std::max(g > 10 ? g / 10 : g, 1);
    const int pageStep = std::max(g, 1);
    int next = p;
    bool invalidate = true;
    switch (code) {
    case ScrollCode::LineBack:
        next = p - line;
        break;
    case ScrollCode::LineForward:
        next = p + line;
        break;
    case ScrollCode::PageBack:
        next = p - pageStep;
        break;
    case ScrollCode::PageForward:
        next = p + pageStep;
        break;
    case ScrollCode::ThumbTrack:
        next = trackPosition;
        break;
    case ScrollCode::ThumbPosition:
    case ScrollCode::EndScroll:
    case ScrollCode::Other:
        invalidate = false;
        break;
    }
    horizontal.SetPosition(next);
    WindowFromScrollPos(channels);
    return invalidate;
}

void ZoomScroll::ScrollToTime(double t, std::span<CChannels> channels, double zoomDurationMs) {
    if (!std::isfinite(t))
        return;
    bool moved = false;
    const double spanMs = RecordingSpanMs(channels);
    for (CChannels& ch : channels) {
        if (!HasExtent(ch) || !(ch.duration > 0.0))
            continue;
        moved = true;
        RememberWindow(ch);
        const double centre = ch.sampleCount / ch.duration * t;
        const double half = SamplesForMs(ch, zoomDurationMs) * 0.5;
        SetWindow(ch, centre - half, centre + half, WindowReach(ch, spanMs));
    }
    if (!moved)
        return;
    for (CChannels& ch : channels) {
        if (!HasExtent(ch))
            continue;
        double start = 0.0, end = 0.0;
        ch.GetVisibleTimeRange(start, end);
        referenceTotal = WindowReach(ch, spanMs);
        referenceWindowLength = ch.shownEnd - ch.shownStart;
        referenceWindowStart = ch.shownStart;
        visibleStartTime = start;
        visibleEndTime = end;
    }
    const int axis = AxisChannel(channels);
    if (axis >= 0 && HasExtent(channels[static_cast<std::size_t>(axis)])) {
        CChannels& ch = channels[static_cast<std::size_t>(axis)];
        SetHorizontalFrom(ch, WindowReach(ch, spanMs));
        TakeVisibleTimes(ch);
    }
    canScroll = referenceWindowLength < referenceTotal;
}

void ZoomScroll::SetVerticalExtent(int stackHeight, int clientHeight) {
    clientHeight = std::max(clientHeight, 0);
    if (stackHeight < clientHeight) {
        vertical.SetRange(0, clientHeight);
        vertical.SetPage(clientHeight + 1);
    } else {
        vertical.SetRange(0, stackHeight);
        // A window less than 50 pixels high still pages by a pixel: a page
        // of 0 would make every line and page step 0 and the stack stuck.
        vertical.SetPage(std::max(clientHeight - 50, 1));
    }
    // The bar may have pulled the position in; the stack follows it.
    verticalOffset = -vertical.position;
}

bool ZoomScroll::OnVScroll(ScrollCode code, int position) {
    const int p = vertical.position;
    const int g = vertical.page;
    const int m = vertical.maximum;
    const int line = g / 10;
    const int before = verticalOffset;
    int next = p;
    switch (code) {
    case ScrollCode::LineBack:
        next = p - line;
        if (next >= 0)
            verticalOffset += line;
        break;
    case ScrollCode::LineForward:
        next = p + line;
        if (next < m - g)
            verticalOffset -= line;
        break;
    case ScrollCode::PageBack:
        next = p - g;
        if (next >= 0)
            verticalOffset += g;
        break;
    case ScrollCode::PageForward:
        next = p + g;
        if (next < m)
            verticalOffset -= g;
        break;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
        // The stack follows the thumb where the bar lets it go.
        vertical.SetPosition(position);
        verticalOffset = -vertical.position;
        return verticalOffset != before;
    case ScrollCode::EndScroll:
        if (p == 0 || p + g >= m)
            verticalOffset = -p;
        break;
    case ScrollCode::Other:
        break;
    }
    vertical.SetPosition(next);
    return verticalOffset != before;
}

}  // namespace vocomet
