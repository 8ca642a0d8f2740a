#include "app/MouseSelection.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "app/LabelEdits.h"
#include "app/ViewMessages.h"
#include "app/ZoomScroll.h"

namespace vocomet {
namespace {

// Two channels of 10 s at 1 kHz stacked in a 1000 x 400 client area; the
// strips run from x = 50 to 995 and show the whole recording, so a pixel
// of a strip is 10000 / 945 ms.
struct Scene {
    std::array<CChannels, 2> ch;
    // A ramp where sample k holds k / 10000. At 1 kHz that is k ms, so a readout at t ms should
    // give about t / 10000.
    std::array<float, 10000> data{};
    platform::FixedWidthMeasurer measurer{8, 16};
    MouseSelection sel;

    // reference is the index of the one channel flagged as time reference; -1 flags none of them.
    explicit Scene(int reference = 0) {
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<float>(i) / 10000.0f;
        int top = 0;
        for (std::size_t i = 0; i < ch.size(); ++i) {
            CChannels& c = ch[i];
            // Each channel gets its own block holding a copy of the ramp.
            c.samples = platform::FloatBlock::Allocate(data.size());
            std::copy(data.begin(), data.end(), c.samples.data());
            c.sampleCount = 10000;
            c.rate = 1000;
            // With duration 10000 ms over 10000 samples, one sample is 1 ms, so shownStart and
            // shownEnd read the same in samples and in ms.
            c.duration = 10000;
            c.shownStart = 0;
            c.shownEnd = 10000;
            c.shownLength = 10000;
            // Only the channel whose index equals reference gets the flag.
            c.timeReference = static_cast<int>(i) == reference ? 1 : 0;
            // Strips are 100 px high with a 5 px gap: channel 0 spans y 0..100 and channel 1 spans
            // 105..205, so y = 102 falls between them.
            c.strip = {50, top, 995, top + 100};
            c.stripHeight = 100;
            c.name = "ch" + std::to_string(i);
            double s = 0, e = 0;
            // The returned range is discarded; the same call follows every change of a shown
            // window further down.
            c.GetVisibleTimeRange(s, e);
            top += 105;
        }
    }

    MouseContext Context() {
        MouseContext c;
        c.channels = ch;
        c.hasData = true;
        c.client = {0, 0, 1000, 400};
        c.stackHeight = 210;
        c.horizontalPage = 30001;
        // The view's axis: the strips' columns and the first channel's
        // shown window, in ms.
        c.axis = {50, 995, ch[0].shownStart * ch[0].duration / ch[0].sampleCount,
                  ch[0].shownEnd * ch[0].duration / ch[0].sampleCount};
        c.measurer = &measurer;
        return c;
    }

    // Press at x0, move to x1 with the button held, release there.
    ReleaseResult Drag(int x0, int x1, int y = 50) {
        // Each step builds a fresh context from the current channels.
        MouseContext c = Context();
        sel.Begin(c, x0, y, 0, kFromView);
        sel.Track(c, true, x1, y, 0, kFromView);
        return sel.End(c, x1, y, 0, kFromView);
    }

    // Folds the two visibility flags into the four names the tables compare against.
    std::string State() const {
        if (sel.selectionShown)
            return sel.markerShown ? "both" : "selection";
        return sel.markerShown ? "marker" : "nothing";
    }
};

struct StateCase {
    const char* name;
    bool selectedBefore;  // a selection was shown before the press
    int x0, x1, y;
    const char* state;  // after the release
    ReleaseAction action;
};

// The rows pin the click/drag threshold between a 5 px and a 6 px move, in either direction.
TEST(MouseSelectionStates, FollowTheTable) {
    const StateCase cases[] = {
        {"click places the marker", false, 300, 300, 50, "marker", ReleaseAction::Invalidate},
        {"5 px drag is a click", false, 300, 305, 50, "marker", ReleaseAction::Invalidate},
        {"6 px drag selects", false, 300, 306, 50, "selection", ReleaseAction::Invalidate},
        {"6 px leftwards selects", false, 300, 294, 50, "selection", ReleaseAction::Invalidate},
        {"click after a selection clears", true, 300, 300, 50, "nothing", ReleaseAction::Invalidate},
        {"press between strips takes the nearer strip", false, 300, 300, 102, "marker", ReleaseAction::Invalidate},
        {"press below the stack", false, 300, 300, 300, "nothing", ReleaseAction::Redraw},
        {"press in the margin", false, 20, 20, 50, "nothing", ReleaseAction::Redraw},
    };
    for (const StateCase& k : cases) {
        SCOPED_TRACE(k.name);
        Scene s;
        // A 200 to 400 drag first leaves a shown selection, so the next click starts from that
        // state.
        if (k.selectedBefore) {
            s.Drag(200, 400);
            ASSERT_EQ(s.State(), "selection");
        }
        MouseContext c = s.Context();
        s.sel.Begin(c, k.x0, k.y, 0, kFromView);
        s.sel.Track(c, true, k.x1, k.y, 0, kFromView);
        const ReleaseResult r = s.sel.End(c, k.x1, k.y, 0, kFromView);
        EXPECT_EQ(s.State(), k.state);
        EXPECT_EQ(r.action, k.action);
        // Every release asks to release capture, including presses that hit no strip.
        EXPECT_TRUE(r.releaseCapture);
        // selectionPresent must agree with the final state: set only when a selection ends up
        // shown.
        EXPECT_EQ(s.sel.selectionPresent, std::string(k.state) == "selection");
    }
}

// A press on no strip (below the stack, in the margin of the scales)
// selects nothing: its drag shows no band and no duration on the way
// either, while the cursor time still follows the mouse.
TEST(MouseSelectionStates, ADragFromOutsideTheStripsShowsNothingOnTheWay) {
    const struct {
        const char* name;
        int x0, y;
    } cases[] = {{"below the stack", 300, 300}, {"in the margin", 20, 50}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Scene s;
        MouseContext c = s.Context();
        s.sel.Begin(c, k.x0, k.y, 0, kFromView);
        const TrackResult t = s.sel.Track(c, true, 600, k.y, 0, kFromView);
        EXPECT_TRUE(s.sel.BandColumns().IsEmpty());
        EXPECT_FALSE(t.durationMs.has_value());
        EXPECT_FALSE(s.sel.selectionShown);
        EXPECT_TRUE(t.readout);
        // (600 - 50) * 10000 / 945 is about 5820.1 ms, and it is checked to within 1 ms.
        EXPECT_NEAR(t.cursorTime, (600 - 50) * 10000.0 / 945.0, 1.0);
        s.sel.End(c, 600, k.y, 0, kFromView);
        EXPECT_EQ(s.State(), "nothing");
    }
}

TEST(MouseSelectionStates, MarkerAndSelectionTimesLandInEveryChannel) {
    Scene s;
    s.Drag(300, 300);
    // 250 px into the strip is about 2645.5 ms.
    const double t = (300 - 50) * 10000.0 / 945.0;
    for (const CChannels& c : s.ch) {
        EXPECT_NEAR(c.markerTime, t, 1.0);
        EXPECT_EQ(c.selLengthTime, 0.0);
    }
    // A leftward drag still orders the times. Column 200 (150 px in) gives about 1587.3 ms as the
    // start, and 500 (450 px in) gives about 4761.9 ms as the end.
    s.Drag(500, 200);
    for (const CChannels& c : s.ch) {
        EXPECT_NEAR(c.selStartTime, 150 * 10000.0 / 945.0, 1.0);
        EXPECT_NEAR(c.selEndTime, 450 * 10000.0 / 945.0, 1.0);
    }
    // The second click after the selection places the marker again.
    s.Drag(300, 300);
    // The first click after a selection only clears it; the second one places the marker.
    EXPECT_EQ(s.State(), "nothing");
    s.Drag(300, 300);
    EXPECT_EQ(s.State(), "marker");
}

TEST(MouseSelectionStates, PanePressTrackReleaseMoveMarkerAndBandByTime) {
    Scene s;
    MouseContext c = s.Context();
    // A pane press passes a time instead of a column, and x and y are unused. 2000 of the 10000 ms
    // shown is 0.2 of the 945 px strip, so press.x is 50 + 189 = 239. A pane press takes no
    // capture and hits no channel strip.
    const PressResult p = s.sel.Begin(c, 7, 7, 2000.0, kFromPane);
    EXPECT_TRUE(p.acted);
    EXPECT_FALSE(p.capture);
    EXPECT_EQ(s.sel.clickedChannel, -1);
    EXPECT_EQ(s.sel.press.x, 50 + static_cast<int>(945 * 0.2));
    for (const CChannels& ch : s.ch)
        EXPECT_DOUBLE_EQ(ch.markerTime, 2000.0);

    const TrackResult t = s.sel.Track(c, true, 7, 7, 4000.0, kFromPane);
    EXPECT_TRUE(t.acted);
    EXPECT_EQ(t.autoScroll, AutoScroll::None);
    for (const CChannels& ch : s.ch) {
        EXPECT_DOUBLE_EQ(ch.selStartTime, 2000.0);
        EXPECT_DOUBLE_EQ(ch.selEndTime, 4000.0);
    }
    // 4000 ms maps to 50 + 378 = 428, so the band covers 239..428.
    EXPECT_EQ(s.sel.BandColumns(), (ColumnSpan{50 + 189, 50 + 378}));
    EXPECT_DOUBLE_EQ(*t.durationMs, 2000.0);

    const ReleaseResult r = s.sel.End(c, 7, 7, 4000.0, kFromPane);
    EXPECT_FALSE(r.releaseCapture);
    EXPECT_EQ(r.action, ReleaseAction::Invalidate);
    EXPECT_EQ(s.State(), "selection");
    // Release clears the drag band while the selection itself stays shown.
    EXPECT_TRUE(s.sel.BandColumns().IsEmpty());
}

// 9000 ms lies past a 0..5000 ms window. The band's right column is clamped to 999, but the
// channels keep the full 9000 ms.
TEST(MouseSelectionStates, PaneTimeOutsideTheWindowIsClampedForPaintingOnly) {
    Scene s;
    for (CChannels& ch : s.ch) {  // show 0 .. 5 s
        ch.shownEnd = 5000;
        ch.shownLength = 5000;
        double a = 0, b = 0;
        ch.GetVisibleTimeRange(a, b);
    }
    MouseContext c = s.Context();
    s.sel.Begin(c, 0, 0, 1000.0, kFromPane);
    s.sel.Track(c, true, 0, 0, 9000.0, kFromPane);
    EXPECT_EQ(s.sel.BandColumns().right, 999);
    for (const CChannels& ch : s.ch)
        EXPECT_DOUBLE_EQ(ch.selEndTime, 9000.0);
}

TEST(MouseSelectionStates, PositionsFallBackToChannelZeroWithoutReference) {
    // With no reference flag set, PositionChannel falls back to channel 0.
    Scene s(-1);
    EXPECT_EQ(PositionChannel(s.ch), 0);
    MouseContext c = s.Context();
    s.sel.Begin(c, 0, 0, 3000.0, kFromPane);
    // 945 * 0.3 = 283.5, truncated to 283, so press.x is 333.
    EXPECT_EQ(s.sel.press.x, 50 + static_cast<int>(945 * 0.3));
    // A move with the button up still sets the cursor time: 350 px gives about 3703.7 ms, which is
    // also stored in channel 0.
    const TrackResult t = s.sel.Track(c, false, 400, 50, 0, kFromView);
    EXPECT_NEAR(t.cursorTime, 350 * 10000.0 / 945.0, 1e-6);
    EXPECT_NEAR(s.ch[0].cursorTime, t.cursorTime, 1e-9);
}

// Each blocking condition on its own makes Track report no action. x = 44 lies left of the strips,
// which start at 50.
TEST(MouseSelectionStates, IgnoresMovesWhileRecordingOrPlayingAndWithoutData) {
    Scene s;
    MouseContext c = s.Context();
    c.recording = true;
    EXPECT_FALSE(s.sel.Track(c, false, 300, 50, 0, kFromView).acted);
    c.recording = false;
    c.outputBusy = true;
    EXPECT_FALSE(s.sel.Track(c, false, 300, 50, 0, kFromView).acted);
    c.outputBusy = false;
    EXPECT_FALSE(s.sel.Track(c, false, 44, 50, 0, kFromView).acted);  // left of the margin
    // Without data, both press and release are ignored.
    c.hasData = false;
    EXPECT_FALSE(s.sel.Begin(c, 300, 50, 0, kFromView).acted);
    EXPECT_FALSE(s.sel.End(c, 300, 50, 0, kFromView).acted);
}

TEST(MouseSelectionReadout, ShownChannelsInRowOrderAtTheCursor) {
    Scene s;
    s.ch[1].calC = 2.0;
    MouseContext c = s.Context();
    // x = 522 is 472 px in, about 4994.7 ms, so channel 0 reads about 0.4995. With calC = 2,
    // channel 1 is expected to read twice that.
    const TrackResult t = s.sel.Track(c, false, 50 + 945 / 2, 50, 0, kFromView);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_NEAR(t.rows[0].value.value_or(0.0), 0.5, 0.002);
    EXPECT_NEAR(t.rows[1].value.value_or(0.0), 1.0, 0.004);
    // With channel 0 hidden, one row remains and it is numbered 0, so rows count shown channels
    // only.
    s.ch[0].show = 0;
    const TrackResult u = s.sel.Track(c, false, 100, 50, 0, kFromView);
    ASSERT_EQ(u.rows.size(), 1u);
    EXPECT_EQ(u.rows[0].row, 0);
}

TEST(MouseSelectionReadout, AChannelThatHasEndedShowsNoValue) {
    // The reference channel lasts 5 s of the recording's 10: the view's
    // windows reach 10 s in both, the cursor time runs on past its end,
    // and only the channel that has a sample there gives a value, and a
    // value of its intensity, velocity and acceleration curves.
    Scene s;
    // Channel 0 is cut to 5000 samples (5 s) while the recording axis still runs to 10 s.
    s.ch[0].sampleCount = 5000;
    s.ch[0].duration = 5000;
    for (CChannels& ch : s.ch) {
        ch.intensity = platform::FloatBlock::Allocate(static_cast<std::size_t>(ch.sampleCount));
        ch.velocity = DoubleBlock::Allocate(static_cast<std::size_t>(ch.sampleCount));
        ch.acceleration = DoubleBlock::Allocate(static_cast<std::size_t>(ch.sampleCount));
        // Curves rise with the sample index: at t ms the expected values are t / 100, t / 500 and
        // -t.
        for (std::size_t k = 0; k < ch.velocity.size(); ++k) {
            ch.intensity[k] = static_cast<float>(k) / 100.0f;
            ch.velocity[k] = static_cast<double>(k) / 500.0;
            ch.acceleration[k] = -static_cast<double>(k);
        }
        ch.intensityCount = ch.velocityCount = ch.accelerationCount = ch.sampleCount;
        ch.intensityValid = ch.velocityValid = ch.accelerationValid = 1;
    }
    ZoomScroll zoom;
    // Recomputing the windows from the scroll position must still reach 10 s for the short channel
    // and for the view.
    zoom.WindowFromScrollPos(s.ch);
    ASSERT_DOUBLE_EQ(s.ch[0].shownEnd, 10000.0);
    ASSERT_DOUBLE_EQ(zoom.visibleEndTime, 10000.0);
    MouseContext c = s.Context();
    const struct {
        int x;
        double time;
        bool shortHasValue;
    } cases[] = {{50 + 945 * 3 / 4, 7500.0, false}, {50 + 945 / 4, 2500.0, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.time);
        const TrackResult t = s.sel.Track(c, false, k.x, 50, 0, kFromView);
        EXPECT_NEAR(t.cursorTime, k.time, 11.0);
        ASSERT_EQ(t.rows.size(), 2u);
        EXPECT_EQ(t.rows[0].value.has_value(), k.shortHasValue);
        EXPECT_NEAR(t.rows[1].value.value_or(-1.0), k.time / 10000.0, 0.002);
        for (const CursorReadout& r : t.rows) {
            SCOPED_TRACE(r.row);
            // Row 1, the full-length channel, always has curve values; row 0 has them only before
            // its 5 s end.
            const bool has = r.row == 1 || k.shortHasValue;
            ASSERT_EQ(r.intensity.has_value(), has) << r.intensity.value_or(0.0);
            ASSERT_EQ(r.velocity.has_value(), has) << r.velocity.value_or(0.0);
            ASSERT_EQ(r.acceleration.has_value(), has) << r.acceleration.value_or(0.0);
            if (has) {
                EXPECT_NEAR(*r.intensity, k.time / 100.0, 0.2);
                EXPECT_NEAR(*r.velocity, k.time / 500.0, 0.05);
                EXPECT_NEAR(*r.acceleration, -k.time, 20.0);
            }
        }
    }
}

TEST(MouseSelectionReadout, OnlyTheCurvesAChannelHasGiveAValue) {
    // Channel 1 holds intensity, velocity and acceleration throughout;
    // channel 2 holds what the case has worked out: a curve it never had,
    // or one whose samples changed since, gives no value, never a 0.
    const struct {
        const char* what;
        bool intensity, velocity, acceleration;
        bool stale;  // worked out, then the samples changed
    } cases[] = {
        {"never analysed", false, false, false, false},
        {"intensity only", true, false, false, false},
        {"velocity only", false, true, false, false},
        {"velocity and acceleration", false, true, true, false},
        {"samples changed since", false, false, false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Scene s;
        for (std::size_t i = 0; i < s.ch.size(); ++i) {
            CChannels& ch = s.ch[i];
            // In the "never analysed" case channel 1 gets no curve blocks at all. In the "stale"
            // case it has blocks but every valid flag is cleared.
            if (i == 1 && !k.intensity && !k.velocity && !k.stale)
                continue;
            ch.intensity = platform::FloatBlock::Allocate(static_cast<std::size_t>(ch.sampleCount));
            ch.velocity = DoubleBlock::Allocate(static_cast<std::size_t>(ch.sampleCount));
            ch.acceleration = DoubleBlock::Allocate(static_cast<std::size_t>(ch.sampleCount));
            for (std::size_t j = 0; j < ch.velocity.size(); ++j) {
                ch.intensity[j] = 3.0f;
                ch.velocity[j] = 4.0;
                ch.acceleration[j] = 5.0;
            }
            ch.intensityCount = ch.velocityCount = ch.accelerationCount = ch.sampleCount;
            // Channel 0 is always valid; channel 1's flags follow the case.
            ch.intensityValid = i == 0 || k.intensity;
            ch.velocityValid = i == 0 || k.velocity;
            ch.accelerationValid = i == 0 || k.acceleration;
        }
        MouseContext c = s.Context();
        const TrackResult t = s.sel.Track(c, false, 300, 50, 0, kFromView);
        ASSERT_EQ(t.rows.size(), 2u);
        EXPECT_EQ(t.rows[0].intensity, 3.0);
        EXPECT_EQ(t.rows[0].velocity, 4.0);
        EXPECT_EQ(t.rows[0].acceleration, 5.0);
        const CursorReadout& r = t.rows[1];
        EXPECT_TRUE(r.value.has_value());
        // An absent curve must give an empty optional, not a 0.
        EXPECT_EQ(r.intensity, k.intensity ? std::optional<double>(3.0) : std::nullopt);
        EXPECT_EQ(r.velocity, k.velocity ? std::optional<double>(4.0) : std::nullopt);
        EXPECT_EQ(r.acceleration, k.acceleration ? std::optional<double>(5.0) : std::nullopt);
    }
}

TEST(MouseSelectionReadout, AChannelWithoutSamplesShowsNoValue) {
    // An empty channel of a file stored channel by channel keeps the value
    // stored at the cursor; it is none of the recording's.
    Scene s;
    // The empty channel carries a non-zero valueAtCursor, so a readout that used it would show up
    // as a value.
    s.ch[1].samples.Free();
    s.ch[1].sampleCount = 0;
    s.ch[1].valueAtCursor = 0.777;
    MouseContext c = s.Context();
    const TrackResult t = s.sel.Track(c, false, 300, 50, 0, kFromView);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_TRUE(t.rows[0].value.has_value());
    EXPECT_FALSE(t.rows[1].value.has_value()) << *t.rows[1].value;
}

TEST(MouseSelectionHover, MovesOneColumnOnlyWithTheSwitchOn) {
    Scene s;
    MouseContext c = s.Context();
    // Hover tracking is off by default, so no hover move is reported.
    EXPECT_FALSE(s.sel.Track(c, false, 300, 50, 0, kFromView).hoverMoved);
    c.hoverCursor = true;
    const TrackResult a = s.sel.Track(c, false, 300, 50, 0, kFromView);
    EXPECT_TRUE(a.hoverMoved);
    // The hover mark is one column wide, {x, x + 1}.
    EXPECT_EQ(a.newHover, (ColumnSpan{300, 301}));
    const TrackResult b = s.sel.Track(c, false, 310, 50, 0, kFromView);
    // Each move reports the previous span and the new one, so both can be repainted.
    EXPECT_EQ(b.oldHover, (ColumnSpan{300, 301}));
    EXPECT_EQ(b.newHover, (ColumnSpan{310, 311}));
}

// ---- band arithmetic ----

struct BandCase {
    // from and to are the band before and after; restore lists columns to paint back to normal and
    // tint lists columns to newly tint, in the order given.
    const char* name;
    ColumnSpan from, to;
    std::vector<ColumnSpan> restore, tint;
};

// When the band crosses the anchor, the whole old side is restored and the whole new side tinted.
// An unchanged band touches nothing.
TEST(BandRepaint, TouchesOnlyTheColumnsThatChange) {
    const BandCase cases[] = {
        {"first columns", {}, {100, 110}, {}, {{100, 110}}},
        {"grows right", {100, 110}, {100, 120}, {}, {{110, 120}}},
        {"shrinks right", {100, 120}, {100, 105}, {{105, 120}}, {}},
        {"grows left", {90, 100}, {80, 100}, {}, {{80, 90}}},
        {"shrinks left", {80, 100}, {95, 100}, {{80, 95}}, {}},
        {"crosses the anchor", {100, 130}, {70, 100}, {{100, 130}}, {{70, 100}}},
        {"unchanged", {100, 130}, {100, 130}, {}, {}},
        {"cleared", {100, 130}, {}, {{100, 130}}, {}},
    };
    for (const BandCase& k : cases) {
        SCOPED_TRACE(k.name);
        const BandRepaint r = RepaintForBand(k.from, k.to);
        EXPECT_EQ(r.restore, k.restore);
        EXPECT_EQ(r.tint, k.tint);
    }
}

TEST(BandRepaint, DragGrowsAndShrinksOnBothSidesOfTheAnchor) {
    Scene s;
    MouseContext c = s.Context();
    s.sel.Begin(c, 500, 50, 0, kFromView);
    // The path grows right, shrinks back to the anchor, grows left, then crosses to the right
    // again.
    const int path[] = {520, 540, 510, 500, 480, 450, 490, 530};
    ColumnSpan shown;
    for (int x : path) {
        SCOPED_TRACE(x);
        const TrackResult t = s.sel.Track(c, true, x, 50, 0, kFromView);
        const ColumnSpan now = s.sel.BandColumns();
        EXPECT_EQ(now, (ColumnSpan{std::min(500, x), std::max(500, x)}));
        // bandMoved is true exactly when the columns differ from the previous step; the first step
        // compares against an empty span.
        EXPECT_EQ(t.bandMoved, !(now == shown));
        shown = now;
        // selectionShown depends only on the distance from the press column.
        EXPECT_EQ(s.sel.selectionShown, std::abs(x - 500) >= kSelectionThreshold);
    }
}

// ---- auto-scroll ----

TEST(MouseSelectionAutoScroll, OnlyWhenTheViewCanScroll) {
    // The window is 4..6 s. Column 48 is left of the strips' start at 50 and 997 is right of their
    // end at 995, so both request a line scroll only when the view can scroll.
    for (bool canScroll : {false, true}) {
        SCOPED_TRACE(canScroll);
        Scene s;
        for (CChannels& ch : s.ch) {  // show 4 .. 6 s
            ch.shownStart = 4000;
            ch.shownEnd = 6000;
            ch.shownLength = 2000;
            double a = 0, b = 0;
            ch.GetVisibleTimeRange(a, b);
        }
        MouseContext c = s.Context();
        c.canScroll = canScroll;
        c.horizontalPage = 6000;
        s.sel.Begin(c, 500, 50, 0, kFromView);
        const TrackResult left = s.sel.Track(c, true, 48, 50, 0, kFromView);
        const TrackResult right = s.sel.Track(c, true, 997, 50, 0, kFromView);
        const TrackResult middle = s.sel.Track(c, true, 600, 50, 0, kFromView);
        EXPECT_EQ(left.autoScroll, canScroll ? AutoScroll::LineLeft : AutoScroll::None);
        EXPECT_EQ(right.autoScroll, canScroll ? AutoScroll::LineRight : AutoScroll::None);
        EXPECT_EQ(middle.autoScroll, AutoScroll::None);
        if (canScroll) {
            // Past the right edge the cursor goes a line (a tenth of the
            // window) beyond the window's end.
            s.sel.Track(c, true, 997, 50, 0, kFromView);
            // The window is 2000 ms long, so one line is 200 ms and the cursor lands near 6000 +
            // 200.
            EXPECT_NEAR(s.ch[0].cursorTime, 6200.0, 3.0);
        }
    }
}

// ---- label mode ----

LABEL MakeLabel(const char* text, double time, double relativeHeight) {
    // Builds a label at a time and a height relative to its strip, with a 16-unit font.
    LABEL l;
    l.SetText(text);
    l.time = time;
    l.relativeHeight = relativeHeight;
    l.font.height = 16;
    return l;
}

// Mouse calls do nothing; the two counters record redraw flags (summed) and invalidations so label
// changes can be checked.
struct RecordingPane : AnalysisPane {
    int redraws = 0;
    int invalidations = 0;
    void BeginMouseSelection(unsigned, platform::Point, double, int) override {}
    void EndMouseSelection(unsigned, platform::Point, double, int) override {}
    void TrackMouse(unsigned, platform::Point, double, int) override {}
    void SetRedrawFlag(int f) override { redraws += f; }
    void Invalidate() override { ++invalidations; }
};

// Records each list call as text. fail makes DeleteLabel throw, to show that a failing list does
// not stop the deletion.
struct RecordingList : LabelListSink {
    std::vector<std::string> calls;
    bool fail = false;
    void AddLabel(const std::string& name, const LABEL& l) override {
        calls.push_back("add " + name + " " + std::string(l.Text()));
    }
    void ModifyLabel(const LABEL& o, const LABEL& n, const std::string& name) override {
        calls.push_back("modify " + name + " " + std::string(o.Text()) + ">" + std::string(n.Text()));
    }
    void DeleteLabel(const LABEL& l, const std::string& name) override {
        if (fail)
            throw std::runtime_error("grid");
        calls.push_back("delete " + name + " " + std::string(l.Text()));
    }
};

TEST(LabelMode, ALabelOfALaterChannelWinsTheHit) {
    Scene s;
    // Both labels at 2 s; the second channel's strip is moved up over the
    // first so that both rectangles lie under the press.
    s.ch[0].AppendLabel(MakeLabel("first", 2000, 0.2));
    s.ch[1].strip = {50, 0, 995, 100};
    s.ch[1].AppendLabel(MakeLabel("second", 2000, 0.2));
    s.sel.labelMode = true;
    MouseContext c = s.Context();
    // 3 px right of the 2 s column at 239, so the press lies inside both labels' rectangles.
    const int x = 50 + static_cast<int>(945 * 0.2) + 3;
    s.sel.Begin(c, x, 25, 0, kFromView);
    ASSERT_TRUE(s.sel.labelHit);
    EXPECT_EQ(s.sel.hitLabel.Text(), "second");
    // A press in the same strips but away from both labels hits neither.
    s.sel.Begin(c, x, 80, 0, kFromView);
    EXPECT_FALSE(s.sel.labelHit);
}

TEST(LabelMode, DragMovesTheOutlineAndStaysInTheStrip) {
    Scene s;
    s.ch[0].AppendLabel(MakeLabel("word", 2000, 0.5));
    s.sel.labelMode = true;
    MouseContext c = s.Context();
    // 2 px right of the label's column at 239.
    const int x = 50 + 189 + 2;
    s.sel.Begin(c, x, 55, 0, kFromView);
    ASSERT_TRUE(s.sel.labelHit);
    const platform::Rect start = s.sel.hitLabelRect;
    s.sel.Track(c, true, x + 10, 60, 0, kFromView);
    const TrackResult t = s.sel.Track(c, true, x + 20, 65, 0, kFromView);
    EXPECT_TRUE(t.outlineMoved);
    EXPECT_EQ(s.sel.hitLabelRect.left, start.left + 20);  // moved from the press, not twice
    EXPECT_EQ(s.sel.hitLabelRect.top, start.top + 10);
    // Dragged far below, the outline is stopped at the strip's bottom (100) and keeps its height.
    s.sel.Track(c, true, x + 20, 300, 0, kFromView);  // far below the strip
    EXPECT_EQ(s.sel.hitLabelRect.bottom, 100);
    EXPECT_EQ(s.sel.hitLabelRect.Height(), start.Height());
    const ReleaseResult r = s.sel.End(c, x + 20, 300, 0, kFromView);
    EXPECT_EQ(r.action, ReleaseAction::MoveDraggedLabel);
    LabelWindows w;
    // 20 px at 10000 / 945 ms per pixel moves the label by about 211.6 ms, to about 2211.6 ms.
    MoveDraggedLabel(s.sel, s.ch[0], s.sel.hitLabel, s.sel.hitLabelRect, 0, w);
    EXPECT_NEAR(s.ch[0].labels.GetAt(0).time, 2000 + 20 * 10000.0 / 945.0, 11.0);
    EXPECT_NEAR(s.ch[0].labels.GetAt(0).relativeHeight, 0.84, 0.001);
}

struct EntryCase {
    const char* name;
    bool onLabel;  // the press falls on the label
    const char* answer;  // nullptr: Cancel
    int labelsAfter;
    const char* textAfter;  // of the label left, if any
    const char* listCall;   // last call to the label list, "" for none
    bool modified;
};

TEST(LabelMode, EntryOnReleaseAddsEditsDeletesOrDoesNothing) {
    const EntryCase cases[] = {
        {"new label", false, "hello", 2, "hello", "add ch0 hello", true},
        {"new label, empty text", false, "", 1, "word", "", false},
        {"new label, cancel", false, nullptr, 1, "word", "", false},
        {"edit hit label", true, "changed", 1, "changed", "modify ch0 word>changed", true},
        {"empty text deletes the hit label", true, "", 0, "", "delete ch0 word", true},
        {"cancel on a hit label", true, nullptr, 1, "word", "", false},
    };
    for (const EntryCase& k : cases) {
        SCOPED_TRACE(k.name);
        Scene s;
        s.ch[0].AppendLabel(MakeLabel("word", 2000, 0.5));
        s.sel.labelMode = true;
        MouseContext c = s.Context();
        // x = 241 lands on the label and 700 lands away from it.
        const int x = k.onLabel ? 50 + 189 + 2 : 700;
        s.sel.Begin(c, x, 55, 0, kFromView);
        const ReleaseResult r = s.sel.End(c, x, 55, 0, kFromView);
        RecordingPane pitch;
        RecordingList list;
        bool modified = false;
        // The spectrogram slot is empty here; the pitch pane, the list and the modified callback
        // are recorded.
        LabelWindows w{nullptr, &pitch, &list, [&] { modified = true; }};
        std::string offered;
        // The lambda plays the entry dialog: it keeps the text it was offered and answers with the
        // case's text, or with nothing for Cancel.
        RunLabelEntry(s.sel, r.action, &s.ch[0], 0, s.measurer, w,
                      [&](const LabelEntryValues& v) -> std::optional<LabelEntryValues> {
                          offered = v.text;
                          if (!k.answer)
                              return std::nullopt;
                          LabelEntryValues a = v;
                          a.text = k.answer;
                          return a;
                      });
        // A hit label offers its own text, while a new label starts empty.
        EXPECT_EQ(offered, k.onLabel ? "word" : "");
        ASSERT_EQ(s.ch[0].labels.GetSize(), k.labelsAfter);
        if (k.labelsAfter > 0) {
            bool found = false;
            for (int i = 0; i < s.ch[0].labels.GetSize(); ++i)
                found = found || s.ch[0].labels.GetAt(i).Text() == k.textAfter;
            EXPECT_TRUE(found);
        }
        EXPECT_EQ(list.calls.empty() ? "" : list.calls.back(), std::string(k.listCall));
        EXPECT_EQ(modified, k.modified);
        // The pitch pane gets exactly one redraw flag when the label set changed, and none
        // otherwise.
        EXPECT_EQ(pitch.redraws, k.modified ? 1 : 0);
        EXPECT_FALSE(s.sel.markerShown);
    }
}

TEST(DeleteHitLabel, BringsEveryOpenWindowUpToDate) {
    // open = 0 runs with no windows; open = 1 adds both panes and the label list.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        Scene s;
        const LABEL word = MakeLabel("word", 2000, 0.5);
        s.ch[0].AppendLabel(word);
        s.sel.labelHit = true;
        RecordingPane spectrogram, pitch;
        RecordingList list;
        int redraws = 0;
        LabelWindows w;
        w.modifiedAndRedraw = [&] { ++redraws; };
        if (open) {
            w.spectrogram = &spectrogram;
            w.pitch = &pitch;
            w.labelList = &list;
        }
        // Deleting notifies each open pane and the list once and calls modifiedAndRedraw once. It
        // sets labelChanged, clears labelHit and keeps the deleted label as currentLabel.
        DeleteHitLabel(s.sel, &s.ch[0], word, w);
        EXPECT_EQ(s.ch[0].labels.GetSize(), 0);
        EXPECT_EQ(redraws, 1);
        EXPECT_TRUE(s.sel.labelChanged);
        EXPECT_FALSE(s.sel.labelHit);
        EXPECT_EQ(s.sel.currentLabel.Text(), "word");
        EXPECT_EQ(spectrogram.invalidations + pitch.invalidations, open ? 2 : 0);
        EXPECT_EQ(list.calls.size(), open ? 1u : 0u);
    }
}

TEST(DeleteHitLabel, StillMarksModifiedWhenNothingMatchesOrTheListFails) {
    Scene s;
    s.ch[0].AppendLabel(MakeLabel("word", 2000, 0.5));
    RecordingList list;
    list.fail = true;
    int redraws = 0;
    LabelWindows w{nullptr, nullptr, &list, [&] { ++redraws; }};
    // A label that matches none is not removed, but modifiedAndRedraw still runs.
    DeleteHitLabel(s.sel, &s.ch[0], MakeLabel("other", 1000, 0.1), w);
    EXPECT_EQ(s.ch[0].labels.GetSize(), 1);
    EXPECT_EQ(redraws, 1);
    // The list throws on this delete, yet the label is gone and the redraw is counted, so the
    // exception does not escape.
    DeleteHitLabel(s.sel, &s.ch[0], MakeLabel("word", 2000, 0.5), w);
    EXPECT_EQ(s.ch[0].labels.GetSize(), 0);
    EXPECT_EQ(redraws, 2);
}

// ---- message rules ----

TEST(ViewTimers, FollowTheTable) {
    // Only ids 1 to 5 and 10 map to actions; 0, 6 to 9 and 11 give None.
    const std::pair<int, ViewTimerAction> table[] = {
        {1, ViewTimerAction::StartRecording},       {2, ViewTimerAction::CaptureScreen},
        {3, ViewTimerAction::ShowRecordingMonitor}, {4, ViewTimerAction::AdvancePlayCursor},
        {5, ViewTimerAction::InvalidateAll},        {6, ViewTimerAction::None},
        {7, ViewTimerAction::None},                 {8, ViewTimerAction::None},
        {9, ViewTimerAction::None},                 {10, ViewTimerAction::AdvancePlayCursor},
        {0, ViewTimerAction::None},                 {11, ViewTimerAction::None},
    };
    for (const auto& [id, action] : table)
        EXPECT_EQ(ActionOfTimer(id), action) << id;
    EXPECT_EQ(DefaultTimerPeriodMs(2), 10);
    EXPECT_EQ(DefaultTimerPeriodMs(5), 1);
}

TEST(ViewMessageRules, WheelAndPressRoutes) {
    // The wheel delta's sign picks the direction, and 0 gives no scroll code.
    EXPECT_EQ(WheelScrollCode(120), ScrollCode::LineForward);
    EXPECT_EQ(WheelScrollCode(-120), ScrollCode::LineBack);
    EXPECT_FALSE(WheelScrollCode(0).has_value());
    const struct {
        bool playing;
        RecordingAt recording;
        PressRoute route;
    } presses[] = {
        {false, RecordingAt::None, PressRoute::Select},
        {true, RecordingAt::None, PressRoute::StopPlayCursorAndSelect},
        {true, RecordingAt::ThisDocument, PressRoute::StopPlayCursorAndSelect},
        {false, RecordingAt::ThisDocument, PressRoute::StopRecording},
        // Another document's recording is neither stopped nor selected in.
        {false, RecordingAt::OtherDocument, PressRoute::Ignore},
        {true, RecordingAt::OtherDocument, PressRoute::StopPlayCursorAndSelect},
    };
    for (const auto& p : presses)
        EXPECT_EQ(RouteOfPress(p.playing, p.recording), p.route)
            << p.playing << " " << static_cast<int>(p.recording);
}

// Client heights down to 0 still give a page of at least 1, so PageForward always moves.
TEST(ViewMessageRules, VerticalPageIsAtLeastOneInSmallWindows) {
    for (int client : {0, 10, 49, 50, 51, 300}) {
        SCOPED_TRACE(client);
        ZoomScroll z;
        z.SetVerticalExtent(1000, client);
        EXPECT_GE(z.vertical.page, 1);
        const int before = z.vertical.position;
        z.OnVScroll(ScrollCode::PageForward, 0);
        EXPECT_GT(z.vertical.position, before);
    }
}

}  // namespace
}  // namespace vocomet
