/*
 * Checks the shape, text and transform pages of the tool options bar against the tools they
 * control, in both directions: a changed control must reach the tool, and a changed tool must
 * appear in its control after a sync. The ToolPages fixture registers the tools, lets a manager
 * create them and builds the bar last, over a fake document window with one layer. Tests find
 * controls by name and send key and focus events straight to them, as the bar is never shown. Text
 * layers get a renderer with fixed measures, so their results do not depend on installed fonts.
 */
#include "palettes/ShapeTextToolOptionPages.h"
#include "palettes/TransformToolOptionPage.h"

#include "tools/ToolWindowFake.h"

#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVSpinEditEx.h"
#include "dialogs/TextEditorFormUnit.h"
#include "engine/CVLayers.h"
#include "foundation/AppEnvironment.h"
#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "operations/PaintFormHelper.h"
#include "palettes/ToolOptionPages.h"
#include "palettes/ToolPropertiesPaletteFrameUnit.h"
#include "presets/ColorManager.h"
#include "tools/ShapeTool.h"
#include "tools/TextTool.h"
#include "tools/ToolManager.h"
#include "tools/TransformTool.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Delivered directly and handled before the call returns, so a test can check the tool on the next
// line without running an event loop.
void Enter(QWidget* edit)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(edit, &press);
}

// Only the event is sent; the widget does not need real keyboard focus, which a window that is not
// shown could not give it.
void Focus(QWidget* edit)
{
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &in);
}

// Text layers whose size follows their lines, so no fonts are needed.
class BoxRenderer : public TCVTextLayerRenderer
{
public:
    explicit BoxRenderer(TCVTextLayer* layer) : Layer(layer) {}
    // Keeps the layer's top left corner and sets a box of 40 x 12 from there, whatever the text
    // is.
    void Render() override
    {
        const TFGEFloatRect l = Layer->Location();
        Layer->SetLocation({l.Left, l.Top, l.Left + 40, l.Top + 12});
    }
    float GetFontHeight() const override { return 10; }
    float GetLineOffset() const override { return 2; }
    // Five units for each character, so "Hallo" measures 25.
    float GetTextWidth(const QString& text) override { return 5.0f * float(text.size()); }
    TCVTextLayer* Layer;
};

// The shape, text and transform tools in a tool manager over a document
// window, and the bar built over them.
class ToolPages : public ::testing::Test
{
protected:
    // Each step relies on the ones before it: the tool classes must be registered before
    // CreateTools runs, and the bar comes last because it is built over the tools, the colour
    // manager and the font list.
    void SetUp() override
    {
        SetTextRendererFactory([](TCVTextLayer* layer) { return std::make_unique<BoxRenderer>(layer); });
        Host.Window = &Window;
        SetToolHost(&Host);
        Events.ActiveHolderHook = [this] { return &Holder; };
        EventManager = &Events;
        RegisterLoggingTools(&Log);
        RegisterShapeTool();
        RegisterTextTool();
        RegisterTransformTool();
        Manager = std::make_unique<TCVToolManager>();
        ToolManager = Manager.get();
        Manager->CreateTools();
        Colors = std::make_unique<TCVColorManager>();
        ColorManager = Colors.get();
        SavedFonts = AppEnvironment.InstalledFonts;
        // Deliberately out of order and in mixed case, so that the sorting of the font box and its
        // matching without regard to case can be seen.
        AppEnvironment.InstalledFonts = {QStringLiteral("Zeta Sans"), QStringLiteral("alpha Serif"),
                                         QStringLiteral("Mono")};
        // Hooks are global, so they are emptied before the bar is made; a test then starts without
        // what another one had set.
        ToolPropertiesHooks = {};
        ShapeTextPageHooks = {};
        Window.AddLayer(0, 0, 100, 80, pfRGBA, 0xFFFFFFFFu);
        Bar = std::make_unique<TToolPropertiesPaletteFrame>();
    }

    void TearDown() override
    {
        // The bar goes first, while the tools and managers it was built over still exist. The
        // global pointers are cleared before the tool manager is destroyed, so nothing can reach
        // it through them afterwards.
        Bar.reset();
        ShapeTextPageHooks = {};
        TextEditorHooks = {};
        AppEnvironment.InstalledFonts = SavedFonts;
        ColorManager = nullptr;
        ToolManager = nullptr;
        Manager.reset();
        UnregisterToolClasses();
        EventManager = nullptr;
        SetToolHost(nullptr);
        SetTextRendererFactory(nullptr);
    }

    // The cast gives nullptr when the manager holds another class under this index, so a wrong
    // registration shows up at the first use.
    TCVShapeTool* Shape() { return dynamic_cast<TCVShapeTool*>(Manager->Tool(tiShape)); }
    TCVTextTool* Text() { return dynamic_cast<TCVTextTool*>(Manager->Tool(tiText)); }
    TCVTransformTool* Transform() { return dynamic_cast<TCVTransformTool*>(Manager->Tool(tiTransform)); }
    QWidget* C(const char* name) const { return Bar->Control(QString::fromLatin1(name)); }
    // Gives nullptr when the named control is not a spin edit. The round trip test uses that to
    // tell edits from check boxes.
    TCVSpinEditEx* E(const char* name) const { return Bar->Edit(QString::fromLatin1(name)); }
    QCheckBox* Box(const char* name) const { return Bar->Control<QCheckBox>(QString::fromLatin1(name)); }

    // Adds a text layer, which becomes the active one, and returns it. The location starts as an
    // empty rectangle at (5, 5) and only gets its size when RenderText goes through BoxRenderer.
    TCVTextLayer* AddTextLayer()
    {
        TCVDocumentContext c = Window.Context();
        ::AddTextLayer(&c, QStringLiteral("T"), -1, 255, 0, bmBlend, false);
        auto* layer = dynamic_cast<TCVTextLayer*>(GetActiveLayer(&c));
        layer->SetLocation({5, 5, 5, 5});
        layer->SetLines({QStringLiteral("Hallo")});
        layer->RenderText();
        return layer;
    }

    FakeHost Host;
    ToolDocumentWindow Window;
    TCVEventManager Events;
    TCVEventHolder Holder;
    std::vector<std::string> Log;
    std::unique_ptr<TCVToolManager> Manager;
    std::unique_ptr<TCVColorManager> Colors;
    QStringList SavedFonts;
    std::unique_ptr<TToolPropertiesPaletteFrame> Bar;
};

// ---- Shape page

TEST_F(ToolPages, ShapeControlsAndToolSettingsRoundTrip)
{
    // Field points to the member of the tool options that the control writes, so one loop can
    // serve every control.
    struct TCase
    {
        const char* Control;
        int32_t Shown;                      // edits: the number; boxes: 0/1
        uint8_t TCVShapeToolOptions::*Field;
        uint8_t Stored;
    };
    // The opacity is shown in percent and stored as a byte (ties to even).
    const TCase cases[] = {
        {"ShapeOpacityEdit", 50, &TCVShapeToolOptions::Opacity, 128},
        {"ShapeOpacityEdit", 100, &TCVShapeToolOptions::Opacity, 255},
        {"ShapeOpacityEdit", 1, &TCVShapeToolOptions::Opacity, 3},
        {"ShapeOpacityEdit", 0, &TCVShapeToolOptions::Opacity, 0},
        {"ShapeRadiusEdit", 17, &TCVShapeToolOptions::Roundness, 17},
        {"ShapePointsEdit", 7, &TCVShapeToolOptions::Points, 7},
        {"ShapeWidthEdit", 9, &TCVShapeToolOptions::Width, 9},
        {"ShapeAntiAliasBox", 0, &TCVShapeToolOptions::AntiAlias, 0},
        {"ShapeAntiAliasBox", 1, &TCVShapeToolOptions::AntiAlias, 1},
        {"ShapeFilledBox", 0, &TCVShapeToolOptions::Filled, 0},
        {"ShapeFilledBox", 1, &TCVShapeToolOptions::Filled, 1},
    };
    for (const TCase& c : cases) {
        // Control -> tool.
        Shape()->LiveOptions.*c.Field = uint8_t(c.Stored ^ 0x55);
        if (TCVSpinEditEx* edit = E(c.Control))
            edit->setText(QString::number(c.Shown));
        else
            Box(c.Control)->setChecked(c.Shown != 0);
        EXPECT_EQ(Shape()->LiveOptions.*c.Field, c.Stored) << c.Control << " " << c.Shown;
        // Tool -> control, after the control showed something else.
        if (TCVSpinEditEx* edit = E(c.Control))
            edit->setText(QString::number(c.Shown == 9 ? 10 : 9));
        else
            Box(c.Control)->setChecked(c.Shown == 0);
        // Writing the options directly does not touch the control, which still shows the other
        // value set above; only the sync can bring it back.
        Shape()->LiveOptions.*c.Field = c.Stored;
        SyncToolPropertiesPalette();
        if (TCVSpinEditEx* edit = E(c.Control))
            EXPECT_EQ(edit->Value(), c.Shown) << c.Control << " " << int(c.Stored);
        else
            EXPECT_EQ(Box(c.Control)->isChecked(), c.Shown != 0) << c.Control;
    }
    // The stored 128 shows as 50, not 51.
    Shape()->LiveOptions.Opacity = 128;
    // 128 of 255 is 50.2 percent, so the value survives the way from 50 to the byte and back.
    SyncToolPropertiesPalette();
    EXPECT_EQ(E("ShapeOpacityEdit")->Value(), 50);
}

TEST_F(ToolPages, ShapeButtonsStoreTheShapeAndLayTheGroupsOut)
{
    struct TCase
    {
        int32_t Shape;
        bool Filled;
        bool Radius, Points, Width, Custom, FilledEnabled;
    };
    // The width belongs to outlines, so its group shows when the shape is not filled, and always
    // for the line. Radius, points and the custom selector each go with one shape, filled or not.
    // Only the line disables the filled box.
    const TCase cases[] = {
        // The line draws with its width whatever the filled box says.
        {skLine, true, false, false, true, false, false},
        {skLine, false, false, false, true, false, false},
        {skRect, true, false, false, false, false, true},
        {skRect, false, false, false, true, false, true},
        {skRoundRect, true, true, false, false, false, true},
        {skEllipse, false, false, false, true, false, true},
        {skPolygon, true, false, true, false, false, true},
        {skPolygon, false, false, true, true, false, true},
        {skCustom, true, false, false, false, true, true},
        {skCustom, false, false, false, true, true, true},
    };
    // Where the first visible group has to begin: 4 pixels to the right of the bevel that closes
    // the fixed part.
    const int32_t start = C("ShapeBevel3")->x() + C("ShapeBevel3")->width() + 4;
    for (const TCase& c : cases) {
        // The box is set before the click because the layout depends on both the shape and the
        // filled state.
        Box("ShapeFilledBox")->setChecked(c.Filled);
        Bar->Control<TCVSpeedButton>(QString::fromLatin1(ShapeButtonNames[c.Shape]))->click();
        EXPECT_EQ(Shape()->LiveOptions.Shape, c.Shape);
        // Exactly one of the six buttons may be down. ShapeButtonDown gives 1 for a pressed button
        // and 0 for a released one.
        for (int32_t s = 0; s < 6; ++s)
            EXPECT_EQ(ShapeButtonDown(*Bar, s), s == c.Shape ? 1 : 0) << c.Shape << " " << s;
        const bool shown[] = {c.Radius, c.Points, c.Width, c.Custom};
        const char* groups[] = {"ShapeRadiusEdit", "ShapePointsEdit", "ShapeWidthEdit", "ShapeCustomSelector"};
        // The leftmost widget of each group, in the order of the groups above. Three begin with a
        // label; the custom group has none and begins with its selector.
        const char* firstOf[] = {"ShapeLabel4", "ShapeLabel3", "ShapeLabel5", "ShapeCustomSelector"};
        bool first = true;
        for (int32_t g = 0; g < 4; ++g) {
            // isHidden tells whether the control itself was hidden. isVisible would be false for
            // all of them, since the bar is not on screen.
            EXPECT_EQ(!C(groups[g])->isHidden(), shown[g]) << c.Shape << " " << c.Filled << " " << groups[g];
            // The first group shown starts right after the fixed part.
            if (shown[g] && first) {
                EXPECT_EQ(C(firstOf[g])->x(), start) << c.Shape << " " << groups[g];
                first = false;
            }
        }
        EXPECT_EQ(Box("ShapeFilledBox")->isEnabled(), c.FilledEnabled) << c.Shape;
    }
    // Indexes outside 0 to 5 give -1, which differs from the 0 of a button that is merely up.
    EXPECT_EQ(ShapeButtonDown(*Bar, 6), -1);
    EXPECT_EQ(ShapeButtonDown(*Bar, -1), -1);
    // A sync presses the stored shape's button and lays the page out.
    Shape()->LiveOptions.Shape = skPolygon;
    SyncToolPropertiesPalette();
    EXPECT_EQ(ShapeButtonDown(*Bar, skPolygon), 1);
    EXPECT_FALSE(C("ShapePointsEdit")->isHidden());
}

// As the bar is made, before any shape button is clicked: the line's width
// group follows the fixed controls, nothing covers the shape buttons.
TEST_F(ToolPages, TheShapePageIsLaidOutWhenTheBarIsMade)
{
    // The line is the shape pressed at the start, which is why the width group is the one expected
    // below.
    ASSERT_EQ(ShapeButtonDown(*Bar, skLine), 1);
    const int32_t start = C("ShapeBevel3")->x() + C("ShapeBevel3")->width() + 4;
    EXPECT_GT(start, C("ShapeCustomBtn")->geometry().right());
    EXPECT_EQ(C("ShapeLabel5")->x(), start);
    EXPECT_GT(C("ShapeWidthEdit")->x(), C("ShapeLabel5")->geometry().right());
    // These buttons sit in the fixed part, where a width edit that was never moved into place
    // could cover them.
    for (const char* button : {"ShapeLineBtn", "ShapeRectBtn", "ShapeRoundRectBtn"})
        EXPECT_FALSE(C(button)->geometry().intersects(C("ShapeWidthEdit")->geometry())) << button;
}

// ---- Text page

TEST_F(ToolPages, TextStylesMapBetweenToolBarEditorAndLayer)
{
    // The box lists regular, italic, bold, bold italic; the tool and the
    // layer keep 0 regular, 1 bold, 2 italic, 3 bold italic.
    const struct
    {
        uint8_t Style;
        int32_t Item;
    } cases[] = {{0, 0}, {2, 1}, {1, 2}, {3, 3}};
    auto* box = Bar->Control<QComboBox>(QStringLiteral("TextFontStyleBox"));
    // The editor form asks this hook for its starting values, which is how the style gets from the
    // bar into the dialog.
    TextEditorHooks.ToolOptions = [this](TTextEditorToolOptions& options) {
        return TextEditorToolOptions(*Bar, options);
    };
    TCVTextLayer* layer = AddTextLayer();
    for (const auto& c : cases) {
        // Tool -> bar.
        Text()->Style = c.Style;
        UpdateTextValues(*Bar);
        EXPECT_EQ(box->currentIndex(), c.Item) << int(c.Style);
        // Bar -> editor.
        TTextEditorForm editor(nullptr);
        EXPECT_EQ(editor.StyleBox->currentIndex(), c.Item) << int(c.Style);
        EXPECT_EQ(TextStyleOfStyleItem(editor.StyleBox->currentIndex()), c.Style);
        // Bar -> tool.
        Text()->Style = uint8_t((c.Style + 1) % 4);
        box->setCurrentIndex(c.Item);
        // setCurrentIndex does not emit activated, which Qt sends for a user's choice only, so the
        // test emits it to reach the page's handler.
        emit box->activated(c.Item);
        EXPECT_EQ(Text()->Style, c.Style) << c.Item;
        // Layer -> tool -> bar.
        layer->SetFontStyle(c.Style);
        Text()->Style = uint8_t((c.Style + 1) % 4);
        // The box is moved off the expected item as well as the tool, so both must be updated from
        // the layer.
        box->setCurrentIndex((c.Item + 1) % 4);
        TakeTextFormatFromLayer(*Bar, layer);
        EXPECT_EQ(Text()->Style, c.Style);
        EXPECT_EQ(box->currentIndex(), c.Item);
    }
}

TEST_F(ToolPages, TheTextPageShowsAndStoresTheToolsFormat)
{
    TCVTextTool* tool = Text();
    // The font list is sorted ignoring case.
    auto* font = Bar->Control<QComboBox>(QStringLiteral("TextFontBox"));
    ASSERT_EQ(font->count(), 3);
    EXPECT_EQ(font->itemText(0), QStringLiteral("alpha Serif"));
    // The installed font is spelled "Mono". The page has to find it regardless of case, while the
    // tool keeps the spelling it was given.
    tool->FontName = QStringLiteral("mono");
    tool->Size = 37;
    tool->AntiAlias = false;
    tool->Color = 0x00336699; // red 0x99, green 0x66, blue 0x33
    SyncToolPropertiesPalette();
    EXPECT_EQ(font->currentText(), QStringLiteral("Mono"));
    EXPECT_EQ(E("TextFontSizeEdit")->Value(), 37);
    EXPECT_FALSE(Box("TextFontAntiAliasBox")->isChecked());
    EXPECT_EQ(Bar->Control<TToolOptionColorPanel>(QStringLiteral("TextFontColorPanel"))->Color(),
              QColor(0x99, 0x66, 0x33));
    // The editor dialog starts with the same values.
    TTextEditorToolOptions options;
    ASSERT_TRUE(TextEditorToolOptions(*Bar, options));
    // Index 1 is "Mono" in the sorted list alpha Serif, Mono, Zeta Sans, not its place in the
    // installed list.
    EXPECT_EQ(options.FontIndex, 1);
    EXPECT_EQ(options.Size, 37);
    EXPECT_FALSE(options.AntiAlias);
    EXPECT_EQ(uint32_t(options.Color), 0x00336699u);
    // The controls write the tool.
    font->setCurrentIndex(2);
    emit font->activated(2);
    EXPECT_EQ(tool->FontName, QStringLiteral("Zeta Sans"));
    Box("TextFontAntiAliasBox")->setChecked(true);
    EXPECT_TRUE(tool->AntiAlias);
    // A text layer's format goes into the tool and the page.
    TCVTextLayer* layer = AddTextLayer();
    layer->SetFontName(QStringLiteral("alpha serif"));
    layer->SetFontSize(12);
    layer->SetAntiAliased(0);
    layer->SetTextColor({0x10, 0x20, 0x30}); // blue, green, red
    TakeTextFormatFromLayer(*Bar, layer);
    // The tool takes over the layer's spelling, while the box selects the entry that matches it
    // without regard to case.
    EXPECT_EQ(tool->FontName, QStringLiteral("alpha serif"));
    EXPECT_EQ(tool->Size, 12);
    EXPECT_FALSE(tool->AntiAlias);
    // Blue 0x10 ends up in the high byte and red 0x30 in the low one, the same order as in the
    // tool's colour above.
    EXPECT_EQ(tool->Color, 0x00102030u);
    EXPECT_EQ(font->currentIndex(), 0);
    EXPECT_EQ(E("TextFontSizeEdit")->Value(), 12);
}

TEST_F(ToolPages, TheTextColourFollowsTheForegroundOnlyOffTextLayers)
{
    auto* panel = Bar->Control<TToolOptionColorPanel>(QStringLiteral("TextFontColorPanel"));
    // An unset hook counts as no active text layer, so the colour follows the foreground in that
    // case too.
    const struct
    {
        bool HookSet;
        bool TextLayerActive;
        bool Follows;
    } cases[] = {{false, false, true}, {true, false, true}, {true, true, false}};
    for (const auto& c : cases) {
        ShapeTextPageHooks.ActiveLayerIsText = nullptr;
        if (c.HookSet)
            ShapeTextPageHooks.ActiveLayerIsText = [&c] { return c.TextLayerActive; };
        // A known colour that differs from the foreground set below. Read with red in the low byte
        // it is red 3, green 2, blue 1, as the panel has to show it when nothing follows.
        Text()->Color = 0x00010203;
        UpdateTextValues(*Bar);
        Colors->SetForegroundColor(TEngineColor(0x00C08040u));
        TakeTextColorFromForeground(*Bar);
        // The foreground has red 0xC0 in the high byte and the tool keeps red in the low one, so
        // 0xC08040 must arrive as 0x4080C0.
        EXPECT_EQ(Text()->Color, c.Follows ? 0x004080C0u : 0x00010203u) << c.TextLayerActive;
        EXPECT_EQ(panel->Color(), c.Follows ? QColor(0xC0, 0x80, 0x40) : QColor(0x03, 0x02, 0x01));
    }
}

TEST_F(ToolPages, OneBurstOfSizeChangesRecordsOneUndoStep)
{
    // With confirmation off each setText applies at once, which is what makes a burst of three
    // changes possible.
    Bar->SetConfirmEdits(false);
    AddTextLayer();
    TCVTextTool* tool = Text();
    ASSERT_FALSE(tool->Editing());
    TCVSpinEditEx* size = E("TextFontSizeEdit");
    const int32_t before = Window.Manager.StepCount();
    EXPECT_FALSE(TextSizeEditFlag(*Bar));
    // Focus raises the flag, the first change records the step and lowers it, and later changes
    // find it down. So 30, 31 and 32 add one step between them.
    Focus(size);
    EXPECT_TRUE(TextSizeEditFlag(*Bar));
    size->setText(QStringLiteral("30"));
    size->setText(QStringLiteral("31"));
    size->setText(QStringLiteral("32"));
    EXPECT_EQ(tool->Size, 32);
    EXPECT_EQ(Window.Manager.StepCount(), before + 1);
    EXPECT_FALSE(TextSizeEditFlag(*Bar));
    // The next burst begins with the next focus.
    Focus(size);
    size->setText(QStringLiteral("33"));
    EXPECT_EQ(Window.Manager.StepCount(), before + 2);
    // With ConfirmEdits on only Enter applies.
    Bar->SetConfirmEdits(true);
    Focus(size);
    // The text alone changes nothing now: the tool stays at 33 until Enter is sent.
    size->setText(QStringLiteral("40"));
    EXPECT_EQ(tool->Size, 33);
    Enter(size);
    EXPECT_EQ(tool->Size, 40);
    EXPECT_EQ(Window.Manager.StepCount(), before + 3);
    // The size must also have reached the active text layer, not just the tool.
    TCVDocumentContext c = Window.Context();
    EXPECT_EQ(dynamic_cast<TCVTextLayer*>(GetActiveLayer(&c))->FontSize(), 40);
}

TEST_F(ToolPages, TextButtonsShowAndHideTogether)
{
    // Shown, hidden and shown again, so that hiding is proved to be reversible.
    for (bool shown : {true, false, true}) {
        ShowTextButtons(*Bar, shown);
        for (const char* name : {"TextApplyBtn", "TextCancelBtn", "TextBevel4"})
            EXPECT_EQ(!C(name)->isHidden(), shown) << name;
    }
    // The buttons set the size edit flag.
    EXPECT_FALSE(TextSizeEditFlag(*Bar));
    // The flag goes up here without any focus event, so the next size change records an undo step
    // of its own.
    TextCancelBtnClick(*Bar);
    EXPECT_TRUE(TextSizeEditFlag(*Bar));
}

// ---- Transform page

TEST(TransformPageValues, ScaleAndSkewInHundredthsRotationInWholeDegrees)
{
    // Kinds 0 and 1 are the scales, 2 is the rotation, 3 and 4 are the skews. Ties go to the even
    // number: 12.5 to 12, 37.5 to 38, and both 29.5 and 30.5 to 30.
    const struct
    {
        int32_t Kind;
        float Value;
        int32_t Shown;
    } cases[] = {
        {0, 1.0f, 100},   {0, 1.5f, 150},    {1, 0.125f, 12},  // 12.5 to even
        {1, 0.375f, 38},  {3, -0.25f, -25},  {4, 0.0f, 0},
        {2, 30.0f, 30},   {2, 29.5f, 30},    {2, 30.5f, 30},   {2, -45.4f, -45},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShownTransformValue(c.Kind, c.Value), c.Shown) << c.Kind << " " << c.Value;
        // The way back starts from the rounded number, so 0.125 is shown as 12 and returns as
        // 0.12.
        const float back = TransformValueOfShown(c.Kind, c.Shown);
        EXPECT_FLOAT_EQ(back, c.Kind == 2 ? float(c.Shown) : float(c.Shown) / 100.0f);
    }
}

TEST_F(ToolPages, TheTransformBoxesDriveTheToolAndShowItsValues)
{
    TCVDocumentContext context = Window.Context();
    TCVTransformTool* tool = Transform();
    // The overlay only exists while a transformation runs, and the boxes need a running one to act
    // on.
    tool->StartTransform(tmFree);
    ASSERT_NE(tool->Overlay(), nullptr);
    Bar->SetConfirmEdits(true);
    const struct
    {
        const char* Box;
        int32_t Kind;
        int32_t Shown;
        float Value;
    } cases[] = {{"TransformScaleXBox", 0, 150, 1.5f},
                 {"TransformScaleYBox", 1, 50, 0.5f},
                 {"TransformRotateBox", 2, 30, 30.0f},
                 {"TransformSkewXBox", 3, 20, 0.2f},
                 {"TransformSkewYBox", 4, -10, -0.1f}};
    for (const auto& c : cases) {
        TCVSpinEditEx* box = E(c.Box);
        // Setting the text does not apply it while confirmation is on; the Enter that follows
        // does.
        box->setText(QString::number(c.Shown));
        Enter(box);
        EXPECT_NEAR(tool->GetTransformValue(c.Kind), c.Value, 1e-6) << c.Box;
    }
    // The layer turns the other way than the box reads.
    EXPECT_NEAR(tool->TransformLayer()->Rotation(), -30.0f, 1e-6);
    // The page shows the tool's values again.
    for (const auto& c : cases)
        E(c.Box)->setText(QStringLiteral("1"));
    // The boxes were all overwritten with 1 without Enter, so the tool still holds its values and
    // this call has to bring them back.
    UpdateTransformValues(*Bar);
    for (const auto& c : cases)
        EXPECT_EQ(E(c.Box)->Value(), c.Shown) << c.Box;
    // The update count must return to 0, or the bar would go on ignoring the boxes after this
    // refresh.
    EXPECT_EQ(Bar->UpdateCount(), 0);
    // While the bar writes, a box changes nothing.
    Bar->BeginUpdate();
    // Between BeginUpdate and EndUpdate even a confirmed 300 is ignored, which keeps the bar's own
    // writing from feeding back into the tool; the scale stays at 1.5.
    E("TransformScaleXBox")->setText(QStringLiteral("300"));
    Enter(E("TransformScaleXBox"));
    Bar->EndUpdate();
    EXPECT_NEAR(tool->GetTransformValue(0), 1.5f, 1e-6);
    // Cancel ends the transformation.
    Bar->Control<TCVSpeedButton>(QStringLiteral("TransformCancelBtn"))->click();
    EXPECT_EQ(tool->Overlay(), nullptr);
    (void)context;
}

} // namespace
