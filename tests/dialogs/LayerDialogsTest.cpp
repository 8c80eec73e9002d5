/*
 * Drives the layer dialogs through their own widgets and checks what the getters and the event
 * then report: colour labels, cleaned names, opacity, blend mode and lock flags. Two globals stand
 * in for the rest of the program, LayerDialogSelectColorHook for the colour choice and
 * LayerPropertiesFormServices for playback. They outlive a test, so a test that sets them has to
 * clear them again before it returns.
 */
#include "dialogs/LayerColorLabelControls.h"
#include "dialogs/LayerPropertiesFormUnit.h"
#include "dialogs/LockAllGroupedLayersFormUnit.h"
#include "dialogs/NewLayerFormUnit.h"
#include "dialogs/NewLayerGroupFormUnit.h"

#include "CVControls/CVSpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Answers the colour choice with a fixed colour.
struct TPickColour {
    explicit TPickColour(TRGBTriple colour)
    {
        // The colour is captured by value, so the hook holds no reference to this object;
        // returning true reports an accepted choice.
        LayerDialogSelectColorHook = [colour](const QString&, TRGBTriple& c) {
            c = colour;
            return true;
        };
    }
    // Clearing the hook at the end of the scope matters within the same test too: the later panel
    // click relies on finding none and counts as cancelled.
    ~TPickColour() { LayerDialogSelectColorHook = nullptr; }
};

} // namespace

TEST(LayerDialogs, PickedColourAndListEntries)
{
    TNewLayerGroupForm form;
    TLayerColorLabelControls* c = form.ColorLabel();
    EXPECT_FALSE(c->LayerColorBackground()->isVisibleTo(&form)) << "entry 0 shows no colour";
    {
        TPickColour pick({30, 20, 10}); // blue, green, red
        c->LayerColorPanelClick();
    }
    EXPECT_EQ(c->LayerColorBox()->currentIndex(), kLayerColorLabelCount - 1);
    // The panel value keeps blue in the high byte and red in the low one: 30, 20, 10 become 1E,
    // 14, 0A.
    EXPECT_EQ(c->PanelColor(), 0x1E140Au);
    // MakeLayerColorLabel takes the flag, then red, green and blue, the reverse order of the
    // triple above.
    EXPECT_EQ(form.GetColorLabel(), MakeLayerColorLabel(1, 10, 20, 30));
    // Another entry shows its own colour; the last one the picked colour again.
    c->LayerColorBox()->setCurrentIndex(2);
    EXPECT_EQ(c->PanelColor(), LayerColorLabelColor(GetLayerColorLabel(2)));
    EXPECT_TRUE(c->LayerColorBackground()->isVisibleTo(&form));
    EXPECT_EQ(form.GetColorLabel(), GetLayerColorLabel(2));
    c->LayerColorBox()->setCurrentIndex(kLayerColorLabelCount - 1);
    EXPECT_EQ(c->PanelColor(), 0x1E140Au);
    // A cancelled choice changes nothing.
    c->LayerColorBox()->setCurrentIndex(3);
    c->LayerColorPanelClick();
    EXPECT_EQ(c->LayerColorBox()->currentIndex(), 3);
}

TEST(LayerDialogs, CustomEntryWithoutAPickIsFlaggedBlack)
{
    TNewLayerForm form;
    form.ColorLabel()->LayerColorBox()->setCurrentIndex(kLayerColorLabelCount - 1);
    // No colour was picked, so only the flag is left: the value 1, the same as a flagged black.
    EXPECT_EQ(form.GetColorLabel(), 1u);
}

TEST(LayerDialogs, PropertiesShowAnUnlistedLabelAsTheCustomEntry)
{
    TLayerPropertiesForm form;
    const uint32_t label = MakeLayerColorLabel(1, 12, 34, 56);
    // A colour outside the fixed list selects the last entry, and the getter must return the label
    // unchanged.
    form.SetColorLabel(label);
    EXPECT_EQ(form.ColorLabel()->LayerColorBox()->currentIndex(), kLayerColorLabelCount - 1);
    EXPECT_EQ(form.ColorLabel()->PanelColor(), LayerColorLabelColor(label));
    EXPECT_EQ(form.GetColorLabel(), label);
    form.SetColorLabel(GetLayerColorLabel(5));
    EXPECT_EQ(form.ColorLabel()->LayerColorBox()->currentIndex(), 5);
    form.SetColorLabel(MakeLayerColorLabel(0, 12, 34, 56));
    EXPECT_EQ(form.ColorLabel()->LayerColorBox()->currentIndex(), 0) << "no flag: no label";
}

TEST(LayerDialogs, NamesAndValues)
{
    TNewLayerForm form;
    // Names made up only of blanks and refused characters end up empty. In " / " the blanks must
    // still be trimmed once the slash is gone.
    for (const char* text : {"   ", "<>?\"|*:\\/", " / "}) {
        form.SetLayerName(QString::fromUtf8(text));
        EXPECT_TRUE(form.GetLayerName().isEmpty()) << text;
    }
    form.SetLayerName(QStringLiteral(" Ebene: 2 "));
    EXPECT_EQ(form.GetLayerName(), QStringLiteral("Ebene 2"));
    form.LayerOpacityEdit()->SetValue(50);
    // 50 percent of 255 is 127.5, rounded up to 128; 100 percent gives the full 255.
    EXPECT_EQ(form.GetOpacity(), 128);
    form.LayerOpacityEdit()->SetValue(100);
    EXPECT_EQ(form.GetOpacity(), 255);
    form.LayerBlendModeBox()->setCurrentIndex(2);
    EXPECT_EQ(form.GetBlendMode(), bmMultiply);
    form.LayerBlendModeBox()->setCurrentIndex(-1);
    EXPECT_EQ(form.GetBlendMode(), bmRaw);
}

TEST(LayerDialogs, PropertiesReplayFromTheEventUnseen)
{
    TCVLayerPropertiesEventData played{QStringLiteral("Himmel"), GetLayerColorLabel(4)};
    LayerPropertiesFormServices.PlaybackActive = [] { return true; };
    // The lambda refers to a local, so the services must be reset before the test returns.
    LayerPropertiesFormServices.PlayedLayerPropertiesEvent = [&] { return &played; };
    TLayerPropertiesForm form;
    form.SetLayerName(QStringLiteral("Alt"));
    EXPECT_EQ(form.ShowModal(), int(QDialog::Accepted));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Event().Name, QStringLiteral("Himmel"));
    EXPECT_EQ(form.Event().ColorLabel, GetLayerColorLabel(4));
    LayerPropertiesFormServices = {};
}

// The played label wins over the one the layer had, own colours included
// (black among them, whose label equals the own-colour entry's).
TEST(LayerDialogs, PropertiesReplayTakesTheEventsColourLabel)
{
    const uint32_t red = MakeLayerColorLabel(1, 200, 10, 10), green = MakeLayerColorLabel(1, 10, 200, 10);
    const uint32_t black = MakeLayerColorLabel(1, 0, 0, 0);
    // In each pair the form first holds one label and is then played another. After red, the
    // played black is the bare value 1, and the form must not answer with the red it still held.
    const struct {
        uint32_t Had, Played;
    } cases[] = {{GetLayerColorLabel(2), GetLayerColorLabel(4)}, {red, black}, {red, green}, {green, 0},
                 {0, black}, {black, GetLayerColorLabel(8)}};
    TCVLayerPropertiesEventData played;
    LayerPropertiesFormServices.PlaybackActive = [] { return true; };
    LayerPropertiesFormServices.PlayedLayerPropertiesEvent = [&] { return &played; };
    for (const auto& c : cases) {
        played = {QStringLiteral("Himmel"), c.Played};
        TLayerPropertiesForm form;
        form.SetColorLabel(c.Had);
        EXPECT_EQ(form.ShowModal(), int(QDialog::Accepted));
        EXPECT_EQ(form.Event().ColorLabel, c.Played) << std::hex << c.Had << " then " << c.Played;
    }
    LayerPropertiesFormServices = {};
}

TEST(LayerDialogs, LockImagesToggleTheirBoxes)
{
    TLockAllGroupedLayersForm form;
    EXPECT_EQ(form.GetLockFlags(), 0);
    QTest::mouseClick(form.PosLockedImg(), Qt::LeftButton);
    form.AllLockedBox()->setChecked(true);
    // The position box counts 1 and the all box 4, so both give 5; the second click on the image
    // clears the 1 and leaves 4.
    EXPECT_EQ(form.GetLockFlags(), 5);
    QTest::mouseClick(form.PosLockedImg(), Qt::LeftButton);
    EXPECT_EQ(form.GetLockFlags(), 4);
}
