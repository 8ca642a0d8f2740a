#pragma once
// Paints a document's channels into a surface of the main view (or a
// printer or bitmap context): the time grid across the stack, and for every
// shown channel its strip frame, name, trace, scale labels, EGG marks,
// intensity curve, velocity and acceleration panes and labels.
//
// The traces of one repaint are read together (TraceFetcher), from the
// min/max summaries the channels brought or the cache made, so a repaint
// costs what the surface shows, not what the recording holds. While the
// summary of a long data file is still being built its traces may be drawn
// in part (IsIncomplete); the caller paints again when the cache reports
// progress. Intensity curves kept in files are read through files the
// painter keeps open between repaints.
//
// Belongs to the user-interface thread.

#include <QFont>
#include <QRect>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/MinMaxSummaryCache.h"
#include "app/StripScale.h"
#include "core/ChannelRecords.h"
#include "core/RecordList.h"
#include "platform/WinTypes.h"

class QPainter;

namespace platform {
class File;
}

namespace vocomet {

class COrielDoc;
class CChannels;
class TraceFetcher;

// Colours of the channel painting.
inline constexpr platform::ColorRef kStripFrameColour = 0x0000FF;
inline constexpr platform::ColorRef kClickedFrameColour = 0x000000;
inline constexpr platform::ColorRef kGridColour = 0xC8C8C8;
inline constexpr platform::ColorRef kCycleMarkColour = 0x14FFC8;

// What the painter needs of the view.
struct PaintContext {
    int verticalOffset = 0;  // pixels the stack is moved (0 or negative)
    int clickedChannel = -1;
    double visibleStartTime = 0.0;  // ms
    double visibleEndTime = 0.0;
    int stackHeight = 0;
    QFont appFont;
    platform::ColorRef background = 0xFFFFFF;  // the strips' background
};

// The top and bottom scale labels of a channel (empty when its mode has
// none), leading blanks removed.
struct ScaleLabels {
    std::string top;
    std::string bottom;
};
ScaleLabels ScaleLabelsOf(const CChannels& channel);

// How the EGG marks map samples to pixels: x = (index - start) x width /
// (end - start) + left, y = bottom - trunc(value x scale) - offset.
struct MarkMapping {
    double windowStart = 0.0;
    double windowEnd = 0.0;
    QRect rect;
    double scale = 0.0;
    int offset = 0;
    // The part of the strip the marks' texts belong to (the trace's or a
    // pane's); empty: the whole of rect.
    QRect pane;
};

// A text written in a strip's left margin (scale labels, pane captions and
// values) and the box it took. Each is fitted to the room between the
// surface's left edge and the place it ends at (FitText), so it may be
// written smaller or shorter than the text it stands for.
struct MarginText {
    std::string text;    // as written
    std::string source;  // the text it stands for
    QRect box;
    platform::ColorRef colour = 0;
    QFont font;
};

// A text written inside a strip over its own background (the channel's name
// and the cycle values): the text, where it is written (the top-left corner
// of its line), the box its characters take on the surface (all that its
// background covers), and its row (0 to 3 in a quotient column; -1 for the
// name and a velocity maximum's value).
struct StripText {
    QString text;
    QPoint at;
    QRect box;
    int row = -1;
    platform::ColorRef colour = 0;
    QFont font;
};
// `text` written in `font` on `device` with its line's top-left corner at
// `at`, and the box of its characters there.
StripText StripTextAt(const QPaintDevice* device, const QString& text, QPoint at, int row,
                      platform::ColorRef colour, const QFont& font);

// Boxes drawn or kept clear together, boxes over the same columns that
// meet or touch merged into one: the rows they cover stay exactly those of
// the boxes added, however many of them there are.
class MergedBoxes {
public:
    void Add(const QRect& box);
    std::span<const QRect> Boxes() const { return m_boxes; }

private:
    std::vector<QRect> m_boxes;
    // Per left edge and width: the boxes there.
    std::unordered_map<std::int64_t, std::vector<std::size_t>> m_byColumns;
};

// The boxes of what a strip draws for its cycles, which no text may hide:
// every mark's bar, and each cycle's peak.
class MarkBoxes {
public:
    void Add(const QRect& box);
    // Any of the boxes meets `box`.
    bool AnyMeets(const QRect& box);

private:
    MergedBoxes m_merged;
    std::vector<QRect> m_sorted;  // by their left edges
    int m_widest = 0;
};

// The cycles, and the points of a series, whose marks may show between
// the mapping's sides (a mark may stand a pixel or two beside its point),
// of a list in time order: a repaint walks what it shows, not the whole
// recording.
std::span<const ArrayCycle> CyclesInView(const RecordList<ArrayCycle>& cycles, const MarkMapping& map);
std::span<const ArrayData> PointsInView(const RecordList<ArrayData>& points, const MarkMapping& map);

// The mark routines draw their bars together once all are known (FillBars),
// bars that meet drawn as one, and add them to `marks`.
//
// Filled 2-pixel bars, 10 high (twice half the height of "0" on surfaces
// wider than 2000 pixels), at every point with x at or right of the strip's
// left edge.
void DrawSeriesMarks(QPainter& dc, std::span<const ArrayData> points, const MarkMapping& map,
                     platform::ColorRef colour, const QFont& appFont, MarkBoxes& marks);
// Criterion crossings of each cycle; each cycle's peak is added to `marks`
// as well.
void DrawCurveWithScale(QPainter& dc, std::span<const ArrayCycle> cycles, const MarkMapping& map,
                        platform::ColorRef colour, const QFont& appFont, MarkBoxes& marks);
// The 10 % and 90 % crossings of each cycle.
void DrawSeriesBars(QPainter& dc, std::span<const ArrayCycle> cycles, const MarkMapping& map,
                    platform::ColorRef colour, const QFont& appFont, MarkBoxes& marks);
// A bar at each cycle's velocity maximum; `map` is the velocity pane's
// mapping.
void DrawDerivativeCurve(QPainter& dc, std::span<const ArrayCycle> cycles, const MarkMapping& map,
                         platform::ColorRef colour, const QFont& appFont, MarkBoxes& marks);

// The cycle values to write, once every mark of the strip is drawn. Each
// cycle whose criterion marks are drawn offers the column of its four
// quotients, each in its own row: one under the other from the pane's top,
// a text height apart at least, just right of the falling mark; rows that
// would leave the pane are left out whole. Each velocity maximum offers its
// value beside its bar, 30 pixels above it or at the pane's top, inside the
// pane. Of the columns, taken in time order, those are written that lie
// whole between the strip's sides, a blank's width clear of `keepClear`
// (the channel's name) and of the columns kept before them, and hide none
// of the marks. A column that cannot stand so is left out, never moved: at
// a long view most cycles keep only their marks. Returns their texts, for
// WriteStripTexts.
std::vector<StripText> ChooseQuotients(const QPaintDevice* device, std::span<const ArrayCycle> cycles,
                                       const MarkMapping& map, const QFont& appFont, const QRect& strip,
                                       const QRect& keepClear, MarkBoxes& marks);
std::vector<StripText> ChooseVelocityValues(const QPaintDevice* device, std::span<const ArrayCycle> cycles,
                                            const MarkMapping& map, platform::ColorRef colour, const QFont& appFont,
                                            const QRect& strip, const QRect& keepClear, MarkBoxes& marks);
// Writes texts, each over its box filled with the background as far as the
// box lies `inside` (the strip within its frames), so that it reads clearly
// whatever trace, curve or mark lies under it. Goes after everything else
// drawn in the strip.
void WriteStripTexts(QPainter& dc, std::span<const StripText> texts, platform::ColorRef background,
                     const QRect& inside);

// How a printed or exported picture draws the channels (the screen's own
// look is PaintChannels'): a black box frame, the name in nameFont at
// nameInset from the box's corner, no scale or caption texts in a margin,
// no inner frame of the clicked channel.
//
// Colours with `colour` set: the trace black, its reference line light grey,
// the intensity curve red in a bitmap and blue on paper, the first EGG point
// series in the intensity curve's colour when that curve is shown (light
// grey otherwise), the second green, the others blue, velocity red,
// acceleration blue, labels in their own colours. Without it everything is
// black. The time grid is the caller's, and stays light grey.
struct PictureStyle {
    bool colour = true;
    bool paper = false;  // printing rather than a bitmap
    QFont nameFont;
    int nameInset = 2;
    double labelFontScale = 1.0;
    double visibleStartTime = 0.0;  // ms, the view's shown window
    double visibleEndTime = 0.0;
};

// A channel's box in a picture, in the painter's coordinates.
struct PictureChannelBox {
    int slot = 0;
    QRect rect;
};

class ChannelPainter {
public:
    // cache may be null: traces without a summary of their own are then
    // scanned.
    explicit ChannelPainter(MinMaxSummaryCache* cache);
    ~ChannelPainter();
    ChannelPainter(const ChannelPainter&) = delete;
    ChannelPainter& operator=(const ChannelPainter&) = delete;

    // Every shown channel of the document (a one-channel document always
    // shows its channel). A trace whose data file cannot be read is left out.
    // Traces, marks and pane curves are clipped to their strip, so values
    // beyond the scale never reach a neighbouring channel; the margin texts
    // stay outside it, left of its frame.
    void PaintChannels(QPainter& dc, COrielDoc& doc, const PaintContext& context);
    // The labels of a channel in the visible time range, their fonts scaled.
    void DrawChannelLabels(QPainter& dc, CChannels& channel, const PaintContext& context, double fontScale);

    // The channels of the document into the given boxes of a printed page or
    // an exported picture, drawn as the screen draws them with the style's
    // differences.
    void PaintPicture(QPainter& dc, COrielDoc& doc, std::span<const PictureChannelBox> boxes,
                      const PictureStyle& style);
    // The labels of a channel over its picture box: each at the x of its
    // time in the shown window and the y of its relative height, its text
    // placed about that x by its anchoring as on the screen, so a marker
    // line at x marks the label's time.
    static void DrawPictureLabels(QPainter& dc, const CChannels& channel, const QRect& box,
                                  const PictureStyle& style);

    // Closes the intensity files kept open (before they are rewritten).
    void CloseIntensityFiles();

    // The margin texts the last paint wrote for a channel slot, none
    // overlapping another, each inside its channel's strip rows.
    std::span<const MarginText> MarginTextsOf(int slot) const;
    // The cycle values (quotient columns and velocity maxima) the last
    // paint wrote for a channel slot, the strip they were written in and
    // the channel's name there.
    struct CycleTexts {
        QRect strip;
        StripText name;
        std::vector<StripText> values;
    };
    CycleTexts CycleTextsOf(int slot) const;

    // Frames read from data files by the last PaintChannels.
    std::int64_t FramesRead() const { return m_framesRead; }
    // The last PaintChannels left trace columns empty because their
    // summary was still being built.
    bool IsIncomplete() const { return m_incomplete; }

private:
    struct Target;
    struct ContentStyle;
    // Gathers the trace and intensity reads of the targets and fetches them.
    void FetchTargets(std::span<CChannels> channels, std::vector<Target>& targets);
    // Frame, name, trace, margin texts, EGG marks, intensity and derived
    // panes of one fetched target.
    void DrawTarget(QPainter& dc, CChannels& channel, const Target& target, const ContentStyle& style);

    // The steps of DrawTarget.
    struct StripGeometry;
    class MarginWriter;
    struct PaneCurve;
    // The strip's frame (and the clicked channel's inner frame); returns
    // the strip within them.
    static QRect DrawFrame(QPainter& dc, const QRect& strip, const ContentStyle& style);
    // The channel's name and its box (empty without a name), written last.
    static StripText NameOf(QPainter& dc, const CChannels& channel, const QRect& strip, const ContentStyle& style);
    void DrawTrace(QPainter& dc, const CChannels& channel, const Target& target, const StripGeometry& geometry,
                   const ContentStyle& style) const;
    // The top and bottom scale labels in the margin beside the trace.
    static void DrawScaleTexts(MarginWriter& margin, const CChannels& channel, const StripGeometry& geometry);
    // The EGG point series and the cycles' marks; returns the trace's
    // mapping.
    static MarkMapping DrawEggMarks(QPainter& dc, const CChannels& channel, const StripGeometry& geometry,
                                    const ContentStyle& style, MarkBoxes& marks);
    void DrawIntensity(QPainter& dc, const CChannels& channel, const Target& target, const StripGeometry& geometry,
                       const ContentStyle& style) const;
    // A velocity or acceleration pane: its curve about its own baseline and
    // its title and values in the margin; returns the pane's mapping.
    MarkMapping DrawPane(QPainter& dc, MarginWriter& margin, const CChannels& channel, const StripGeometry& geometry,
                         const PaneCurve& pane, const ContentStyle& style) const;
    // The open intensity file of a slot, opened or reopened for its path;
    // null when it cannot be opened.
    const platform::File* IntensityFile(int slot, const std::string& path);

    // Kept between repaints for its buffers.
    std::unique_ptr<TraceFetcher> m_fetcher;
    std::map<int, std::unique_ptr<platform::File>> m_intensityFiles;
    std::map<int, std::vector<MarginText>> m_marginTexts;
    std::map<int, CycleTexts> m_cycleTexts;
    std::int64_t m_framesRead = 0;
    bool m_incomplete = false;
};

}  // namespace vocomet
