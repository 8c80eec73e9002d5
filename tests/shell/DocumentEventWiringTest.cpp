// A session of document and layer commands recorded in the program, saved
// as an event file and played into a new document, compared pixel for
// pixel; and the stand-in document of a load-image record without a file.
#include "ShellTestSupport.h"
#include "support/ModalDriver.h"

#include "CVControls/CVSpinEdit.h"
#include "dialogs/CanvasSizeFormUnit.h"
#include "dialogs/EventSaveOptionsFormUnit.h"
#include "dialogs/FillLayerFormUnit.h"
#include "dialogs/ImageSizeFormUnit.h"
#include "dialogs/NewImageFormUnit.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_BitmapDataAccess.h"
#include "engine/FGE_Document.h"
#include "files/ClipboardManager.h"
#include "files/plugins/PluginDB.h"
#include "files/plugins/PluginManager.h"
#include "foundation/HashLib.h"
#include "history/EventPlugInExEvent.h"
#include "dialogs/FreeRotateImageFormUnit.h"
#include "files/plugins/PluginServices.h"
#include "history/DocumentEventServices.h"
#include "history/EventHolder.h"
#include "history/EventLoadImageEvent.h"
#include "history/EventManager.h"
#include "operations/PaintFormHelper.h"
#include "palettes/LayerPaletteFrameUnit.h"
#include "presets/ColorManager.h"
#include "shell/DocumentEventWiring.h"
#include "shell/EditCommands.h"
#include "shell/EventWiring.h"
#include "shell/NewDocumentCommand.h"
#include "shell/ShellWiring.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Every layer's pixels, bottom first, with the document's size.
struct DocumentPixels {
    int32_t Width = 0;
    int32_t Height = 0;
    // One inner vector per layer: the rows at 8 bytes a pixel, then a single byte with the master
    // alpha. A 35 x 27 layer gives 35 * 27 * 8 + 1 = 7561 bytes.
    std::vector<std::vector<uint8_t>> Layers;
    friend bool operator==(const DocumentPixels&, const DocumentPixels&) = default;
};

// Copies the pixels out, so the result stays valid whatever later happens to the document. Layer
// names and blend modes are not captured, and two documents that differ just in those compare
// equal.
DocumentPixels PixelsOf(TPaintForm* form)
{
    DocumentPixels pixels;
    TCVDocumentContext* context = form->Context();
    pixels.Width = context->Document->Width();
    pixels.Height = context->Document->Height();
    for (int32_t i = 0; i < GetLayerCount(context); ++i) {
        TCVLayer* layer = GetLayer(context, i);
        std::vector<uint8_t> bytes;
        // A layer with no bitmap, or with one of width 0, skips the read and contributes nothing
        // but its trailing alpha byte.
        if (TFGEBitmap* bitmap = layer->Bitmap(); bitmap != nullptr && bitmap->Width() > 0) {
            // The cast comes first so that the product is computed in size_t and not in 32 bits.
            bytes.assign(size_t(bitmap->Width()) * bitmap->Height() * 8, 0);
            TFGEBitmapDataAccess access(bitmap, 0);
            for (int32_t y = 0; y < bitmap->Height(); ++y)
                access.ReadRow(0, y, bitmap->Width(), bytes.data() + size_t(y) * bitmap->Width() * 8);
        }
        // The opacity is kept beside the pixels, since a changed master alpha need not show in the
        // stored rows. A layer without a bitmap adds 0 here.
        bytes.push_back(layer->Bitmap() != nullptr ? layer->Bitmap()->MasterAlpha() : 0);
        pixels.Layers.push_back(std::move(bytes));
    }
    return pixels;
}

class DocumentEventWiringTest : public ShellFixture
{
protected:
    // The order matters: the wiring goes in first and the test's own hooks are set over it
    // afterwards, and the event manager has to exist before its classes are registered.
    void SetUp() override
    {
        ShellFixture::SetUp();
        InstallShellWiring();
        InstallNewDocumentCommand();
        // The global points at a member of the fixture, so TearDown sets it back to null before
        // the member goes away.
        ColorManager = &m_Colors;
        CreateEventManager();
        EventManager->RegisterEventClasses();
        ClipboardManager = &m_Clipboard;
        // The clipboard commands replay where the brush palette exists; the
        // test has none of its own.
        DocumentEventServices.BrushPaletteExists = [] { return true; };
        // The layer palette's select-content task replays where a selection
        // palette exists.
        SelectionEventServices.SelectionPaletteExists = [] { return true; };
        // The palette gets the main form but is owned by this pointer; TearDown deletes it before
        // the base fixture is torn down.
        m_Layers = std::make_unique<TLayerPaletteFrame>(m_Form.get());
        LayerPaletteFrame = m_Layers.get();
        // Keeps the report's text for the test to inspect and answers with a null string, so
        // playback does not wait for a user.
        EventCommandHooks.ShowPlaybackReport = [this](const QString&, const QString& text, const QString&) {
            Reports.push_back(text);
            return QString();
        };
        // Answers the save options without showing them, by clicking the button with id 0 in the
        // protection group.
        EventCommandHooks.RunSaveOptionsDialog = [](TEventSaveOptionsForm& form) {
            form.ProtectionButtons->button(0)->click();
        };
    }
    // Undoes SetUp from the top layer down. The global palette pointer is cleared before the
    // palette is deleted, and the hooks, one of which captures this fixture, are replaced by empty
    // ones before the base fixture goes.
    void TearDown() override
    {
        LayerPaletteFrame = nullptr;
        m_Layers.reset();
        ClipboardManager = nullptr;
        SelectionEventServices = TCVSelectionEventServices {};
        EventCommandHooks = TCVEventCommandHooks {};
        DocumentEventHooks = TCVDocumentEventHooks {};
        FreeEventManager();
        ColorManager = nullptr;
        ShellFixture::TearDown();
    }

    // Runs a command whose dialog the act fills and accepts.
    template <class Form>
    void WithDialog(const std::function<void(Form*)>& act, const std::function<void()>& command)
    {
        // An ASSERT inside the lambda leaves just the lambda, not the test. This flag carries the
        // outcome outside: it stays false when no dialog came up or when it was of another type
        // than Form.
        bool seen = false;
        DriveModal(
            [&](QWidget* modal) {
                auto* form = dynamic_cast<Form*>(modal);
                ASSERT_NE(form, nullptr);
                seen = true;
                act(form);
            },
            [&] {
                command();
                // The command has no result of its own; the 0 fills the place and is dropped.
                return 0;
            });
        EXPECT_TRUE(seen);
    }

    TCVColorManager m_Colors;
    TCVClipboardManager m_Clipboard;
    std::unique_ptr<TLayerPaletteFrame> m_Layers;
    std::vector<QString> Reports;
};

TEST_F(DocumentEventWiringTest, ARecordedSessionOfDocumentAndLayerCommandsPlaysIntoTheSamePixels)
{
    WithDialog<TNewImageForm>(
        [](TNewImageForm* form) {
            form->ImgWidthEdit->SetValue(64);
            form->ImgHeightEdit->SetValue(48);
            form->OKBtn->click();
        },
        [this] { MenuNewClick(m_Form.get()); });
    // Kept for the whole test, because playback makes another window active and the two have to be
    // told apart later.
    TPaintForm* original = GetActiveDocumentForm();
    ASSERT_NE(original, nullptr);
    ASSERT_EQ(original->Context()->Document->Width(), 64);

    // A fill of the background in the foreground colour.
    m_Colors.SetForegroundColor(TEngineColor(0xC02010));
    m_Colors.SetBackgroundColor(TEngineColor(0x1040E0));
    WithDialog<TFillLayerForm>(
        [](TFillLayerForm* form) {
            // Entry 1 picks the foreground colour and entry 2, used for the second fill, the
            // background colour. Using both shows that a replay restores the two colours
            // separately.
            form->ColorBox->setCurrentIndex(1);
            form->OKBtn->click();
        },
        [this] { m_Form->RunCommand([this] { FillImageCommand(m_Form.get()); }); });
    // A new layer, half filled with the background colour, at opacity 200.
    m_Layers->AttachActiveDocument();
    // The palette was built before there was a document, hence the attach just before this. The
    // new layer lies over the background and makes two layers.
    m_Layers->CreateNewLayer(QStringLiteral("Oben"), 255, bmBlend, 0);
    ASSERT_EQ(GetLayerCount(original->Context()), 2);
    WithDialog<TFillLayerForm>(
        [](TFillLayerForm* form) {
            form->ColorBox->setCurrentIndex(2);
            form->OpacityEdit->SetValue(50);
            form->OKBtn->click();
        },
        [this] { m_Form->RunCommand([this] { FillImageCommand(m_Form.get()); }); });
    m_Layers->SetLayerOpacity(200, 1);
    // Brings the count to three, so index 2 is the top layer when its content is selected further
    // down.
    m_Layers->DuplicateLayerAt(0);
    // The whole image on a larger canvas anchored top left (so that it is
    // no longer symmetric), turned, flipped and resampled.
    WithDialog<TCanvasSizeForm>(
        [](TCanvasSizeForm* form) {
            // 64 x 48 becomes 70 x 90. With unequal sides, a turn left out in the replay would
            // show in the final size.
            form->NewWidthEdit->SetValue(70);
            form->NewHeightEdit->SetValue(90);
            form->AnchorButtons[0]->click();
            form->OKBtn->click();
        },
        [this] { m_Form->RunCommand([this] { CanvasSizeCommand(m_Form.get()); }); });
    // The quarter turn makes 90 x 70 out of 70 x 90; the flip after it keeps that size.
    m_Form->RunCommand([] { RotateImageCommand(0, true); });
    m_Form->RunCommand([] { FlipImageCommand(1); });
    WithDialog<TImageSizeForm>(
        [](TImageSizeForm* form) {
            // Just the width is entered and the height follows in proportion: 70 * 35 / 90 = 27.2,
            // so 27. Without the turn it would have been 45.
            form->NewWidthEdit->SetValue(35);
            form->OKBtn->click();
        },
        [this] { m_Form->RunCommand([this] { ImageSizeCommand(m_Form.get()); }); });
    // The content of the top layer selected, the active layer's part of it
    // copied and pasted as a new layer.
    m_Layers->SelectLayerContent(2);
    m_Form->RunCommand([] { CopyCommand(); });
    m_Form->RunCommand([] { PasteCommand(); });
    const DocumentPixels recorded = PixelsOf(original);
    ASSERT_EQ(recorded.Width, 35);
    ASSERT_EQ(recorded.Height, 27);
    // Background, its duplicate, the new layer and the pasted one.
    ASSERT_EQ(recorded.Layers.size(), 4u);
    std::vector<uint8_t> kinds;
    for (const TCVEventRecordView& record : original->EventHolder()->Records())
        kinds.push_back(record.Kind);
    // One record per command, in the order they ran. The turn and the flip share one kind, as do
    // opacity and duplicate, and copy and paste; choosing colours and attaching the palette leave
    // no record.
    EXPECT_EQ(kinds, (std::vector<uint8_t> {ekNewImage, ekFillLayerEx, ekNewLayer, ekFillLayerEx, ekLayerTask,
                                            ekLayerTask, ekCanvasSize, ekImageRotation, ekImageRotation, ekImageSize,
                                            ekSelectionTask, ekMiscTask, ekMiscTask}));

    const QString file = m_Home.filePath(QStringLiteral("session.cve"));
    ASSERT_TRUE(SaveEventFile(original, file));
    // An empty clipboard and other colours now: the replay copies again and
    // the fills bring their own.
    m_Clipboard.Clear();
    m_Colors.SetForegroundColor(TEngineColor(0x00FF00));
    m_Colors.SetBackgroundColor(TEngineColor(0xFFFFFF));
    EXPECT_TRUE(PlayEventFile(file, false));
    TPaintForm* played = GetActiveDocumentForm();
    ASSERT_NE(played, nullptr);
    // Without this check the comparison below could hold simply because the original was compared
    // with itself.
    ASSERT_NE(played, original);
    EXPECT_TRUE(PixelsOf(played) == recorded);
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_TRUE(Reports[0].startsWith(QStringLiteral("Es wurden 14 Events erfolgreich"))) << Reports[0].toStdString();
    // The fills used their recorded colours, yet the live foreground set before the replay is
    // still in place after it.
    EXPECT_EQ(m_Colors.Foreground().Green, 0xFF);
}

TEST_F(DocumentEventWiringTest, ALoadImageRecordWithoutItsFileMakesABlankStandIn)
{
    TCVLoadImageEvent event;
    // The folder does not exist, so the event cannot load the picture and has to build a document
    // from its own fields.
    event.Path = QStringLiteral("/no/such/folder/Skizze.png");
    event.Width = 50;
    event.Height = 40;
    event.BackgroundType = 3;
    // These come on top of the first layer: 1 + 2 = 3 layers, with index 1, the middle one,
    // active.
    event.ExtraLayers = 2;
    event.ActiveLayer = 1;
    int32_t asked = 0;
    // The comma expression counts the call and then answers yes. The count must stay 0, as there
    // is no file to ask about.
    DocumentEventHooks.ConfirmRecordedFile = [&](const QString&) { return ++asked, true; };
    event.Execute();
    TPaintForm* window = GetActiveDocumentForm();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetDocumentFileName(window), QStringLiteral("Skizze.png"));
    EXPECT_EQ(window->Context()->Document->Width(), 50);
    EXPECT_EQ(window->Context()->Document->Height(), 40);
    EXPECT_EQ(GetLayerCount(window->Context()), 3);
    EXPECT_FALSE(HasBackgroundLayer(window->Context()));
    EXPECT_EQ(GetActiveLayerIndex(window->Context()), 1);
    EXPECT_EQ(IsDocumentModified(window), 0);
    EXPECT_EQ(asked, 0);
    // Execute has to close whatever command it opened; a count left above 0 would make later
    // commands look nested.
    EXPECT_EQ(m_Form->CommandNesting(), 0);

    // Opening a document records its load event; a window with events of its own records none.
    TCVEventHolder* holder = window->EventHolder();
    // Emptied first, because RecordLoadEvent adds its record just to a window that has none.
    holder->Clear();
    PluginServices.RecordLoadEvent(window);
    ASSERT_EQ(holder->Count(), 1);
    TCVLoadImageEvent recorded;
    recorded.ReadData(reinterpret_cast<const uint8_t*>(holder->GetRecord(0).Data.constData()), holder->GetRecord(0).Size());
    EXPECT_EQ(recorded.Width, 50);
    EXPECT_EQ(recorded.ExtraLayers, 2);
    EXPECT_EQ(recorded.ActiveLayer, 1);
    EXPECT_EQ(recorded.BackgroundType, 3);
    // The holder now has one record, so this second call must leave the count at 1.
    PluginServices.RecordLoadEvent(window);
    EXPECT_EQ(holder->Count(), 1);
}

TEST_F(DocumentEventWiringTest, OnlyFiltersReplayAndOnlyWithTheRecordedMenusProfiles)
{
    TCVPluginManager manager;
    PluginManager = &manager;
    // Adds an item with a matching id hash and returns its index. The tests use the returned index
    // and do not assume where the list starts.
    const auto add = [&](const char* id, uint8_t kind, uint8_t flags) {
        auto item = TCVPluginDB::NewItem();
        item->Id = QByteArray(id);
        item->IdHash = HashAnsiString(item->Id);
        item->Kind = kind;
        item->Flags = flags;
        return manager.Plugins().Add(std::move(item));
    };
    const int32_t loader = add("loader", CV_KIND_FILE_LOADER, 0);
    const int32_t internal = add("internal", CV_KIND_FILTER, CV_FLAG_INTERNAL);
    const int32_t blur = add("Weichzeichner", CV_KIND_FILTER, 0);
    const int32_t selector = add("selector", CV_KIND_COLOR_SELECTOR, 0);
    const TCVDocumentEventServices& s = DocumentEventServices;
    EXPECT_EQ(s.PluginIndexOfId(QStringLiteral("Weichzeichner")), blur);
    EXPECT_EQ(s.PluginIndexOfId(QStringLiteral("none")), -1);
    EXPECT_EQ(s.PluginIdAt(blur), QStringLiteral("Weichzeichner"));
    // Index, profile and expected answer. The profile has to match as a whole: 125 passes but 125
    // | 0x200 = 637 does not. Profiles that a filter may use are still refused for a loader, an
    // internal filter, a colour selector and an index past the end.
    const std::vector<std::tuple<int32_t, uint32_t, bool>> table = {
        {blur, 125, true},      {blur, 8, true},         {blur, 329, true},      {blur, 392, false},
        {blur, 10, false},      {blur, 138, false},      {blur, 0, false},       {blur, 125 | 0x200, false},
        {loader, 125, false},   {internal, 125, false},  {selector, 8, false},   {99, 125, false},
    };
    for (const auto& [index, profile, allowed] : table)
        EXPECT_EQ(s.PluginRunAllowed(index, profile), allowed) << index << " " << profile;

    // The stored block goes in and out of the plug-in's item.
    s.SetPluginParameters(blur, QByteArray("abc"));
    EXPECT_EQ(manager.Plugins().GetItem(blur)->ParameterSize, 3);
    EXPECT_EQ(s.PluginParameters(blur), QByteArray("abc"));
    s.SetPluginParameters(blur, std::nullopt);
    EXPECT_EQ(manager.Plugins().GetItem(blur)->ParameterSize, 0);
    // A cleared block reads back as no value, which is different from an empty byte array.
    EXPECT_FALSE(s.PluginParameters(blur).has_value());

    // A run is recorded with the id, the profile, the colours and the block.
    TPaintForm* window = NewDocument(20, 20);
    ASSERT_NE(window, nullptr);
    window->EventHolder()->Clear();
    // Set before the run is recorded, since the record takes its block from the plug-in's item at
    // that moment.
    s.SetPluginParameters(blur, QByteArray("xyz"));
    m_Colors.SetForegroundColor(TEngineColor(0x102030));
    PluginServices.RecordPluginRun(blur, 125);
    ASSERT_EQ(window->EventHolder()->Count(), 1);
    const TCVEventRecordView record = window->EventHolder()->GetRecord(0);
    ASSERT_EQ(record.Kind, ekPlugInEx);
    TCVPlugInExEvent read;
    read.ReadData(reinterpret_cast<const uint8_t*>(record.Data.constData()), record.Size());
    EXPECT_EQ(read.Id, QStringLiteral("Weichzeichner"));
    EXPECT_EQ(read.Profile, 125u);
    EXPECT_EQ(read.Parameters, QByteArray("xyz"));
    // Outside the playback of such a record the plug-ins take the live colours.
    uint32_t foreground = 0, background = 0;
    EXPECT_FALSE(PluginServices.PlaybackEventColors(foreground, background));
    // The manager is a local of this test, so the global is cleared before it goes out of scope.
    PluginManager = nullptr;
}

} // namespace
