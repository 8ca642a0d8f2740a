/*
 * Maps timer ids, wheel deltas and the state at a press to the view's actions; each function is a
 * plain lookup with no window involved.
 */
#include "app/ViewMessages.h"

namespace vocomet {

ViewTimerAction ActionOfTimer(int id) {
    switch (id) {
    case kTimerStartRecording:
        return ViewTimerAction::StartRecording;
    case kTimerCaptureScreen:
        return ViewTimerAction::CaptureScreen;
    case kTimerRecordingMonitor:
        return ViewTimerAction::ShowRecordingMonitor;
    case kTimerPlayCursor:
    // Both cursor timers advance the play cursor the same way; only their ids differ.
    case kTimerPlayCursorAfterPlay:
        return ViewTimerAction::AdvancePlayCursor;
    case kTimerFirstRepaint:
        return ViewTimerAction::InvalidateAll;
    default:
        return ViewTimerAction::None;
    }
}

int DefaultTimerPeriodMs(int id) {
    return id == kTimerCaptureScreen ? 10 : 1;
}

std::optional<ScrollCode> WheelScrollCode(int delta) {
    if (delta > 0)
        return ScrollCode::LineForward;
    if (delta < 0)
        return ScrollCode::LineBack;
    return std::nullopt;
}

PressRoute RouteOfPress(bool playCursorRunning, RecordingAt recording) {
    // A running play cursor outranks any recording state, so the press stops it and still goes on
    // to select.
    if (playCursorRunning)
        return PressRoute::StopPlayCursorAndSelect;
    switch (recording) {
    case RecordingAt::ThisDocument:
        return PressRoute::StopRecording;
    case RecordingAt::OtherDocument:
        return PressRoute::Ignore;
    case RecordingAt::None:
        break;
    }
    return PressRoute::Select;
}

}  // namespace vocomet
