/*
 * Drives the brush palette's commands as a user would and checks the libraries, the messages and
 * the palette's own display. The palette reaches its surroundings through globals: the two
 * libraries, the tool host, and tables of callbacks for dialogs and buttons. Each fixture fills
 * these before it builds the frame and destroys the frame before it clears them. The callbacks
 * answer from fixture members, so a test steers a dialog by setting a member and then calling the
 * command. The first fixture builds its library in memory, the second works with brush files on
 * disk and an exported package.
 */
#include "palettes/BrushPaletteFrameUnit.h"

#include "CVControls/CVGradientSelectorBtn.h"
#include "history/FakeDocumentWindow.h"
#include "operations/SelectionLib.h"
#include "operations/TestDocument.h"
#include "palettes/PresetCommandsLib.h"
#include "presets/BrushLib.h"
#include "presets/GradientLib.h"
#include "presets/BrushImportTestSupport.h"
#include "presets/BrushXMLFileLib.h"
#include "presets/PresetTestSupport.h"
#include "tools/ToolHost.h"

#include "MaskBrushEngine.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace {

// A brush library of two categories (two variants and one), a gradient
// library, a document and the palette; questions are answered by the test.
class BrushPaletteCommands : public PresetFolders
{
protected:
    // The order matters: the globals and the callbacks are in place before the frame is created,
    // as the frame works with them from then on.
    void SetUp() override
    {
        PresetFolders::SetUp();
        SetToolHost(&Host);
        BrushLibrary = &Brushes;
        GradientLibrary = &Gradients;
        AddVariant(QStringLiteral("Pencils"), QStringLiteral("Pencil"));
        AddVariant(QStringLiteral("Pencils"), QStringLiteral("Soft"));
        AddVariant(QStringLiteral("Erasers"), QStringLiteral("Eraser"));
        // Pencil, the first variant of the first category, is the current brush at the start of
        // each test.
        Brushes.SetSelection(0, 0);
        Doc.Background();
        PresetCommandServices = {};
        PresetCommandServices.ActiveDocument = [this] {
            // HasDocument is read on each call, so a test can take the document away while the
            // palette exists.
            return HasDocument ? TPresetDocument {&Window, &Doc.Form} : TPresetDocument {};
        };
        // Answers each question with yes and records it. An empty Messages list therefore proves
        // that a command did not ask, and its length how often it did.
        PresetCommandServices.MessageDlg = [this](const QString& text, uint8_t kind, TMsgDlgButtons) {
            Messages.push_back({text, kind});
            return int32_t(mrYes);
        };
        // Each prompt takes the next name from the queue. An empty queue acts like a cancelled
        // prompt, so a command that asks again after a refused name comes to an end.
        PresetCommandServices.InputQueryTrimmed = [this](const QString&, const QString&, QString& text) {
            if (Names.empty())
                return false;
            text = Names.front();
            Names.pop_front();
            return true;
        };
        BrushPaletteHooks = {};
        Frame = std::make_unique<TBrushPaletteFrame>();
        Frame->AfterConstruction();
    }
    void TearDown() override
    {
        // The frame goes first, while the libraries, the callbacks and the host are still set.
        Frame.reset();
        BrushPaletteHooks = {};
        PresetCommandServices = {};
        BrushLibrary = nullptr;
        GradientLibrary = nullptr;
        SetToolHost(nullptr);
        PresetFolders::TearDown();
    }

    // Adds to the category if it exists and creates it otherwise, so the order of the calls fixes
    // the order of categories and variants. The file name is built from the variant's name alone:
    // names must differ across categories too, or two variants would share one file.
    void AddVariant(const QString& category, const QString& name)
    {
        const int32_t index = Brushes.IndexOfCategory(category, false);
        TCVBrushTypeItem* item = index >= 0 ? Brushes.GetCategory(index) : Brushes.AddCategory(category);
        TCVBrushVariantItem* variant = Brushes.AddVariant(item);
        variant->Name = name;
        InitBrushSettings(variant->Settings);
        // A file of its own, so that deleting it succeeds.
        variant->FilePath = m_Dir.path() + "/" + name + ".xml";
        WriteBytes(variant->FilePath, "<brush/>");
    }
    // Adds a gradient with a single linear segment from red to blue, its midpoint at 0.5, and
    // makes it the active one. The test then has a known type and angle to look for in the
    // palette.
    void AddGradient(const QString& name, uint8_t type, int32_t angle)
    {
        TCVGradientItem record;
        TCVGradientLibrary::InitSegments(record, gkSegments);
        record.GradientType = type;
        record.Angle = angle;
        TCVGradientLibrary::AddSegment(record, MakeGradientColor(1, 0, 0, 1), 0, 0.5f, 1,
                                       MakeGradientColor(0, 0, 1, 1), gbLinear);
        // A failed ASSERT in a helper leaves only the helper, not the test that called it.
        ASSERT_TRUE(Gradients.AddItem(TCVGradientLibrary::CreateItem(name, &record)));
        Gradients.Reload();
        // Looked up by name after the reload, so that nothing depends on where the library puts
        // the new item.
        Gradients.SetActiveIndex(Gradients.IndexOfName(name));
    }
    // Emits aboutToShow first, as opening the menu would, because the palette decides then which
    // items are enabled. Without it the answer could be the state from an earlier opening.
    bool ItemEnabled(QMenu* menu, const char* name)
    {
        emit menu->aboutToShow();
        return Frame->MenuItem(QString::fromLatin1(name))->isEnabled();
    }

    struct TMessage
    {
        QString Text;
        uint8_t Kind;
    };
    TFakeToolHost Host;
    TCVBrushLibrary Brushes;
    TCVGradientLibrary Gradients;
    TestDocument Doc {100, 100};
    TFakeDocumentWindow Window;
    bool HasDocument = true;
    std::vector<TMessage> Messages;
    std::deque<QString> Names;
    std::unique_ptr<TBrushPaletteFrame> Frame;
};

// Compared as a whole, including the carriage return between the two sentences.
const QString VariantClash = QStringLiteral(
    "Eine Variante mit diesem Namen ist schon vorhanden.\rBitte wählen Sie einen anderen Namen für diese Variante.");

// The comparison ignores case and does not exempt the variant being renamed: turning Soft into
// SOFT is refused like a name taken by another one. Both commands warn once and leave the library
// as it was.
TEST_F(BrushPaletteCommands, AVariantNameClashesInAnyLetterCase)
{
    // Saving under an existing name, renaming to the own name in capitals.
    Names = {QStringLiteral("pENCIL")};
    Frame->MenuSaveBrushVariantClick();
    Names = {QStringLiteral("SOFT")};
    Frame->RenameBrushVariant(0, 1);
    ASSERT_EQ(Messages.size(), 2u);
    for (const TMessage& m : Messages) {
        EXPECT_EQ(m.Text, VariantClash);
        EXPECT_EQ(m.Kind, mtWarning);
    }
    // Still two variants: the refused save added none, and the refused rename left the old
    // spelling.
    EXPECT_EQ(Brushes.GetCategory(0)->Variants.size(), 2u);
    EXPECT_EQ(Brushes.GetVariantName(0, 1), QStringLiteral("Soft"));
}

TEST_F(BrushPaletteCommands, TheLastVariantAndTheLastCategoryStaySilently)
{
    // The eraser category has one variant: no question, nothing deleted.
    Frame->DeleteBrushVariant(1, 0);
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Brushes.GetCategory(1)->Variants.size(), 1u);
    // Deleting the first variant of the current category selects the new first.
    Brushes.SelectVariant(0);
    Frame->MenuDeleteBrushVariantClick();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, QStringLiteral("Möchten Sie die Variante \"Pencil\" löschen?"));
    EXPECT_EQ(Brushes.GetCategory(0)->Variants.size(), 1u);
    EXPECT_EQ(Brushes.GetActiveVariantIndex(), 0);
    EXPECT_EQ(Brushes.GetVariantName(0, 0), QStringLiteral("Soft"));
    EXPECT_EQ(Frame->BrushVariantNameLab->text(), QStringLiteral("Soft"));
}

// A press starts a drag only on the ring; once started, the drag follows the pointer anywhere
// until the button is released.
TEST_F(BrushPaletteCommands, TheKnobTurnsOnTheRingOnly)
{
    AddGradient(QStringLiteral("G"), 0, 0);
    struct TCase
    {
        int32_t X, Y;
        bool Drags;
        int32_t Angle;
    };
    // The ring lies between radius 39 (inside) and 47 (outside) round (47, 47).
    const TCase cases[] = {
        {47, 90, true, 90},   // straight down
        {47, 47, false, 0},   // the centre
        {47, 86, true, 90},   // radius 39
        {47, 94, false, 0},   // radius 47
        {47, 85, false, 0},   // radius 38
        {5, 47, true, 180},   // left
        {47, 5, true, 270},   // up
    };
    for (const TCase& c : cases) {
        // Back to 0 before each case, so a press off the ring must leave 0 and cannot pass with
        // the angle of the case before.
        Gradients.GetActiveItem()->Angle = 0;
        Frame->GradientSelectorWorkingBigPreviewMouseDown(c.X, c.Y);
        EXPECT_EQ(Frame->GradientDragging(), c.Drags) << c.X << "," << c.Y;
        // Sent for the misses as well: a move without a drag must not turn the knob.
        Frame->GradientSelectorWorkingBigPreviewMouseMove(c.X, c.Y);
        Frame->GradientSelectorWorkingBigPreviewMouseUp(c.X, c.Y);
        EXPECT_FALSE(Frame->GradientDragging());
        EXPECT_EQ(Gradients.GetActiveItem()->Angle, c.Angle) << c.X << "," << c.Y;
    }
    // A drag that leaves the ring keeps turning the knob.
    Frame->GradientSelectorWorkingBigPreviewMouseDown(47, 90);
    // (60, 60) is 13 right of and 13 below the centre, so the angle is 45 degrees. Its distance of
    // about 18 is well inside the ring, where a new press would not start a drag.
    Frame->GradientSelectorWorkingBigPreviewMouseMove(60, 60);
    Frame->GradientSelectorWorkingBigPreviewMouseUp(60, 60);
    EXPECT_EQ(Gradients.GetActiveItem()->Angle, 45);
    EXPECT_EQ(Frame->GradientSelector->WorkingAngle(), 45);
}

// Checks both directions: from the type of the active gradient to the glyph shown and the button
// pressed, then from a clicked glyph back to the type.
TEST_F(BrushPaletteCommands, GradientTypesAndKindGlyphs)
{
    std::vector<int32_t> pressed;
    BrushPaletteHooks.SetGradientKindButton = [&](int32_t glyph) { pressed.push_back(glyph); };
    AddGradient(QStringLiteral("G"), 0, 0);
    // Type -> glyph; 4 and 6 have none and press no button.
    const std::pair<uint8_t, int32_t> table[] = {{0, 0}, {1, 3}, {2, 1}, {3, 2}, {4, -1}, {5, 5}, {6, -1}, {7, 4}};
    for (const auto& [type, glyph] : table) {
        // Starting from -1 means that a glyph seen afterwards was set by this sync. Types 4 and 6
        // must leave or set -1.
        Frame->GradientSelector->SetWorkingKind(-1);
        // Drops presses from earlier steps, so the list shows exactly what one sync presses: one
        // button or none.
        pressed.clear();
        Gradients.GetActiveItem()->GradientType = type;
        Frame->SyncGradientKind();
        EXPECT_EQ(Frame->GradientSelector->WorkingKind(), glyph) << int(type);
        EXPECT_EQ(pressed, glyph >= 0 ? std::vector<int32_t> {glyph} : std::vector<int32_t> {}) << int(type);
    }
    // A glyph click sets the type that the glyph shows.
    for (int32_t glyph = 0; glyph < 6; ++glyph) {
        Frame->GradientSelectorWorkingBtnChange(glyph);
        EXPECT_EQ(Frame->GradientSelector->WorkingKind(), glyph);
    }
    // The loop ends with glyph 5, which belongs to type 5 in the table above.
    EXPECT_EQ(Gradients.GetActiveItem()->GradientType, 5);
}

// Walks one palette through changing conditions, each step building on the one before: selection,
// layer with alpha, busy tool, no document, no gradient.
TEST_F(BrushPaletteCommands, CaptureItemsFollowTheDocument)
{
    AddGradient(QStringLiteral("G"), 0, 0);
    // An RGB background without a selection.
    EXPECT_FALSE(ItemEnabled(Frame->CapturedSelectorPopupMenu, "MenuCaptureCaptured"));
    EXPECT_TRUE(ItemEnabled(Frame->GradientSelectorPopupMenu, "MenuMapGradient"));
    // The selection enables capturing for brushes, gradients and the captured shape at once. The
    // stamp item stays off, as it also depends on the layer.
    SetSelectionRect(&Doc.Form, {0, 0, 10, 10}, 255);
    EXPECT_TRUE(ItemEnabled(Frame->CapturedSelectorPopupMenu, "MenuCaptureCaptured"));
    EXPECT_TRUE(ItemEnabled(Frame->GradientSelectorPopupMenu, "MenuCaptureGradient"));
    EXPECT_TRUE(ItemEnabled(Frame->BrushPopupMenu, "MenuCaptureBrush"));
    // Image stamps need a layer with alpha.
    EXPECT_FALSE(ItemEnabled(Frame->ImagestampSelectorPopupMenu, "MenuCaptureImagestamp"));
    Doc.ColourLayer(100, 100, 0, 0, 0xFF000000);
    EXPECT_TRUE(ItemEnabled(Frame->ImagestampSelectorPopupMenu, "MenuCaptureImagestamp"));
    // While a tool works every item of the brush menu is off.
    Host.Busy = true;
    EXPECT_FALSE(ItemEnabled(Frame->BrushPopupMenu, "MenuRestoreBrushVariant"));
    Host.Busy = false;
    EXPECT_TRUE(ItemEnabled(Frame->BrushPopupMenu, "MenuRestoreBrushVariant"));
    // No document: nothing to capture or map; no gradient: nothing to edit.
    HasDocument = false;
    EXPECT_FALSE(ItemEnabled(Frame->GradientSelectorPopupMenu, "MenuMapGradient"));
    EXPECT_FALSE(ItemEnabled(Frame->BrushPopupMenu, "MenuCaptureBrush"));
    // Editing needs a gradient but no document, so it stays available here, while mapping is off.
    EXPECT_TRUE(ItemEnabled(Frame->GradientSelectorPopupMenu, "MenuEditGradient"));
    TCVGradientLibrary empty;
    GradientLibrary = &empty;
    EXPECT_FALSE(ItemEnabled(Frame->GradientSelectorPopupMenu, "MenuEditGradient"));
    // Put back before the local library goes out of scope, because TearDown destroys the frame
    // while GradientLibrary is still set.
    GradientLibrary = &Gradients;
}

// Covers both directions between picker and library. The palette is not told about the added
// gradients; it has to notice the change by itself.
TEST_F(BrushPaletteCommands, PickersFollowTheirLibraries)
{
    AddGradient(QStringLiteral("One"), 0, 30);
    AddGradient(QStringLiteral("Two"), 2, 60);
    EXPECT_EQ(Frame->GradientSelector->Items(), (QStringList {QStringLiteral("One"), QStringLiteral("Two")}));
    EXPECT_EQ(Frame->GradientSelector->ActiveItem(), 1);
    // The second gradient is the active one, so the picker shows its angle of 60 and, for type 2,
    // glyph 1.
    EXPECT_EQ(Frame->GradientSelector->WorkingAngle(), 60);
    EXPECT_EQ(Frame->GradientSelector->WorkingKind(), 1);
    // Choosing in the picker selects in the library.
    Frame->GradientSelector->SetActiveItem(0);
    // Changing the picker's item is followed by its handler, as a click would do; the handler
    // carries the choice over to the library.
    Frame->GradientSelectorSelectItem();
    EXPECT_EQ(Gradients.GetActiveIndex(), 0);
    EXPECT_EQ(Frame->GradientSelector->WorkingAngle(), 30);
}

} // namespace

namespace {

// A brush library on disk for the import command.
class BrushPaletteImport : public BrushImportFixture
{
protected:
    // No frame is created here: the test first has to write its brushes to disk and load them, and
    // builds the palette on the finished library.
    void SetUp() override
    {
        BrushImportFixture::SetUp();
        SetToolHost(&Host);
        // Keeps only the icon number of each result, in order, which is enough to tell a success
        // (1) from a warning (2).
        BrushImportServices.ShowNotification = [this](const QString&, int32_t icon, const QStringList&) {
            Results.append(QString::number(icon));
        };
        PresetCommandServices = {};
        // Checks that the command asks for the right dialog, then returns ImportFile as it stands
        // at that moment, so a test can change it between two imports.
        PresetCommandServices.OpenFileDialog = [this](const QString& dialog, QString& fileName) {
            EXPECT_EQ(dialog, QStringLiteral("BrushImportDialog"));
            fileName = ImportFile;
            return true;
        };
        BrushPaletteHooks = {};
    }
    void TearDown() override
    {
        // As in the other fixture, the frame goes before the services and the host it uses.
        Frame.reset();
        PresetCommandServices = {};
        SetToolHost(nullptr);
        BrushImportFixture::TearDown();
    }
    // Writes a variant with default settings to disk only. The library does not know it until
    // Brushes.Reload runs.
    void WriteVariant(const QString& category, const QString& name)
    {
        ASSERT_TRUE(EnsureCategoryFolder(Root(), category, 121));
        TCVBrushSettings s;
        InitBrushSettings(s);
        ASSERT_TRUE(WriteBrushVariantXml(Root() + "/" + category + "/" + name + ".xml", name, s));
    }

    TFakeToolHost Host;
    QString ImportFile;
    QStringList Results;
    std::unique_ptr<TBrushPaletteFrame> Frame;
};

// The import puts a category in front of the current one, so the current brush keeps its name but
// changes its category index. A palette that held on to the old index would show the imported
// brush.
TEST_F(BrushPaletteImport, TheBrushInUseStaysSelectedAfterAnImport)
{
    // A package of "Kohle/Hart", then a library of "Zeichen" alone.
    WriteVariant(QStringLiteral("Kohle"), QStringLiteral("Hart"));
    Brushes.Reload(false);
    ImportFile = m_Dir.path() + "/paket.pbv";
    // Exports by index from the loaded library, so the reload has to come first and the folder may
    // be deleted only afterwards.
    ASSERT_TRUE(ExportBrushPackage(ImportFile, 0, 0));
    ASSERT_TRUE(DeleteFolderTree(Root()));
    WriteVariant(QStringLiteral("Zeichen"), QStringLiteral("Eins"));
    WriteVariant(QStringLiteral("Zeichen"), QStringLiteral("Zwei"));
    // Without this reload the library would still list Kohle, and the import would not add a new
    // category.
    Brushes.Reload(false);
    // Takes the second variant on purpose: falling back to the first one after the import would
    // then be noticed.
    Brushes.SelectBrush(0, Brushes.IndexOfVariant(0, QStringLiteral("Zwei")), false);
    Frame = std::make_unique<TBrushPaletteFrame>();
    Frame->AfterConstruction();

    Frame->MenuImportBrushVariantClick();
    // "Kohle" now comes first; the same brush is still the current one.
    ASSERT_EQ(Brushes.GetCategoryCount(), 2);
    // Zeichen had index 0 before the import and has index 1 now, so it is checked by name.
    EXPECT_EQ(Brushes.GetCategoryName(Brushes.CategoryIndex()), QStringLiteral("Zeichen"));
    EXPECT_EQ(Brushes.GetVariantName(Brushes.CategoryIndex(), Brushes.GetActiveVariantIndex()),
              QStringLiteral("Zwei"));
    EXPECT_EQ(Frame->BrushVariantNameLab->text(), QStringLiteral("Zwei"));
    EXPECT_EQ(Results, QStringList {QStringLiteral("1")});
    // An import that brings nothing still shows its result: the warning.
    ImportFile = m_Dir.path() + "/missing.pbv";
    Frame->MenuImportBrushVariantClick();
    EXPECT_EQ(Results, (QStringList {QStringLiteral("1"), QStringLiteral("2")}));
}

} // namespace
