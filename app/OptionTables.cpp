/*
 * Builds three option grids from the document's channels and reads them back. Each Fill routine
 * turns redraw off, clears the grid, adds its columns and one row per channel (at most
 * kDocumentSlots), and gives the flag columns a 0/1 choice list. Each Store routine refuses a grid
 * with too few columns or with more rows than channels, then checks every cell of every row. Only
 * when all cells pass does it copy row r into doc.Channel(r), so a refusal leaves the document
 * unchanged. The intensity and calibration stores then refresh the settings copies, and
 * DisplayChangeSince compares snapshots to tell what the display dialog changed.
 */
#include "app/OptionTables.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <variant>

#include "analysis/AnalysisLimits.h"
#include "core/COrielDoc.h"
#include "platform/TextEncoding.h"

namespace vocomet {

namespace {

// The choice list for flag cells: the two values, separated by a tab.
constexpr const char* kFlagChoices = "0\t1";

GridColumn TextColumn(const char* caption, double width) {
    GridColumn c;
    c.kind = GridColumnKind::Text;
    c.caption = caption;
    c.width = width;
    return c;
}

// The decimals follow the mask, so a calibration column shows as many places as kCalibrationMask
// allows; the default empty mask also goes through DecimalsOfMask.
GridColumn NumberColumn(const char* caption, double width, const std::string& mask = {}) {
    GridColumn c;
    c.kind = GridColumnKind::Number;
    c.caption = caption;
    c.width = width;
    c.mask = mask;
    c.decimals = DecimalsOfMask(mask);
    return c;
}

// A negative channel count yields no rows, and a count above kDocumentSlots is capped, so a table
// never has more rows than slots.
int ChannelsInTable(const COrielDoc& doc) { return std::clamp(doc.GetChannelCount(), 0, kDocumentSlots); }

// A cell as a whole number: an int as it is, a double only when whole, a
// text only when it reads wholly as a whole number. Anything else is none.
std::optional<long long> WholeNumberOf(const GridCell& c) {
    if (const auto* i = std::get_if<std::int32_t>(&c))
        return *i;
    if (const auto* d = std::get_if<double>(&c)) {
        // The 1e15 bound keeps the conversion to long long in range; NaN, infinities and fractions
        // give none, so 3.0 gives 3 but 3.5 gives none.
        if (!std::isfinite(*d) || *d != std::trunc(*d) || std::fabs(*d) > 1e15)
            return std::nullopt;
        return static_cast<long long>(*d);
    }
    if (const auto* s = std::get_if<std::string>(&c)) {
        // errno is cleared so that an out-of-range text, for which strtoll sets ERANGE, can be
        // told apart from a real result; an empty text leaves end at the start and gives none.
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(s->c_str(), &end, 10);
        if (end == s->c_str() || errno != 0)
            return std::nullopt;
        // strtoll skips leading white space itself; trailing spaces are skipped here, so 12
        // followed by a space gives 12, while 12a gives none.
        while (*end == ' ')
            ++end;
        if (*end != '\0')
            return std::nullopt;
        return v;
    }
    return std::nullopt;
}

// A check cell: 0 or 1. Anything else, typed into the cell, is none, so
// that the user is told the two values rather than a 7 passing for a tick.
std::optional<int> FlagOf(const GridCell& c) {
    const std::optional<long long> v = WholeNumberOf(c);
    if (!v || (*v != 0 && *v != 1))
        return std::nullopt;
    return static_cast<int>(*v);
}

// A number cell read like atof: a number as it is, a text by its leading
// number, 0.0 for anything else.
double NumberOf(const GridCell& c) {
    if (const auto* i = std::get_if<std::int32_t>(&c))
        return *i;
    if (const auto* d = std::get_if<double>(&c))
        return *d;
    // strtod reads the leading number and ignores the rest: 2.5kg gives 2.5, and a text with no
    // number gives 0.0.
    if (const auto* s = std::get_if<std::string>(&c))
        return std::strtod(s->c_str(), nullptr);
    return 0.0;
}

std::string TextOf(const GridModel& grid, int row, int column) {
    // The grid holds UTF-8 while the document keeps names and units in CP1252, so every text read
    // back is converted.
    return platform::Utf8ToCp1252(grid.GetCellText(row, column));
}

TableRefusal Refusal(int row, int column, std::string message) { return TableRefusal{row, column, std::move(message)}; }

std::optional<TableRefusal> CheckRowCount(const GridModel& grid, const COrielDoc& doc) {
    // Stores write grid row r into doc.Channel(r), so a grid with more rows than the channels in
    // use, or than kDocumentSlots, is refused at row -1, column -1 before any cell is read.
    if (grid.GetRowCount() > kDocumentSlots || grid.GetRowCount() > std::max(ChannelsInTable(doc), 0))
        return Refusal(-1, -1, kDisplayTableReadError);
    return std::nullopt;
}

// The first sixteen channels' settings copies follow the channels, so a
// recording loaded into the document later takes the new values.
void CollectIntoSettings(COrielDoc& doc) {
    // The intensity and calibration fields are both copied, whichever table was stored, so a store
    // of either table refreshes both tables' copies.
    for (int i = 0; i < kPersistedChannels; ++i) {
        const CChannels& c = doc.Channel(i);
        ChannelSettings& s = doc.settings.channels[static_cast<std::size_t>(i)];
        s.intensityWindow = c.intensityWindow;
        s.intensityStep = c.intensityStep;
        s.intensityMode = c.relativeIntensity;
        s.smoothingSwitch = c.smoothingOn;
        s.smoothingPoints = c.smoothingPoints;
        s.calibration = {c.calA, c.calB, c.calC, c.calD};
        s.unit = c.unit;
    }
}

}  // namespace

std::string OptionRowCaption(int channel) { return channel == 0 ? "Audio" : std::to_string(channel); }

// ---- display ------------------------------------------------------------------

DisplayOptionValues DisplayValuesOf(const COrielDoc& doc) {
    const DisplaySettings& d = doc.settings.display;
    // The dialog edits this copy of the document-wide values; StoreDisplayOptions writes them
    // back.
    DisplayOptionValues v;
    v.trackMouse = d.mouseReadout;
    v.timeGrid = d.pictureTimeGrid;
    v.gridSpacingMs = d.timeGridStepMs;
    v.colour = d.pictureColour;
    v.inches = d.pictureInches;
    v.width = d.pictureWidth;
    v.height = d.pictureHeight;
    return v;
}

void FillDisplayTable(GridModel& grid, const COrielDoc& doc) {
    // Redraw stays off while the grid is cleared and rebuilt and is turned on once at the end.
    grid.SetRedraw(false);
    grid.Clear();
    grid.AppendColumn(TextColumn("Signal Name", 90));
    grid.AppendColumn(NumberColumn("Show", 40));
    grid.AppendColumn(NumberColumn("Heigth", 50));
    grid.AppendColumn(NumberColumn("Draw Ref.", 60));
    grid.AppendColumn(NumberColumn("Draw Int.", 60));
    for (int i = 0; i < ChannelsInTable(doc); ++i) {
        const CChannels& c = doc.Channel(i);
        // Flags are shown as 0 or 1 whatever the channel holds, so they match the choice list; a
        // stored 2 shows as 1.
        const int row = grid.AppendRow({platform::Cp1252ToUtf8(c.name), std::int32_t(c.show != 0 ? 1 : 0),
                                        std::int32_t(c.stripHeight), std::int32_t(c.drawReference != 0 ? 1 : 0),
                                        std::int32_t(c.drawIntensity != 0 ? 1 : 0)});
        grid.SetRowHeaderText(row, OptionRowCaption(i));
        for (int col : {1, 3, 4})
            grid.SetCellChoiceList(row, col, kFlagChoices);
    }
    grid.SetRedraw(true);
}

std::optional<TableRefusal> ValidateDisplayOptions(const GridModel& grid, const DisplayOptionValues& v) {
    // The checks below read columns 1 to 4, so a grid with fewer than five columns is refused as a
    // whole.
    if (grid.GetColumnCount() < 5)
        return Refusal(-1, -1, kDisplayTableReadError);
    for (int r = 0; r < grid.GetRowCount(); ++r) {
        for (int col : {1, 3, 4})
            if (!FlagOf(grid.GetCell(r, col)))
                return Refusal(r, col, IntegerRangePrompt(0, 1));
        const std::optional<long long> h = WholeNumberOf(grid.GetCell(r, 2));
        // The strip height must be whole and within 1 to kMaxStripHeight: 0, 5001 and 12.5 are all
        // refused.
        if (!h || *h < 1 || *h > kMaxStripHeight)
            return Refusal(r, 2, IntegerRangePrompt(1, kMaxStripHeight));
    }
    // With the time grid off, an out-of-range spacing passes here and is dropped by
    // StoreDisplayOptions instead.
    if (v.timeGrid != 0 && (v.gridSpacingMs < 0 || v.gridSpacingMs > kMaxGridSpacingMs))
        return Refusal(-1, 0, IntegerRangePrompt(0, kMaxGridSpacingMs));
    // The whole comparison is negated so that a NaN width, for which every comparison is false, is
    // refused as well.
    if (!(v.width > 0.0 && v.width <= kMaxPrintSize))
        return Refusal(-1, 1, "Please enter a width above 0 and not above 100.");
    if (!(v.height > 0.0 && v.height <= kMaxPrintSize))
        return Refusal(-1, 2, "Please enter a height above 0 and not above 100.");
    return std::nullopt;
}

std::optional<TableRefusal> StoreDisplayOptions(const GridModel& grid, const DisplayOptionValues& v,
                                                COrielDoc& doc) {
    // The row count is checked before validation, so both the checks and the copy loop only meet
    // rows that have a channel.
    if (auto r = CheckRowCount(grid, doc))
        return r;
    if (auto r = ValidateDisplayOptions(grid, v))
        return r;
    for (int r = 0; r < grid.GetRowCount(); ++r) {
        // Every cell here was accepted by ValidateDisplayOptions, so each optional read below
        // holds a value.
        CChannels& c = doc.Channel(r);
        c.name = TextOf(grid, r, 0);
        c.show = *FlagOf(grid.GetCell(r, 1));
        c.stripHeight = static_cast<std::int32_t>(*WholeNumberOf(grid.GetCell(r, 2)));
        c.drawReference = *FlagOf(grid.GetCell(r, 3));
        c.drawIntensity = *FlagOf(grid.GetCell(r, 4));
    }
    DisplaySettings& d = doc.settings.display;
    // The document-wide flags are stored as 0 or 1, whatever nonzero value the dialog passed.
    d.mouseReadout = v.trackMouse != 0 ? 1 : 0;
    d.pictureTimeGrid = v.timeGrid != 0 ? 1 : 0;
    // A spacing the disabled edit still holds is kept only when usable.
    if (v.gridSpacingMs >= 0 && v.gridSpacingMs <= kMaxGridSpacingMs)
        d.timeGridStepMs = v.gridSpacingMs;
    d.pictureInches = v.inches != 0 ? 1 : 0;
    d.pictureColour = v.colour != 0 ? 1 : 0;
    d.pictureHeight = v.height;
    d.pictureWidth = v.width;
    return std::nullopt;
}

std::vector<DisplayChannelState> DisplayStateOf(const COrielDoc& doc) {
    // Raw channel values are kept, not the 0/1 form the table shows; DisplayChangeSince normalises
    // the flags when it compares.
    std::vector<DisplayChannelState> rows;
    for (int i = 0; i < ChannelsInTable(doc); ++i) {
        const CChannels& c = doc.Channel(i);
        rows.push_back({c.name, c.show, c.stripHeight, c.drawReference, c.drawIntensity});
    }
    return rows;
}

DisplayChange DisplayChangeSince(const std::vector<DisplayChannelState>& before, const COrielDoc& doc) {
    const std::vector<DisplayChannelState> now = DisplayStateOf(doc);
    DisplayChange change;
    // Other channels than before: nothing is known of what changed.
    if (now.size() != before.size())
        return {true, true};
    // drawIntensity is not compared, so toggling it alone reports no change; a show value going
    // from 2 to 1 is no change either.
    for (std::size_t i = 0; i < now.size(); ++i) {
        const DisplayChannelState& a = before[i];
        const DisplayChannelState& b = now[i];
        // The flags as the table shows them: any value but 0 is set.
        change.recording |= a.name != b.name || a.stripHeight != b.stripHeight ||
                            (a.drawReference != 0) != (b.drawReference != 0);
        change.shown |= (a.show != 0) != (b.show != 0);
    }
    return change;
}

// ---- intensity / smooth --------------------------------------------------------

void FillIntensityTable(GridModel& grid, const COrielDoc& doc) {
    grid.SetRedraw(false);
    grid.Clear();
    grid.AppendColumn(TextColumn("Name", 90));
    grid.AppendColumn(NumberColumn("Window Length(ms)", 125));
    grid.AppendColumn(NumberColumn("Step Size(ms)", 90));
    grid.AppendColumn(NumberColumn("Abs/Rel", 55));
    grid.AppendColumn(NumberColumn("Do", 40));
    grid.AppendColumn(NumberColumn("# of points", 75));
    // whole clamps a double into the int32 range and maps NaN and infinities to 0; the conversion
    // then drops any fraction, so 12.7 shows as 12 and 1e10 as 2147483647.
    const auto whole = [](double v) {
        return std::int32_t(std::isfinite(v) ? std::clamp(v, -2147483648.0, 2147483647.0) : 0.0);
    };
    for (int i = 0; i < ChannelsInTable(doc); ++i) {
        const CChannels& c = doc.Channel(i);
        const int row = grid.AppendRow({platform::Cp1252ToUtf8(c.name), whole(c.intensityWindow),
                                        whole(c.intensityStep), std::int32_t(c.relativeIntensity != 0 ? 1 : 0),
                                        std::int32_t(c.smoothingOn != 0 ? 1 : 0), whole(c.smoothingPoints)});
        grid.SetRowHeaderText(row, OptionRowCaption(i));
        for (int col : {3, 4})
            grid.SetCellChoiceList(row, col, kFlagChoices);
    }
    grid.SetRedraw(true);
}

std::optional<TableRefusal> StoreIntensityTable(const GridModel& grid, COrielDoc& doc) {
    if (grid.GetColumnCount() < 6)
        return Refusal(-1, -1, kDisplayTableReadError);
    if (auto r = CheckRowCount(grid, doc))
        return r;
    for (int r = 0; r < grid.GetRowCount(); ++r) {
        for (int col : {1, 2, 5}) {
            const std::optional<long long> v = WholeNumberOf(grid.GetCell(r, col));
            // A cell that is no whole number is checked as 0, so it gets whatever message that
            // check gives for 0 instead of passing.
            const std::string problem = CheckIntensityWholeNumber(v ? *v : 0);
            if (!problem.empty())
                return Refusal(r, col, problem);
        }
        for (int col : {3, 4})
            if (!FlagOf(grid.GetCell(r, col)))
                return Refusal(r, col, IntegerRangePrompt(0, 1));
    }
    // Copying starts only after every row has passed both loops above, so each dereferenced
    // optional holds a value and a refusal changes no channel.
    for (int r = 0; r < grid.GetRowCount(); ++r) {
        CChannels& c = doc.Channel(r);
        c.intensityWindow = static_cast<double>(*WholeNumberOf(grid.GetCell(r, 1)));
        c.intensityStep = static_cast<double>(*WholeNumberOf(grid.GetCell(r, 2)));
        c.relativeIntensity = *FlagOf(grid.GetCell(r, 3));
        c.smoothingOn = *FlagOf(grid.GetCell(r, 4));
        c.smoothingPoints = static_cast<double>(*WholeNumberOf(grid.GetCell(r, 5)));
    }
    // The settings copies are refreshed last, from the channels just written.
    CollectIntoSettings(doc);
    return std::nullopt;
}

// ---- calibration ------------------------------------------------------------------

void FillCalibrationTable(GridModel& grid, const COrielDoc& doc) {
    grid.SetRedraw(false);
    grid.Clear();
    grid.AppendColumn(TextColumn("Signal Name", 90));
    for (const char* caption : {"A (X**3)", "B (X**2)", "C X", "D"})
        grid.AppendColumn(NumberColumn(caption, 95, kCalibrationMask));
    grid.AppendColumn(TextColumn("Unit", 80));
    // Typing in the unit column is limited to kMaxUnitBytes; StoreCalibrationTable still cuts the
    // CP1252 text to that length.
    grid.SetColumnTextLimit(5, static_cast<int>(kMaxUnitBytes));
    for (int i = 0; i < ChannelsInTable(doc); ++i) {
        const CChannels& c = doc.Channel(i);
        // The coefficients go in as doubles, so the number columns format them with the mask's
        // decimals.
        const int row = grid.AppendRow({platform::Cp1252ToUtf8(c.name), c.calA, c.calB, c.calC, c.calD,
                                        platform::Cp1252ToUtf8(c.unit)});
        grid.SetRowHeaderText(row, OptionRowCaption(i));
    }
    grid.SetRedraw(true);
}

std::optional<TableRefusal> StoreCalibrationTable(const GridModel& grid, COrielDoc& doc) {
    if (grid.GetColumnCount() < 6)
        return Refusal(-1, -1, kDisplayTableReadError);
    if (auto r = CheckRowCount(grid, doc))
        return r;
    for (int r = 0; r < grid.GetRowCount(); ++r)
        for (int col = 1; col <= 4; ++col) {
            // NumberOf turns a non-number into 0.0, so only a number outside what
            // CheckCalibrationCoefficient accepts is refused here.
            const std::string problem = CheckCalibrationCoefficient(NumberOf(grid.GetCell(r, col)));
            if (!problem.empty())
                return Refusal(r, col, problem);
        }
    for (int r = 0; r < grid.GetRowCount(); ++r) {
        CChannels& c = doc.Channel(r);
        // Unlike the intensity table, this table's names are read back.
        c.name = TextOf(grid, r, 0);
        c.calA = NumberOf(grid.GetCell(r, 1));
        c.calB = NumberOf(grid.GetCell(r, 2));
        c.calC = NumberOf(grid.GetCell(r, 3));
        c.calD = NumberOf(grid.GetCell(r, 4));
        // The cut is made after the CP1252 conversion, so the limit counts the bytes that the
        // unit's field will hold.
        std::string unit = TextOf(grid, r, 5);
        if (unit.size() > kMaxUnitBytes)
            unit.resize(kMaxUnitBytes);
        c.unit = unit;
    }
    CollectIntoSettings(doc);
    return std::nullopt;
}

}  // namespace vocomet
