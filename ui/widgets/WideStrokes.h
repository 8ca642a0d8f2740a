#pragma once
// Polylines of a pen wider than a pixel, drawn with the pixels QPainter
// paints for them but without the cost of the raster engine's fill of one
// long stroke outline: the traces of the main view and its velocity and
// acceleration panes, which are min/max columns of long vertical strokes.

class QPainter;
class QPolygon;

namespace vocomet {

// QPainter::drawPolyline with the painter's pen, the same pixels: a pen
// wider than a pixel on a raster surface is filled without the cost the
// engine's fill of its outline has for long strokes.
void DrawWidePolyline(QPainter& dc, const QPolygon& path);

}  // namespace vocomet
