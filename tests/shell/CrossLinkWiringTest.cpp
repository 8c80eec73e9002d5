// The links between palettes, tools, libraries and playback that the shell
// makes once every side exists, seen from the side that uses them.

#include "FactoryProgram.h"

#include "CVControls/CVLightPosEdit.h"
#include "CVControls/CVMiniResourceBtn.h"
#include "CVControls/CVSpinEditEx.h"
#include "CVControls/CVPaperSelectorBtn.h"
#include "CVControls/CVSpeedButton.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Impasto.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "CVControls/CVLayerPaletteTables.h"
#include "files/CVDWriters.h"
#include "files/plugins/PluginDB.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "presets/CustomShapeLib.h"
#include "presets/GradientLib.h"
#include "files/plugins/PluginInterface.h"
#include "history/DocumentEventServices.h"
#include "history/EventPlayback.h"
#include "history/EventServices.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore.h"
#include "palettes/BrushImpastoLightingPanel.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/ColorPaletteFrameUnit.h"
#include "palettes/ToolPaletteFrameUnit.h"
#include "palettes/DocumentPaletteHooks.h"
#include "palettes/LayerPaletteFrameUnit.h"
#include "palettes/PreviewPaletteFrameUnit.h"
#include "palettes/ToolPropertiesPaletteFrameUnit.h"
#include "presets/BrushLib.h"
#include "presets/CapturedLib.h"
#include "presets/ColorManager.h"
#include "presets/GenericPresetLib.h"
#include "presets/PaperLib.h"
#include "presets/PresetServices.h"
#include "shell/CrossLinkWiring.h"
#include "shell/DebugLib.h"
#include "shell/DocumentPaletteWiring.h"
#include "shell/EditCommands.h"
#include "shell/LayerPaletteWiring.h"
#include "shell/MenuShortcutManager.h"
#include "shell/PaletteWiring.h"
#include "shell/PreviewListWiring.h"
#include "shell/ProcessManagers.h"
#include "shell/ShellWiring.h"
#include "shell/StartupSequence.h"
#include "shell/ViewMoveToolWiring.h"
#include "tools/BrushTool.h"
#include "tools/Tablet.h"
#include "tools/ToolShellLink.h"
#include "tools/ZoomTool.h"

#include <QAction>
#include <QLabel>
#include <QStackedWidget>

namespace {

// The globals these links live in, put back after each test.
struct SavedLinks
{
    // The member initialisers take the copies at construction, so the object has to exist before
    // any Install call or hook assignment changes these globals. A further global changed by a
    // test needs a member here and a line in the destructor.
    TCVToolShellLink Tools = ToolShellLink;
    TCVBrushToolShellLink BrushTool = BrushToolShellLink;
    TCVEventServices Events = EventServices;
    TCVEventPlaybackServices Playback = EventPlaybackServices;
    TLayerPaletteServices Layers = LayerPaletteServices;
    TCVDocumentEventServices DocumentEvents = DocumentEventServices;
    std::function<bool()> ResizesWindow = ZoomToolResizesWindow;
    TCVReportSources Report = ReportSources;
    ~SavedLinks()
    {
        // Whole structs are assigned back, which also undoes a single hook that a test replaced
        // inside one of them.
        ReportSources = Report;
        ToolShellLink = Tools;
        BrushToolShellLink = BrushTool;
        EventServices = Events;
        EventPlaybackServices = Playback;
        LayerPaletteServices = Layers;
        DocumentEventServices = DocumentEvents;
        ZoomToolResizesWindow = ResizesWindow;
    }
};

// A main window with its palettes, the view tools' links and a real zoom tool.
class CrossLinkWiringTest : public ShellFixture
{
protected:
    // The order matters: the snapshot is taken before the installs overwrite the globals, and the
    // palettes are made last, when the hooks are in place and the zoom tool is registered.
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_Saved = std::make_unique<SavedLinks>();
        // The session seams capture nothing and read the SessionManager global on each call, so
        // they follow whichever manager exists at that moment.
        ShellSeams.Session.ActiveDocumentId = [] { return SessionManager->ActiveDocumentId(); };
        ShellSeams.Session.SetActiveDocument = [](int32_t id) { SessionManager->SetActiveDocument(id); };
        // Passes a change of the active document on to the main window, which is how a document
        // made by a test can reach the palettes.
        SessionManager->OnActiveDocumentChange = [](TCVSessionManager*) { MainForm->ActiveDocumentChanged(); };
        InstallPaletteWiring();
        InstallLayerPaletteWiring();
        InstallDocumentPaletteWiring();
        InstallViewMoveToolWiring();
        InstallCrossLinkWiring();
        // The callback registers the zoom tool alone and ignores the string list it is handed. A
        // test that needs another tool has to register it here.
        m_Tools = std::make_unique<ShellToolSetup>([](std::vector<std::string>*) { RegisterZoomTool(); });
        ShellSeams.Palettes.CreatePalettes(false);
    }
    // Undoes SetUp from the end: the palettes are freed while the tools and links still exist,
    // then the tools go, then the old globals return, and the base fixture comes last.
    void TearDown() override
    {
        ShellSeams.Palettes.SaveAndFreePalettes(false);
        // These hooks are not part of SavedLinks, so they are emptied by hand instead of being put
        // back.
        DocumentPaletteHooks = TDocumentPaletteHooks {};
        m_Tools.reset();
        m_Saved.reset();
        ShellFixture::TearDown();
    }
    // Makes a 64 by 48 document and gives it one RGBA bitmap layer of the same size, so that tools
    // and palettes have a layer to work on.
    TPaintForm* Document()
    {
        TPaintForm* window = NewDocument(64, 48);
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(AddBitmapLayer(window->Context(), QStringLiteral("Farbe"), 64, 48, pfRGBA, 0, -1, 255, 0,
                                   bmBlend, false));
        return window;
    }
    // Calls the tool's handlers directly, without Qt mouse events. Press and release share the
    // point (10, 10), which lies inside the 64 by 48 image, so the tool sees a click and not a
    // drag.
    static void Click(TCVGenericTool* tool, TPaintForm* window)
    {
        TCVToolInput input;
        input.ViewX = input.ViewY = 10;
        input.ImageX = input.ImageY = 10;
        tool->MouseDown(window, input);
        tool->MouseUp(window, input);
    }

    // Both are held by pointer so that TearDown can choose the moment each one goes, instead of
    // leaving it to the destruction of the fixture.
    std::unique_ptr<SavedLinks> m_Saved;
    std::unique_ptr<ShellToolSetup> m_Tools;
};

TEST_F(CrossLinkWiringTest, TheZoomToolStepsAlongTheNavigatorsTable)
{
    ASSERT_NE(PreviewPaletteFrame, nullptr);
    auto* zoom = dynamic_cast<TCVZoomTool*>(ToolManager->Tool(tiZoom));
    ASSERT_NE(zoom, nullptr);
    TPaintForm* window = Document();
    TFGERotableImageViewer* viewer = GetDocumentViewer(window);
    // Starts from a known scale, so the steps expected below are fixed: 1.0 goes up to 2.0, then
    // back down to 1.0 and on to 0.666.
    SetDocumentZoom(window, false, 1.0f);

    // In: the next larger step; out: the next smaller, one step a click.
    Click(zoom, window);
    EXPECT_EQ(viewer->Scale(), 2.0f);
    // Direction 1 turns the same click into a step out. The scales are compared exactly, so each
    // step has to land on the table's own value and not on a computed one near it.
    zoom->SetZoomDirection(1);
    Click(zoom, window);
    EXPECT_EQ(viewer->Scale(), 1.0f);
    Click(zoom, window);
    EXPECT_EQ(viewer->Scale(), 0.666f);

    // Without the navigator a click keeps the scale.
    TPreviewPaletteFrame* navigator = PreviewPaletteFrame;
    // The tool looks up this global at the time of the click. It is put back straight afterwards,
    // before the check, because the navigator still has to be there for TearDown to free.
    PreviewPaletteFrame = nullptr;
    Click(zoom, window);
    PreviewPaletteFrame = navigator;
    EXPECT_EQ(viewer->Scale(), 0.666f);

    // The navigator's zoom sizes the window only with the zoom tool's option.
    for (bool resize : {false, true}) {
        zoom->SetResizeWindow(resize);
        // An empty std::function throws when called, so the link is checked before use. The same
        // function gives both answers, which shows that it reads the tool's option at each call.
        ASSERT_TRUE(ZoomToolResizesWindow);
        EXPECT_EQ(ZoomToolResizesWindow(), resize);
    }
}

TEST_F(CrossLinkWiringTest, ALayerTaskThatDoesNotFitGoesToTheEventSkipLog)
{
    ASSERT_NE(LayerPaletteFrame, nullptr);
    Document();
    // Lets events still queued from making the document run first, so that only the replay below
    // can add to the list.
    QCoreApplication::processEvents();
    QStringList skipped;
    // Replaces the hook after the wiring was installed and captures a local by reference. The copy
    // in SavedLinks removes it again in TearDown.
    DocumentEventServices.LogSkippedRecord = [&](const QString& reason) { skipped << reason; };
    LayerPaletteFrame->ReplayLayerTask({1, 5, 0, 0});
    // Exactly one entry is expected for one record. The assertion stops the test here because the
    // next line reads the first entry.
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_TRUE(skipped[0].contains(QLatin1String("1"))) << skipped[0].toStdString();
}

TEST_F(CrossLinkWiringTest, TheTextToolReadsTheShortcutManagersState)
{
    ASSERT_TRUE(ToolShellLink.ShortcutsEnabled);
    // At this point no shortcut manager exists, and the link has to answer true instead of
    // reaching through a null pointer.
    EXPECT_TRUE(ToolShellLink.ShortcutsEnabled()) << "no manager: on";
    CreateMenuShortcutManager();
    // Going from off to on and off again shows that the link asks the manager on every call and
    // does not keep its first answer.
    for (bool enabled : {false, true, false}) {
        MenuShortcutManager->SetShortcutsEnabled(enabled);
        EXPECT_EQ(ToolShellLink.ShortcutsEnabled(), enabled);
    }
    // The loop ends with the shortcuts off, so they are switched on again before the manager goes.
    MenuShortcutManager->SetShortcutsEnabled(true);
    FreeMenuShortcutManager();
}

// Every control of the panel inside it, no caption cut short or covered.
void ExpectArrangedInside(const TBrushImpastoLightingPanel& panel)
{
    // A widget's geometry is relative to its parent, so comparing it with the panel's rect relies
    // on these controls being direct children of the panel.
    const QRect disc = panel.BrushImpastoLightEdit()->geometry();
    EXPECT_TRUE(panel.rect().contains(disc));
    const TCVSpinEditEx* edits[] = {panel.BrushImpastoHighlightEdit(), panel.BrushImpastoDiffuseEdit(),
                                    panel.BrushImpastoSpecularEdit()};
    for (const TCVSpinEditEx* edit : edits)
        EXPECT_TRUE(panel.rect().contains(edit->geometry())) << edit->objectName().toStdString();
    for (const char* name : {"Lab22", "Lab23", "Lab24"}) {
        const QLabel* label = panel.findChild<QLabel*>(QString::fromLatin1(name));
        // In a helper an ASSERT leaves only the helper. The calling test runs on, but it is still
        // marked as failed.
        ASSERT_NE(label, nullptr) << name;
        EXPECT_TRUE(panel.rect().contains(label->geometry())) << name;
        // The size hint is the width the caption asks for in the current font, so a narrower label
        // would cut its text.
        EXPECT_GE(label->width(), label->sizeHint().width()) << name;
        EXPECT_FALSE(label->geometry().intersects(disc)) << name;
        for (const TCVSpinEditEx* edit : edits)
            EXPECT_FALSE(label->geometry().intersects(edit->geometry())) << name;
    }
}

// The relief page carries the lighting panel of the active document: every
// control inside the page, the labels ending 4 px left of the edits, and the
// palette menu's reset reaching the document's lighting.
TEST_F(CrossLinkWiringTest, TheReliefPageCarriesTheLightingPanelAndItsReset)
{
    ASSERT_NE(BrushPaletteFrame, nullptr);
    TBrushImpastoLightingPanel* panel = BrushPaletteFrame->ImpastoLightingPanel;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(BrushImpastoLightingPanel, panel);
    QWidget* page = BrushPaletteFrame->SettingsNotebook->widget(3);
    EXPECT_EQ(panel->parentWidget(), page);
    // The area is built from the notebook's size with its origin at 0, 0, so the check does not
    // depend on the page itself having been laid out.
    const QRect pageRect(QPoint(0, 0), BrushPaletteFrame->SettingsNotebook->size());
    EXPECT_TRUE(pageRect.contains(panel->geometry())) << panel->geometry().width();
    // Only direct children are compared. Deeper ones, such as the panel's own controls, have their
    // geometry in another parent's coordinates.
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != panel)
            EXPECT_FALSE(child->geometry().intersects(panel->geometry())) << child->objectName().toStdString();
    ExpectArrangedInside(*panel);
    // Alone, at its own size, each label ends 4 px left of its edit.
    TBrushImpastoLightingPanel alone;
    alone.resize(230, 84);
    alone.ArrangeControls();
    ExpectArrangedInside(alone);
    for (const char* name : {"Lab22", "Lab23", "Lab24"}) {
        const QLabel* label = alone.findChild<QLabel*>(QString::fromLatin1(name));
        // All three labels are measured against the highlight edit, so their right edges also have
        // to line up with one another. With an edit at x = 100, for example, x plus width of each
        // label has to be 96.
        EXPECT_EQ(label->x() + label->width() + 4, alone.BrushImpastoHighlightEdit()->x()) << name;
    }
    // Points the global at the page's panel again, so that the steps below work with that one even
    // if making the second panel changed it.
    BrushImpastoLightingPanel = panel;

    TPaintForm* window = Document();
    QCoreApplication::processEvents();
    TFGEImpasto* lighting = GetDocumentViewer(window)->Impasto();
    ASSERT_NE(lighting, nullptr);
    // Both values differ from the ones expected after the reset, 0.25 against -0.5 and 2.0 against
    // 5.0, so a reset that did nothing would be noticed.
    lighting->SetLight(0, 0.25f);
    lighting->SetCoefficient(3, 2.0f);
    QAction* reset = BrushPaletteFrame->MenuItem(QStringLiteral("MenuResetImpasto"));
    ASSERT_NE(reset, nullptr);
    // Triggering a disabled action has no effect, so the item is enabled by hand. The test is
    // about where the reset goes, not about when the menu offers it.
    reset->setEnabled(true);
    reset->trigger();
    EXPECT_EQ(lighting->GetLight(0), -0.5f);
    EXPECT_EQ(lighting->GetCoefficient(3), 5.0f);
    // Besides the document's lighting, the panel's edit has to show the reset state as well.
    EXPECT_EQ(panel->BrushImpastoHighlightEdit()->Value(), 100);
}

// The system report names the tablet the tablet component found.
TEST_F(CrossLinkWiringTest, TheSystemReportNamesTheTablet)
{
    TTablet* const saved = WinTabTablet;
    WinTabTablet = nullptr;
    QStringList lines;
    AddTabletLines(lines);
    // Without a tablet the report has this single line and leaves out the name and ID lines.
    EXPECT_EQ(lines, QStringList {QStringLiteral("Tablet:\t\t\tNot Present")});
    {
        TTablet tablet;
        ASSERT_TRUE(tablet.TabletPresent());
        WinTabTablet = &tablet;
        lines.clear();
        AddTabletLines(lines);
        // The expected name and ID come from the same tablet object, so the check fixes the order,
        // captions and tabs but not a particular device.
        EXPECT_EQ(lines, (QStringList {QStringLiteral("Tablet:\t\t\tPresent"),
                                       QStringLiteral("Tablet Name:\t\t") + tablet.DeviceName(),
                                       QStringLiteral("Tablet ID:\t\t") + tablet.WintabID()}));
    }
    // The tablet in the block above is gone by now, so the global must not keep its address.
    WinTabTablet = saved;
}

// Pixels that differ between two pictures of the same size.
int32_t DifferentPixels(const QImage& a, const QImage& b)
{
    // Walks the bounds of the first picture, so the second has to be at least as large. Two 4 by 4
    // pictures that differ in one pixel give 1, equal ones give 0.
    int32_t count = 0;
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

TEST(PreviewListWiring, TheProfileAndControllerPicturesAreDistinct)
{
    const struct
    {
        const char* Name;
        TCVPresetImageList& List;
        size_t Count;
    } lists[] = {{"BrushProfilePreviewList", BrushProfilePreviewList(), 5},
                 {"BrushControllerPreviewList", BrushControllerPreviewList(), 8}};
    for (const auto& list : lists) {
        // Compares addresses: the lookup by name has to hand out the list itself and not a copy of
        // it.
        EXPECT_EQ(MainFormImageList(QString::fromLatin1(list.Name)), &list.List) << list.Name;
        ASSERT_EQ(list.List.Images.size(), list.Count) << list.Name;
        for (size_t i = 0; i < list.Count; ++i) {
            EXPECT_EQ(list.List.Images[i].size(), list.List.ImageSize) << list.Name << i;
            EXPECT_GT(DifferentPixels(list.List.Images[i], QImage(list.List.ImageSize, QImage::Format_RGB32)), 0);
            // Comparing with the earlier pictures only covers each pair once, which makes 10 pairs
            // for the 5 profiles and 28 for the 8 controllers.
            for (size_t j = 0; j < i; ++j)
                EXPECT_GT(DifferentPixels(list.List.Images[i], list.List.Images[j]), 0) << list.Name << i << j;
        }
    }
    // A dab of the linear profile: darkest in its centre, lighter towards
    // the rim, white beyond it.
    const QImage& linear = BrushProfilePreviewList().Images[2];
    const int32_t side = linear.width();
    EXPECT_LT(qGray(linear.pixel(side / 2, side / 2)), 128);
    // Goes from the centre to the right edge along the middle row. The bound on x + 1 keeps the
    // right-hand neighbour inside the picture, and equal neighbours are allowed, so flat stretches
    // pass.
    for (int32_t x = side / 2; x + 1 < side; ++x)
        EXPECT_LE(qGray(linear.pixel(x, side / 2)), qGray(linear.pixel(x + 1, side / 2))) << x;
    EXPECT_EQ(qGray(linear.pixel(0, 0)), 255);
    // An unknown name gives null, which a caller can tell apart from an empty list.
    EXPECT_EQ(MainFormImageList(QStringLiteral("NoSuchList")), nullptr);
}

// Each profile picture is the tip the round brush builds for that profile,
// pixel for pixel (dark where the tip paints).
TEST(PreviewListWiring, TheProfilePicturesAreTheRoundBrushTips)
{
    // A paint core of its own is enough to build tips. No main window or brush library is needed.
    TCVPaintCore core;
    TCVPaintCoreGenericCategory* round = core.FindCategory(0);
    ASSERT_NE(round, nullptr);
    for (int32_t profile = 0; profile < 5; ++profile) {
        SCOPED_TRACE(profile);
        TCVBrushSettings settings;
        // The defaults come first because building a tip may read fields that this test does not
        // set. Profile and size are then written over them.
        InitBrushSettings(settings);
        settings.Profile = uint8_t(profile);
        settings.Size = 22;
        TCVBrushTip tip;
        uint8_t abort = 0;
        ASSERT_TRUE(round->BuildBaseTip(settings, tip, abort));
        const QImage& picture = BrushProfilePreviewList().Images[size_t(profile)];
        // A tip wider than the picture would make the left offset negative and the reads below
        // would leave the picture.
        ASSERT_LE(tip.Width, picture.width());
        // The tip sits in the middle of the picture: a 22 pixel tip in a 24 pixel picture would
        // start at 1.
        const int32_t left = (picture.width() - tip.Width) / 2, top = (picture.height() - tip.Height) / 2;
        // Tip values are inverted for the comparison: 255 in the tip has to be black (0) in the
        // picture, and 0 has to be white (255). The tip's rows lie one after another, Width values
        // each.
        int32_t different = 0;
        for (int32_t y = 0; y < tip.Height; ++y)
            for (int32_t x = 0; x < tip.Width; ++x)
                different += qGray(picture.pixel(left + x, top + y)) != 255 - tip.Pixels[size_t(y) * tip.Width + x];
        EXPECT_EQ(different, 0);
    }
}

// The program's own start-up over the factory content: the pickers get their
// pictures, the brush tool's reset restores the variant through the brushes
// palette, and playback's brush hooks reach the brush library.
TEST(CrossLinkStartUp, LibrariesPalettesAndToolsMeetAfterStartUp)
{
    // Locals go in reverse order: the program first, then the saved links are put back, and the
    // folder holding its profile is removed last.
    QTemporaryDir home;
    SavedLinks links;
    FactoryProgram program(home.filePath(QStringLiteral("profile")));
    {
        program.Start();
        ASSERT_NE(BrushLibrary, nullptr);
        ASSERT_NE(BrushPaletteFrame, nullptr);

        // The library lists are the libraries' own previews, one an item.
        const std::pair<const char*, TCVGenericPresetLibrary*> libraries[] = {
            {"PaperPreviewList", PaperLibrary}, {"CapturedPreviewList", CapturedLibrary}};
        for (const auto& [name, library] : libraries) {
            ASSERT_NE(library, nullptr) << name;
            const TCVPresetImageList* list = BrushPaletteHooks.ImageList(QString::fromLatin1(name));
            // The hook has to return the library's own list by address, so that the picker shows
            // later changes to the library without a second copy to update.
            EXPECT_EQ(list, &library->PreviewImages()) << name;
            EXPECT_EQ(int32_t(list->Images.size()), library->GetCount()) << name;
            EXPECT_EQ(ToolPropertiesHooks.ImageList(QString::fromLatin1(name)), list) << name;
        }
        // The brushes palette's profile and controller pickers show pictures.
        EXPECT_EQ(BrushPaletteFrame->BrshProfileSelector->ListImageList(), &BrushProfilePreviewList());
        for (const auto& row : BrushPaletteFrame->ControllerRows)
            EXPECT_EQ(row.Button->ListImageList(), &BrushControllerPreviewList()) << row.Name;

        // Reset of the brush tool: the selected variant as its file has it.
        ASSERT_NE(BrushLibrary->CurrentBrush(), nullptr);
        const int32_t size = BrushLibrary->CurrentBrush()->Size;
        // Picks a size that is sure to differ: a brush of size 1 becomes 2, any other becomes 1.
        BrushPaletteFrame->SetBrushSize(size == 1 ? 2 : 1, true);
        // If the size had not changed here, the check after the reset would prove nothing.
        ASSERT_NE(BrushLibrary->CurrentBrush()->Size, size);
        ToolManager->Tool(tiBrush)->ResetSettings();
        EXPECT_EQ(BrushLibrary->CurrentBrush()->Size, size);
        EXPECT_EQ(BrushPaletteFrame->BrshSizeEdit->Value(), size);

        // The clone-colour mode: switched on the colour manager it goes into
        // the brush record and shows the clone-settings button; a record the
        // brushes palette shows sets the mode and the colour palette's button.
        ASSERT_NE(ColorPaletteFrame, nullptr);
        ASSERT_NE(ColorManager, nullptr);
        // Held by reference, so the checks read the library's own record, and the writes further
        // down go straight into it.
        TCVBrushSettings& record = *BrushLibrary->CurrentBrush();
        for (bool on : {true, false}) {
            ColorManager->SetCloneColorMode(on);
            EXPECT_EQ(record.CloneColor, on ? 1 : 0);
            // isHidden() tells whether the button itself was hidden, so the check holds even if
            // the palette around it is not on screen.
            if (on)
                EXPECT_FALSE(BrushPaletteFrame->BrshCloneSettingsBtn->isHidden());
        }
        // The other direction: the record is written directly, past the colour manager, and
        // loading it has to switch the mode. The loop above ended with the mode off, so starting
        // with 1 makes both passes a real change.
        for (uint8_t clone : {1, 0}) {
            record.CloneColor = clone;
            BrushPaletteFrame->LoadFromBrushSettings();
            EXPECT_EQ(ColorManager->CloneColorMode(), clone != 0);
            EXPECT_EQ(ColorPaletteFrame->CloneModeBtn()->isChecked(), clone != 0);
        }
        // The clone-image command's refresh keeps a mode the record holds.
        ColorManager->SetCloneColorMode(true);
        EditCommandServices.UpdateColorPalette();
        EXPECT_TRUE(ColorManager->CloneColorMode());
        ColorManager->SetCloneColorMode(false);
        // The tools palette's paper picker follows the brushes palette's.
        ASSERT_NE(ToolPaletteFrame, nullptr);
        QWidget* toolPaper = ToolPaletteFrame->PaperSelector();
        for (int round = 0; round < 2; ++round) {
            // Each round first puts the tools palette's picker in the opposite state, so the two
            // can agree only if the update below has set it.
            toolPaper->setEnabled(!BrushPaletteFrame->ChildPaperSelector->isEnabled());
            BrushPaletteFrame->UpdateChildPickersEnabled();
            EXPECT_EQ(toolPaper->isEnabled(), BrushPaletteFrame->ChildPaperSelector->isEnabled());
        }

        // The plug-in host's links: preset counts by kind, the colour
        // selector's working colour and caption, the blend-mode list and the
        // plug-in list.
        const std::pair<int32_t, TCVGenericPresetLibrary*> presetKinds[] = {{1, PaperLibrary}, {2, CapturedLibrary}};
        for (const auto& [kind, library] : presetKinds)
            EXPECT_EQ(PluginServices.PresetCount(kind), library->GetCount()) << kind;
        // Kinds 0 and 6 count as empty instead of failing.
        EXPECT_EQ(PluginServices.PresetCount(0), 0);
        EXPECT_EQ(PluginServices.PresetCount(6), 0);
        // The active items with the libraries' data in the plug-ins' records.
        TCVPluginPresetItem preset;
        ASSERT_TRUE(PluginServices.ActivePreset(1, preset));
        EXPECT_EQ(preset.Index, PaperLibrary->GetActiveIndex());
        EXPECT_EQ(preset.Name, PaperLibrary->GetActiveItemRecord()->Name);
        // Checked before the cast, because the data arrives as an untyped pointer and its size is
        // the hint that it holds the expected record.
        ASSERT_EQ(preset.Size, int64_t(sizeof(CVPluginPresetPixels)));
        const auto* paper = static_cast<const CVPluginPresetPixels*>(preset.Data);
        EXPECT_EQ(paper->Width, PaperLibrary->GetPaperBuffer().Width);
        // The record points into the library's pixel buffer and does not copy it, so it must not
        // be used after that buffer changes or goes.
        EXPECT_EQ(paper->Pixels, PaperLibrary->GetPaperBuffer().Pixels.data());
        // A gradient with its own segments hands out the first one (the
        // colour-to-colour kinds have none).
        int32_t withSegments = 0;
        for (int32_t index = 0; index < GradientLibrary->GetCount(); ++index) {
            // The plug-in call reports only the active item, so each gradient has to be made
            // active in turn.
            GradientLibrary->SetActiveIndex(index);
            const auto* gradient = static_cast<const TCVGradientItem*>(GradientLibrary->GetActiveItemRecord());
            ASSERT_TRUE(PluginServices.ActivePreset(4, preset));
            const auto* segment = static_cast<const CVPluginGradientSegment*>(preset.Data);
            // A gradient without segments is no failure: the call still returns true, but with
            // null data and size 0.
            if (gradient->FirstSegment == nullptr) {
                EXPECT_EQ(segment, nullptr);
                EXPECT_EQ(preset.Size, 0);
                continue;
            }
            // The same memory is read through the plug-in's segment type and the library's, so the
            // two layouts have to agree. The fields compared below would drift apart if one struct
            // changed alone.
            ASSERT_EQ(static_cast<const void*>(segment), static_cast<const void*>(gradient->FirstSegment));
            EXPECT_EQ(segment->End, gradient->FirstSegment->End);
            EXPECT_EQ(segment->RightColor[3], gradient->FirstSegment->RightColor.Alpha);
            EXPECT_EQ(segment->Blend, gradient->FirstSegment->Blend);
            ++withSegments;
        }
        // Guards the loop: if every gradient took the early continue, the layout would not have
        // been compared at all.
        EXPECT_GT(withSegments, 0) << "the factory gradients include ones with segments";
        GradientLibrary->SetActiveIndex(0);
        // There may be no active shape, in which case this part is skipped.
        if (auto* shape = static_cast<const TCVCustomShapeItem*>(CustomShapeLibrary->GetActiveItemRecord())) {
            ASSERT_TRUE(PluginServices.ActivePreset(5, preset));
            // For shapes the data is one step further away: it points to a pointer, and that one
            // points to the library's points. The size counts the points themselves at 8 bytes
            // each, so 10 points give 80.
            EXPECT_EQ(*static_cast<const void* const*>(preset.Data), shape->Points.data());
            EXPECT_EQ(preset.Size, int64_t(shape->Points.size() * 8));
        }
        EXPECT_FALSE(PluginServices.ActivePreset(6, preset));
        // The number carries red in the high byte, then green, then blue: 0x123456 splits into
        // 0x12, 0x34 and 0x56, and reading it back has to join them to the same value.
        PluginServices.SetSelectorColor(0x123456);
        EXPECT_EQ(ColorManager->SelectionColor.Red, 0x12);
        EXPECT_EQ(ColorManager->SelectionColor.Green, 0x34);
        EXPECT_EQ(ColorManager->SelectionColor.Blue, 0x56);
        EXPECT_EQ(PluginServices.GetSelectorColor(), 0x123456u);
        ColorManager->SelectionCaption = QStringLiteral("Vordergrundfarbe");
        EXPECT_EQ(PluginServices.GetSelectorCaption(), QStringLiteral("Vordergrundfarbe"));
        // Going from index to mode and back for the whole list also shows that no two entries
        // share a mode, since one of them would then come back with the wrong index.
        for (int32_t index = 0; index < kBlendModeListCount; ++index)
            EXPECT_EQ(PluginServices.BlendModeToListIndex(PluginServices.ListIndexToBlendMode(index)), index);
        // An index outside the list falls back to bmRaw.
        EXPECT_EQ(PluginServices.ListIndexToBlendMode(-1), uint8_t(bmRaw));
        ASSERT_NE(PluginManager, nullptr);
        auto selector = std::make_unique<TCVPluginItem>();
        selector->Kind = 5;
        selector->Name = QStringLiteral("Farbwähler");
        const int32_t index = PluginManager->Plugins().Add(std::move(selector));
        EXPECT_EQ(PresetServices.PluginIndexOfKindName(QStringLiteral("Farbwähler"), 5), index);
        // Name and kind both have to match: the same name asked for under another kind gives -1.
        EXPECT_EQ(PresetServices.PluginIndexOfKindName(QStringLiteral("Farbwähler"), 0), -1);

        // Playback's rebuild and apply reach the library: apply asks first
        // (kind 0), both redraw the brush cursor.
        std::vector<int32_t> kinds;
        int32_t cursors = 0;
        const auto cursor = BrushLibrary->UpdateBrushCursor;
        const auto before = BrushLibrary->OnBeforeApply;
        // Both callbacks are replaced by ones that count into locals, so the library's own have to
        // be back before this block ends.
        BrushLibrary->UpdateBrushCursor = [&] { ++cursors; };
        BrushLibrary->OnBeforeApply = [&](int32_t kind, bool&) { kinds.push_back(kind); };
        EventServices.RebuildBrush();
        EXPECT_EQ(cursors, 1);
        // A rebuild redraws the cursor without asking. Only the apply below calls the before-apply
        // hook, once, and brings the cursor count to 2.
        EXPECT_TRUE(kinds.empty());
        EventPlaybackServices.ApplyLibraryBrush();
        EXPECT_EQ(kinds, std::vector<int32_t> {0});
        EXPECT_EQ(cursors, 2);
        BrushLibrary->UpdateBrushCursor = cursor;
        BrushLibrary->OnBeforeApply = before;
    }
    // Closing comes after the block, so no reference into the libraries is still in scope while
    // the program shuts down.
    EXPECT_TRUE(program.Close());
}

} // namespace
