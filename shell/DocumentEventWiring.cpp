/*
 * Connects the recording and replay of document events to the dialogs, commands, palettes and
 * plug-ins concerned by filling function hooks in their service tables. Recorders copy the plain
 * data a command reports into an event object and pass it to RecordEvent. During playback the
 * replay hooks in DocumentEventServices start the command again, and the played-event getters give
 * it the recorded values. Some replay hooks pass their values directly; others take no arguments
 * and depend on the matching getter. The getters return pointers to static records of their own,
 * which the next call of the same getter overwrites.
 */
#include "shell/DocumentEventWiring.h"

#include "dialogs/DuplicateImageFormUnit.h"
#include "dialogs/CanvasSizeFormUnit.h"
#include "dialogs/FillLayerFormUnit.h"
#include "dialogs/FreeRotateImageFormUnit.h"
#include "dialogs/ImageCommandServices.h"
#include "dialogs/ImageSizeFormUnit.h"
#include "dialogs/LayerPropertiesFormUnit.h"
#include "dialogs/NewImageFormUnit.h"
#include "engine/FGE_Document.h"
#include "files/plugins/FileOpenSaveLib.h"
#include "files/plugins/PluginDB.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "files/plugins/ProcessPlugInLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/MessageDialogs.h"
#include "history/DocumentEventServices.h"
#include "history/EventCanvasSizeEvent.h"
#include "history/EventDuplicateImageEvent.h"
#include "history/EventFillLayerExEvent.h"
#include "history/EventHolder.h"
#include "history/EventImageRotationEvent.h"
#include "history/EventImageSizeEvent.h"
#include "history/EventLayerPropertiesEvent.h"
#include "history/EventLayerTaskEvent.h"
#include "history/EventLoadImageEvent.h"
#include "history/EventManager.h"
#include "history/EventMiscTaskEvent.h"
#include "history/EventNewImageEvent.h"
#include "history/EventNewLayerEvent.h"
#include "history/EventPlugInExEvent.h"
#include "history/EventSelectionTaskEvent.h"
#include "history/EventsLoadSaveLib.h"
#include "operations/BitmapStretchingLib.h"
#include "operations/PaintFormHelper.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/LayerPaletteFrameUnit.h"
#include "palettes/PresetCommandsLib.h"
#include "platform/Win1252Codec.h"
#include "shell/EditCommands.h"
#include "shell/FillImageCommand.h"
#include "shell/MainFormUnit.h"
#include "shell/NewDocumentCommand.h"
#include "shell/PaintFormUnit.h"
#include "tools/CursorLib.h"

#include <algorithm>

// ConfirmRecordedFile in here, when set, replaces the message box of AskRecordedFile.
TCVDocumentEventHooks DocumentEventHooks;

namespace {

// The event being replayed, when it is of the class.
template <class T>
const T* Played(int32_t kind)
{
    // The cast is not checked at run time, so kind must be the kind of T, as in
    // Played<TCVImageSizeEvent>(ekImageSize). Callers test the result for null.
    return EventManager != nullptr ? static_cast<const T*>(EventManager->PlayedEvent(kind)) : nullptr;
}

// Runs the body through the main window's RunCommand; without a main window the body does not run
// at all.
void Bracketed(const std::function<void()>& body)
{
    if (MainForm != nullptr)
        MainForm->RunCommand(body);
}

// 0x00RRGGBB, as the dialogs and the plug-ins take a colour.
uint32_t RedGreenBlue(const TRGBTriple& colour)
{
    // Red 0x12, green 0x34 and blue 0x56 give 0x123456.
    return uint32_t(colour.Red) << 16 | uint32_t(colour.Green) << 8 | colour.Blue;
}

// The layer palette, looking at the active document: a replayed record acts
// on the document the replay made active.
TLayerPaletteFrame* ActiveLayerPalette()
{
    // The palette is attached again only when it shows another window than the active one. The
    // result is null while no palette exists, so callers test it.
    TLayerPaletteFrame* frame = LayerPaletteFrame;
    if (frame != nullptr && frame->DocumentWindow() != GetActiveDocumentForm())
        frame->AttachActiveDocument();
    return frame;
}

TCVPluginItem* PluginAt(int32_t index)
{
    // Null without a plug-in manager, so each caller tests the item before using it.
    return PluginManager != nullptr ? PluginManager->Plugins().GetItem(index) : nullptr;
}

// ---- recording ------------------------------------------------------------

void InstallRecorders()
{
    // The event is a local object handed over by address, so that address is valid only until
    // RecordEvent returns. The recorders below that build an event work the same way.
    NewImageFormServices.RecordEvent = [](const TCVNewImageEventData& data) {
        TCVNewImageEvent event;
        event.Name = data.Name;
        event.Width = data.Width;
        event.Height = data.Height;
        event.Resolution = data.Resolution;
        event.BackgroundType = data.BackgroundType;
        event.PaperColor = data.PaperColor;
        RecordEvent(&event);
    };
    // A document that came with events of its own (a native file) records nothing.
    PluginServices.RecordLoadEvent = [](TCVDocumentWindowAccess* window) {
        // A null window or one of another class gives null here, and then no context, so nothing
        // is recorded.
        auto* form = dynamic_cast<TPaintForm*>(window);
        TCVEventHolder* holder = GetDocumentEventHolder(form);
        TCVDocumentContext* context = form != nullptr ? form->Context() : nullptr;
        if (holder == nullptr || holder->Count() != 0 || context == nullptr || context->Document == nullptr)
            return;
        TCVLoadImageEvent event;
        event.Path = GetDocumentFileName(form);
        event.Width = context->Document->Width();
        event.Height = context->Document->Height();
        event.Resolution = context->Document->Resolution();
        event.BackgroundType = HasBackgroundLayer(context) ? 2 : 3;
        // Counts the layers beyond the first: a file with 4 layers records 3, and
        // CreateStandInDocument adds 3 to the one its new document starts with.
        event.ExtraLayers = GetLayerCount(context) - 1;
        event.ActiveLayer = GetActiveLayerIndex(context);
        RecordEvent(&event);
        // Only a file the user opened here may later travel inside an event file.
        if (holder->Count() != 0)
            TCVLoadImageEvent::NoteOpenedFile(event.Path);
    };
    ImageCommandServices.RecordImageSizeEvent = [](const TCVImageSizeEventData& data) {
        TCVImageSizeEvent event;
        event.SetSize(data.Width, data.Height);
        event.Resolution = data.Resolution;
        event.Resample = data.Rescale;
        // The event stores a quality from 0 to 2 and not the filter itself; playback turns it back
        // with FilterOfResampleQuality. The clamp also keeps a negative result from wrapping in
        // the byte: -1 becomes 0.
        event.Quality = uint8_t(std::clamp(ResampleQualityOfFilter(data.Filter), 0, 2));
        RecordEvent(&event);
    };
    ImageCommandServices.RecordCanvasSizeEvent = [](const TCVCanvasSizeEventData& data) {
        TCVCanvasSizeEvent event;
        event.Width = data.Width;
        event.Height = data.Height;
        event.Anchor = NormalCanvasAnchor(data.Anchor);
        // The low three bytes fill the triple's members in their declared order, so that order
        // decides which colour each byte becomes. Playback packs them again by member name in
        // RedGreenBlue.
        event.Color = TRGBTriple {uint8_t(data.Color), uint8_t(data.Color >> 8), uint8_t(data.Color >> 16)};
        RecordEvent(&event);
    };
    ImageCommandServices.RecordImageRotationEvent = [](uint8_t kind, int16_t angle) {
        TCVImageRotationEvent event;
        // Relies on the fixed turns having the lowest values of the kinds, with roRotate90CCW the
        // last of them. Whatever is neither a fixed turn nor a free rotation is stored as a flip:
        // 1 for horizontal, 0 otherwise, the same numbers ReplayImageRotation gives to
        // FlipImageCommand. The angle matters only for the free rotation.
        if (kind <= roRotate90CCW)
            event.SetRotation(kind);
        else if (kind == roFreeRotation)
            event.SetFreeAngle(angle);
        else
            event.SetFlip(kind == roFlipHorizontal ? 1 : 0);
        RecordEvent(&event);
    };
    FillLayerFormServices.RecordFillEvent = [](const TCVFillLayerEventData& data) {
        TCVFillLayerExEvent event;
        event.LayerIndex = data.LayerIndex;
        // Clamped before the cast to a byte, which would otherwise wrap: 300 is stored as 255 and
        // not as 44.
        event.FillSource = uint8_t(std::clamp(data.FillSource, 0, 255));
        event.Opacity = data.Opacity;
        event.PreserveOpacity = data.PreserveOpacity;
        event.Foreground = data.ForegroundColor;
        event.Background = data.BackgroundColor;
        RecordEvent(&event);
    };
    EditCommandServices.RecordMiscTaskEvent = [](uint8_t task) {
        TCVMiscTaskEvent event;
        // These tasks are recorded with 0 in the place where the gradient map's recorder below
        // puts its layer index.
        event.SetTask(task, 0);
        RecordEvent(&event);
    };
    // The gradient map records misc task 1 with the layer it changed.
    PresetCommandServices.RecordMiscTaskEvent = [](uint8_t task, int32_t layerIndex) {
        TCVMiscTaskEvent event;
        event.SetTask(task, layerIndex);
        RecordEvent(&event);
    };
    LayerPaletteServices.RecordLayerTaskEvent = [](const TCVLayerTaskEventData& data) {
        TCVLayerTaskEvent event;
        event.SetTask(data.Task, data.A1, data.A2, data.A3);
        RecordEvent(&event);
    };
    LayerPaletteServices.RecordNewLayerEvent = [](const TCVNewLayerEventData& data) {
        TCVNewLayerEvent event;
        event.SetLayer(data.Kind, data.Name, data.Opacity, data.BlendModeIndex, data.ColorLabel);
        RecordEvent(&event);
    };
    LayerPaletteServices.RecordLayerPropertiesEvent = [](const TCVLayerPropertiesEventData& data) {
        TCVLayerPropertiesEvent event;
        event.Name = data.Name;
        event.ColorLabel = data.ColorLabel;
        RecordEvent(&event);
    };
    LayerPaletteServices.RecordSelectLayerContentEvent = [](int32_t layerIndex) {
        RecordSelectionTask(stSelectLayerContent, layerIndex, 0);
    };
    PluginServices.RecordPluginRun = [](int32_t pluginIndex, uint16_t profile) {
        TCVPlugInExEvent event;
        event.CaptureRun(pluginIndex, profile);
        RecordEvent(&event);
    };
    EventFileServices.EmbedLoadImageFile = [](const TCVEventRecordView& record) {
        TCVEventRecord embedded;
        // When the file cannot be embedded, the record goes out as it was, as a copy that no
        // longer depends on the view.
        return TCVLoadImageEvent::EmbedFile(record, embedded) ? embedded : record.ToRecord();
    };
}

// ---- what the dialogs take while events play back ---------------------------

void InstallPlayedEvents()
{
    // Null means that no new-image event is being replayed. The record is static so that the
    // pointer outlives this call; the caller must use or copy it before the getter is called
    // again. The other getters that return a pointer keep the same rule.
    NewImageFormServices.PlayedNewImageEvent = []() -> const TCVNewImageEventData* {
        static TCVNewImageEventData data;
        const auto* event = Played<TCVNewImageEvent>(ekNewImage);
        if (event == nullptr)
            return nullptr;
        // Filled by position, so the order here must follow the members of TCVNewImageEventData.
        data = {event->Name, event->Width, event->Height, event->Resolution, event->BackgroundType, event->PaperColor};
        return &data;
    };
    ImageCommandServices.PlayedImageSizeEvent = []() -> const TCVImageSizeEventData* {
        static TCVImageSizeEventData data;
        const auto* event = Played<TCVImageSizeEvent>(ekImageSize);
        if (event == nullptr)
            return nullptr;
        // Stored values may exceed what the command takes, so they are limited again on playback:
        // a longer side is cut to kImageSizeEventMaxSide, and a quality of 7 counts as 2.
        data = {std::min(event->Width, kImageSizeEventMaxSide), std::min(event->Height, kImageSizeEventMaxSide),
                event->Resolution, event->Resample, FilterOfResampleQuality(std::min<int32_t>(event->Quality, 2))};
        return &data;
    };
    ImageCommandServices.PlayedCanvasSizeEvent = []() -> const TCVCanvasSizeEventData* {
        static TCVCanvasSizeEventData data;
        const auto* event = Played<TCVCanvasSizeEvent>(ekCanvasSize);
        if (event == nullptr)
            return nullptr;
        // The anchor is normalised on playback as well as on recording, so a stored anchor does
        // not reach the command unchecked.
        data = {event->Width, event->Height, NormalCanvasAnchor(event->Anchor),
                RedGreenBlue(event->Color)};
        return &data;
    };
    ImageCommandServices.PlayedDuplicateImageEvent = []() -> const TCVDuplicateImageEventData* {
        static TCVDuplicateImageEventData data;
        const auto* event = Played<TCVDuplicateImageEvent>(ekDuplicateImage);
        if (event == nullptr)
            return nullptr;
        data = {event->Name, event->Flatten};
        return &data;
    };
    FillLayerFormServices.PlayedFillEvent = []() -> const TCVFillLayerEventData* {
        static TCVFillLayerEventData data;
        // A fill may be stored as either of two kinds. The Ex event derives from the plain one, so
        // a single base pointer serves both and the code below reads only the members they share.
        const auto* event = Played<TCVFillLayerEvent>(ekFillLayer);
        if (event == nullptr)
            event = Played<TCVFillLayerExEvent>(ekFillLayerEx);
        if (event == nullptr)
            return nullptr;
        data.LayerIndex = event->LayerIndex;
        data.FillSource = event->FillSource;
        data.Opacity = event->Opacity;
        data.PreserveOpacity = event->PreserveOpacity;
        return &data;
    };
    // ReplayLayerProperties passes no values; it starts the palette's menu command, and the name
    // and label come from here.
    LayerPropertiesFormServices.PlayedLayerPropertiesEvent = []() -> const TCVLayerPropertiesEventData* {
        static TCVLayerPropertiesEventData data;
        const auto* event = Played<TCVLayerPropertiesEvent>(ekLayerProperties);
        if (event == nullptr)
            return nullptr;
        data = {event->Name, event->ColorLabel};
        return &data;
    };
    LayerPaletteServices.PlayedLayerTaskEvent = []() -> const TCVLayerTaskEventData* {
        static TCVLayerTaskEventData data;
        const auto* event = Played<TCVLayerTaskEvent>(ekLayerTask);
        if (event == nullptr)
            return nullptr;
        data = {event->Task, event->A1, event->A2, event->A3};
        return &data;
    };
    PluginServices.PlaybackEventColors = [](uint32_t& foreground, uint32_t& background) {
        const auto* event = Played<TCVPlugInExEvent>(ekPlugInEx);
        if (event == nullptr)
            return false;
        // Both colours are written only when a plug-in event is being replayed; on false the
        // caller's values stay untouched.
        foreground = RedGreenBlue(event->Foreground);
        background = RedGreenBlue(event->Background);
        return true;
    };
}

// ---- replay -----------------------------------------------------------------

void CreateStandInDocument(const TCVLoadImageEvent& event, const QString& name)
{
    // Builds a document with the recorded size, resolution and number of layers, so that later
    // events find the layers they refer to by index. It has no picture content from the file.
    if (MainForm == nullptr)
        return;
    // Each way out from here on must end the wait cursor again, including the early return below.
    BeginWaitCursor();
    // The width and the height are not neighbours in this call: the width follows the name, the
    // height is the last argument.
    TPaintForm* window = CreateDocumentWindow(MainForm, name, event.Width, false, TranslateText(QStringLiteral("Öffnen")),
                                              TCVPaperColor {255, 255, 255}, event.BackgroundType, event.Resolution,
                                              event.Height);
    TCVDocumentContext* context = window != nullptr ? window->Context() : nullptr;
    if (context == nullptr) {
        EndWaitCursor();
        return;
    }
    // i is also the position of the new layer. With ExtraLayers at 3, layers go in at 1, 2 and 3
    // above the first one; with 0 the loop does nothing.
    for (int32_t i = 1; i <= event.ExtraLayers; ++i)
        AddBitmapLayer(context, GetDefaultLayerName(context), event.Width, event.Height, pfRGBA, 0, i, 255, 0, bmBlend,
                       false);
    // Compared with the real layer count, because the recorded index may not fit the document just
    // built; then the active layer stays as it is.
    if (event.ActiveLayer >= 0 && event.ActiveLayer < GetLayerCount(context))
        SetActiveLayerIndex(context, event.ActiveLayer);
    ClearDocumentModified(window);
    RefreshDocumentView(window, 0);
    UpdatePalettesForDocument(window, 19, 7);
    EndWaitCursor();
}

bool AskRecordedFile(const QString& fileName)
{
    if (DocumentEventHooks.ConfirmRecordedFile)
        return DocumentEventHooks.ConfirmRecordedFile(fileName);
    // Only Yes opens the file; any other result of the box counts as a refusal.
    return MessageDlg(FormatMessageText(TranslateText(QStringLiteral(
                                            "Die abgespielten Events öffnen die Datei \"%s\".\rSoll die Datei "
                                            "geöffnet werden?")),
                                        {fileName}),
                      mtConfirmation, Btn(mbYes) | Btn(mbNo)) == mrYes;
}

void ReplayMiscCommand(uint8_t task)
{
    // The choice is made inside the bracket, so a task without a case runs as an empty command.
    Bracketed([task] {
        switch (task) {
        case mtCrop: CropImageCommand(); break;
        case mtCopy: CopyCommand(); break;
        case mtCut: CutCommand(); break;
        case mtClear: ClearCommand(); break;
        case mtCopyMerged: CopyMergedCommand(); break;
        case mtPaste: PasteCommand(); break;
        case mtCloneImage: CloneImageCommand(); break;
        default: break;
        }
    });
}

// The counterpart of RecordImageRotationEvent: fixed turns pass their operation on, the free
// rotation passes the angle, and the flips become 0 for vertical and 1 for horizontal.
void ReplayImageRotation(uint8_t operation, int16_t angle)
{
    Bracketed([operation, angle] {
        switch (operation) {
        case roRotate90CW:
        case roRotate180:
        case roRotate90CCW: RotateImageCommand(operation, true); break;
        case roFreeRotation: ArbitraryRotateCommand(angle); break;
        case roFlipVertical: FlipImageCommand(0); break;
        case roFlipHorizontal: FlipImageCommand(1); break;
        default: break;
        }
    });
}

// The profiles of the menus whose plug-in runs are recorded: the filters,
// the Edit and Image menus and the Select menu.
bool RecordedRunProfile(uint32_t profile)
{
    // Compares whole values and not bits: 8 passes, but 9, which contains the same bit, does not.
    return profile == kProfileFilter || profile == 8 || profile == 329;
}

void InstallReplays()
{
    TCVDocumentEventServices& s = DocumentEventServices;
    // The same bracket the replays below use is also offered as a hook.
    s.RunCommand = Bracketed;
    // Runs the menu handler itself, without Bracketed around it, as ReplayFill does with its own
    // handler. The recorded values are not passed here; they are available from
    // PlayedNewImageEvent.
    s.ReplayNewImage = [] { MenuNewClick(MainForm); };
    s.OpenImageFile = [](const QString& fileName) { return OpenImageFile(fileName); };
    s.RefreshActiveView = [] {
        if (TPaintForm* window = GetActiveDocumentForm())
            RefreshDocumentView(window, 0);
    };
    s.ConfirmRecordedFile = AskRecordedFile;
    s.CreateStandInDocument = CreateStandInDocument;
    s.CheckDocumentSize = [](int32_t width, int32_t height) { return CheckDocumentSize(width, height); };
    s.CheckMemoryForCommand = [](int32_t what, int64_t amount) { return CheckMemoryForCommand(what, amount); };
    // This and the next two hooks take no values: the commands can fetch them from the getters for
    // the duplicate, canvas size and image size events.
    s.ReplayDuplicateImage = [] { Bracketed([] { DuplicateImageCommand(MainForm); }); };
    s.ReplayCanvasSize = [] { Bracketed([] { CanvasSizeCommand(MainForm); }); };
    s.ReplayImageSize = [] { Bracketed([] { ImageSizeCommand(MainForm); }); };
    s.ReplayFill = [] { MenuFillImageClick(MainForm); };
    s.ReplayImageRotation = ReplayImageRotation;
    s.ReplayMiscCommand = ReplayMiscCommand;
    s.BrushPaletteExists = [] { return BrushPaletteFrame != nullptr; };
    s.ReplayApplyGradient = [](int32_t layerIndex) {
        // Tested again although BrushPaletteExists is there to ask first, so a replay without the
        // palette does nothing.
        if (BrushPaletteFrame != nullptr)
            BrushPaletteFrame->ReplayApplyGradient(layerIndex);
    };
    s.LayerPaletteExists = [] { return LayerPaletteFrame != nullptr; };
    s.ReplayNewLayer = [](const TCVNewLayerEvent& event) {
        // Without a layer palette the event is passed over. The values fill the data record by
        // position, in the order its recorder reads them: kind, name, opacity, blend mode, label.
        if (TLayerPaletteFrame* frame = ActiveLayerPalette())
            frame->ReplayNewLayer({event.LayerKind, event.Name, event.Opacity, event.BlendModeIndex, event.ColorLabel});
    };
    s.ReplayLayerTask = [](const TCVLayerTaskEvent& event) {
        if (TLayerPaletteFrame* frame = ActiveLayerPalette())
            frame->ReplayLayerTask({event.Task, event.A1, event.A2, event.A3});
    };
    s.ReplayLayerProperties = [] {
        if (TLayerPaletteFrame* frame = ActiveLayerPalette())
            frame->MenuLayerPropertiesClick();
    };
    s.ReplaySelectLayerContent = [](int32_t layerIndex) {
        if (TLayerPaletteFrame* frame = ActiveLayerPalette())
            frame->SelectLayerContent(layerIndex);
    };
    // Items hold their id as Windows-1252 bytes, so the text is encoded before the search. An
    // empty id or a missing manager gives -1, the answer for "no such plug-in".
    s.PluginIndexOfId = [](const QString& id) {
        return PluginManager != nullptr && !id.isEmpty() ? PluginManager->Plugins().IndexOfId(Win1252Codec::Encode(id))
                                                         : -1;
    };
    s.PluginIdAt = [](int32_t index) {
        const TCVPluginItem* item = PluginAt(index);
        // An unknown index gives an empty text, which PluginIndexOfId in turn answers with -1.
        return item != nullptr ? Win1252Codec::Decode(item->Id) : QString();
    };
    s.PluginRunAllowed = [](int32_t index, uint32_t profile) {
        const TCVPluginItem* item = PluginAt(index);
        // All four conditions must hold: the plug-in exists, is a filter, is not internal, and ran
        // from one of the menus whose runs are recorded. A filter replayed with profile 9, for
        // example, is refused.
        return item != nullptr && item->Kind == CV_KIND_FILTER && !item->IsInternal() && RecordedRunProfile(profile);
    };
    s.PluginParameters = [](int32_t index) -> std::optional<QByteArray> {
        const TCVPluginItem* item = PluginAt(index);
        // No value at all stands for "no parameters", whether the size is 0 or the block is null.
        if (item == nullptr || item->ParameterSize == 0 || item->Parameters == nullptr)
            return std::nullopt;
        // A copy of the bytes, so it stays valid when SetPluginParameters later frees the item's
        // own block.
        return QByteArray(reinterpret_cast<const char*>(item->Parameters.get()), item->ParameterSize);
    };
    s.SetPluginParameters = [](int32_t index, const std::optional<QByteArray>& block) {
        TCVPluginItem* item = PluginAt(index);
        if (item == nullptr)
            return;
        // A block that is absent, empty or longer than CV_FILTER_DATA_LIMIT clears the parameters
        // instead of being cut short; one of exactly the limit is kept.
        const bool keep = block && !block->isEmpty() && block->size() <= CV_FILTER_DATA_LIMIT;
        // Frees the old block before the new bytes are copied, so the source must not point into
        // the item's own memory.
        item->Parameters.reset(keep ? new uint8_t[size_t(block->size())] : nullptr);
        if (keep)
            std::copy(block->cbegin(), block->cend(), reinterpret_cast<char*>(item->Parameters.get()));
        // Size and pointer have to change together: PluginParameters reads this many bytes from
        // the block. The limit above must therefore stay within 16 bits.
        item->ParameterSize = keep ? uint16_t(block->size()) : 0;
    };
    s.RunPlugin = [](int32_t index, uint16_t profile) {
        // Works on the document that is active at the time of the call. The parameters are no
        // argument here, so a block meant for this run has to be put into the plug-in item with
        // SetPluginParameters first.
        TCVPlugInProcessor processor(GetActiveDocumentForm());
        processor.Execute(index, CV_COMMAND_RUN_AGAIN, false, profile);
    };
    s.ShowWarning = [](const QString& text) { MessageDlg(text, mtWarning, Btn(mbOK)); };
}

} // namespace

// The three steps fill different hooks, so their order does not matter, and a second call just
// sets them again. The hooks look up the main window, palettes and managers when they run, so
// these need not exist yet at this point.
void InstallDocumentEventWiring()
{
    InstallRecorders();
    InstallPlayedEvents();
    InstallReplays();
}
