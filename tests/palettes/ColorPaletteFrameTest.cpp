/*
 * Builds a colour palette and a tool palette over one colour manager and checks that a colour
 * change made in one place reaches the others. Edits enter through slider texts, web fields, the
 * picker, buttons and menu items; results are read from the manager's active colour, the other
 * pages' texts and both swatch panels. The manager is published through the global ColorManager
 * before the frames are built, and ColorPaletteHooks supplies answers about the brush, editing and
 * pointer actions. Sliders 0 to 2 are RGB, 3 to 5 HSL and 6 to 9 CMYK; the web fields have their
 * own indexes 0 to 2.
 */
#include "palettes/ColorPaletteFrameUnit.h"

#include "CVControls/CVColorPicker.h"
#include "CVControls/CVColorSelector.h"
#include "CVControls/CVCustomizeBevel.h"
#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVSpinEditEx.h"
#include "foundation/CVSecretStore.h"
#include "foundation/PreferencesManager.h"
#include "palettes/ToolPaletteFrameUnit.h"
#include "presets/ColorManager.h"

#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The manager is declared before the frames, so it is destroyed after them and outlives their use
// of it.
class ColorPaletteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The frames take no manager as an argument, so the global has to be set before either is
        // constructed.
        ColorManager = &m_Colors;
        m_Tools = std::make_unique<TToolPaletteFrame>();
        m_Frame.reset();
    m_Frame = std::make_unique<TColorPaletteFrame>();
    }
    // The frames go while ColorManager still points at a live manager. The hooks are global and
    // some capture a test's locals by reference, so they are emptied before the next test starts.
    void TearDown() override
    {
        m_Frame.reset();
        m_Tools.reset();
        ColorPaletteHooks = TColorPaletteHooks {};
        ColorManager = nullptr;
    }

    // The manager holds separate channels; the conversion packs them with red highest, so 11, 22,
    // 33 compares as 0x112233.
    TEngineColor Active() const { return TripleToEngineColor(m_Colors.GetActiveColor()); }
    QString Text(int32_t slider) const { return m_Frame->Slider(slider)->text(); }
    // Reads consecutive sliders whether or not their page is showing: Texts(6, 4) gives C, M, Y
    // and K.
    QStringList Texts(int32_t first, int32_t count) const
    {
        QStringList texts;
        for (int32_t i = first; i < first + count; ++i)
            texts << Text(i);
        return texts;
    }
    QStringList WebTexts() const
    {
        return {m_Frame->WebSlider(0)->text(), m_Frame->WebSlider(1)->text(), m_Frame->WebSlider(2)->text()};
    }

    TCVColorManager m_Colors;
    std::unique_ptr<TToolPaletteFrame> m_Tools;
    std::unique_ptr<TColorPaletteFrame> m_Frame;
};

} // namespace

TEST(WebChannel, TextsGiveTheLowByteAndEmptyOrInvalidGiveZero)
{
    // Only the low byte counts: 1FF is 511 and gives 255, 100 is 256 and gives 0. A sign, a space
    // or one wrong character makes the whole text zero instead of giving a partial number.
    const std::pair<const char*, int> cases[] = {
        {"1FF", 255}, {"", 0}, {"0", 0}, {"ff", 255}, {"A", 10}, {"100", 0}, {"7B", 123},
        {"zz", 0},    {"-1", 0}, {"+1", 0}, {" 1", 0}, {"FFFFFFFF", 255}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(WebChannelValue(QString::fromLatin1(text)), value) << text;
    // The way back writes upper case without padding, so 10 becomes A and not 0A.
    EXPECT_EQ(WebChannelText(0), QStringLiteral("0"));
    EXPECT_EQ(WebChannelText(255), QStringLiteral("FF"));
    EXPECT_EQ(WebChannelText(10), QStringLiteral("A"));
}

TEST_F(ColorPaletteTest, WebFieldsSetTheColourAndAnEmptiedFieldShowsZeroOnTheNextChange)
{
    m_Colors.SetActiveColor(TEngineColor(0x112233));
    EXPECT_EQ(WebTexts(), QStringList({"11", "22", "33"}));
    m_Frame->WebSlider(0)->setText(QStringLiteral("1FF"));
    // The low byte of 1FF replaces red alone, taking 0x112233 to 0xFF2233.
    EXPECT_EQ(Active(), TEngineColor(0xFF2233));
    // The typed text stays; the other pages follow.
    EXPECT_EQ(m_Frame->WebSlider(0)->text(), QStringLiteral("1FF"));
    EXPECT_EQ(Texts(0, 3), QStringList({"255", "34", "51"}));
    // Clearing counts as zero at once, so green drops from 22 to 00, but the field being edited is
    // not filled in under the user's cursor.
    m_Frame->WebSlider(1)->clear();
    EXPECT_EQ(Active(), TEngineColor(0xFF0033));
    EXPECT_EQ(m_Frame->WebSlider(1)->text(), QString());
    m_Frame->WebSlider(2)->setText(QStringLiteral("4"));
    EXPECT_EQ(Active(), TEngineColor(0xFF0004));
    // The edit of the third field turns the empty second one into 0, while 1FF is left alone and
    // not shortened to FF.
    EXPECT_EQ(WebTexts(), QStringList({"1FF", "0", "4"}));
    // A change from elsewhere rewrites every field.
    m_Colors.SetActiveColor(TEngineColor(0x0A0B0C));
    EXPECT_EQ(WebTexts(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(Texts(0, 3), QStringList({"10", "11", "12"}));
}

TEST_F(ColorPaletteTest, WebFieldsTakeOnlyHexadecimalDigitsWhileEditsAreAllowed)
{
    QLineEdit* edit = m_Frame->WebSlider(0);
    edit->clear();
    // Key events take the keyboard path, which the setText calls of the other tests do not. Of
    // these five characters only 1 and F get through.
    QTest::keyClicks(edit, QStringLiteral("1g-Fz"));
    EXPECT_EQ(edit->text(), QStringLiteral("1F"));
    // Backspace is no hexadecimal digit, yet it must pass the key filter.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    bool allowed = false;
    // The hook reads the local by reference, so flipping it later changes the answer without
    // installing a new hook. The same key is refused first and taken afterwards, so permission is
    // asked anew for a later key.
    ColorPaletteHooks.AllowEdit = [&allowed] { return allowed; };
    QTest::keyClicks(edit, QStringLiteral("2"));
    EXPECT_EQ(edit->text(), QStringLiteral("1"));
    allowed = true;
    QTest::keyClicks(edit, QStringLiteral("2"));
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
}

TEST_F(ColorPaletteTest, CMYKValuesStayAsTyped)
{
    m_Frame->SetPage(TColorPaletteFrame::PageCMYK);
    // Starting from a colour other than black makes the first case a real change.
    m_Colors.SetActiveColor(TEngineColor(0x336699));
    struct Case
    {
        int C, M, Y, K;
    };
    // Both map to black; the CMYK page keeps what was typed.
    for (const Case& c : {Case{0, 0, 0, 100}, Case{50, 40, 30, 100}}) {
        const int values[] = {c.C, c.M, c.Y, c.K};
        // Every setText is applied straight away, so the colour passes through intermediate values
        // until K arrives last.
        for (int i = 0; i < 4; ++i)
            m_Frame->Slider(6 + i)->setText(QString::number(values[i]));
        // K at 100 leaves every channel dark whatever C, M and Y are. Recomputing the page from
        // this black would lose 50, 40, 30.
        EXPECT_EQ(Active(), TEngineColor(0x000000));
        EXPECT_EQ(Texts(6, 4), QStringList({QString::number(c.C), QString::number(c.M), QString::number(c.Y),
                                            QString::number(c.K)}));
        EXPECT_EQ(Texts(0, 3), QStringList({"0", "0", "0"}));
        EXPECT_EQ(WebTexts(), QStringList({"0", "0", "0"}));
        // The lock has to be back at zero after the edits, or taking and releasing it did not
        // balance.
        EXPECT_EQ(m_Frame->CMYKLock(), 0);
    }
    // A colour from elsewhere rewrites the CMYK page.
    m_Colors.SetActiveColor(TEngineColor(0xFF0000));
    // Pure red needs no cyan and no black but full magenta and yellow.
    EXPECT_EQ(Texts(6, 4), QStringList({"0", "100", "100", "0"}));
}

TEST_F(ColorPaletteTest, HSLValuesStayAsTypedAndAreShownTruncated)
{
    m_Frame->Slider(3)->setText(QStringLiteral("359"));
    m_Frame->Slider(4)->setText(QStringLiteral("100"));
    m_Frame->Slider(5)->setText(QStringLiteral("50"));
    // HSLToRGB takes the hue in degrees but saturation and lightness as fractions, so 100 and 50
    // percent become 1.0 and 0.5.
    const TRGBTriple expected = HSLToRGB(359.0f, 1.0f, 0.5f);
    EXPECT_EQ(Active(), TripleToEngineColor(expected));
    EXPECT_EQ(Texts(0, 3), QStringList({QString::number(expected.Red), QString::number(expected.Green),
                                        QString::number(expected.Blue)}));
    EXPECT_EQ(Texts(3, 3), QStringList({"359", "100", "50"}));
    EXPECT_EQ(m_Frame->UpdateLock(), 0);
    // Lightness 127/255 = 0.498 shows as 49 (truncated, not rounded); hue
    // 30.1 as 30.
    m_Colors.SetActiveColor(TEngineColor(0xFE0000));
    // Lightness is the mean of the largest and smallest channel, here (254 + 0) / 2 = 127.
    EXPECT_EQ(Text(5), QStringLiteral("49"));
    m_Colors.SetActiveColor(TEngineColor(0xFF8000));
    // With red highest and blue at zero the hue is 60 * 128 / 255, about 30.1 degrees.
    EXPECT_EQ(Text(3), QStringLiteral("30"));
}

TEST_F(ColorPaletteTest, RGBEditsSetTheColourAndThePickerAndSwatchesTakeItRedLow)
{
    m_Frame->Slider(0)->setText(QStringLiteral("10"));
    m_Frame->Slider(1)->setText(QStringLiteral("20"));
    m_Frame->Slider(2)->setText(QStringLiteral("30"));
    EXPECT_EQ(Active(), TEngineColor(0x0A141E));
    EXPECT_EQ(WebTexts(), QStringList({"A", "14", "1E"}));
    EXPECT_EQ(Texts(0, 3), QStringList({"10", "20", "30"}));
    // Class colours keep red in the low byte, so this is 0x1E140A while the engine colour of the
    // same channels is 0x0A141E. Mixing the two up swaps red and blue.
    const TClassColor classColour = 10 | 20 << 8 | 30 << 16;
    EXPECT_EQ(m_Frame->ColorPicker()->Color(), classColour);
    EXPECT_EQ(m_Frame->ColorSelector()->FrontColor(), classColour);
    EXPECT_EQ(m_Tools->ColorSelector()->FrontColor(), classColour);
    // The edits touch the foreground only; the background swatch stays white.
    EXPECT_EQ(m_Tools->ColorSelector()->BackColor(), TClassColor(0xFFFFFF));
    // The picker's colour goes the other way.
    m_Frame->ColorPicker()->SetColor(TClassColor(0x0000FF)); // red
    EXPECT_EQ(Active(), TEngineColor(0xFF0000));
    EXPECT_EQ(Texts(0, 3), QStringList({"255", "0", "0"}));
}

TEST_F(ColorPaletteTest, ActiveSlotSwapAndVariationReachBothSwatchPanels)
{
    m_Colors.SetForegroundColor(TEngineColor(0x010203));
    m_Colors.SetBackgroundColor(TEngineColor(0x040506));
    m_Frame->ColorSelector()->SetActiveColor(1);
    // The handler is called directly after the selector's slot is set, which takes the place of a
    // click on the background swatch.
    m_Frame->ColorSelectorActiveColorChange();
    EXPECT_EQ(m_Colors.ActiveSlot(), csBackground);
    EXPECT_EQ(m_Tools->ColorSelector()->ActiveColor(), 1);
    // The pages follow the active slot, so they now show the background 0x040506.
    EXPECT_EQ(Texts(0, 3), QStringList({"4", "5", "6"}));
    // The colour palette's swap asks first.
    ColorPaletteHooks.AllowEdit = [] { return false; };
    m_Frame->SwapColorsBtnClick();
    EXPECT_EQ(TripleToEngineColor(m_Colors.Foreground()), TEngineColor(0x010203));
    // An empty hook counts as permission, so the next swap goes through.
    ColorPaletteHooks.AllowEdit = {};
    m_Frame->SwapColorsBtnClick();
    EXPECT_EQ(TripleToEngineColor(m_Colors.Foreground()), TEngineColor(0x040506));
    // The former background 0x040506 is now in front, with its bytes reversed as a class colour.
    EXPECT_EQ(m_Tools->ColorSelector()->FrontColor(), TClassColor(0x060504));
    m_Colors.SetOption(true);
    EXPECT_TRUE(m_Frame->ColorSelector()->FrontNoise());
    EXPECT_TRUE(m_Tools->ColorSelector()->FrontNoise());
    m_Colors.SetOption(false);
    EXPECT_FALSE(m_Tools->ColorSelector()->FrontNoise());
}

TEST_F(ColorPaletteTest, CloneColourModeFadesTheControlsAndTellsTheBrush)
{
    std::vector<bool> shown;
    bool brushClone = false;
    uint32_t mask = 0;
    // Every call is recorded, so the number and order of the calls can be compared at the end.
    ColorPaletteHooks.ShowCloneSettingsButton = [&](bool visible) { shown.push_back(visible); };
    ColorPaletteHooks.SetCurrentBrushCloneColor = [&](bool on) { brushClone = on; };
    ColorPaletteHooks.CurrentMethodMask = [&] { return mask; };
    m_Frame->CloneModeBtn()->click();
    EXPECT_TRUE(m_Colors.CloneColorMode());
    EXPECT_TRUE(brushClone);
    EXPECT_EQ(m_Frame->ColorPicker()->Alpha(), 128);
    EXPECT_EQ(m_Frame->ColorSelector()->Alpha(), 128);
    EXPECT_EQ(m_Tools->ColorSelector()->Alpha(), 128);
    m_Frame->CloneModeBtn()->click();
    EXPECT_FALSE(brushClone);
    EXPECT_EQ(m_Frame->ColorPicker()->Alpha(), 255);
    EXPECT_EQ(m_Tools->ColorSelector()->Alpha(), 255);
    mask = 1u << 19;
    m_Colors.SetCloneColorMode(false);
    // The two clicks give true and false. The last call finds the mode already off but still
    // notifies, and bit 19 of the method mask alone is enough to show the button.
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true}));

    // The brush's flag comes back into the button and the manager.
    ColorPaletteHooks.CurrentBrushCloneColor = [] { return true; };
    // Both were off before this call, so the set states below can only come from the hook's
    // answer.
    m_Frame->UpdateColors();
    EXPECT_TRUE(m_Frame->CloneModeBtn()->isChecked());
    EXPECT_TRUE(m_Colors.CloneColorMode());
}

TEST_F(ColorPaletteTest, PagesStyleAndMenuFollowTheSettingsAcrossARestart)
{
    TCVPreferencesManager preferences;
    PreferencesManager = &preferences;
    // The fixture built its frame before these preferences were in place, so a new one is needed
    // that starts with them.
    m_Frame.reset();
    m_Frame = std::make_unique<TColorPaletteFrame>();
    EXPECT_EQ(m_Frame->SlidersNotebook()->currentIndex(), TColorPaletteFrame::PageRGB);
    EXPECT_EQ(m_Frame->SlidersFrameBox()->height(), 72);
    EXPECT_EQ(m_Frame->SlidersNotebook()->height(), 69);
    m_Frame->MenuItem(QStringLiteral("MenuCMYKSlider"))->trigger();
    m_Frame->MenuItem(QStringLiteral("MenuRectangle"))->trigger();
    // The CMYK page has a fourth slider and gets 6 pixels more than the RGB page; the box stays 3
    // higher than the notebook in both cases.
    EXPECT_EQ(m_Frame->SlidersFrameBox()->height(), 78);
    EXPECT_EQ(m_Frame->SlidersNotebook()->height(), 75);
    EXPECT_EQ(m_Frame->ColorPicker()->Style(), psBox);
    // The menu is never really opened, so the signal is emitted by hand to bring check marks and
    // enabled states up to date.
    emit m_Frame->ColorPopupMenu()->aboutToShow();
    EXPECT_TRUE(m_Frame->MenuItem(QStringLiteral("MenuCMYKSlider"))->isChecked());
    EXPECT_FALSE(m_Frame->MenuItem(QStringLiteral("MenuRGBSlider"))->isChecked());
    EXPECT_TRUE(m_Frame->MenuItem(QStringLiteral("MenuRectangle"))->isChecked());
    EXPECT_FALSE(m_Frame->MenuItem(QStringLiteral("MenuTriangle"))->isChecked());
    ColorPaletteHooks.PointerActionRunning = [] { return true; };
    emit m_Frame->ColorPopupMenu()->aboutToShow();
    EXPECT_FALSE(m_Frame->MenuItem(QStringLiteral("MenuWebSlider"))->isEnabled());
    ColorPaletteHooks.PointerActionRunning = {};

    // Assigning alone would build the new frame while the old one still lives. Releasing the old
    // one first lets the new one start from the settings it leaves behind.
    m_Frame.reset();
    m_Frame = std::make_unique<TColorPaletteFrame>();
    EXPECT_EQ(m_Frame->SlidersNotebook()->currentIndex(), TColorPaletteFrame::PageCMYK);
    EXPECT_EQ(m_Frame->SlidersFrameBox()->height(), 78);
    EXPECT_EQ(m_Frame->ColorPicker()->Style(), psBox);
    m_Frame->MenuItem(QStringLiteral("MenuWebSlider"))->trigger();
    m_Frame->MenuItem(QStringLiteral("MenuTriangle"))->trigger();
    m_Frame.reset();
    m_Frame = std::make_unique<TColorPaletteFrame>();
    EXPECT_EQ(m_Frame->SlidersNotebook()->currentIndex(), TColorPaletteFrame::PageWeb);
    EXPECT_EQ(m_Frame->ColorPicker()->Style(), psTriangle);
    // The value is read only after the palette is gone; 2 belongs to the web page chosen last.
    m_Frame.reset();
    EXPECT_EQ(preferences.ReadInteger(QStringLiteral("PalettesWindow"), QStringLiteral("ColorActiveSlider"), -1), 2);
    // The preferences are local to this test, so the global must not keep pointing at them once it
    // ends.
    PreferencesManager = nullptr;
}

TEST_F(ColorPaletteTest, TheColourManagerIsUnhookedWithThePalette)
{
    // The manager outlives the palette, so a callback left behind would call into a freed frame.
    m_Frame.reset();
    EXPECT_FALSE(bool(m_Colors.OnColorChange));
    EXPECT_FALSE(bool(m_Colors.OnSwap));
    EXPECT_FALSE(bool(m_Colors.OnActiveSlotChange));
    EXPECT_FALSE(bool(m_Colors.OnCloneColorModeChange));
    EXPECT_FALSE(bool(m_Colors.OnOptionChange));
    m_Colors.SetActiveColor(TEngineColor(0x123456)); // reaches nothing freed
}
