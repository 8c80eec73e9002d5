/*
 * Tests the option pages of the selection, gradient and bucket fill tools in the tool properties
 * bar, in both directions. Clicking or typing in a control must store a value in the live option
 * record of its tool, and SyncToolPropertiesPalette must show the records in the controls without
 * changing them. The fixture connects real tools, libraries and palettes through the program's
 * global pointers and hooks, so it has to set these before a bar is made and clear them
 * afterwards. Each test makes its own bar, with the brushes palette beside it where the shared
 * gradient picker matters.
 */
#include "palettes/FillToolOptionPages.h"
#include "palettes/SelectionToolOptionPages.h"

#include "CVControls/CVGradientSelectorBtn.h"
#include "CVControls/CVResourceBtn.h"
#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVSpinEditEx.h"
#include "MaskBrushEngine.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/ToolOptionPages.h"
#include "palettes/ToolPropertiesPaletteFrameUnit.h"
#include "presets/BrushLib.h"
#include "presets/GradientLib.h"
#include "presets/PresetTestSupport.h"
#include "tools/BucketFillTool.h"
#include "tools/GradientTool.h"
#include "tools/LassoSelectionTool.h"
#include "tools/MagicWandSelectionTool.h"
#include "tools/ShapeSelectionTool.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ToolShellLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The five tools, a brush library of one variant, a gradient library, the
// brushes palette and the bar.
class SelectionFillPages : public PresetFolders
{
protected:
    // The order matters: the tools are registered before CreateTools builds them, and the global
    // pointers are set before a test makes a palette or bar. Hooks are emptied first so that
    // nothing left by another test can run. The sync link is what lets a tool ask for the bar to
    // be refreshed.
    void SetUp() override
    {
        PresetFolders::SetUp();
        SetToolHost(&Host);
        RegisterShapeSelectionTool();
        RegisterGradientTool();
        RegisterLassoSelectionTool();
        RegisterBucketFillTool();
        RegisterMagicWandSelectionTool();
        Tools.CreateTools();
        ToolManager = &Tools;
        BrushLibrary = &Brushes;
        TCVBrushVariantItem* variant = Brushes.AddVariant(Brushes.AddCategory(QStringLiteral("Pencils")));
        variant->Name = QStringLiteral("Pencil");
        InitBrushSettings(variant->Settings);
        Brushes.SetSelection(0, 0);
        GradientLibrary = &Gradients;
        BrushPaletteHooks = {};
        ToolPropertiesHooks = {};
        ToolShellLink.SyncToolPropertiesPalette = SyncToolPropertiesPalette;
    }
    // Undoes SetUp roughly backwards. The bar goes before the palette, whose gradient picker it
    // may share, and both go while the libraries and the tool manager are still reachable through
    // their globals. The palette's global pointer is cleared before the palette is destroyed, so
    // it never points at a dead object.
    void TearDown() override
    {
        Bar.reset();
        BrushPaletteFrame = nullptr;
        Palette.reset();
        ToolShellLink.SyncToolPropertiesPalette = nullptr;
        BrushPaletteHooks = {};
        GradientLibrary = nullptr;
        BrushLibrary = nullptr;
        ToolManager = nullptr;
        SetToolHost(nullptr);
        PresetFolders::TearDown();
    }

    // The brushes palette (optional) and then the bar; the bar's gradient
    // kind buttons follow the palette's picker as the shell wires them.
    void MakeBar(bool withPalette = false)
    {
        if (withPalette) {
            // The palette is built before the bar, so this hook can run while there is no bar yet;
            // hence the null test.
            BrushPaletteHooks.SetGradientKindButton = [](int32_t glyph) {
                if (ToolPropertiesPaletteFrame != nullptr)
                    ToolPropertiesPaletteFrame->SetGradientKindButton(glyph);
            };
            Palette = std::make_unique<TBrushPaletteFrame>();
            Palette->AfterConstruction();
            BrushPaletteFrame = Palette.get();
        }
        Bar = std::make_unique<TToolPropertiesPaletteFrame>();
    }

    // Adds a gradient with one linear segment from 0 to 1, its midpoint at 0.5, and reloads the
    // library. A failed assertion leaves only this helper, not the calling test, so the test runs
    // on without the gradient.
    void AddGradient(const QString& name, uint8_t type)
    {
        TCVGradientItem record;
        TCVGradientLibrary::InitSegments(record, gkSegments);
        record.GradientType = type;
        TCVGradientLibrary::AddSegment(record, MakeGradientColor(1, 0, 0, 1), 0, 0.5f, 1,
                                       MakeGradientColor(0, 0, 1, 1), gbLinear);
        ASSERT_TRUE(Gradients.AddItem(TCVGradientLibrary::CreateItem(name, &record)));
        Gradients.Reload();
    }

    template<class T>
    T* ToolOf(int32_t index)
    {
        // The cast yields null when the tool at the index has another class. The accessors below
        // dereference the result directly, so each id must belong to the class it is paired with.
        return dynamic_cast<T*>(Tools.Tool(index));
    }
    // These accessors return references to the options the tool itself uses. A test can therefore
    // write through them to prepare a sync, or read them straight after a click, without fetching
    // the record again.
    TCVShapeSelectionToolEvent& ShapeSel() { return ToolOf<TCVShapeSelectionTool>(tiShapeSelection)->Options(); }
    TCVLassoSelectionToolEvent& Lasso() { return ToolOf<TCVLassoSelectionTool>(tiLasso)->Options(); }
    TCVMagicWandSelectionToolEvent& Wand() { return ToolOf<TCVMagicWandSelectionTool>(tiMagicWand)->Options(); }
    TCVGradientToolOptions& Gradient() { return ToolOf<TCVGradientTool>(tiGradient)->LiveOptions; }
    TCVBucketFillToolOptions& Bucket() { return ToolOf<TCVBucketFillTool>(tiBucketFill)->LiveOptions; }

    template<class T = QWidget>
    T* C(const char* name) const
    {
        // A missing control is reported by name, but the test is not stopped and the null pointer
        // is still returned.
        T* control = Bar->Control<T>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    TCVSpeedButton* Button(const char* name) const { return C<TCVSpeedButton>(name); }
    TCVSpinEditEx* Edit(const char* name) const { return C<TCVSpinEditEx>(name); }
    QCheckBox* Box(const char* name) const { return C<QCheckBox>(name); }

    // Members are destroyed in reverse order, so the palette and the bar are declared last and
    // would go before the tools and libraries they use, even without TearDown.
    TFakeToolHost Host;
    TCVToolManager Tools;
    TCVBrushLibrary Brushes;
    TCVGradientLibrary Gradients;
    std::unique_ptr<TBrushPaletteFrame> Palette;
    std::unique_ptr<TToolPropertiesPaletteFrame> Bar;
};

// A setting of a tool as an integer.
using TStored = std::function<int32_t()>;

TEST_F(SelectionFillPages, PagesSitAtTheirToolIds)
{
    MakeBar();
    const std::pair<int32_t, const char*> pages[] = {{3, "ShapeSelFeatherEdit"},
                                                     {8, "GradientOpacityEdit"},
                                                     {11, "LassoSelPolygonBtn"},
                                                     {12, "BucketFillBox"},
                                                     {13, "MagicWandSelAllLayersBox"}};
    // Looking for the control inside the page, and not just in the bar, catches a page that was
    // built under the wrong tool id.
    for (const auto& [page, control] : pages)
        EXPECT_TRUE(Bar->Page(page)->isAncestorOf(C(control))) << control;
}

TEST_F(SelectionFillPages, ButtonsStoreTheirCodes)
{
    MakeBar();
    auto shapeMode = [this] { return int32_t(ShapeSel().Mode); };
    auto lassoMode = [this] { return int32_t(Lasso().Mode); };
    auto wandMode = [this] { return int32_t(Wand().Mode); };
    // The getter is called only after the click, so it reads the new value. The codes run 0
    // normal, 1 add, 2 subtract, 3 cut. The normal button comes after the others in the shape
    // rows, so that storing 0 is a real change from 3; the rectangle follows the ellipse for the
    // same reason.
    const struct
    {
        const char* Button;
        TStored Stored;
        int32_t Code;
    } cases[] = {
        {"ShapeSelAddBtn", shapeMode, 1},
        {"ShapeSelSubBtn", shapeMode, 2},
        {"ShapeSelCutBtn", shapeMode, 3},
        {"ShapeSelNormBtn", shapeMode, 0},
        {"ShapeSelEllipseBtn", [this] { return int32_t(ShapeSel().Shape); }, 1},
        {"ShapeSelRectBtn", [this] { return int32_t(ShapeSel().Shape); }, 0},
        {"LassoSelCutBtn", lassoMode, 3},
        {"LassoSelAddBtn", lassoMode, 1},
        {"LassoSelPolygonBtn", [this] { return int32_t(Lasso().Style); }, 1},
        {"LassoSelFreehandBtn", [this] { return int32_t(Lasso().Style); }, 0},
        {"MagicWandSelSubBtn", wandMode, 2},
        {"MagicWandSelCutBtn", wandMode, 3},
    };
    for (const auto& c : cases) {
        Button(c.Button)->click();
        EXPECT_EQ(c.Stored(), c.Code) << c.Button;
        EXPECT_TRUE(Button(c.Button)->isChecked()) << c.Button;
    }
    // The mode and the shape groups of one page are apart: choosing a shape
    // leaves the mode button down.
    Button("ShapeSelSubBtn")->click();
    Button("ShapeSelEllipseBtn")->click();
    // If both groups shared one exclusive set, the ellipse click would have released the subtract
    // button.
    EXPECT_TRUE(Button("ShapeSelSubBtn")->isChecked());
    EXPECT_EQ(ShapeSel().Mode, 2);
}

TEST_F(SelectionFillPages, EditsAndBoxesStoreTheirValues)
{
    MakeBar();
    // Starts the controls from the values in the records, so the edits below are changes made by
    // the test alone.
    SyncToolPropertiesPalette();
    const struct
    {
        const char* Edit;
        const char* Text;
        TStored Stored;
        int32_t Value;
    } edits[] = {
        {"ShapeSelFeatherEdit", "12", [this] { return int32_t(ShapeSel().Feather); }, 12},
        {"ShapeSelXRatioEdit", "16", [this] { return ShapeSel().RatioX; }, 16},
        {"ShapeSelYRatioEdit", "9", [this] { return ShapeSel().RatioY; }, 9},
        {"LassoSelFeatherEdit", "40", [this] { return int32_t(Lasso().Feather); }, 40},
        {"MagicWandSelToleranceEdit", "200", [this] { return int32_t(Wand().Tolerance); }, 200},
        {"BucketFillToleranceEdit", "33", [this] { return int32_t(Bucket().Tolerance); }, 33},
    };
    for (const auto& c : edits) {
        // Setting the text is enough to store the value; no Enter key or loss of focus is needed.
        Edit(c.Edit)->setText(QString::fromLatin1(c.Text));
        EXPECT_EQ(c.Stored(), c.Value) << c.Edit;
    }
    const struct
    {
        const char* Box;
        TStored Stored;
    } boxes[] = {
        {"ShapeSelAntiAliasBox", [this] { return int32_t(ShapeSel().AntiAlias); }},
        {"ShapeSelRatioBox", [this] { return int32_t(ShapeSel().Ratio); }},
        {"LassoSelAntiAliasBox", [this] { return int32_t(Lasso().AntiAlias); }},
        {"MagicWandSelAntiAliasBox", [this] { return int32_t(Wand().AntiAlias); }},
        {"MagicWandSelContinousBox", [this] { return int32_t(Wand().Continuous); }},
        {"MagicWandSelAllLayersBox", [this] { return int32_t(Wand().AllLayers); }},
        {"GradientReverseBox", [this] { return int32_t(Gradient().Reverse); }},
        {"BucketFillContinousBox", [this] { return int32_t(Bucket().Continous); }},
    };
    for (const auto& c : boxes) {
        // Two clicks visit both states, so the check holds whatever the option's default is. The
        // stored value is compared with the box itself, not with a fixed expectation.
        for (int32_t i = 0; i < 2; ++i) {
            Box(c.Box)->click();
            EXPECT_EQ(c.Stored(), Box(c.Box)->isChecked() ? 1 : 0) << c.Box << " click " << i;
        }
    }
    // The fill box: items 0..3 are the fill kinds.
    auto* fill = C<QComboBox>("BucketFillBox");
    // Neighbouring items in this order differ, because a combo box signals no change when it is
    // given the index it already has.
    for (int32_t item : {3, 0, 2, 1}) {
        fill->setCurrentIndex(item);
        EXPECT_EQ(Bucket().Fill, item);
    }
}

TEST_F(SelectionFillPages, TheRatioBoxEnablesItsEditsExactlyWhenChecked)
{
    MakeBar();
    const char* dependants[] = {"ShapeSelXRatioEdit", "ShapeSelYRatioEdit", "ShapeSelLabel4", "ShapeSelLabel5"};
    // The two ratio edits and their two labels must switch together.
    auto enabled = [&](bool on) {
        for (const char* name : dependants)
            EXPECT_EQ(C(name)->isEnabled(), on) << name;
    };
    enabled(false);
    Box("ShapeSelRatioBox")->click();
    EXPECT_EQ(ShapeSel().Ratio, 1);
    enabled(true);
    Box("ShapeSelRatioBox")->click();
    enabled(false);
    // A sync sets the box, whose handler enables the edits.
    ShapeSel().Ratio = 1;
    SyncToolPropertiesPalette();
    enabled(true);
}

TEST_F(SelectionFillPages, SyncShowsEveryOptionAndKeepsTheRecords)
{
    MakeBar();
    // The values are chosen to differ from one another within a tool where possible, so that a
    // control showing the wrong field is noticed.
    TCVShapeSelectionToolEvent& s = ShapeSel();
    s.Mode = 3;
    s.Shape = 1;
    s.Feather = 25;
    s.AntiAlias = 1;
    s.Ratio = 1;
    s.RatioX = 4;
    s.RatioY = 3;
    TCVLassoSelectionToolEvent& l = Lasso();
    l.Mode = 2;
    l.Style = 1;
    l.Feather = 7;
    l.AntiAlias = 1;
    TCVMagicWandSelectionToolEvent& w = Wand();
    w.Mode = 1;
    w.Tolerance = 90;
    w.AntiAlias = 1;
    w.Continuous = 0;
    w.AllLayers = 1;
    // 128 * 100 / 255 = 50.2 shows as 50 percent. The bucket's byte 3 below gives 1.2 and shows as
    // 1.
    Gradient().Opacity = 128;
    Gradient().Reverse = 1;
    Bucket().Fill = bfGradient;
    Bucket().Opacity = 3;
    Bucket().Tolerance = 44;
    Bucket().Continous = 0;
    // This is a copy, while s keeps referring to the live options, so the two can be compared
    // after the sync.
    const TCVShapeSelectionToolEvent shapeBefore = s;

    SyncToolPropertiesPalette();
    // The sync must close each update it opens. A count left above zero would make the bar go on
    // ignoring its controls.
    EXPECT_EQ(Bar->UpdateCount(), 0);
    for (const char* down : {"ShapeSelCutBtn", "ShapeSelEllipseBtn", "LassoSelSubBtn", "LassoSelPolygonBtn",
                             "MagicWandSelAddBtn"})
        EXPECT_TRUE(Button(down)->isChecked()) << down;
    const std::pair<const char*, const char*> texts[] = {
        {"ShapeSelFeatherEdit", "25"}, {"ShapeSelXRatioEdit", "4"},    {"ShapeSelYRatioEdit", "3"},
        {"LassoSelFeatherEdit", "7"},  {"MagicWandSelToleranceEdit", "90"}, {"GradientOpacityEdit", "50"},
        {"BucketFillOpacityEdit", "1"}, {"BucketFillToleranceEdit", "44"}};
    for (const auto& [edit, text] : texts)
        EXPECT_EQ(Edit(edit)->text(), QString::fromLatin1(text)) << edit;
    const std::pair<const char*, bool> boxes[] = {
        {"ShapeSelAntiAliasBox", true},     {"ShapeSelRatioBox", true},         {"LassoSelAntiAliasBox", true},
        {"MagicWandSelAntiAliasBox", true}, {"MagicWandSelContinousBox", false}, {"MagicWandSelAllLayersBox", true},
        {"GradientReverseBox", true},       {"BucketFillContinousBox", false}};
    for (const auto& [box, checked] : boxes)
        EXPECT_EQ(Box(box)->isChecked(), checked) << box;
    EXPECT_EQ(C<QComboBox>("BucketFillBox")->currentIndex(), int(bfGradient));
    // Showing the values wrote nothing else back.
    EXPECT_EQ(s.RatioX, shapeBefore.RatioX);
    EXPECT_EQ(s.Feather, shapeBefore.Feather);
    // Writing the shown 1 percent back through a plain cast would give 2 instead of 3, so the byte
    // must survive the display unharmed.
    EXPECT_EQ(Bucket().Opacity, 3);

    // Every box follows its option the other way too.
    s.AntiAlias = 0;
    s.Ratio = 0;
    l.AntiAlias = 0;
    w.AntiAlias = 0;
    w.Continuous = 1;
    w.AllLayers = 0;
    Gradient().Reverse = 0;
    Bucket().Continous = 1;
    SyncToolPropertiesPalette();
    for (const auto& [box, checked] : boxes)
        EXPECT_EQ(Box(box)->isChecked(), !checked) << box;

    // Codes outside the groups and the fill box leave the controls as they were.
    s.Mode = 7;
    l.Style = 5;
    Bucket().Fill = 9;
    SyncToolPropertiesPalette();
    EXPECT_TRUE(Button("ShapeSelCutBtn")->isChecked());
    EXPECT_TRUE(Button("LassoSelPolygonBtn")->isChecked());
    EXPECT_EQ(C<QComboBox>("BucketFillBox")->currentIndex(), int(bfGradient));
    EXPECT_EQ(Bucket().Fill, 9);
}

// The test never calls the sync itself. The controls can only follow because resetting a tool
// reaches the bar through the link set in SetUp.
TEST_F(SelectionFillPages, ResettingAToolShowsItsDefaults)
{
    MakeBar();
    // The controls are moved away from the defaults first; otherwise the checks after the reset
    // could pass with nothing refreshed.
    Button("MagicWandSelCutBtn")->click();
    Edit("MagicWandSelToleranceEdit")->setText(QStringLiteral("150"));
    Edit("GradientOpacityEdit")->setText(QStringLiteral("20"));
    Button("LassoSelPolygonBtn")->click();
    for (int32_t tool : {tiMagicWand, tiGradient, tiLasso})
        Tools.Tool(tool)->ResetSettings();
    EXPECT_EQ(Wand().Mode, 0);
    EXPECT_TRUE(Button("MagicWandSelNormBtn")->isChecked());
    EXPECT_EQ(Edit("MagicWandSelToleranceEdit")->text(), QString::number(Wand().Tolerance));
    // The default opacity byte 255 is shown as 100 percent.
    EXPECT_EQ(Edit("GradientOpacityEdit")->text(), QStringLiteral("100"));
    EXPECT_EQ(Gradient().Opacity, 255);
    EXPECT_TRUE(Button("LassoSelFreehandBtn")->isChecked());
}

TEST_F(SelectionFillPages, PercentEditsRoundHalvesToEvenBothWays)
{
    MakeBar();
    // Typed percent -> stored byte.
    const std::pair<int32_t, int32_t> typed[] = {{50, 128}, {100, 255}, {0, 0}, {51, 130}, {10, 26}, {1, 3}};
    for (const char* name : {"GradientOpacityEdit", "BucketFillOpacityEdit"}) {
        // A reference to the live byte, so the assignment in the second loop changes the tool's
        // own option. The string_view makes this a comparison of text, not of pointers.
        uint8_t& stored = std::string_view(name) == "GradientOpacityEdit" ? Gradient().Opacity : Bucket().Opacity;
        for (const auto& [percent, byte] : typed) {
            Edit(name)->setText(QString::number(percent));
            EXPECT_EQ(stored, byte) << name << " " << percent;
        }
        // Stored byte -> shown percent; the byte stays as it was.
        const std::pair<int32_t, int32_t> shown[] = {{128, 50}, {127, 50}, {255, 100}, {3, 1}, {2, 1}, {130, 51}};
        for (const auto& [byte, percent] : shown) {
            stored = uint8_t(byte);
            SyncToolPropertiesPalette();
            EXPECT_EQ(Edit(name)->Value(), percent) << name << " " << byte;
            EXPECT_EQ(stored, byte) << name << " " << byte;
        }
    }
    // The helper on its own: a percent that already shows keeps the byte.
    uint8_t byte = 127;
    // 127 already shows as 50, so nothing is stored. 49 is a different percent and is converted:
    // 49 * 2.55 = 124.95, which rounds to 125.
    StorePercentAsByte(byte, 50);
    EXPECT_EQ(byte, 127);
    StorePercentAsByte(byte, 49);
    EXPECT_EQ(byte, 125);
}

TEST_F(SelectionFillPages, TheGradientPageSharesThePaletteGradientPicker)
{
    AddGradient(QStringLiteral("A"), 0);
    AddGradient(QStringLiteral("B"), 2);
    // The active gradient is chosen before the palette and bar exist, so the checks below cover
    // the state they take up when they are built.
    Gradients.SetActiveIndex(Gradients.IndexOfName(QStringLiteral("B")));
    MakeBar(true);
    auto* picker = C<TCVResourceBtn>("GradientChildSelector");
    // The bar's picker is attached to the palette's selector as its child and uses the same popup
    // menu and items, so both offer one list.
    EXPECT_EQ(Palette->GradientSelector->ChildResourceBtn(), picker);
    EXPECT_EQ(picker->PopupMenu(), Palette->GradientSelectorPopupMenu);
    EXPECT_EQ(picker->Items(), Palette->GradientSelector->Items());
    EXPECT_EQ(picker->ActiveItem(), Gradients.GetActiveIndex());
    // The kind buttons start at the active gradient's kind (2, radial).
    EXPECT_TRUE(Button("GradientRadialBtn")->isChecked());

    // Each kind button sets its kind on the active gradient.
    const std::pair<const char*, uint8_t> kinds[] = {{"GradientLinearBtn", 0},  {"GradientBilinearBtn", 1},
                                                     {"GradientRadialBtn", 2},  {"GradientSquareBtn", 3},
                                                     {"GradientConicalBtn", 5}, {"GradientSpiralBtn", 7}};
    for (const auto& [button, kind] : kinds) {
        Button(button)->click();
        EXPECT_EQ(Gradients.GetActiveItem()->GradientType, kind) << button;
    }
    // Not while the bar writes its values.
    Bar->BeginUpdate();
    Bar->SetGradientType(0);
    Bar->EndUpdate();
    EXPECT_EQ(Gradients.GetActiveItem()->GradientType, 7);

    // Closing the picker's list selects its item in the library; the kind
    // buttons follow the newly active gradient (A, linear).
    const int32_t a = Gradients.IndexOfName(QStringLiteral("A"));
    // Moving the picker to an item does not yet select it in the library; that happens when the
    // panel is hidden.
    picker->SetActiveItem(a);
    Bar->GradientChildSelectorHidePanel();
    EXPECT_EQ(Gradients.GetActiveIndex(), a);
    EXPECT_TRUE(Button("GradientLinearBtn")->isChecked());
    // ... but not while the bar is updating.
    picker->SetActiveItem(1 - a);
    Bar->BeginUpdate();
    Bar->GradientChildSelectorHidePanel();
    Bar->EndUpdate();
    EXPECT_EQ(Gradients.GetActiveIndex(), a);
}

TEST_F(SelectionFillPages, TheGradientPreviewIsFramedOrBackground)
{
    MakeBar();
    // The red fill marks pixels that the drawing leaves untouched.
    QImage empty(30, 20, QImage::Format_RGB32);
    empty.fill(Qt::red);
    Bar->GradientChildSelectorCustomDrawPreview(empty);
    // Without gradients: the preview background (diagonals), no frame.
    EXPECT_EQ(empty.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(empty.pixel(7, 0), qRgb(255, 255, 255));
    // The diagonals cross the top row at 0 and 7, and the pixel between them keeps the red fill.
    // White in the corner also shows that no grey frame was drawn.
    EXPECT_EQ(empty.pixel(3, 0), qRgb(255, 0, 0));

    AddGradient(QStringLiteral("A"), 0);
    Gradients.SetActiveIndex(0);
    QImage drawn(30, 20, QImage::Format_RGB32);
    drawn.fill(Qt::red);
    Bar->GradientChildSelectorCustomDrawPreview(drawn);
    // With a gradient present, grey in all four corners means the frame runs along the outermost
    // pixels of the image.
    for (const QPoint& corner : {QPoint(0, 0), QPoint(29, 0), QPoint(0, 19), QPoint(29, 19)})
        EXPECT_EQ(drawn.pixel(corner), qRgb(128, 128, 128)) << corner.x() << "," << corner.y();
    // The centre lies midway between the two end colours of the segment, so pure red here would
    // mean that the gradient was not painted.
    EXPECT_NE(drawn.pixel(15, 10), qRgb(255, 0, 0));
}

} // namespace
