/*
 * Checks the tool options bar, beginning with the free functions that place controls in a row and
 * convert stamp modes and view angles. The fixture registers several tools with a fake host and
 * publishes the tool manager, paint core, brush library, colour manager and brushes palette
 * through globals; a test then calls MakeBar, which sets the capability masks and builds the bar
 * last. Settings flow from tools and brush into the controls, and edits flow back, with an update
 * counter holding back some of the edits during a refresh. Teardown runs the other way round: the
 * bar goes first, and the mask objects only once the paint core is idle.
 */
#include "palettes/ToolPropertiesPaletteFrameUnit.h"

#include "CVControls/CVCustomizeBevel.h"
#include "CVControls/CVPopupBtn.h"
#include "CVControls/CVResourceBtn.h"
#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVSpinEditEx.h"
#include "MaskBrushEngine.h"
#include "paintcore/PaintCore.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/ToolOptionPages.h"
#include "presets/BrushLib.h"
#include "foundation/ui/MessageDialogs.h"
#include "presets/ColorManager.h"
#include "presets/VanishingGridPresetManager.h"
#include "support/ModalDriver.h"
#include "tools/CropTool.h"
#include "tools/DropperTool.h"
#include "tools/EraserTool.h"
#include "tools/MoveTool.h"
#include "tools/StampTool.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ToolPropertiesLink.h"
#include "tools/ZoomTool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>


namespace {

// ---- Placing controls

struct TPlaced
{
    QWidget* Control;
    int32_t Left;
    // The running position once the control is placed, before any gap the next control adds on its
    // own account.
    int32_t XAfter;
};

// Places the controls from x = 10 and answers each left and running x.
std::vector<TPlaced> Place(const std::vector<QWidget*>& controls, const QFontMetrics& canvas)
{
    std::vector<TPlaced> placed;
    int32_t x = 10;
    QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        // Both x and previous are passed by reference and moved on by the call: x to the next free
        // position, previous to the control just placed. The rule for the next control depends on
        // previous, which is why the order of the list matters.
        ArrangeOptionControl(control, x, previous, canvas);
        placed.push_back({control, control->x(), x});
        EXPECT_EQ(previous, control);
    }
    return placed;
}

TEST(ArrangeOptionControl, EachClassFollowsItsRule)
{
    QWidget host;
    const QFontMetrics canvas(host.font());
    // The host is the parent and deletes the buttons, so the raw pointers stay valid until the end
    // of the test.
    auto button = [&host](int32_t width) {
        auto* b = new TCVSpeedButton(&host);
        b->resize(width, 24);
        return b;
    };
    auto* label = new QLabel(QStringLiteral("Größe:"), &host);
    auto* narrowA = button(24);
    auto* narrowB = button(24);
    // At 40 this button is over the limit of 30 that decides about the gap behind a button; the
    // ones with 24 are below it.
    auto* wide = button(40);
    auto* after = button(24);
    auto* panel = new QFrame(&host);
    panel->resize(30, 20);
    auto* boxA = new QCheckBox(QStringLiteral("Glätten"), &host);
    boxA->resize(50, 18);
    auto* boxB = new QCheckBox(QStringLiteral("Füllen"), &host);
    boxB->resize(50, 18);
    auto* bevel = new TCVCustomizeBevel(&host);
    bevel->SetShape(bsBox);
    bevel->resize(6, 20);
    auto* line = new TCVCustomizeBevel(&host);
    line->SetShape(bsLeftLine);
    line->resize(2, 20);
    auto* edit = new TCVSpinEditEx(&host);
    edit->resize(52, 22);
    auto* combo = new QComboBox(&host);
    combo->resize(70, 22);
    auto* picker = new TCVResourceBtn(&host);
    picker->resize(42, 26);
    auto* afterLabel = new QCheckBox(QStringLiteral("Rand"), &host);
    afterLabel->resize(50, 18);

    // Measured with the same font metrics that the placing function receives, so the expectation
    // holds whatever font the host has.
    const int32_t labelWidth = canvas.horizontalAdvance(label->text());
    const std::vector<TPlaced> p = Place({label, narrowA, narrowB, wide, after, panel, boxA, boxB, bevel, line, edit,
                                          combo, picker, afterLabel},
                                         canvas);
    // The label: its text width + 4; its own width is left alone.
    EXPECT_EQ(p[0].Left, 10);
    EXPECT_EQ(p[0].XAfter, 10 + labelWidth + 4);
    // Two narrow buttons touch.
    EXPECT_EQ(p[2].Left, p[1].Left + narrowA->width());
    // A button after one at least 30 wide starts 6 after its right edge.
    EXPECT_EQ(p[3].Left, p[2].Left + 24);
    EXPECT_EQ(p[4].Left, p[3].Left + wide->width() + 6);
    // Check boxes after a panel or a check box start 8 after its right edge;
    // their width is the text width + their height + 2.
    EXPECT_EQ(p[6].Left, p[5].Left + panel->width() + 8);
    // The box was 50 wide before it was placed. The arrangement replaces that width, so the next
    // position has to be computed from the new one.
    EXPECT_EQ(boxA->width(), canvas.horizontalAdvance(boxA->text()) + boxA->height() + 2);
    EXPECT_EQ(p[7].Left, p[6].Left + boxA->width() + 8);
    // A bevel that is no left line ends 2 right of the running position;
    // the running position advances by 8 either way.
    EXPECT_EQ(p[8].Left + bevel->width(), p[7].XAfter + 2);
    // If the running position is 100, the box bevel, 6 wide, starts at 96 and ends at 102, and the
    // next control starts from 108. The left line is placed at the running position itself.
    EXPECT_EQ(p[8].XAfter, p[7].XAfter + 8);
    EXPECT_EQ(p[9].Left, p[8].XAfter);
    EXPECT_EQ(p[9].XAfter, p[8].XAfter + 8);
    // Edits, combo boxes and pickers: width + 4.
    for (size_t i : {size_t(10), size_t(11), size_t(12)}) {
        EXPECT_EQ(p[i].Left, p[i - 1].XAfter) << i;
        EXPECT_EQ(p[i].XAfter, p[i].Left + p[i].Control->width() + 4) << i;
    }
    // A check box after anything else: no extra gap.
    EXPECT_EQ(p[13].Left, p[12].XAfter);
}

TEST(ArrangeOptionControl, MissingNamesAreSkipped)
{
    QWidget host;
    auto* first = new QComboBox(&host);
    first->setObjectName(QStringLiteral("First"));
    first->resize(50, 22);
    auto* second = new QComboBox(&host);
    second->setObjectName(QStringLiteral("Second"));
    second->resize(50, 22);
    // The middle name matches no child. It must not advance the position either, or the second box
    // would not stand at 5 + 50 + 4 = 59.
    constexpr const char* names[] = {"First", "NoSuchControl", "Second"};
    ArrangeOptionControls(&host, 5, names);
    EXPECT_EQ(first->x(), 5);
    EXPECT_EQ(second->x(), 5 + 50 + 4);
}

TEST(ToolOptionConversions, StampCloneModesAndViewAngles)
{
    // Items 5 and -1 fall back to mode 2 just as item 2 gives it; -1 is what a combo box reports
    // when nothing is selected. The way back is stricter: the unknown mode 3 gives -1, not the
    // last item.
    const struct
    {
        int32_t Item;
        uint8_t Mode;
    } items[] = {{0, 0}, {1, 1}, {2, 2}, {5, 2}, {-1, 2}};
    for (const auto& c : items)
        EXPECT_EQ(StampCloneModeOfItem(c.Item), c.Mode) << c.Item;
    EXPECT_EQ(StampCloneItemOfMode(1), 1);
    EXPECT_EQ(StampCloneItemOfMode(3), -1);
    // A negative angle is shown one full turn higher, -30 + 360 = 330, while 0 and 45 stay as they
    // are.
    EXPECT_EQ(ShownViewAngle(-30), 330);
    EXPECT_EQ(ShownViewAngle(-1), 359);
    EXPECT_EQ(ShownViewAngle(45), 45);
    EXPECT_EQ(ShownViewAngle(0), 0);
}

// ---- The bar

constexpr uint32_t Bit(int i)
{
    // The unsigned literal keeps the shift defined up to bit 31. Bit(0) | Bit(2) is 5.
    return 1u << i;
}

void PressEnter(QWidget* edit)
{
    // sendEvent delivers at once, so the edit has handled the key when this function returns, and
    // the event can live on the stack.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(edit, &press);
}

// The tools that have pages, a paint core with a category and a method of
// masks the tests set, a brush library with one variant, the brushes
// palette and the bar.
class ToolPropertiesBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetToolHost(&Host);
        // The tools are registered before CreateTools, which builds the manager's list. ToolOf
        // relies on finding these classes in it.
        RegisterMoveTool();
        RegisterZoomTool();
        RegisterDropperTool();
        RegisterCropTool();
        RegisterEraserTool();
        RegisterStampTool();
        Tools.CreateTools();
        ToolManager = &Tools;
        Core = std::make_unique<TCVPaintCore>();
        PaintCore = Core.get();
        Category = std::make_unique<TMaskCategory>(Core.get(), QStringLiteral("MaskCat"), 0);
        Method = std::make_unique<TMaskMethod>(Core.get(), QStringLiteral("MaskMeth"), 0);
        // The core gets raw pointers while the fixture keeps ownership, so TearDown has to take
        // them out again before it frees the two objects.
        Core->Category = Category.get();
        Core->Method = Method.get();
        Library = std::make_unique<TCVBrushLibrary>();
        BrushLibrary = Library.get();
        TCVBrushVariantItem* variant = Library->AddVariant(Library->AddCategory(QStringLiteral("!Pencils!")));
        variant->Name = QStringLiteral("Pencil");
        InitBrushSettings(variant->Settings);
        // This is the size the bar's edit is expected to show at first. The selection below makes
        // this variant the current brush, which UseMasks and the tests then change in place.
        variant->Settings.Size = 20;
        Library->SetSelection(0, 0);
        Colors = std::make_unique<TCVColorManager>();
        ColorManager = Colors.get();
        // The hooks are globals, so they are emptied both here, before the palette is built, and
        // in TearDown.
        BrushPaletteHooks = {};
        ToolPropertiesHooks = {};
        Brushes = std::make_unique<TBrushPaletteFrame>();
        // A separate second step after the constructor; the global is set only once it has run.
        Brushes->AfterConstruction();
        BrushPaletteFrame = Brushes.get();
    }

    void TearDown() override
    {
        // The bar goes while the palette, managers and core it works with still exist. A test that
        // has not called MakeBar leaves this pointer empty, and reset() then does nothing.
        Bar.reset();
        BrushPaletteFrame = nullptr;
        Brushes.reset();
        // The generator has to finish before the category and method are taken out and freed,
        // since work still running could be using them.
        Core->Generator->WaitIdle();
        BrushLibrary = nullptr;
        ColorManager = nullptr;
        Core->Category = nullptr;
        Core->Method = nullptr;
        PaintCore = nullptr;
        // Both objects were constructed with a pointer to the core, so they are destroyed before
        // it.
        Method.reset();
        Category.reset();
        Core.reset();
        ToolManager = nullptr;
        SetToolHost(nullptr);
        ToolPropertiesHooks = {};
        BrushPaletteHooks = {};
    }

    void MakeBar(uint32_t category = Bit(0) | Bit(2), uint32_t method = 0)
    {
        // The masks have to be in the paint core before the bar exists, because its constructor
        // already lays out the brush page. With a method mask of 0, as by default, the category
        // decides alone.
        UseMasks(category, method);
        Bar = std::make_unique<TToolPropertiesPaletteFrame>();
    }

    // The current brush uses the test's category and method with these
    // masks; the brushes palette puts them into the paint core.
    void UseMasks(uint32_t category, uint32_t method)
    {
        Category->Mask = category;
        Method->Mask = method;
        // A reference to the library's own record, so the changes apply to the current brush
        // itself. It is dereferenced unchecked and relies on the selection made in SetUp. The ids
        // lead the palette to the test's category and method when it loads the record.
        TCVBrushSettings& r = *Library->CurrentBrush();
        r.BrushType = Category->Id;
        r.Method = Method->Id;
        r.Submethod = 0;
        Brushes->LoadFromBrushSettings();
    }

    template<class T>
    T* ToolOf(int32_t index)
    {
        // Gives null when the tool at this index has another class. Callers dereference the result
        // unchecked, so use it only for tools that SetUp registers.
        return dynamic_cast<T*>(Tools.Tool(index));
    }

    // Goes through Bar, so MakeBar must have been called first.
    QWidget* C(const char* name) const { return Bar->Control(QString::fromLatin1(name)); }

    TFakeToolHost Host;
    TCVToolManager Tools;
    std::unique_ptr<TCVPaintCore> Core;
    std::unique_ptr<TMaskCategory> Category;
    std::unique_ptr<TMaskMethod> Method;
    std::unique_ptr<TCVBrushLibrary> Library;
    std::unique_ptr<TCVColorManager> Colors;
    std::unique_ptr<TBrushPaletteFrame> Brushes;
    std::unique_ptr<TToolPropertiesPaletteFrame> Bar;
};

TEST_F(ToolPropertiesBar, PagesFollowTheToolIdsAndOutOfRangeShowsTheEmptyPage)
{
    MakeBar();
    EXPECT_EQ(ToolPropertiesPaletteFrame, Bar.get());
    EXPECT_EQ(Bar->ToolSettingsNotebook->count(), ToolOptionPageCount);
    // Creation shows the brush page.
    EXPECT_EQ(Bar->ToolPageIndex(), BrushToolPage);
    // Page 19 is the highest one shown as asked; 20, 25 and -1 lead to the empty page 0 instead of
    // leaving the previous page up.
    const struct
    {
        int32_t Asked;
        int32_t Shown;
    } cases[] = {{15, 15}, {19, 19}, {18, 18}, {25, 0}, {20, 0}, {-1, 0}, {0, 0}};
    for (const auto& c : cases) {
        Bar->ShowToolPage(c.Asked);
        EXPECT_EQ(Bar->ToolPageIndex(), c.Shown) << c.Asked;
    }
    // The pages hold their tools' controls.
    EXPECT_TRUE(Bar->Page(15)->isAncestorOf(C("EraserSizeEdit")));
    EXPECT_TRUE(Bar->Page(16)->isAncestorOf(C("StampCloneModeBox")));
    EXPECT_TRUE(Bar->Page(19)->isAncestorOf(C("RotateCanvasAngleEdit")));
    EXPECT_TRUE(Bar->Page(14)->isAncestorOf(C("CropRatioBox")));

    // Playback: page 18 at progress 0, then the page shown before.
    Bar->ShowToolPage(6);
    // Starts from 70 so that the reset to 0 by the playback page can be seen.
    Bar->EventPlaybackProgress->setValue(70);
    // The result is the page that was showing, here 6. The caller has to keep it, since
    // RestoreToolPage takes it as its argument.
    EXPECT_EQ(Bar->ShowPlaybackPage(), 6);
    EXPECT_EQ(Bar->ToolPageIndex(), PlaybackToolPage);
    EXPECT_EQ(Bar->EventPlaybackProgress->value(), 0);
    EXPECT_EQ(Bar->EventPlaybackProgress->maximum(), 100);
    Bar->RestoreToolPage(6);
    EXPECT_EQ(Bar->ToolPageIndex(), 6);
    // The reference goes with the bar.
    Bar.reset();
    EXPECT_EQ(ToolPropertiesPaletteFrame, nullptr);
}

TEST_F(ToolPropertiesBar, EveryListedNameOfABuiltPageExistsAndIsPlacedLeftToRight)
{
    MakeBar();
    const char* built[] = {"none",     "move",  "shape selection", "zoom",       "dropper", "perspective grid",
                           "gradient", "lasso", "bucket fill",     "magic wand", "crop",    "eraser",
                           "stamp",    "view rotation", "shape", "text", "transform"};
    // Lists whose page is not among the names above are passed over. Page names are compared as
    // string_view, by their text; comparing the char pointers would compare addresses.
    for (const TToolOptionNameList& list : ToolOptionNameLists) {
        if (std::find_if(std::begin(built), std::end(built),
                         [&](const char* page) { return std::string_view(page) == list.Page; })
            == std::end(built))
            continue;
        // Begins below 0 so that a first control at x = 0 passes. Equal positions are allowed too,
        // so the check proves order but not the absence of overlap.
        int32_t last = -1;
        for (const char* name : list.Names) {
            QWidget* control = C(name);
            ASSERT_NE(control, nullptr) << name;
            EXPECT_GE(control->x(), last) << list.Page << " " << name;
            last = control->x();
        }
        EXPECT_EQ(C(list.Names.front())->x(), 0) << list.Page;
    }
    // The eraser's two edge buttons are narrow and touch.
    EXPECT_EQ(C("EraserFlatProfileBtn")->x(), C("EraserSoftProfileBtn")->x() + C("EraserSoftProfileBtn")->width());
}

TEST_F(ToolPropertiesBar, TheCounterNeverGoesBelowZero)
{
    MakeBar();
    // An unmatched EndUpdate has to leave 0. At -1 the next BeginUpdate would only bring the count
    // back to 0, and edits would pass during a refresh.
    Bar->EndUpdate();
    EXPECT_EQ(Bar->UpdateCount(), 0);
    Bar->BeginUpdate();
    Bar->BeginUpdate();
    Bar->EndUpdate();
    // Calls nest: two begins and one end leave 1, so an inner refresh can't release the outer one.
    EXPECT_EQ(Bar->UpdateCount(), 1);
    Bar->EndUpdate();
    Bar->EndUpdate();
    EXPECT_EQ(Bar->UpdateCount(), 0);
}

TEST_F(ToolPropertiesBar, TheBrushSizeReachesThePaletteOnlyByItsConfirmationAndNotWhileUpdating)
{
    MakeBar();
    TCVSpinEditEx* size = Bar->Edit(QStringLiteral("BrushSizeEdit"));
    ASSERT_NE(size, nullptr);
    // The 20 comes from the brush variant made in SetUp, by way of the brushes palette.
    EXPECT_EQ(size->text(), QStringLiteral("20"));
    const QString before = Brushes->BrshSizeEdit->text();

    // ConfirmEdits on: typing changes nothing until Enter.
    Bar->SetConfirmEdits(true);
    size->setText(QStringLiteral("37"));
    EXPECT_EQ(Brushes->BrshSizeEdit->text(), before);
    size->setFocus();
    PressEnter(size);
    // A confirmed size travels from the bar's edit to the palette's edit, and from there into the
    // brush record. Both stations are checked.
    EXPECT_EQ(Brushes->BrshSizeEdit->text(), QStringLiteral("37"));
    EXPECT_EQ(Library->CurrentBrush()->Size, 37);

    // ConfirmEdits off: the change applies at once.
    Bar->SetConfirmEdits(false);
    size->setText(QStringLiteral("41"));
    EXPECT_EQ(Brushes->BrshSizeEdit->text(), QStringLiteral("41"));

    // While the counter is up nothing reaches the palette.
    Bar->BeginUpdate();
    // Both ways of changing the edit are tried under the counter. EndUpdate does not make up for
    // the missed changes, so the palette stays at 41.
    size->SetValue(55);
    size->setText(QStringLiteral("56"));
    Bar->EndUpdate();
    EXPECT_EQ(Brushes->BrshSizeEdit->text(), QStringLiteral("41"));
}

TEST_F(ToolPropertiesBar, TheValueEditsStoreIntoTheBrushWhateverTheCounter)
{
    MakeBar();
    Bar->BeginUpdate();
    // Unlike the size, these two edits are not held back by the counter: 33 and 12 reach the
    // record while the count is 1. A refresh inside BeginUpdate can therefore still write to the
    // brush through them.
    Bar->Edit(QStringLiteral("BrushGrainEdit"))->setText(QStringLiteral("33"));
    Bar->Edit(QStringLiteral("BrushFlowEdit"))->setText(QStringLiteral("12"));
    Bar->EndUpdate();
    EXPECT_EQ(Library->CurrentBrush()->Grain, 33);
    EXPECT_EQ(Library->CurrentBrush()->AirbrushFlow, 12);
    // And the record shows again.
    Library->CurrentBrush()->Opacity = 61;
    // Changing the record directly does not touch the controls; the edit is expected to show 61
    // only after this call.
    Bar->UpdateBrushValues();
    EXPECT_EQ(Bar->Edit(QStringLiteral("BrushOpacityEdit"))->text(), QStringLiteral("61"));
}

// The mode and editor buttons of the brush page show pictures, sharp at
// twice the pixel ratio too.
TEST_F(ToolPropertiesBar, TheBrushPageButtonsShowPictures)
{
    MakeBar();
    // The buttons have different classes, so each is cast to the common base to give the list a
    // single type.
    for (QToolButton* button : {static_cast<QToolButton*>(Bar->BrushModeFreehandBtn),
                                static_cast<QToolButton*>(Bar->BrushModeLineBtn),
                                static_cast<QToolButton*>(Bar->BrushEditorPopupBtn)}) {
        for (const qreal ratio : {1.0, 2.0}) {
            // The size is in logical pixels and the ratio scales it, so the image is 16 or 32
            // pixels wide. An icon that has no larger picture would fail the width check at ratio
            // 2.
            const QImage picture = button->icon().pixmap(QSize(16, 16), ratio).toImage();
            ASSERT_FALSE(picture.isNull()) << button->objectName().toStdString();
            EXPECT_EQ(picture.width(), int(16 * ratio)) << button->objectName().toStdString();
            int drawn = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    drawn += qAlpha(picture.pixel(x, y)) > 128 ? 1 : 0;
            // The limit grows with the area, 10 pixels at ratio 1 and 40 at ratio 2. Only pixels
            // more than half opaque count, so an empty or barely visible icon fails.
            EXPECT_GT(drawn, int(10 * ratio * ratio)) << button->objectName().toStdString();
        }
    }
}

TEST_F(ToolPropertiesBar, TheBrushPageIsLaidOutFromTheCapabilityMasks)
{
    MakeBar(Bit(0) | Bit(2) | Bit(14));
    // Only the groups the page has appear; the category decides alone.
    QWidget* sizeLab = C("BrushSizeLab");
    EXPECT_FALSE(sizeLab->isHidden());
    // The size group starts 3 left of the right edge of the mode bevel; the groups after it start
    // 6 right of the left edge of the bevel before them.
    EXPECT_EQ(sizeLab->x(), Bar->BrushModeBevel->x() + Bar->BrushModeBevel->width() - 3);
    EXPECT_FALSE(C("BrushOpacityEdit")->isHidden());
    EXPECT_TRUE(C("BrushOpacityEdit")->isEnabled());
    EXPECT_TRUE(C("BrushGrainEdit")->isHidden());
    // The same label rule as in ArrangeOptionControl: the width of the text plus 4, not the width
    // of the label widget.
    EXPECT_EQ(C("BrushSizeEdit")->x(), sizeLab->x() + QFontMetrics(sizeLab->font()).horizontalAdvance(
                                                              qobject_cast<QLabel*>(sizeLab)->text()) + 4);
    EXPECT_EQ(C("BrushOpacityLab")->x(), C("BrushSizeBevel")->x() + 6);
    EXPECT_EQ(Bar->BrushEditorPopupBtn->x(), C("BrushOpacityBevel")->x() + 6);
    EXPECT_EQ(Bar->BrushEditorBevel->x(), Bar->BrushEditorPopupBtn->x() + Bar->BrushEditorPopupBtn->width() + 4);
    // With the method mask at 0 the remembered mask is the category's, unchanged.
    EXPECT_EQ(Bar->BrushLayoutMask(), Bit(0) | Bit(2) | Bit(14));

    struct TCase
    {
        const char* What;
        uint32_t Category;
        uint32_t Method;
        // Whether the layout call is expected to move controls again or to recognise the masks it
        // used last.
        bool Relaid;
        bool GrainShown;
        bool OpacityEnabled;
    };
    // The order counts, since each case is judged against the masks left by the one before: the
    // second stays put only because it repeats the first. In the first, the category has Bit(2)
    // and the method lacks it, so opacity is shown but disabled.
    const TCase cases[] = {
        // Handing over to a method that lacks opacity greys it.
        {"method greys opacity", Bit(0) | Bit(2) | Bit(3) | Bit(17), Bit(0) | Bit(3), true, true, false},
        // The same pair again: nothing moves.
        {"same pair", Bit(0) | Bit(2) | Bit(3) | Bit(17), Bit(0) | Bit(3), false, true, false},
        // The same effective mask from a category listing other groups: laid
        // out again (the category's own mask counts too).
        {"same method, other category", Bit(0) | Bit(3) | Bit(17), Bit(0) | Bit(3), true, true, true},
    };
    for (const TCase& c : cases) {
        UseMasks(c.Category, c.Method);
        // A marker position that only a new layout overwrites.
        sizeLab->move(999, sizeLab->y());
        Bar->LayoutBrushOptions();
        EXPECT_EQ(sizeLab->x() != 999, c.Relaid) << c.What;
        EXPECT_EQ(!C("BrushGrainEdit")->isHidden(), c.GrainShown) << c.What;
        // The enabled state is compared only while the edit is visible. The third category has no
        // Bit(2), so its OpacityEnabled entry does not matter if the group is hidden.
        if (!C("BrushOpacityEdit")->isHidden()) {
            EXPECT_EQ(C("BrushOpacityEdit")->isEnabled(), c.OpacityEnabled) << c.What;
        }
    }
}

TEST_F(ToolPropertiesBar, MethodChangesReEnableTheGroupsOnlyWhenTheMasksDiffer)
{
    // The category mask carries Bit(17) here, as it does in the layout cases where a method mask
    // takes effect. Both masks contain Bit(2), so opacity starts enabled.
    MakeBar(Bit(0) | Bit(2) | Bit(17), Bit(0) | Bit(2));
    Bar->UpdateBrushOptionStates();
    EXPECT_TRUE(C("BrushOpacityEdit")->isEnabled());
    // The category stays the same and only the method loses Bit(2). That difference alone must
    // disable both the edit and its label.
    UseMasks(Bit(0) | Bit(2) | Bit(17), Bit(0));
    Bar->UpdateBrushOptionStates();
    EXPECT_FALSE(C("BrushOpacityEdit")->isEnabled());
    EXPECT_FALSE(C("BrushOpacityLab")->isEnabled());
    // Unchanged masks leave the states alone.
    C("BrushOpacityEdit")->setEnabled(true);
    // The state set by hand contradicts the masks on purpose. It survives because the call finds
    // the same two masks as last time and returns without touching the controls.
    Bar->UpdateBrushOptionStates();
    EXPECT_TRUE(C("BrushOpacityEdit")->isEnabled());
}

TEST_F(ToolPropertiesBar, SyncShowsEveryToolsSettings)
{
    MakeBar();
    // The settings go straight into the tools, past the bar, so the controls can only show them
    // through the sync below.
    ToolOf<TCVMoveTool>(tiMove)->SetAutoSelect(true);
    ToolOf<TCVZoomTool>(tiZoom)->SetZoomDirection(1);
    ToolOf<TCVZoomTool>(tiZoom)->SetResizeWindow(true);
    ToolOf<TCVDropperTool>(tiDropper)->SetSampleMode(2);
    auto* crop = ToolOf<TCVCropTool>(tiCrop);
    crop->SetRatioOn(true);
    crop->SetRatioX(16);
    crop->SetRatioY(9);
    auto* eraser = ToolOf<TCVEraserTool>(tiEraser);
    eraser->SetSoft(true); // profile 4
    eraser->SetOpacity(40);
    eraser->SetImpasto(true);
    auto* stamp = ToolOf<TCVStampTool>(tiStamp);
    stamp->SetJitter(7);
    stamp->SetSourceMode(1);

    SyncToolPropertiesPalette();
    // Back at 0, so the sync has closed each update it opened; a count left above 0 would keep
    // blocking edits such as the brush size.
    EXPECT_EQ(Bar->UpdateCount(), 0);
    EXPECT_TRUE(qobject_cast<QCheckBox*>(C("MoveAutoSelectLayerBox"))->isChecked());
    // Zoom direction 1 belongs to the zoom out button.
    EXPECT_TRUE(qobject_cast<TCVSpeedButton*>(C("ZoomZoomOutBtn"))->isChecked());
    EXPECT_TRUE(qobject_cast<QCheckBox*>(C("ZoomResizeChildBox"))->isChecked());
    EXPECT_EQ(qobject_cast<QComboBox*>(C("DropperModeBox"))->currentIndex(), 2);
    EXPECT_TRUE(qobject_cast<QCheckBox*>(C("CropRatioBox"))->isChecked());
    // Setting the box ran its handler: the ratio edits are enabled.
    EXPECT_TRUE(C("CropRatioXEdit")->isEnabled());
    EXPECT_TRUE(C("CropLabel2")->isEnabled());
    EXPECT_EQ(Bar->Edit(QStringLiteral("CropRatioXEdit"))->text(), QStringLiteral("16"));
    EXPECT_EQ(Bar->Edit(QStringLiteral("CropRatioYEdit"))->text(), QStringLiteral("9"));
    // SetSoft(true) gave profile 4, and the button for profile 4 is the flat one, so the flat
    // button has to be down despite the setter's name.
    EXPECT_TRUE(qobject_cast<TCVSpeedButton*>(C("EraserFlatProfileBtn"))->isChecked());
    EXPECT_EQ(Bar->Edit(QStringLiteral("EraserOpacityEdit"))->text(), QStringLiteral("40"));
    EXPECT_TRUE(qobject_cast<QCheckBox*>(C("EraserImpastoBox"))->isChecked());
    EXPECT_TRUE(qobject_cast<TCVSpeedButton*>(C("StampSoftProfileBtn"))->isChecked());
    EXPECT_EQ(Bar->Edit(QStringLiteral("StampJitterEdit"))->text(), QStringLiteral("7"));
    EXPECT_EQ(qobject_cast<QComboBox*>(C("StampCloneModeBox"))->currentIndex(), 1);

    // A clone mode outside 0..2 leaves the box as it was.
    stamp->SetSourceMode(7);
    SyncToolPropertiesPalette();
    EXPECT_EQ(qobject_cast<QComboBox*>(C("StampCloneModeBox"))->currentIndex(), 1);
    // So does a dropper mode outside 0..2.
    ToolOf<TCVDropperTool>(tiDropper)->SetSampleMode(9);
    SyncToolPropertiesPalette();
    EXPECT_EQ(qobject_cast<QComboBox*>(C("DropperModeBox"))->currentIndex(), 2);
    // The sync wrote nothing back into the tools.
    EXPECT_EQ(eraser->OwnSettings().Profile, 4);
    // Handlers can run during a sync, as the one of the ratio box does. If one of them stored its
    // edit before the edit was filled, the 16 would be lost.
    EXPECT_EQ(crop->RatioX(), 16);
}

TEST_F(ToolPropertiesBar, TheControlsWriteTheirTools)
{
    MakeBar();
    Bar->SetConfirmEdits(true);
    auto* eraser = ToolOf<TCVEraserTool>(tiEraser);
    // Starts at profile 4, so that the click on the soft button makes a real change to 0.
    eraser->SetSoft(true);
    // The soft button is profile 0, the flat one profile 4.
    qobject_cast<TCVSpeedButton*>(C("EraserSoftProfileBtn"))->click();
    EXPECT_EQ(eraser->OwnSettings().Profile, 0);
    qobject_cast<TCVSpeedButton*>(C("EraserFlatProfileBtn"))->click();
    EXPECT_EQ(eraser->OwnSettings().Profile, 4);
    qobject_cast<QCheckBox*>(C("EraserImpastoBox"))->click();
    // The check box is stored as a draw-to value, 2 when checked, and not as a plain flag.
    EXPECT_EQ(eraser->OwnSettings().ImpastoDrawTo, 2);
    // The size waits for Enter while ConfirmEdits is on.
    TCVSpinEditEx* size = Bar->Edit(QStringLiteral("EraserSizeEdit"));
    // The new size is taken relative to the current one, so the test does not depend on the
    // eraser's default and the text is sure to change.
    const int32_t before = eraser->Size();
    size->setText(QString::number(before + 5));
    EXPECT_EQ(eraser->Size(), before);
    size->setFocus();
    PressEnter(size);
    EXPECT_EQ(eraser->Size(), before + 5);
    // Stamp clone mode: item 2 (and beyond) is mode 2.
    auto* mode = qobject_cast<QComboBox*>(C("StampCloneModeBox"));
    mode->setCurrentIndex(2);
    // Qt emits activated only when the user picks an item, not from setCurrentIndex, so the signal
    // is sent by hand. The index is set first so that the box and the signal agree.
    emit mode->activated(2);
    EXPECT_EQ(ToolOf<TCVStampTool>(tiStamp)->SourceMode(), 2);
    // The crop ratio box enables its edits exactly when checked.
    auto* ratio = qobject_cast<QCheckBox*>(C("CropRatioBox"));
    EXPECT_FALSE(C("CropRatioYEdit")->isEnabled());
    // click() toggles the box and runs its handler as a user would, so the same call switches the
    // ratio on here and off again below.
    ratio->click();
    EXPECT_TRUE(ToolOf<TCVCropTool>(tiCrop)->RatioOn());
    EXPECT_TRUE(C("CropRatioYEdit")->isEnabled());
    EXPECT_TRUE(C("CropLabel1")->isEnabled());
    ratio->click();
    EXPECT_FALSE(C("CropRatioYEdit")->isEnabled());
    // The dropper box: items 0..2 only.
    auto* dropper = qobject_cast<QComboBox*>(C("DropperModeBox"));
    dropper->setCurrentIndex(1);
    // Setting the index from code is followed by a direct call of the handler; the item's index is
    // the sample mode.
    Bar->DropperModeBoxChange();
    EXPECT_EQ(ToolOf<TCVDropperTool>(tiDropper)->SampleMode(), 1);
}

TEST_F(ToolPropertiesBar, ToolSizesAndAnglesShowWithoutComingBack)
{
    MakeBar();
    TCVSpinEditEx* size = Bar->Edit(QStringLiteral("EraserSizeEdit"));
    int32_t changes = 0;
    // Counts text changes to catch needless writes: showing the value that is already there must
    // not touch the edit at all.
    QObject::connect(size, &QLineEdit::textChanged, [&] { ++changes; });
    Bar->SetEraserSize(size->Value());
    EXPECT_EQ(changes, 0);
    Bar->SetEraserSize(77);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(size->text(), QStringLiteral("77"));
    EXPECT_EQ(Bar->UpdateCount(), 0);
    // Written inside the counter: the eraser keeps its size.
    EXPECT_NE(ToolOf<TCVEraserTool>(tiEraser)->Size(), 77);

    TCVSpinEditEx* angle = Bar->Edit(QStringLiteral("RotateCanvasAngleEdit"));
    Bar->UpdateRotateCanvasAngle(-30);
    EXPECT_EQ(angle->text(), QStringLiteral("330"));
    Bar->BeginUpdate();
    // With the counter up this call is ignored, so the edit still shows 330 and not 20. The new
    // angle is not caught up on after EndUpdate either.
    Bar->UpdateRotateCanvasAngle(20);
    Bar->EndUpdate();
    EXPECT_EQ(angle->text(), QStringLiteral("330"));
    // Editing the angle needs an open document window.
    bool allow = true;
    // The handler answers through the reference. The first call has to turn true into false, as
    // SetUp left the window count hook empty; the second has to turn that false back into true, so
    // the handler must write both answers.
    angle->OnAllowEdit(angle, allow);
    EXPECT_FALSE(allow);
    ToolPropertiesHooks.DocumentWindowCount = [] { return 1; };
    angle->OnAllowEdit(angle, allow);
    EXPECT_TRUE(allow);
}

TEST_F(ToolPropertiesBar, CropButtonsLockTheRatioWhileShown)
{
    MakeBar();
    EXPECT_TRUE(C("CropApplyBtn")->isHidden());
    // Checking the box runs its handler, which switches the tool's ratio on and enables the edits.
    // Without this the edits would be disabled anyway, and the lock below would prove nothing.
    qobject_cast<QCheckBox*>(C("CropRatioBox"))->setChecked(true);
    Bar->ShowCropButtons(true);
    EXPECT_FALSE(C("CropApplyBtn")->isHidden());
    EXPECT_FALSE(C("CropBevel2")->isHidden());
    for (const char* name : {"CropRatioBox", "CropRatioXEdit", "CropRatioYEdit", "CropLabel1", "CropLabel2"})
        EXPECT_FALSE(C(name)->isEnabled()) << name;
    // The edits come back only because the box is still checked. The lock acts on the controls
    // alone and leaves the tool's ratio switched on.
    Bar->ShowCropButtons(false);
    EXPECT_TRUE(C("CropCancelBtn")->isHidden());
    EXPECT_TRUE(C("CropRatioBox")->isEnabled());
    EXPECT_TRUE(C("CropRatioXEdit")->isEnabled());
    EXPECT_TRUE(ToolOf<TCVCropTool>(tiCrop)->RatioOn());
}

TEST_F(ToolPropertiesBar, TheDropperSwatchShowsAndHides)
{
    MakeBar();
    EXPECT_TRUE(C("DropperColorBackPanel")->isHidden());
    Bar->ShowDropperColor(0x00336699, true); // red low
    EXPECT_FALSE(C("DropperLabel2")->isHidden());
    // The low byte 0x99 is red, 0x66 green and 0x33 blue, the reverse of the order in which
    // QColor's hexadecimal notation is read.
    EXPECT_EQ(Bar->Control<TToolOptionColorPanel>(QStringLiteral("DropperColorPanel"))->Color(), QColor(0x99, 0x66, 0x33));
    Bar->ShowDropperColor(0, false);
    EXPECT_TRUE(C("DropperBevel2")->isHidden());
}

TEST_F(ToolPropertiesBar, TheResetMenuFollowsTheToolFlagsAndResetsTools)
{
    MakeBar();
    bool ready = true;
    // Captures the flag by reference, so setting ready to false later changes the hook's answer
    // without installing it again.
    ToolPropertiesHooks.ReadyForUserAction = [&] { return ready; };
    int32_t syncs = 0;
    // A global that TearDown does not reset. It is copied here and put back at the end, because
    // the counting function below refers to a local variable.
    auto savedLink = ToolPropertiesLink;
    ToolPropertiesLink.SyncToolPropertiesPalette = [&] { ++syncs; };
    Tools.SelectTool(tiEraser);
    // The handler for opening the menu works out the enabled states anew at each call, so it has
    // to be called again after ready changes.
    Bar->ResetToolSettingsPopupMenuPopup();
    EXPECT_TRUE(Bar->MenuResetAllTools->isEnabled());
    EXPECT_EQ(Bar->MenuResetTool->isEnabled(), (Tools.ActiveTool()->Flags() & tfResettable) != 0);
    ready = false;
    Bar->ResetToolSettingsPopupMenuPopup();
    EXPECT_FALSE(Bar->MenuResetAllTools->isEnabled());
    EXPECT_FALSE(Bar->MenuResetTool->isEnabled());

    auto* eraser = ToolOf<TCVEraserTool>(tiEraser);
    eraser->SetOpacity(12);
    // Acts on the active tool, the eraser selected above. The reset is expected although ready is
    // still false: that condition is applied when the menu opens, not in the click.
    Bar->MenuResetToolClick();
    if ((eraser->Flags() & tfResettable) != 0) {
        EXPECT_EQ(eraser->Opacity(), 100);
        EXPECT_GE(syncs, 1);
    }
    ToolPropertiesLink = savedLink;
}

TEST_F(ToolPropertiesBar, TheDefaultGridPresetIsNeverDeleted)
{
    // Neither file exists in the new directory, so the manager holds just the preset added below,
    // and whatever it saves goes away with the directory.
    QTemporaryDir dir;
    TCVPerspectiveGridPresetManager presets(dir.filePath(QStringLiteral("none.xml")),
                                            dir.filePath(QStringLiteral("user.xml")));
    // Set before MakeBar, so that the bar finds the manager, fills its box from it and installs
    // its change handler.
    PerspectiveGridPresetManager = &presets;
    presets.AddPreset(QStringLiteral("Eins"));
    MakeBar();
    auto* box = qobject_cast<QComboBox*>(C("PersGridPresetBox"));
    // The default item comes first and "Eins" second, so item i of the box is preset i - 1, and
    // item 0 has no preset behind it.
    ASSERT_EQ(box->count(), 2);
    box->setCurrentIndex(0);
    bool asked = false;
    // The first function is called for a dialog that opens while the second one runs. It stays
    // uncalled for the default item, so asked must remain false.
    DriveModal([&](QWidget* modal) {
        asked = true;
        if (auto* form = qobject_cast<TCVMessageForm*>(modal))
            form->Buttons().front()->click();
    }, [&] {
        Bar->PersGridDelPresetBtnClick();
        return 0;
    });
    EXPECT_FALSE(asked);
    EXPECT_EQ(presets.PresetCount(), 1);
    // Item 1 asks first; Yes deletes it.
    box->setCurrentIndex(1);
    DriveModal([](QWidget* modal) {
        // The buttons in bit order: Yes first.
        if (auto* form = qobject_cast<TCVMessageForm*>(modal))
            form->Buttons().front()->click();
    }, [&] {
        Bar->PersGridDelPresetBtnClick();
        return 0;
    });
    EXPECT_EQ(presets.PresetCount(), 0);
    EXPECT_EQ(box->count(), 1);
    // The grid values follow the manager; the counter keeps them from
    // echoing back.
    presets.SetSpacing(140);
    // The value was changed in the manager, not in the edit, and gets here through the change
    // handler that the bar installed.
    EXPECT_EQ(Bar->Edit(QStringLiteral("PersGridSpacingEdit"))->text(), QStringLiteral("140"));
    // The bar is destroyed here and not left to TearDown, because the manager is a local and would
    // be gone by then, while the bar still has to remove its handler from it.
    Bar.reset();
    EXPECT_FALSE(bool(presets.OnChange));
    PerspectiveGridPresetManager = nullptr;
}

} // namespace
