/*
 * Checks that the colour dialog keeps its number edits, web value, picker and preview panels in
 * step. A colour enters through SetInitialColor, an edit, the web field, the picker or the
 * original-colour panel, and the tests then read the other places to see that it arrived. The
 * field being typed in is the exception: it keeps its text while the rest follow. The last tests
 * look outwards, to the colour set library, the modal entry point ShowColorDialog and the hooks
 * for colour reports and picker style. Both the library pointer and the hooks are global, so each
 * test that sets one puts it back.
 */
#include "dialogs/ColorSelectorFormUnit.h"

#include "CVControls/CVSpinEdit.h"
#include "dialogs/NewImageFormUnit.h"
#include "presets/ColorSetLib.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <ostream>

// Lets failed checks print the text in quotes. It stands outside the unnamed namespace because
// gtest finds it through the namespace of QString, which is the global one.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Red sits in the lowest byte: Rgb(255, 128, 0) is 0x0080FF, while the web field shows the same
// colour with red first, as ff8000.
TColor Rgb(uint8_t red, uint8_t green, uint8_t blue)
{
    return TColor(int32_t(red | (green << 8) | (blue << 16)));
}

// Holds the texts and not numbers, so an emptied field and leading zeros such as 0000ff can be
// told apart.
struct TShownValues
{
    QString R, G, B, H, S, L, Web;
};

TShownValues Shown(const TColorSelectorForm& form)
{
    // The values are matched by position, so their order has to be that of the members of
    // TShownValues.
    return {form.REdit->text(), form.GEdit->text(), form.BEdit->text(), form.HEdit->text(),
            form.SEdit->text(), form.LEdit->text(), form.WebEdit->text()};
}

// Types at the cursor and replaces nothing, so a caller that wants just this text clears the edit
// first.
void TypeInto(QWidget* edit, const QString& text)
{
    edit->setFocus();
    QTest::keyClicks(edit, text);
}

} // namespace

TEST(ColorSelectorForm, OpeningColourFillsEveryField)
{
    struct Case
    {
        TColor Colour;
        TShownValues Expected;
    } cases[] = {
        {Rgb(255, 128, 0), {"255", "128", "0", "30", "100", "50", "ff8000"}},
        {Rgb(255, 255, 255), {"255", "255", "255", "0", "0", "100", "ffffff"}},
        {Rgb(0, 0, 0), {"0", "0", "0", "0", "0", "0", "000000"}},
        {Rgb(0, 0, 255), {"0", "0", "255", "240", "100", "50", "0000ff"}},
        // Lightness 50.2 % and a hue of 210 degrees.
        {Rgb(1, 128, 255), {"1", "128", "255", "210", "100", "50", "0180ff"}},
    };
    // The last row is the one that tests rounding. Blue is the largest channel, so the hue is 240
    // + 60 * (1 - 128) / 254 = 210, and the lightness (1 + 255) / 510 = 50.2 % is shown as 50.
    for (const Case& c : cases) {
        TColorSelectorForm form;
        form.SetInitialColor(c.Colour);
        const TShownValues shown = Shown(form);
        EXPECT_EQ(shown.R, c.Expected.R);
        EXPECT_EQ(shown.G, c.Expected.G);
        EXPECT_EQ(shown.B, c.Expected.B);
        EXPECT_EQ(shown.H, c.Expected.H);
        EXPECT_EQ(shown.S, c.Expected.S);
        EXPECT_EQ(shown.L, c.Expected.L);
        EXPECT_EQ(shown.Web, c.Expected.Web);
        EXPECT_EQ(form.CurrentColor(), c.Colour);
        EXPECT_EQ(form.OriginalColorPanel->Color(), c.Colour);
        EXPECT_EQ(form.PreviewColorPanel->Color(), c.Colour);
        // Filling one field from another must not set off a further round. Once the colour is in,
        // the nesting count has to be back at 0 and the web update switched on again.
        EXPECT_EQ(form.NestingCount(), 0);
        EXPECT_TRUE(form.WebUpdate());
    }
}

TEST(ColorSelectorForm, PromptAndAddSwatchButton)
{
    TColorSelectorForm form;
    const QString before = form.Label1->text();
    // An empty prompt leaves the label's text as it was.
    form.SetPromptText(QString());
    EXPECT_EQ(form.Label1->text(), before);
    form.SetPromptText(QStringLiteral("Papierfarbe:"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Papierfarbe:"));
    // A child of a hidden window does not count as visible, so without show() the check after
    // SetAddSwatchVisible(true) would fail.
    form.show();
    form.SetAddSwatchVisible(false);
    EXPECT_FALSE(form.AddSwatchBtn->isVisible());
    form.SetAddSwatchVisible(true);
    EXPECT_TRUE(form.AddSwatchBtn->isVisible());
}

TEST(ColorSelectorForm, TypedWebValueIsKeptUntilThePickerChanges)
{
    TColorSelectorForm form;
    form.SetInitialColor(Rgb(255, 128, 0));
    form.show();
    form.WebEdit->clear();
    // Typed in capitals on purpose: the form writes the web value in small letters, so the
    // capitals still being there show that it did not overwrite the field.
    TypeInto(form.WebEdit, QStringLiteral("00FF00"));
    EXPECT_EQ(form.WebEdit->text(), QStringLiteral("00FF00"));
    EXPECT_EQ(form.CurrentColor(), Rgb(0, 255, 0));
    EXPECT_EQ(form.GEdit->text(), QStringLiteral("255"));
    EXPECT_EQ(form.HEdit->text(), QStringLiteral("120"));
    EXPECT_TRUE(form.WebUpdate());
    // A later change from the picker writes the web value again.
    form.ColorPicker->SetColor(static_cast<TClassColor>(Rgb(16, 32, 48)));
    // 16, 32 and 48 are 10, 20 and 30 in hexadecimal.
    EXPECT_EQ(form.WebEdit->text(), QStringLiteral("102030"));
}

TEST(ColorSelectorForm, WebEditFiltersTypingButNotPasting)
{
    TColorSelectorForm form;
    form.SetInitialColor(Rgb(0, 0, 0));
    form.show();
    form.WebEdit->setFocus();
    form.WebEdit->setCursorPosition(6);
    // None of the five characters is a hexadecimal digit, so the field stays as it is.
    QTest::keyClicks(form.WebEdit, QStringLiteral("#gG z"));
    EXPECT_EQ(form.WebEdit->text(), QStringLiteral("000000"));
    QTest::keyClick(form.WebEdit, Qt::Key_Backspace);
    EXPECT_EQ(form.WebEdit->text(), QStringLiteral("00000"));
    QTest::keyClicks(form.WebEdit, QStringLiteral("aF9"));
    // Eight characters are accepted, so the rejection above came from the characters and not from
    // a length limit.
    EXPECT_EQ(form.WebEdit->text(), QStringLiteral("00000aF9"));

    // Ctrl+C copies the selection, Ctrl+V pastes whatever the clipboard holds.
    form.WebEdit->setText(QStringLiteral("123456"));
    form.WebEdit->setSelection(0, 3);
    QTest::keyClick(form.WebEdit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("123"));
    QApplication::clipboard()->setText(QStringLiteral("#zz!"));
    form.WebEdit->setText(QString());
    // The pasted text contains no hexadecimal digit at all and still goes in unchanged; the filter
    // applies to typed characters.
    QTest::keyClick(form.WebEdit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form.WebEdit->text(), QStringLiteral("#zz!"));
    // Other control characters (Ctrl+X, Ctrl+A) do nothing.
    form.WebEdit->selectAll();
    // With everything selected, a working cut would empty the field.
    QTest::keyClick(form.WebEdit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(form.WebEdit->text(), QStringLiteral("#zz!"));
}

TEST(ColorSelectorForm, EmptiedEditStaysEmptyWhileOthersFollow)
{
    // One edit from the red, green and blue group and one from the hue, saturation and lightness
    // group, since each group is filled from a different form of the colour.
    for (const char* name : {"GEdit", "SEdit"}) {
        TColorSelectorForm form;
        form.SetInitialColor(Rgb(255, 128, 0));
        form.show();
        auto* emptied = form.findChild<TCVSpinEdit*>(QString::fromLatin1(name));
        ASSERT_NE(emptied, nullptr);
        emptied->setFocus();
        emptied->selectAll();
        QTest::keyClick(emptied, Qt::Key_Backspace);
        EXPECT_TRUE(emptied->text().isEmpty()) << name;
        // The change comes from the picker, not from the emptied edit. Pure blue would put a new
        // value into each of the two edits, so an empty text shows that the edit was left alone.
        form.ColorPicker->SetColor(static_cast<TClassColor>(Rgb(0, 0, 255)));
        EXPECT_TRUE(emptied->text().isEmpty()) << name;
        EXPECT_EQ(form.REdit->text(), QStringLiteral("0"));
        EXPECT_EQ(form.BEdit->text(), QStringLiteral("255"));
        EXPECT_EQ(form.HEdit->text(), QStringLiteral("240"));
        EXPECT_EQ(form.WebEdit->text(), QStringLiteral("0000ff"));
    }
}

TEST(ColorSelectorForm, EditsDriveThePicker)
{
    TColorSelectorForm form;
    form.SetInitialColor(Rgb(255, 128, 0));
    form.show();
    form.REdit->SetIntValue(10);
    EXPECT_EQ(form.CurrentColor(), Rgb(10, 128, 0));
    EXPECT_EQ(form.WebEdit->text(), QStringLiteral("0a8000"));
    EXPECT_EQ(TColor(form.ColorPicker->Color()), Rgb(10, 128, 0));

    // Hue 240, saturation 100, lightness 50: pure blue; the HSL edits come
    // back from the resulting colour.
    form.HEdit->SetIntValue(240);
    form.SEdit->SetIntValue(100);
    form.LEdit->SetIntValue(50);
    // Checked after all three edits are set, because each one already changes the colour and the
    // steps between are not pure blue.
    EXPECT_EQ(form.CurrentColor(), Rgb(0, 0, 255));
    EXPECT_EQ(form.REdit->text(), QStringLiteral("0"));
    EXPECT_EQ(form.BEdit->text(), QStringLiteral("255"));
    EXPECT_EQ(form.HEdit->text(), QStringLiteral("240"));

    // The opening colour comes back with a click on its panel.
    form.OriginalColorPanelClick();
    EXPECT_EQ(form.CurrentColor(), Rgb(255, 128, 0));
    const TShownValues shown = Shown(form);
    EXPECT_EQ(shown.R, QStringLiteral("255"));
    EXPECT_EQ(shown.G, QStringLiteral("128"));
    EXPECT_EQ(shown.H, QStringLiteral("30"));
    EXPECT_EQ(shown.Web, QStringLiteral("ff8000"));
}

TEST(ColorSelectorForm, AddSwatchAppendsToTheColourSet)
{
    TCVColorSetLibrary set;
    // The form adds to the library behind the global pointer, so the test puts its own there. The
    // old one goes back before the first ASSERT, which would leave the test early.
    TCVColorSetLibrary* saved = ColorSetLibrary;
    ColorSetLibrary = &set;
    TColorSelectorForm form;
    form.SetInitialColor(Rgb(255, 128, 0));
    form.AddSwatchBtn->click();
    ColorSetLibrary = saved;
    ASSERT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.Colors()[0], (TCVColorSetEntry {255, 128, 0}));
    set.Clear();
}

TEST(ColorSelectorForm, ShowColorDialogKeepsTheColourOnCancel)
{
    struct Case
    {
        Qt::Key Key;
        bool Expected;
    } cases[] = {{Qt::Key_Return, true}, {Qt::Key_Escape, false}};
    for (const Case& c : cases) {
        TColor colour = Rgb(255, 128, 0);
        // Queued before the call below blocks and run by the dialog's own event loop. The
        // references it captures stay valid because ShowColorDialog does not return before the
        // dialog is closed.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TColorSelectorForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            // Changes the colour first, so that cancelling has something to discard: red goes from
            // 255 to 1, and after Escape the caller's variable must still hold 255.
            form->REdit->SetIntValue(1);
            QTest::keyClick(form->REdit, c.Key);
            // Closes the dialog if the key did not, so a failure shows up as a wrong result and
            // not as a test that hangs.
            if (form->isVisible())
                form->reject();
        });
        EXPECT_EQ(ShowColorDialog(nullptr, QStringLiteral("Farbe wählen:"), true, colour), c.Expected);
        EXPECT_EQ(colour, c.Expected ? Rgb(1, 128, 0) : Rgb(255, 128, 0));
    }
}

TEST(ColorSelectorForm, PickerMouseMoveReportsToTheInfoPalette)
{
    struct Report
    {
        uint8_t R, G, B;
        bool Shown;
    };
    std::vector<Report> reports;
    // The hook holds a reference to the local list and is therefore cleared before the list goes
    // out of scope.
    ColorSelectorFormHooks.ShowColorValues = [&](uint8_t r, uint8_t g, uint8_t b, bool shown) {
        reports.push_back({r, g, b, shown});
    };
    TColorSelectorForm form;
    // Calls the handler directly with the packed value 1 + 2 * 256 + 3 * 65536, which has to
    // arrive at the hook as three separate bytes.
    form.ColorPickerColorPickerMouseMove(true, static_cast<int32_t>(Rgb(1, 2, 3)));
    form.ColorPickerColorPickerMouseMove(false, 0);
    ColorSelectorFormHooks.ShowColorValues = nullptr;
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].R, 1);
    EXPECT_EQ(reports[0].G, 2);
    EXPECT_EQ(reports[0].B, 3);
    EXPECT_TRUE(reports[0].Shown);
    // For the report with false the colour bytes are left unchecked; the flag is what matters
    // there.
    EXPECT_FALSE(reports[1].Shown);
}

TEST(ColorSelectorForm, PickerTakesThePaletteStyle)
{
    // The hook is set while the first form is built and cleared before the second. Both styles are
    // read afterwards, so the first form has to have kept the style it was built with, and without
    // a hook psTriangle applies.
    ColorSelectorFormHooks.PickerStyle = [] { return psBox; };
    TColorSelectorForm boxed;
    ColorSelectorFormHooks.PickerStyle = nullptr;
    TColorSelectorForm plain;
    EXPECT_EQ(boxed.ColorPicker->Style(), psBox);
    EXPECT_EQ(plain.ColorPicker->Style(), psTriangle);
}
