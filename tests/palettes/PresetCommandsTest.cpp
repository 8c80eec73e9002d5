/*
 * Drives the preset commands: capture, import, rename, delete, save, opening a preset as a
 * document and mapping a gradient onto a layer. The commands reach dialogs and documents through
 * the hooks in PresetCommandServices, so the fixture answers them from its fields and records what
 * was asked. A test queues names or picks a file, runs a command, then compares the messages, the
 * library contents and the active item. The library pointers and hooks are globals: the fixture
 * resets the ones it sets, and a test that sets others clears or restores them itself.
 */
#include "palettes/PresetCommandsLib.h"

#include "engine/AreaIteratorLib.h"
#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "history/EventPresetInfoEvent.h"
#include "history/FakeDocumentWindow.h"
#include "operations/ColorFormatConversionLib.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "operations/TestDocument.h"
#include "palettes/ToolPaletteFrameUnit.h"
#include "presets/CapturedLib.h"
#include "presets/CustomShapeLib.h"
#include "presets/GradientLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"
#include "presets/PresetTestSupport.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>

namespace {

// One message box as a command requested it. Kind is compared with the mt constants.
struct TShownMessage
{
    QString Text;
    uint8_t Kind;
};

// Libraries in temporary folders, a 300 x 300 document with a colour layer,
// and the questions answered by the test.
class PresetCommands : public PresetFolders
{
protected:
    void SetUp() override
    {
        // The base class is set up first and torn down last, so what it provides is there for the
        // whole life of the libraries' global pointers.
        PresetFolders::SetUp();
        CapturedLibrary = &Captured;
        GradientLibrary = &Gradients;
        PaperLibrary = &Papers;
        ImageStampLibrary = &Stamps;
        // The order fixes the layer indexes: the background is layer 0 and the colour layer is
        // layer 1, which the gradient map test passes by number.
        Doc.Background();
        Doc.ColourLayer(300, 300, 0, 0, 0xFF336699);
        // Forwards to the real copy routine. An empty buffer is reported as failure, which tells
        // the command that there is nothing to capture.
        PresetServices.CopySelectedLayerPixels = [this](void* window, TCVSelectedPixels& pixels) {
            EXPECT_EQ(window, &Window);
            pixels.Pixels = CopySelectedLayerPixels(&Doc.Form, pixels.Width, pixels.Height, pixels.BytesPerPixel);
            return !pixels.Pixels.empty();
        };
        // The hook takes invert before the target format, while the function takes it last. Both
        // convert implicitly between bool and integer, so swapping them would still compile and
        // give wrong pixels.
        PresetServices.ConvertPixelBuffer = [](const std::vector<uint8_t>& pixels, int64_t count, int32_t from,
                                               bool invert, int32_t to) {
            return ConvertPixelBuffer(pixels, count, uint8_t(from), uint8_t(to), invert);
        };
        TPresetCommandServices& s = PresetCommandServices;
        // Emptied first so that no hook of an earlier test survives. Hooks not filled below, such
        // as CreateDocument, stay empty unless a test sets them.
        s = {};
        s.ActiveDocument = [this] { return TPresetDocument {&Window, &Doc.Form}; };
        // Every box gets the same Answer, whether it warns or asks. With the default mrYes a
        // delete goes ahead without further set-up.
        s.MessageDlg = [this](const QString& text, uint8_t kind, TMsgDlgButtons) {
            Messages.push_back({text, kind});
            return Answer;
        };
        // The caption is recorded before the queue is looked at, so Captions also counts prompts
        // that end up cancelled. An empty queue plays the part of the user cancelling.
        s.InputQueryTrimmed = [this](const QString& caption, const QString& prompt, QString& text) {
            Captions << caption;
            EXPECT_EQ(prompt, QStringLiteral("Name:"));
            if (Names.empty())
                return false;
            text = Names.front();
            Names.pop_front();
            return true;
        };
        // An empty ImportFile stands for a cancelled dialog.
        s.OpenFileDialog = [this](const QString& dialog, QString& fileName) {
            Dialogs << dialog;
            fileName = ImportFile;
            return !fileName.isEmpty();
        };
    }
    void TearDown() override
    {
        // The hooks capture this fixture, so they are dropped before it is destroyed. The library
        // pointers go for the same reason: they point at its members.
        PresetCommandServices = {};
        CapturedLibrary = nullptr;
        GradientLibrary = nullptr;
        PaperLibrary = nullptr;
        ImageStampLibrary = nullptr;
        PresetFolders::TearDown();
    }

    // The rectangle is given by its edges and starts at 10, 10, so a width of 256 ends at 266 and
    // still fits the 300 pixel document.
    void Select(int32_t w, int32_t h) { SetSelectionRect(&Doc.Form, {10, 10, 10 + w, 10 + h}, 255); }

    // A grey library item of the kind, added and loaded.
    template <class TLibrary>
    void AddGrey(TLibrary& library, const QString& name, int32_t w, int32_t h, uint8_t value)
    {
        // One byte per pixel, each with the same value. The casts come before the multiplication,
        // so the product is computed in size_t.
        std::vector<uint8_t> pixels(size_t(w) * size_t(h), value);
        // ASSERT returns from this helper only; after a failure here the calling test carries on.
        ASSERT_TRUE(library.AddItem(TLibrary::CreateItem(name, w, h), pixels.data()));
        library.Reload();
    }
    // The gradient has a single linear segment that runs over the full range 0 to 1, from the
    // given colour to white.
    void AddGradient(const QString& name, const TCVGradientColor& left)
    {
        TCVGradientItem record;
        TCVGradientLibrary::InitSegments(record, gkSegments);
        TCVGradientLibrary::AddSegment(record, left, 0, 0.5f, 1, MakeGradientColor(1, 1, 1, 1), gbLinear);
        ASSERT_TRUE(Gradients.AddItem(TCVGradientLibrary::CreateItem(name, &record)));
        Gradients.Reload();
    }
    // Gives a null string when no item is active, so a comparison fails cleanly instead of
    // following a null pointer.
    QString ActiveName(const TCVGenericPresetLibrary& library) const
    {
        const TCVPresetItem* item = library.GetActiveItemRecord();
        return item != nullptr ? item->Name : QString();
    }

    TCVCapturedLibrary Captured;
    TCVGradientLibrary Gradients;
    TCVPaperLibrary Papers;
    TCVImageStampLibrary Stamps;
    TestDocument Doc {300, 300};
    TFakeDocumentWindow Window;
    std::vector<TShownMessage> Messages;
    int32_t Answer = mrYes;
    std::deque<QString> Names;
    QStringList Captions;
    QStringList Dialogs;
    QString ImportFile;
};

const QString TooLarge = QStringLiteral("Der ausgewählte Bereich ist zu groß um als Vorgabe aufgenommen zu werden.");

TEST_F(PresetCommands, CaptureSizeLimits)
{
    struct TCase
    {
        TPresetCommandKind Kind;
        int32_t Width, Height;
        bool Taken;
    };
    // For tips, gradients and papers 255 is the largest size taken and 256 is refused. Image
    // stamps do not share that limit and take a width of 256. The height is tested separately,
    // with 10 x 256, for tips and papers.
    const TCase cases[] = {
        {pckCaptured, 256, 10, false}, {pckGradient, 256, 10, false}, {pckPaper, 256, 10, false},
        {pckImageStamp, 256, 10, true}, {pckCaptured, 10, 256, false}, {pckPaper, 10, 256, false},
        {pckCaptured, 255, 255, true},  {pckGradient, 255, 10, true},  {pckPaper, 255, 10, true},
    };
    int32_t n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Kind << " " << c.Width << " x " << c.Height);
        TCVGenericPresetLibrary& library = *PresetLibraryOf(c.Kind);
        // The libraries fill up as the cases run, so each case compares against the count just
        // before it.
        const int32_t before = library.GetCount();
        Select(c.Width, c.Height);
        Messages.clear();
        // A fresh name for each case, "Capture 1", "Capture 2" and so on, keeps the check for
        // duplicate names out of this test. Assigning Names also drops a name that a refused case
        // left unused.
        const QString name = QStringLiteral("Capture %1").arg(++n);
        Names = {name};
        CapturePreset(c.Kind);
        if (c.Taken) {
            EXPECT_TRUE(Messages.empty());
            EXPECT_EQ(library.GetCount(), before + 1);
            // A captured preset becomes the active one straight away.
            EXPECT_EQ(ActiveName(library), name);
        } else {
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_EQ(Messages[0].Text, TooLarge);
            EXPECT_EQ(Messages[0].Kind, mtWarning);
            EXPECT_EQ(Names.size(), 1u);  // no name was asked
            EXPECT_EQ(library.GetCount(), before);
        }
    }
}

TEST_F(PresetCommands, CaptureAsksTheKindsNameAndRefusesAClash)
{
    Select(20, 20);
    Names = {QStringLiteral("Tip")};
    CapturePreset(pckCaptured);
    EXPECT_EQ(Captions, QStringList {QStringLiteral("Bildteil aufnehmen")});
    // The same name in another case clashes: a warning, nothing written.
    Names = {QStringLiteral("TIP")};
    CapturePreset(pckCaptured);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Kind, mtWarning);
    // Only the first sentence is compared; the message goes on with a request to choose another
    // name.
    EXPECT_TRUE(Messages[0].Text.startsWith(QStringLiteral("Ein Bildteil mit diesem Namen ist schon vorhanden.")));
    EXPECT_EQ(Captured.GetCount(), 1);
    // A cancelled prompt does nothing; no selection asks nothing.
    CapturePreset(pckCaptured);
    Deselect(&Doc.Form);
    CapturePreset(pckCaptured);
    // Three prompts for four captures: the first, the clash and the cancelled one. The capture
    // without a selection ends before it asks.
    EXPECT_EQ(Captions.size(), 3);
    EXPECT_EQ(Captured.GetCount(), 1);
}

TEST_F(PresetCommands, ImageStampsNeedAColourLayerWithAlpha)
{
    // An RGB layer on top: nothing happens, not even the name prompt.
    ASSERT_TRUE(AddBitmapLayer(&Doc.Form, QStringLiteral("RGB"), 300, 300, pfRGB, 0, -1, 255, 0, bmBlend, false));
    // A valid selection and a waiting name are provided, so the layer's missing alpha is the one
    // thing left to stop the capture.
    Select(20, 20);
    Names = {QStringLiteral("Stamp")};
    CapturePreset(pckImageStamp);
    EXPECT_TRUE(Captions.isEmpty());
    EXPECT_EQ(Stamps.GetCount(), 0);
}

TEST_F(PresetCommands, ImportReportsTheNewItemsAndKeepsTheActiveOne)
{
    AddGradient(QStringLiteral("First"), MakeGradientColor(1, 0, 0, 1));
    AddGradient(QStringLiteral("Second"), MakeGradientColor(0, 1, 0, 1));
    // Found by name, so the test does not depend on the order in which the library lists its
    // items.
    Gradients.SetActiveIndex(Gradients.IndexOfName(QStringLiteral("Second")));
    // A file of three gradients.
    TCVGradientItem record;
    TCVGradientLibrary::InitSegments(record, gkSegments);
    TCVGradientLibrary::AddSegment(record, MakeGradientColor(0, 0, 1, 1), 0, 0.5f, 1, MakeGradientColor(0, 0, 0, 1),
                                   gbLinear);
    // The last argument is the number of records and has to agree with the three appended below.
    QByteArray file = MakePresetFileHeader("GRD", 30, 3);
    for (const char* name : {"Aaa", "Bbb", "Ccc"})
        file += TCVGradientLibrary::ItemBytes(QString::fromLatin1(name), record);
    ImportFile = m_Dir.path() + "/Three.grd";
    WriteBytes(ImportFile, file);

    ImportPreset(pckGradient);
    EXPECT_EQ(Dialogs, QStringList {QStringLiteral("GradientImportDialog")});
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, QStringLiteral("Es wurden 3 neue Verläufe erfolgreich importiert."));
    EXPECT_EQ(Messages[0].Kind, mtInformation);
    // The two gradients from above plus the three imported ones.
    EXPECT_EQ(Gradients.GetCount(), 5);
    // Compared by name, because the new items may shift the index of the active one.
    EXPECT_EQ(ActiveName(Gradients), QStringLiteral("Second"));

    // A file that cannot be imported: the error, no result.
    Messages.clear();
    // No such file was written. The error must be the only message, without a count of imported
    // items.
    ImportFile = m_Dir.path() + "/missing.grd";
    ImportPreset(pckGradient);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, QStringLiteral("Die Vorgabe kann nicht importiert werden."));
    EXPECT_EQ(Messages[0].Kind, mtError);
}

TEST_F(PresetCommands, RenameRefusesTheOwnNameInAnotherCase)
{
    AddGrey(Captured, QStringLiteral("Mine"), 4, 4, 200);
    AddGrey(Captured, QStringLiteral("Other"), 4, 4, 200);
    int32_t refills = 0;
    const int32_t index = Captured.IndexOfName(QStringLiteral("Mine"));
    // Equal to the item's present name except for case. The duplicate check makes no exception for
    // the item being renamed, so changing only the case of a name is refused.
    Names = {QStringLiteral("MINE")};
    // The callback lets the caller refill its list. It runs only after a successful rename, so
    // refills stays 0 here and becomes 1 below.
    RenamePreset(pckCaptured, index, [&] { ++refills; });
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Kind, mtWarning);
    EXPECT_EQ(Captions, QStringList {QStringLiteral("Bildteil umbenennen")});
    EXPECT_EQ(Captured.GetItem(index)->Name, QStringLiteral("Mine"));
    EXPECT_EQ(refills, 0);
    Names = {QStringLiteral("Renamed")};
    RenamePreset(pckCaptured, index, [&] { ++refills; });
    EXPECT_EQ(refills, 1);
    // Read at the old index: the rename has not moved the item.
    EXPECT_EQ(Captured.GetItem(index)->Name, QStringLiteral("Renamed"));
}

TEST_F(PresetCommands, DeletingTheFirstTipSelectsTheNewFirst)
{
    for (const char* name : {"A", "B", "C"})
        AddGrey(Captured, QString::fromLatin1(name), 4, 4, 100);
    // Active and deleted item are the same one here, which forces the library to choose a new
    // active item.
    Captured.SetActiveIndex(0);
    // No: nothing goes.
    Answer = mrNo;
    DeletePreset(pckCaptured, 0);
    EXPECT_EQ(Captured.GetCount(), 3);
    // The question is asked before anything is deleted, so it is recorded even though the answer
    // was no.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, QStringLiteral("Möchten Sie diesen Bildteil \"A\" löschen?"));
    EXPECT_EQ(Messages[0].Kind, mtConfirmation);
    Answer = mrYes;
    DeletePreset(pckCaptured, 0);
    EXPECT_EQ(Captured.GetCount(), 2);
    // The index stays 0, but after the removal that position belongs to "B".
    EXPECT_EQ(Captured.GetActiveIndex(), 0);
    EXPECT_EQ(ActiveName(Captured), QStringLiteral("B"));
}

// Custom shapes are imported only; renaming and deleting them follow the
// other kinds with the shapes' own texts.
TEST_F(PresetCommands, CustomShapesImportRenameAndDelete)
{
    // Not part of the fixture: the global points at this local library, so it has to be set back
    // to null before the function returns.
    TCVCustomShapeLibrary shapes;
    CustomShapeLibrary = &shapes;
    shapes.Reload();
    // Copies the four bytes of the float as they lie in memory, which avoids any conversion to
    // text or integer.
    auto floatBytes = [](float v) {
        char b[4];
        std::memcpy(b, &v, 4);
        return QByteArray(b, 4);
    };
    QByteArray file = MakePresetFileHeader("CVH", 1, 3);
    for (const char* name : {"Aaa", "Bbb", "Ccc"}) {
        // A record is the name field, the number 3 and then six floats, which form three x, y
        // pairs: a triangle.
        file += MakePresetNameField(QString::fromLatin1(name)) + Int32Bytes(3);
        for (float v : {-1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 1.0f})
            file += floatBytes(v);
    }
    ImportFile = m_Dir.path() + "/Three.cvh";
    WriteBytes(ImportFile, file);
    ImportPreset(pckCustomShape);
    EXPECT_EQ(Dialogs, QStringList {QStringLiteral("CustomShapeImportDialog")});
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, QStringLiteral("Es wurden 3 neue Eigene Formen erfolgreich importiert."));
    ASSERT_EQ(shapes.GetCount(), 3);

    // The shape's own name is refused.
    Messages.clear();
    const int32_t first = shapes.IndexOfName(QStringLiteral("Aaa"));
    // The same name in lower case; shapes follow the same rule as tips and refuse it.
    Names = {QStringLiteral("aaa")};
    // No callback is passed. A refused rename would not call one anyway.
    RenamePreset(pckCustomShape, first, nullptr);
    EXPECT_EQ(Captions, QStringList {QStringLiteral("Eigene Form umbenennen")});
    ASSERT_EQ(Messages.size(), 1u);
    // A carriage return, not a line feed, separates the two sentences of the message.
    EXPECT_EQ(Messages[0].Text, QStringLiteral("Eine Eigene Form mit diesem Namen ist schon vorhanden.\rBitte wählen "
                                               "Sie einen anderen Namen für diese Eigene Form."));
    EXPECT_EQ(Messages[0].Kind, mtWarning);

    // Deleting the first selects the new first.
    Messages.clear();
    shapes.SetActiveIndex(first);
    DeletePreset(pckCustomShape, first);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, QStringLiteral("Möchten Sie diese Eigene Form \"Aaa\" löschen?"));
    EXPECT_EQ(shapes.GetCount(), 2);
    EXPECT_EQ(shapes.GetActiveIndex(), 0);
    // "Bbb" moved up to index 0 when "Aaa" went.
    EXPECT_EQ(ActiveName(shapes), QStringLiteral("Bbb"));
    CustomShapeLibrary = nullptr;
}

TEST_F(PresetCommands, SaveStoresTheActiveGradientUnderANewName)
{
    AddGradient(QStringLiteral("Base"), MakeGradientColor(1, 0, 0, 1));
    Gradients.SetActiveIndex(0);
    // Clashes with the active gradient's own name, because case is ignored here as well. Saving
    // never overwrites the source.
    Names = {QStringLiteral("BASE")};
    SavePreset(pckGradient);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Messages[0].Text.startsWith(QStringLiteral("Ein Verlauf mit diesem Namen")));
    Names = {QStringLiteral("Copy")};
    SavePreset(pckGradient);
    // Only the last caption is compared, since the refused attempt before it also asked for a
    // name.
    EXPECT_EQ(Captions.last(), QStringLiteral("Verlauf speichern"));
    EXPECT_EQ(Gradients.GetCount(), 2);
    // The copy becomes active and "Base" stays in the library, hence a count of 2.
    EXPECT_EQ(ActiveName(Gradients), QStringLiteral("Copy"));
    // The content must come along with the name: "Base" was built with one segment, so the copy
    // has one too.
    EXPECT_EQ(TCVGradientLibrary::GetSegmentCount(*Gradients.GetActiveItem()), 1);
}

TEST_F(PresetCommands, NamesThatCannotBeFileNamesAreRefused)
{
    struct TCase
    {
        QString Name;
        bool Accepted;
    };
    // The length limit counts UTF-8 bytes, not characters. 255 times x is 255 bytes and passes,
    // 256 is one too many. The character 0xE4 takes two bytes, so 128 of them make 256 bytes and
    // are refused although the string is far shorter. The two dot names mean directories, and the
    // tab is a control character.
    const TCase cases[] = {{QStringLiteral("Fine"), true},       {QString(), false},
                           {QStringLiteral("."), false},         {QStringLiteral(".."), false},
                           {QStringLiteral("a\tb"), false},      {QString(255, QChar('x')), true},
                           {QString(256, QChar('x')), false},    {QString(128, QChar(0xE4)), false}};
    // A failure prints the length instead of the name, which keeps the output short for the long
    // cases.
    for (const TCase& c : cases)
        EXPECT_EQ(IsAcceptableName(c.Name), c.Accepted) << c.Name.size();
}

TEST_F(PresetCommands, NamesLongerThanTheNameFieldAreRefusedNotCut)
{
    AddGradient(QStringLiteral("Base"), MakeGradientColor(1, 0, 0, 1));
    Gradients.SetActiveIndex(0);
    // The name field is tighter than the file name rule: 255 plain characters pass
    // IsAcceptableName, yet a gradient can hold only 254. These two names sit on either side of
    // that limit.
    const QString longest(254, QChar('x')), tooLong(255, QChar('y'));
    Names = {tooLong};
    SavePreset(pckGradient);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, QStringLiteral("Die Vorgabe kann nicht erstellt werden."));
    EXPECT_EQ(Gradients.GetCount(), 1);
    Names = {longest};
    SavePreset(pckGradient);
    ASSERT_EQ(Gradients.GetCount(), 2);
    // The longest name has to come back whole, without losing its last character.
    EXPECT_EQ(Gradients.GetItem(Gradients.IndexOfName(longest))->Name, longest);

    Messages.clear();
    const int32_t index = Gradients.IndexOfName(longest);
    Names = {tooLong};
    RenamePreset(pckGradient, index, nullptr);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, QStringLiteral("Die Vorgabe kann nicht umbenannt werden."));
    EXPECT_EQ(Gradients.GetItem(index)->Name, longest);
    // Shows that the name was not silently shortened: an item called by the first 254 characters
    // must not exist either.
    EXPECT_EQ(Gradients.IndexOfName(tooLong.left(254)), -1);
}

TEST_F(PresetCommands, APaperOpensAsItIsAdjusted)
{
    std::vector<uint8_t> pixels(100 * 100);
    // i % 100 is the column, so the left half of each row is 40 and the right half 200.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i % 100 < 50 ? 40 : 200);
    ASSERT_TRUE(Papers.AddItem(TCVPaperLibrary::CreateItem(QStringLiteral("Paper"), 100, 100), pixels.data()));
    Papers.Reload();
    Papers.SetActiveIndex(0);
    // Scale and inversion are set before opening, because the document has to show the adjusted
    // paper and not the stored one. Half of 100 pixels gives the 50 checked below.
    Papers.SetScale(0.5f);
    Papers.SetInvert(true);
    const TCVPresetPixelBuffer& working = Papers.GetPaperBuffer();
    ASSERT_EQ(working.Width, 50);

    std::unique_ptr<TestDocument> opened;
    TFakeDocumentWindow openedWindow;
    bool transparent = true;
    int32_t cleared = 0;
    std::vector<std::pair<uint8_t, uint8_t>> updates;
    // Stands in for the application's window creation. The document is kept in opened so that its
    // pixels can be examined after the command returns.
    PresetCommandServices.CreateDocument = [&](int32_t w, int32_t h, bool transparentLayer) {
        transparent = transparentLayer;
        opened = std::make_unique<TestDocument>(w, h);
        opened->Background();
        return TPresetDocument {&openedWindow, &opened->Form};
    };
    // The comparison is evaluated before the addition, so only calls for the new window raise the
    // count.
    PresetCommandServices.ClearModified = [&](TCVDocumentWindowAccess* w) { cleared += w == &openedWindow; };
    PresetCommandServices.UpdatePalettes = [&](TCVDocumentWindowAccess*, uint8_t flags, uint8_t detail) {
        updates.push_back({flags, detail});
    };
    OpenPresetAsDocument(pckPaper);
    ASSERT_NE(opened, nullptr);
    // A paper is asked for without a transparent layer, in contrast to the image stamp in the next
    // test.
    EXPECT_FALSE(transparent);
    EXPECT_EQ(opened->Document.Width(), 50);
    EXPECT_EQ(opened->Document.Height(), 50);
    EXPECT_EQ(cleared, 1);
    // Exactly one update is expected, with these two values; a second call would make the lists
    // differ.
    EXPECT_EQ(updates, (std::vector<std::pair<uint8_t, uint8_t>> {{19, 7}}));
    TFGEBitmap* bitmap = GetLayer(&opened->Form, 0)->Bitmap();
    // Samples row 0 on both sides of the step, which falls at column 25 after scaling. Columns 24
    // and 25 are left out because scaling may blend them. The expected grey is read from the
    // working buffer, so the test does not repeat the scaling and inverting itself.
    for (int32_t x : {0, 10, 30, 49}) {
        const uint8_t grey = working.Pixels[size_t(x)];
        EXPECT_EQ(Pixel(bitmap, x, 0), (Bytes {grey, grey, grey})) << x;
    }
}

TEST_F(PresetCommands, AStampOpensWithItsColoursInTheLayersOrder)
{
    // A sheet of red, green, blue, alpha bytes becomes a BGRA layer.
    auto item = std::make_unique<TCVImageStampItem>();
    item->Name = QStringLiteral("Stamp");
    // A sheet of 2 x 1 pixels with one frame that covers all of it.
    item->SheetWidth = item->FrameWidth = 2;
    item->SheetHeight = item->FrameHeight = 1;
    item->FrameCount = 1;
    const uint8_t pixels[] = {200, 100, 50, 255, 10, 20, 30, 128};
    ASSERT_TRUE(Stamps.AddItem(std::move(item), pixels));
    Stamps.Reload();
    Stamps.SetActiveIndex(0);
    // Works on the active item, so it has to follow SetActiveIndex.
    Stamps.LoadActiveSheet();
    std::unique_ptr<TestDocument> opened;
    bool transparent = false;
    PresetCommandServices.CreateDocument = [&](int32_t w, int32_t h, bool transparentLayer) {
        transparent = transparentLayer;
        opened = std::make_unique<TestDocument>(w, h);
        // No background is added here, so the layer with alpha is layer 0, the one read below.
        EXPECT_TRUE(AddBitmapLayer(&opened->Form, QStringLiteral("L"), w, h, pfRGBA, 0, -1, 255, 0, bmBlend, false));
        return TPresetDocument {&Window, &opened->Form};
    };
    OpenPresetAsDocument(pckImageStamp);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(transparent);
    TFGEBitmap* bitmap = GetLayer(&opened->Form, 0)->Bitmap();
    // Red and blue change places while green and alpha stay: 200, 100, 50, 255 becomes 50, 100,
    // 200, 255.
    EXPECT_EQ(Pixel(bitmap, 0, 0), (Bytes {50, 100, 200, 255}));
    EXPECT_EQ(Pixel(bitmap, 1, 0), (Bytes {30, 20, 10, 128}));
}

TEST_F(PresetCommands, NoPixelsOpenNothing)
{
    int32_t created = 0;
    // Only counts the calls. The returned document is empty, so the command must also cope with
    // getting no window back.
    PresetCommandServices.CreateDocument = [&](int32_t, int32_t, bool) {
        ++created;
        return TPresetDocument {};
    };
    QStringList errors;
    // This hook is a global outside PresetCommandServices that the fixture does not reset, so the
    // test clears it at the end.
    ShowErrorMessageHook = [&](const QString& text) { errors << text; };
    // Empty libraries: nothing to open, and no message (the size is not too big).
    for (TPresetCommandKind kind : {pckCaptured, pckImageStamp, pckPaper})
        OpenPresetAsDocument(kind);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(errors, QStringList {});

    // A played recording whose paper holds fewer pixels than its size claims.
    TCVEventManager manager;
    EventManager = &manager;
    // While events are being played, the paper comes from the recording and not from the library.
    // The library is empty here, so the recording is the only possible source.
    PresetCommandServices.PlayingEvents = [] { return true; };
    // The slot has to be allocated before its preset can be fetched and filled.
    manager.PlaybackData().AllocateSlot(psPaper);
    TCVPresetContent* paper = manager.PlaybackData().OwnedPreset(psPaper);
    ASSERT_NE(paper, nullptr);
    paper->Width = 4;
    paper->Height = 4;
    // At one byte per pixel 4 x 4 needs 16 bytes, so 15 is one short. The command has to compare
    // the length with the size and stop before a document is created.
    paper->Pixels = QByteArray(15, char(100));
    OpenPresetAsDocument(pckPaper);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(errors, QStringList {});
    // Whole pixels do open.
    paper->Pixels = QByteArray(16, char(100));
    OpenPresetAsDocument(pckPaper);
    EXPECT_EQ(created, 1);
    // The manager is a local object, so the global must let go of it before the function ends.
    EventManager = nullptr;
    ShowErrorMessageHook = nullptr;
}

TEST_F(PresetCommands, TheToolsPalettesPaperMenuRunsThePaperCommands)
{
    AddGrey(Papers, QStringLiteral("Paper"), 8, 8, 100);
    Papers.SetActiveIndex(0);
    // The palette's hooks are put aside and emptied, then restored after the inner block, when the
    // frame that ran with the empty ones has been destroyed.
    const TToolPaletteHooks saved = ToolPaletteHooks;
    ToolPaletteHooks = {};
    {
        TToolPaletteFrame frame;
        // Menu items are looked up by object name, so the test does not depend on their captions
        // or positions.
        auto item = [&](const char* name) {
            return frame.PaperSelectorPopupMenu()->findChild<QAction*>(QString::fromLatin1(name));
        };
        Names = {QStringLiteral("Renamed")};
        // trigger() runs the connected command before it returns, so name and caption can be
        // checked at once.
        item("MenuRenamePaper")->trigger();
        EXPECT_EQ(Captions, QStringList {QStringLiteral("Papierstruktur umbenennen")});
        EXPECT_EQ(Papers.GetItem(0)->Name, QStringLiteral("Renamed"));
        // The library keeps its last paper: the delete fails with the error.
        item("MenuDeletePaper")->trigger();
        // Two messages from one delete: the question, which the fixture answers with yes, and then
        // the error.
        ASSERT_EQ(Messages.size(), 2u);
        EXPECT_EQ(Messages[0].Text, QStringLiteral("Möchten Sie die Papierstruktur \"Renamed\" löschen?"));
        EXPECT_EQ(Messages[1].Text, QStringLiteral("Die Vorgabe kann nicht gelöscht werden."));
        EXPECT_EQ(Messages[1].Kind, mtError);
        // Capture needs a selection on a bitmap layer.
        emit frame.PaperSelectorPopupMenu()->aboutToShow();
        EXPECT_FALSE(item("MenuCapturePaper")->isEnabled());
        Select(10, 10);
        emit frame.PaperSelectorPopupMenu()->aboutToShow();
        EXPECT_TRUE(item("MenuCapturePaper")->isEnabled());
    }
    ToolPaletteHooks = saved;
}

TEST_F(PresetCommands, OpeningATipAndMappingAGradientAreRecorded)
{
    TCVEventManager manager;
    TCVEventHolder holder;
    // Recorded events go to the active holder, so this hook makes them land where the test can
    // read them.
    manager.ActiveHolderHook = [&holder] { return &holder; };
    EventManager = &manager;
    AddGrey(Captured, QStringLiteral("Tip"), 3, 2, 255);
    Captured.SetActiveIndex(0);
    std::unique_ptr<TestDocument> opened;
    PresetCommandServices.CreateDocument = [&](int32_t w, int32_t h, bool) {
        opened = std::make_unique<TestDocument>(w, h);
        opened->Background();
        return TPresetDocument {&Window, &opened->Form};
    };
    OpenPresetAsDocument(pckCaptured);
    // Opening a tip writes two records in a fixed order: first which preset is meant, then that it
    // was opened for editing.
    ASSERT_EQ(holder.Count(), 2);
    TCVPresetInfoEvent info;
    // The record holds raw bytes; they are read back into an event object to get at the kind and
    // the ID.
    info.ReadData(reinterpret_cast<const uint8_t*>(holder.GetRecord(0).Data.constData()), holder.GetRecord(0).Size());
    uint8_t kind = 0;
    uint32_t id = 0;
    info.GetPreset(kind, id);
    EXPECT_EQ(holder.GetRecord(0).Kind, ekPresetInfo);
    EXPECT_EQ(kind, pkCapturedTip);
    // The recording identifies the preset by an ID computed from its name, not by its position in
    // the library.
    EXPECT_EQ(id, PresetId(QStringLiteral("Tip")));
    EXPECT_EQ(holder.GetRecord(1).Kind, ekEditPreset);
    EXPECT_EQ(holder.GetRecord(1).Data, QByteArray(1, char(1)));

    // The gradient map: an undo step, the preset named, the misc task asked
    // for, the document marked and the palettes told.
    AddGradient(QStringLiteral("Map"), MakeGradientColor(1, 0, 0, 1));
    Gradients.SetActiveIndex(0);
    std::vector<std::pair<uint8_t, int32_t>> tasks;
    std::vector<uint8_t> marks;
    std::vector<std::pair<uint8_t, uint8_t>> updates;
    PresetCommandServices.RecordMiscTaskEvent = [&](uint8_t task, int32_t argument) {
        tasks.push_back({task, argument});
    };
    PresetCommandServices.MarkModified = [&](TCVDocumentWindowAccess*, uint8_t bits) { marks.push_back(bits); };
    PresetCommandServices.UpdatePalettes = [&](TCVDocumentWindowAccess*, uint8_t flags, uint8_t detail) {
        updates.push_back({flags, detail});
    };
    // Gives the mapping the selection of the test document to work in.
    ActiveAreaIteratorFormHook = [this] {
        TCVAreaIteratorForm form;
        form.Selection = &Doc.Selection;
        form.HasViewer = true;
        return form;
    };
    // Compared as a difference, so steps already in the history do not matter.
    const int32_t steps = Window.Manager.StepCount();
    TFGEBitmap* bitmap = GetLayer(&Doc.Form, 1)->Bitmap();
    const Bytes before = Pixel(bitmap, 5, 5);
    ApplyGradientToLayer(1);
    EXPECT_NE(Pixel(bitmap, 5, 5), before);
    EXPECT_EQ(Window.Manager.StepCount(), steps + 1);
    // Only the preset's record is added to the two from above. The misc task goes through its own
    // hook and appears in tasks, not in the holder.
    ASSERT_EQ(holder.Count(), 3);
    EXPECT_EQ(holder.GetRecord(2).Kind, ekPresetInfo);
    EXPECT_EQ(tasks, (std::vector<std::pair<uint8_t, int32_t>> {{1, 1}}));
    EXPECT_EQ(marks, std::vector<uint8_t> {2});
    EXPECT_EQ(updates, (std::vector<std::pair<uint8_t, uint8_t>> {{3, 5}}));
    // A group or a missing layer is left alone.
    ApplyGradientToLayer(7);
    EXPECT_EQ(tasks.size(), 1u);
    // This hook captures the fixture and EventManager points at a local object, so neither may
    // outlive the test.
    ActiveAreaIteratorFormHook = nullptr;
    EventManager = nullptr;
}

} // namespace
