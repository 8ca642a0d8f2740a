/*
 * Converts font sizes to pixels and writes a dialog's font choice into a label's font record,
 * copying over only the fields where chosen differs from shown, so an unchanged choice returns the
 * record as it was.
 */
#include "ui/shell/LabelFont.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "ui/widgets/QtText.h"

namespace vocomet {

int FontPixelHeight(const QFont& font) {
    if (font.pixelSize() > 0)
        return font.pixelSize();
    // A point size goes through the primary screen's vertical logical dpi, never giving less than
    // 1: 12 pt at 96 dpi is 12 x 96 / 72 = 16 pixels.
    double dpi = 96.0;
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->logicalDotsPerInchY() > 0)
        dpi = screen->logicalDotsPerInchY();
    return std::max(1, static_cast<int>(std::lround(font.pointSizeF() * dpi / 72.0)));
}

platform::LogFontA MergeChosenFont(const platform::LogFontA& record, const QFont& shown, const QFont& chosen) {
    platform::LogFontA lf = record;
    if (chosen.family().compare(shown.family(), Qt::CaseInsensitive) != 0)
        lf.faceName = ToCp1252(chosen.family()).substr(0, platform::LogFontA::kFaceNameSize - 1);
    // Heights are compared in pixels, so a point size and a pixel size of the same height count as
    // no change.
    if (FontPixelHeight(chosen) != FontPixelHeight(shown))
        lf.height = -FontPixelHeight(chosen);  // a character height, as the font dialog gives it
    if (chosen.weight() != shown.weight())
        lf.weight = chosen.weight();
    if (chosen.italic() != shown.italic())
        lf.italic = chosen.italic() ? 1 : 0;
    if (chosen.underline() != shown.underline())
        lf.underline = chosen.underline() ? 1 : 0;
    if (chosen.strikeOut() != shown.strikeOut())
        lf.strikeOut = chosen.strikeOut() ? 1 : 0;
    return lf;
}

}  // namespace vocomet
