/*
 * Tests the label entry dialog and the font helpers it relies on. MergeChosenFont is checked by
 * comparing encoded bytes: a font record must come back unchanged when nothing was chosen
 * differently, including after a real non-native QFontDialog is accepted without edits, and only
 * the changed fields may differ otherwise. The CLabelEntry tests drive the dialog through its
 * radios, edit box, font button and keys. They check that OK copies text, marker line and
 * anchoring back into a LABEL through ApplyTo. They check that over-long or unencodable text keeps
 * the dialog open, with the message recorded by ScriptedPrompts.
 */
#include <QCheckBox>
#include <QFontDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "ui/shell/CLabelEntry.h"
#include "ui/shell/LabelFont.h"
#include "ui/widgets/QtText.h"
#include "support/ScriptedPrompts.h"

namespace vocomet {
namespace {

// A record with every field set, including those no font dialog shows, and
// a face that is not installed.
platform::LogFontA OddRecord() {
    platform::LogFontA lf;
    lf.height = 19;  // a cell height
    // These values are set away from a default record's, so a field the merge reset or rewrote
    // would show up as a changed byte.
    lf.width = 7;
    lf.escapement = 900;
    lf.orientation = 450;
    lf.weight = 0;  // "don't care"
    lf.italic = 0;
    lf.underline = 1;
    lf.strikeOut = 0;
    lf.charSet = 2;
    lf.outPrecision = 3;
    lf.clipPrecision = 2;
    lf.quality = 5;
    lf.pitchAndFamily = 0x22;
    lf.faceName = "No Such Face \xE9";
    return lf;
}

// Encodes the record into its fixed kSize-byte form, so that comparing two arrays checks every
// encoded field at once.
std::array<std::uint8_t, platform::LogFontA::kSize> Bytes(const platform::LogFontA& lf) {
    std::array<std::uint8_t, platform::LogFontA::kSize> b{};
    lf.Encode(b.data());
    return b;
}

// Two records are tried: the odd one with weight 0 and a face that is not installed, and an
// ordinary bold italic one with a negative height and a common face.
TEST(LabelFont, UntouchedFieldsKeepTheirBytes) {
    const platform::LogFontA records[] = {OddRecord(), [] {
                                              platform::LogFontA lf;
                                              lf.height = -13;
                                              lf.weight = 700;
                                              lf.italic = 1;
                                              lf.faceName = "DejaVu Serif";
                                              return lf;
                                          }()};
    for (const platform::LogFontA& record : records) {
        SCOPED_TRACE(record.faceName);
        // ToQFont gives the font the dialog would open with; passing it as both the shown and the
        // chosen font means the user changed nothing.
        const QFont shown = ToQFont(record);
        // Nothing chosen differently: the very same bytes.
        EXPECT_EQ(Bytes(MergeChosenFont(record, shown, shown)), Bytes(record));

        // Through the real font dialog, accepted as it opened.
        QFontDialog dialog(shown);
        // The non-native dialog runs inside Qt's own event loop, so the zero-delay timer fires
        // inside exec() and accepts it without any user input.
        dialog.setOption(QFontDialog::DontUseNativeDialog);
        QTimer::singleShot(0, &dialog, &QDialog::accept);
        ASSERT_EQ(dialog.exec(), QDialog::Accepted);
        // selectedFont() is what the dialog hands back after its own handling of the font, and the
        // merge must still return the original bytes when it matches what was shown.
        EXPECT_EQ(Bytes(MergeChosenFont(record, shown, dialog.selectedFont())), Bytes(record));

        // Bold only: the weight changes, every other byte stays.
        QFont bold = shown;
        bold.setWeight(QFont::Bold);
        platform::LogFontA expected = record;
        expected.weight = 700;
        // If the shown font already reads as bold, setting Bold is no change, so the merge must
        // keep the record's own weight.
        if (shown.weight() == QFont::Bold)
            expected.weight = record.weight;
        EXPECT_EQ(Bytes(MergeChosenFont(record, shown, bold)), Bytes(expected));
    }
}

// Fields the chosen font changes replace the record's ones, while the face name and the fields a
// QFont cannot carry stay as recorded.
TEST(LabelFont, ChangedFieldsAreTakenFromTheChoice) {
    const platform::LogFontA record = OddRecord();
    const QFont shown = ToQFont(record);
    QFont chosen = shown;
    // Five pixels more than shown: if FontPixelHeight(shown) were 16, the chosen font is 21 pixels
    // and the record gets height -21.
    chosen.setPixelSize(FontPixelHeight(shown) + 5);
    chosen.setItalic(true);
    chosen.setUnderline(false);
    chosen.setStrikeOut(true);
    const platform::LogFontA lf = MergeChosenFont(record, shown, chosen);
    EXPECT_EQ(lf.height, -(FontPixelHeight(shown) + 5));
    EXPECT_EQ(lf.italic, 1);
    EXPECT_EQ(lf.underline, 0);
    EXPECT_EQ(lf.strikeOut, 1);
    // The weight stays 0 because the chosen font's weight equals the shown one, so it counts as
    // untouched.
    EXPECT_EQ(lf.weight, 0);
    EXPECT_EQ(lf.faceName, record.faceName);
    EXPECT_EQ(lf.charSet, 2);
    EXPECT_EQ(lf.escapement, 900);
    // A point size is turned into pixels.
    QFont points = shown;
    // A font set by point size has no pixel size, so the merge converts it through FontPixelHeight
    // and stores the negated pixel count.
    points.setPointSizeF(24.0);
    EXPECT_EQ(MergeChosenFont(record, shown, points).height, -FontPixelHeight(points));
}

// Justification 0, 1 and 2 check the left, centre and right radio; any other value, such as 7 or
// -1, shows as left.
TEST(LabelEntry, RadiosFollowTheJustification) {
    struct Case {
        int justification;
        bool left, center, right;
    };
    const Case cases[] = {{0, true, false, false}, {1, false, true, false}, {2, false, false, true},
                          {7, true, false, false}, {-1, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.justification);
        CLabelEntry d("x", platform::LogFontA{}, c.justification);
        d.show();
        EXPECT_EQ(d.LeftRadio()->isChecked(), c.left);
        EXPECT_EQ(d.CenterRadio()->isChecked(), c.center);
        EXPECT_EQ(d.RightRadio()->isChecked(), c.right);
        // The State getters mirror the radios as 1 for checked and 0 for clear.
        EXPECT_EQ(d.LeftState(), c.left ? 1 : 0);
        EXPECT_EQ(d.CenterState(), c.center ? 1 : 0);
        EXPECT_EQ(d.RightState(), c.right ? 1 : 0);
        // An out-of-range value such as 7 is returned unchanged, not clamped to the left radio it
        // shows as.
        EXPECT_EQ(d.Justification(), c.justification);  // kept until a radio is clicked
        // The edit box, not a radio, takes the focus when the dialog is shown.
        EXPECT_EQ(d.focusWidget(), d.TextEdit());
    }

    // A default dialog: each radio click sets Justification to that radio's index and leaves
    // exactly one State at 1.
    CLabelEntry d;
    d.show();
    QTest::mouseClick(d.RightRadio(), Qt::LeftButton);
    EXPECT_EQ(d.Justification(), 2);
    EXPECT_EQ(d.LeftState() + d.CenterState() + d.RightState(), 1);
    EXPECT_EQ(d.RightState(), 1);
    QTest::mouseClick(d.CenterRadio(), Qt::LeftButton);
    EXPECT_EQ(d.Justification(), 1);
    EXPECT_EQ(d.CenterState(), 1);
    EXPECT_FALSE(d.RightRadio()->isChecked());
    QTest::mouseClick(d.LeftRadio(), Qt::LeftButton);
    EXPECT_EQ(d.Justification(), 0);
    EXPECT_EQ(d.LeftState(), 1);
}

TEST(LabelEntry, OkTakesTheTextAndFlagsBackIntoTheLabel) {
    LABEL label;
    // The label stores CRLF line breaks; the edit box shows them as a single newline, and OK turns
    // them back.
    label.SetText("caf\xE9\r\nbar");
    label.anchoring = LABEL::kAnchorRight;
    label.font = OddRecord();
    label.colour = platform::Rgb(10, 20, 30);
    label.time = 1234.5;
    label.relativeHeight = 0.25;
    CLabelEntry d(label);
    d.show();
    EXPECT_EQ(d.TextEdit()->toPlainText(), QString::fromUtf8("caf\xC3\xA9\nbar"));
    // A default label has no marker line, so the Add line box starts clear.
    EXPECT_FALSE(d.AddLineBox()->isChecked());

    // Untouched, OK gives back the very same label.
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    LABEL same = label;
    // ApplyTo writes only what the dialog edits, so an unedited dialog applied to an equal copy
    // leaves it equal.
    d.ApplyTo(same);
    EXPECT_EQ(same, label);

    CLabelEntry e(label);
    e.show();
    e.TextEdit()->setPlainText(QString::fromUtf8("\xE2\x82\xAC 3\nline"));
    // Checking the box sets markerLine to 1, and clicking Left sets the anchoring to kAnchorLeft.
    e.AddLineBox()->setChecked(true);
    QTest::mouseClick(e.LeftRadio(), Qt::LeftButton);
    e.accept();
    ASSERT_EQ(e.result(), QDialog::Accepted);
    LABEL changed = label;
    e.ApplyTo(changed);
    // The edit text is converted back to the label's single-byte encoding, and each newline
    // becomes CRLF.
    EXPECT_EQ(changed.Text(), "\x80 3\r\nline");
    EXPECT_EQ(changed.markerLine, 1);
    EXPECT_EQ(changed.anchoring, LABEL::kAnchorLeft);
    // Time, relative height and font are not edited by this dialog and pass through ApplyTo
    // unchanged.
    EXPECT_EQ(changed.time, 1234.5);
    EXPECT_EQ(changed.relativeHeight, 0.25);
    EXPECT_EQ(changed.font, label.font);
}

TEST(LabelEntry, TooLongOrUnencodableTextKeepsTheDialogOpen) {
    // ScriptedPrompts records each message instead of showing a box, so the refusals can be read
    // back.
    test::ScriptedPrompts prompts;
    CLabelEntry d;
    d.SetPrompts(&prompts);
    d.SetText("before");
    d.show();

    // 255 characters is one over the limit; accept() refuses, keeps the old Text(), and puts the
    // focus back in the edit box.
    d.TextEdit()->setPlainText(QString(255, QLatin1Char('x')));
    d.accept();
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(prompts.LastMessage(), "Please enter no more than 254 characters.");
    EXPECT_EQ(d.Text(), "before");
    EXPECT_EQ(d.focusWidget(), d.TextEdit());

    // Text that the label's encoding cannot hold is refused the same way; only the "cannot hold"
    // wording of the message is matched.
    d.TextEdit()->setPlainText(QString::fromUtf8("\xCE\xB1\xCE\xB2"));
    d.accept();
    EXPECT_TRUE(d.isVisible());
    EXPECT_NE(prompts.LastMessage().find("cannot hold"), std::string::npos);
    EXPECT_EQ(d.Text(), "before");

    // Exactly 254 characters is accepted, and no third message is added.
    d.TextEdit()->setPlainText(QString(254, QLatin1Char('y')));
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Text(), std::string(254, 'y'));
    EXPECT_EQ(prompts.messages.size(), 2u);
}

TEST(LabelEntry, FontButtonKeepsTheCallersFontOnCancelAndMergesOnOk) {
    const platform::LogFontA record = OddRecord();
    const platform::ColorRef colour = platform::Rgb(0, 128, 255);
    CLabelEntry d("x", record, 0);
    d.SetColour(colour);
    int asked = 0;
    // The chooser stands in for the font dialog: it gets the parent, the font built from the
    // record and the current colour, and returns nullopt for Cancel.
    d.SetFontChooser([&](QWidget*, const QFont& font, const QColor& c) -> std::optional<CLabelEntry::FontChoice> {
        ++asked;
        EXPECT_EQ(c, ToQColor(colour));
        EXPECT_EQ(FontPixelHeight(font), FontPixelHeight(ToQFont(record)));
        return std::nullopt;
    });
    d.show();
    QTest::mouseClick(d.FontButton(), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    // On Cancel the record and colour stay exactly as the caller set them.
    EXPECT_EQ(d.FontRecord(), record);
    EXPECT_EQ(d.Colour(), colour);

    d.SetFontChooser([](QWidget*, const QFont& font, const QColor&) -> std::optional<CLabelEntry::FontChoice> {
        QFont f = font;
        f.setStrikeOut(true);
        // A strike-out choice is merged into the record so that only strikeOut changes, and the
        // choice's colour replaces the old one.
        return CLabelEntry::FontChoice{f, QColor(255, 0, 0)};
    });
    QTest::mouseClick(d.FontButton(), Qt::LeftButton);
    platform::LogFontA expected = record;
    expected.strikeOut = 1;
    EXPECT_EQ(d.FontRecord(), expected);
    EXPECT_EQ(d.Colour(), platform::Rgb(255, 0, 0));
}

TEST(LabelEntry, EnterIsOkAndCtrlEnterStartsALine) {
    CLabelEntry d;
    d.show();
    d.activateWindow();
    QTest::keyClicks(d.TextEdit(), QStringLiteral("ab"));
    // Ctrl+Enter inserts a line break in the edit box, while plain Enter below is taken as OK; the
    // break is stored as CRLF.
    QTest::keyClick(d.TextEdit(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(d.TextEdit(), QStringLiteral("c"));
    EXPECT_TRUE(d.isVisible());
    QTest::keyClick(d.TextEdit(), Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Text(), "ab\r\nc");
}

TEST(LabelEntry, TypingReplacesTheOfferedText) {
    CLabelEntry d("vowel A", platform::LogFontA{}, 0);
    d.show();
    d.activateWindow();
    // The offered text starts fully selected, so the first key typed replaces all of it.
    EXPECT_EQ(d.TextEdit()->textCursor().selectedText(), QStringLiteral("vowel A"));
    QTest::keyClicks(d.TextEdit(), QStringLiteral("onset1"));
    QTest::keyClick(d.TextEdit(), Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Text(), "onset1");
}

}  // namespace
}  // namespace vocomet
