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
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/MinMaxSummaryCache.h"
#include "app/StripScale.h"
#include "core/ChannelRecords.h"
#include "core/RecordList.h"
#include "platform/WinTypes.h"
#include "ui/shell/EggMarks.h"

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
    // mapping, and in `cycles`, once they are looked for, the cycles whose
    // marks may show (those of the panes too, which share the trace's
    // window and width).
    static MarkMapping DrawEggMarks(QPainter& dc, const CChannels& channel, const StripGeometry& geometry,
                                    const ContentStyle& style, MarkBoxes& marks,
                                    std::optional<std::span<const ArrayCycle>>& cycles);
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
