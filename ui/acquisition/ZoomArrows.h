#pragma once
// The zoom of the record forms: a spin control of two arrows between the
// captions "Out" and "In". It has no value of its own to show.

#include <functional>

class QWidget;

namespace vocomet {

// Lays the captions and arrows out in one row from (left, top) in parent:
// "Out", the arrow beside it, which calls onDelta(+1) (zoom out), the arrow
// beside "In", which calls onDelta(-1) (zoom in), and "In".
void AddZoomArrows(QWidget* parent, int left, int top, std::function<void(int)> onDelta);

}  // namespace vocomet
