/*
 * Connects the recording, saving and playback of document events to the tools, colours, layers,
 * preset libraries, paint core and dialogs. InstallEventWiring fills the callback tables through
 * which the history code reaches these parts, while CreateEventManager and FreeEventManager set up
 * and take down the manager and one shared pointer event. Input samples gather in that pointer
 * event until a commit adds it to the event holder of the document. The menu commands lead to
 * SaveEventFile and PlayEventFile, and playback keeps its current brush and presets in the
 * manager's playback data, where the tools' readers find them.
 */
#include "shell/EventWiring.h"

#include "dialogs/EventSaveOptionsFormUnit.h"
#include "dialogs/FillLayerFormUnit.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_BitmapDataAccess.h"
#include "engine/FGE_Document.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/HashLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ProgressBarManager.h"
#include "foundation/UnitConversionLib.h"
#include "foundation/ui/ErrorDialogs.h"
#include "foundation/ui/MessageDialogs.h"
#include "history/EventPlayback.h"
#include "history/EventPlaybackData.h"
#include "history/EventsLoadSaveLib.h"
#include "operations/ImageRenderLib.h"
#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_PointsHolder.h"
#include "paintcore/PaintCore_ImageStampInputController.h"
#include "presets/PresetPaintCoreLink.h"
#include "shell/MainFormUnit.h"
#include "tools/CursorLib.h"
#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "history/EventMouseEvent.h"
#include "history/EventPresetInfoEvent.h"
#include "history/EventServices.h"
#include "operations/PaintFormHelper.h"
#include "history/EventPresetDataEvent.h"
#include "presets/BrushLib.h"
#include "presets/CapturedLib.h"
#include "presets/ColorManager.h"
#include "presets/CustomShapeLib.h"
#include "presets/GradientLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"
#include "shell/FatalErrorFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/SessionManager.h"
#include "shell/ShellSeams.h"
#include "tools/InputControllerManager.h"
#include "tools/ToolManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLocale>
#include <QRandomGenerator>

#include <algorithm>
#include <memory>
#include <string_view>

namespace {

// One event object serves all pointer recording. Commit passes its raw pointer to the holder
// without releasing it, so ownership stays here from CreateEventManager until FreeEventManager.
std::unique_ptr<TCVMouseEvent> OwnedPointerEvent;

// The paint core's categories and methods, for validating brush records.
class TPaintCoreRegistry : public TCVBrushRegistry
{
public:
    // Without a paint core the counts are 0, so no category or method index can pass a range
    // check.
    int32_t CategoryCount() const override { return PaintCore != nullptr ? PaintCore->GetCategoryCount() : 0; }
    int32_t MethodCount() const override { return PaintCore != nullptr ? PaintCore->GetMethodCount() : 0; }
    int32_t SubmethodCount(int32_t method) const override
    {
        // The index may come from a brush record, so it is checked against the method count before
        // it is used on the Methods array.
        if (PaintCore == nullptr || method < 0 || method >= PaintCore->GetMethodCount())
            return 0;
        return int32_t(PaintCore->Methods[size_t(method)]->Submethods.size());
    }
    int32_t CategoryIndexOfKey(std::string_view key) const override
    {
        // A string_view need not end in a zero byte, so the length is passed along with the
        // pointer.
        return PaintCore != nullptr ? PaintCore->IndexOfCategory(QString::fromUtf8(key.data(), qsizetype(key.size())))
                                    : -1;
    }
    int32_t MethodIndexOfKey(std::string_view key) const override
    {
        return PaintCore != nullptr ? PaintCore->IndexOfMethod(QString::fromUtf8(key.data(), qsizetype(key.size()))) : -1;
    }
};

const TCVBrushRegistry& PaintCoreRegistry()
{
    // Created at the first call and kept until the program ends, so a pointer handed out by
    // BrushRegistry stays valid. The object holds no data of its own and reads the current
    // PaintCore on each call.
    static TPaintCoreRegistry registry;
    return registry;
}

TCVEventHolder* ActiveDocumentHolder()
{
    if (SessionManager == nullptr)
        return nullptr;
    // The session's active document id selects the window, and that window's holder receives the
    // events.
    return GetDocumentEventHolder(FindDocumentFormById(SessionManager->ActiveDocumentId()));
}

void ConnectPointerRecording(TCVInputControllerManager* input)
{
    // Without an input manager nothing is connected. The callbacks read the global pointer event
    // instead of capturing it, so they do nothing once it has been reset.
    if (input == nullptr)
        return;
    input->CapturePointerEvent = [](const TCVPointerEventSample& s) {
        if (OwnedPointerEvent != nullptr)
            OwnedPointerEvent->Capture(s.SampleKind, s.X, s.Y, s.Pressure, s.Button, s.Modifiers, s.Tool);
    };
    input->CommitPointerEvent = [](TCVDocumentWindow* window) {
        // A window that is not a TPaintForm casts to null. The event is added only when a holder
        // was found and the pointer event still exists.
        auto* form = dynamic_cast<TPaintForm*>(window);
        if (TCVEventHolder* holder = GetDocumentEventHolder(form); holder != nullptr && OwnedPointerEvent != nullptr)
            holder->AddEvent(OwnedPointerEvent.get());
    };
}

// The library index of a preset id, the first preset when none has it; -1
// for an empty or missing library.
int32_t PresetIndexOf(const TCVGenericPresetLibrary* library, uint32_t id)
{
    // The empty case must leave before the clamp, because std::clamp with bounds 0 and -1 is
    // undefined. With five presets, an id found at 3 gives 3, and a lookup result of -1 is raised
    // to 0.
    if (library == nullptr || library->GetCount() <= 0)
        return -1;
    return std::clamp(library->IndexOfId(id), 0, library->GetCount() - 1);
}

QByteArray BytesOf(const uint8_t* pixels, int64_t count)
{
    // The test also keeps a negative count away from QByteArray, which would then read up to a
    // zero byte. Otherwise the bytes are copied, so the result outlives the buffer it came from.
    if (pixels == nullptr || count <= 0)
        return {};
    return QByteArray(reinterpret_cast<const char*>(pixels), qsizetype(count));
}

// The content of the preset of a kind whose id is given, for the event-file
// writer: papers, tips and stamps from their library files, gradients and
// shapes from the library's item.
bool LookUpPresetContent(uint8_t kind, uint32_t id, TCVPresetContent& content)
{
    // A false result can leave content partly filled, for example with a width and height but no
    // pixels, so the caller must use it only after true.
    switch (kind) {
    case pkPaper: {
        const int32_t index = PresetIndexOf(PaperLibrary, id);
        if (index < 0)
            return false;
        TCVPresetPixelBuffer paper;
        PaperLibrary->LoadPaper(index, paper, true);
        content.Width = paper.Width;
        content.Height = paper.Height;
        content.Pixels = BytesOf(paper.Pixels.data(), int64_t(paper.Pixels.size()));
        return !paper.IsEmpty();
    }
    case pkCapturedTip: {
        const int32_t index = PresetIndexOf(CapturedLibrary, id);
        if (index < 0)
            return false;
        TCVTipBuffer tip;
        CapturedLibrary->LoadTip(index, tip);
        content.Width = tip.Width;
        content.Height = tip.Height;
        // Tips have one byte per pixel. The width is widened to 64 bits first, so the product
        // cannot overflow a 32-bit int.
        content.Pixels = BytesOf(tip.Pixels, int64_t(tip.Width) * tip.Height);
        return !content.Pixels.isEmpty();
    }
    case pkGradient: {
        const int32_t index = PresetIndexOf(GradientLibrary, id);
        const TCVGradientItem* item = index >= 0 ? GradientLibrary->GetGradientItem(index) : nullptr;
        if (item == nullptr)
            return false;
        content.GradientType = item->GradientType;
        content.GradientParameter = item->Angle;
        content.GradientKind = item->Kind;
        // The segments form a linked list that is copied in order into plain records. A gradient
        // without segments still succeeds, with its type, angle and kind set.
        if (TCVGradientLibrary::GetSegmentCount(*item) > 0)
            for (const TCVGradientSegment* s = item->FirstSegment; s != nullptr; s = s->Next)
                content.Segments.push_back({s->Start, s->Middle, s->End,
                                            {s->LeftColor.Red, s->LeftColor.Green, s->LeftColor.Blue, s->LeftColor.Alpha},
                                            {s->RightColor.Red, s->RightColor.Green, s->RightColor.Blue,
                                             s->RightColor.Alpha},
                                            s->Blend});
        return true;
    }
    case pkImageStamp: {
        const int32_t index = PresetIndexOf(ImageStampLibrary, id);
        if (index < 0)
            return false;
        TCVStampSheet sheet;
        ImageStampLibrary->LoadSheet(index, sheet);
        content.Width = sheet.Width;
        content.Height = sheet.Height;
        // The layout is stored as frame height, frame width, frame count. PlaybackSheet relies on
        // this order when it reads the entries back.
        content.FrameLayout = {sheet.FrameHeight, sheet.FrameWidth, sheet.FrameCount};
        // Stamps have four bytes per pixel: a sheet of 200 by 100 needs 80000 bytes. A shorter
        // buffer is refused, since copying that many bytes would read past its end.
        const int64_t bytes = int64_t(sheet.Width) * sheet.Height * 4;
        if (sheet.Width <= 0 || sheet.Height <= 0 || int64_t(sheet.Pixels.size()) < bytes)
            return false;
        content.Pixels = BytesOf(sheet.Pixels.data(), bytes);
        return true;
    }
    case pkCustomShape: {
        const int32_t index = PresetIndexOf(CustomShapeLibrary, id);
        const TCVCustomShapeItem* item = index >= 0 ? CustomShapeLibrary->GetShapeItem(index) : nullptr;
        if (item == nullptr)
            return false;
        for (const TCVShapePoint& point : item->Points)
            content.Points.push_back({point.X, point.Y});
        return true;
    }
    default: return false;
    }
}

void InstallEventServices()
{
    TCVEventServices& s = EventServices;
    s.ActiveToolIndex = [] { return ToolManager != nullptr ? ToolManager->ActiveIndex() : -1; };
    // Without a colour manager the three outputs stay as they were, so the caller has to give them
    // values beforehand.
    s.GetColors = [](TRGBTriple& foreground, TRGBTriple& background, bool& cloneColor) {
        if (ColorManager == nullptr)
            return;
        foreground = ColorManager->Foreground();
        background = ColorManager->Background();
        cloneColor = ColorManager->CloneColorMode();
    };
    s.SelectToolSilently = [](int32_t index) {
        // The index can come from a recorded event, so one outside the present tool list is
        // ignored and the active tool stays.
        if (ToolManager != nullptr && index >= 0 && index < ToolManager->Count())
            ToolManager->SelectToolSilently(index);
    };
    s.ReplayInput = [](uint8_t sampleKind, int32_t x, int32_t y, uint8_t modifiers, uint8_t button, float pressure) {
        if (InputControllerManager == nullptr)
            return;
        // The left-button flag is added to the recorded modifiers, so the tool sees each replayed
        // sample as made with the left button held. The recorded button itself travels separately
        // as its own argument.
        const TCVShiftSet shift = TCVShiftSet(EventModifiersToShift(modifiers) | ssLeft);
        InputControllerManager->ReplayInput(sampleKind, QPoint(x, y), shift, EventButtonToToolButton(button),
                                            pressure);
    };
    s.ReplayKey = [](uint8_t direction, uint16_t key, uint8_t modifiers) {
        TPaintForm* window = GetActiveDocumentForm();
        TCVGenericTool* tool = ToolManager != nullptr ? ToolManager->ActiveTool() : nullptr;
        if (window == nullptr || tool == nullptr)
            return;
        const TCVShiftSet shift = EventModifiersToShift(modifiers);
        // Direction 1 replays a key press and 2 a release; other values are ignored.
        if (direction == 1)
            tool->KeyDown(window, key, shift);
        else if (direction == 2)
            tool->KeyUp(window, key, shift);
    };
    s.SetColorsSilently = [](const TRGBTriple& foreground, const TRGBTriple& background, bool cloneColor) {
        if (ColorManager == nullptr)
            return;
        // Notification is off while the three values change, so listeners do not react to the
        // replayed colours or to a half-changed state. The flag ends as true, whatever it was
        // before.
        ColorManager->NotifyEnabled = false;
        ColorManager->SetForegroundColor(TripleToEngineColor(foreground));
        ColorManager->SetBackgroundColor(TripleToEngineColor(background));
        ColorManager->SetCloneColorMode(cloneColor);
        ColorManager->NotifyEnabled = true;
    };
    s.GetActiveLayerIndex = [] {
        TPaintForm* window = GetActiveDocumentForm();
        return window != nullptr ? GetActiveLayerIndex(window->Context()) : -1;
    };
    s.SetActiveLayerIndex = [](int32_t index) {
        TPaintForm* window = GetActiveDocumentForm();
        // A layer index is applied only when the active document has that layer, as the document
        // may have fewer layers than the recorded one.
        if (window != nullptr && index >= 0 && index < GetLayerCount(window->Context()))
            SetActiveLayerIndex(window->Context(), index);
    };
    s.LookUpPresetContent = LookUpPresetContent;
    // Null tells the caller that there is no paint core to check against, which differs from a
    // registry whose counts are 0.
    s.BrushRegistry = []() -> const TCVBrushRegistry* { return PaintCore != nullptr ? &PaintCoreRegistry() : nullptr; };
    // The brush and presets read from events are put into the manager's playback data. The
    // libraries' current choices are not changed by this; the readers installed below fetch the
    // values from there.
    s.SetPlaybackBrush = [](const TCVBrushSettings& settings) {
        if (EventManager != nullptr)
            EventManager->PlaybackData().SetBrush(settings);
    };
    s.SetPlaybackPreset = [](const TCVPresetContent& content) {
        if (EventManager != nullptr)
            EventManager->PlaybackData().SetPreset(content);
    };
    s.WaitForPaintCoreIdle = WaitForPaintCoreIdle;
    // RebuildBrush: shell/CrossLinkWiring.cpp; ReplayImpasto: the document
    // palettes' wiring; ReplayPaperColor: the paper-colour command;
    // ReplayNewPreset: the preset command wiring.
}

// ---- playback data for the tools, the fill command and the brush engine

// The sheet of the image-stamp slot when its frames fit the sheet.
TCVPaintCoreStampSheet PlaybackSheet()
{
    // With no stamp in the playback data, the preset link's own sheet is used. Otherwise the
    // layout's entries 1 and 0 are passed in swapped order, because it is stored height first:
    // {32, 64, 5} is passed as width 64, height 32, count 5.
    if (EventManager == nullptr)
        return {};
    const TCVPresetContent* stamp = EventManager->PlaybackData().Preset(psImageStamp);
    if (stamp == nullptr)
        return PresetPaintCoreLink().GetStampSheet(false);
    // The frame layout in the order the sheet buffer keeps it: height, width, count.
    return StampSheetView(reinterpret_cast<const uint8_t*>(stamp->Pixels.constData()), stamp->Pixels.size(),
                          stamp->Width, stamp->Height, stamp->FrameLayout[1], stamp->FrameLayout[0],
                          stamp->FrameLayout[2]);
}

void InstallPlaybackDataReaders()
{
    PresetPaintCoreLink().PlaybackCapturedTip = [](TCVTipBuffer& tip) {
        const TCVPresetContent* content =
            EventManager != nullptr ? EventManager->PlaybackData().Preset(psCapturedTip) : nullptr;
        if (content == nullptr) {
            // The library's current tip stands in.
            if (CapturedLibrary != nullptr)
                PresetPaintCoreLink().GetCapturedTip(CapturedLibrary->GetItemId(CapturedLibrary->GetActiveIndex()),
                                                     false, tip);
            return;
        }
        // A tip of 40 by 30 needs 1200 bytes. When the size is not positive or the data is
        // shorter, tip is left as the caller passed it.
        const int64_t bytes = int64_t(content->Width) * content->Height;
        if (content->Width <= 0 || content->Height <= 0 || content->Pixels.size() < bytes)
            return;
        const auto* p = reinterpret_cast<const uint8_t*>(content->Pixels.constData());
        // The tip receives its own copy of the bytes, so it stays usable after the playback slot
        // takes another preset.
        tip.Adopt(std::vector<uint8_t>(p, p + bytes), content->Width, content->Height);
    };
    PresetPaintCoreLink().PlaybackStampSheet = PlaybackSheet;
    // The count comes from the same lookup as the sheet, so both describe the same stamp, whether
    // it is the playback's or the library's.
    PlaybackImageStampFrameCountHook = [] { return PlaybackSheet().FrameCount; };
    PresetPaintCoreColors().PlaybackGradient = [](uint8_t* pixels, int32_t width) {
        return EventManager != nullptr && RenderGradientRow(EventManager->PlaybackData().Gradient(), pixels, width);
    };
    // Returns a pointer into the manager's playback data, not a copy, so it must not be kept
    // beyond the manager's life.
    FillLayerFormServices.PlaybackGradient = []() -> TCVGradientRecord* {
        return EventManager != nullptr ? EventManager->PlaybackData().Gradient() : nullptr;
    };
}

void InstallPlaybackServices()
{
    EventPlaybackServices.SetPlaybackActive = [](bool active) {
        if (SessionManager != nullptr)
            SessionManager->SetEventPlayback(active);
    };
    EventPlaybackServices.InterfaceEnabled = [] { return MainForm != nullptr && MainForm->InterfaceEnabled(); };
    EventPlaybackServices.DisableInterface = [] {
        if (MainForm != nullptr)
            MainForm->DisableInterface();
    };
    EventPlaybackServices.PaintCoreBusy = [] {
        // A missing paint core or points holder counts as idle, so nothing waits for an engine
        // that is not there.
        return PaintCore != nullptr && PaintCore->PointsHolder != nullptr && !PaintCore->PointsHolder->IsIdle();
    };
    // ApplyLibraryBrush: shell/CrossLinkWiring.cpp.
    EventFileServices.ShowFileError = [](int32_t code, const QString& name) { ShowFileError(code, name); };
    EventFileServices.ShowMissingEntries = [](const QString& name) {
        MessageDlg(FormatMessageText(TranslateText(QStringLiteral(
                                         "Die Datei \"%s\" kann nicht geöffnet werden, weil\rbenötigte Einträge fehlen.")),
                                     {name}),
                   mtError, Btn(mbOK));
    };
    EventFileServices.AskPlayNewerVersion = [] {
        // Language id 0 is used when there is no language manager. Any answer other than Yes
        // counts as a refusal.
        const int32_t language = LanguageManager != nullptr ? LanguageManager->LanguageId() : 0;
        return MessageDlg(TranslateText(GetNewerVersionQuestion(language)), mtWarning, Btn(mbYes) | Btn(mbNo)) ==
               ButtonResult(mbYes);
    };
    EventFileServices.SetProgressSteps = [](int32_t count) {
        if (ProgressBarManager != nullptr)
            ProgressBarManager->SetStepCount(count);
    };
    EventFileServices.ProgressStep = [] {
        if (ProgressBarManager != nullptr)
            ProgressBarManager->Step();
    };
    // EmbedLoadImageFile is set with the load-image event (shell/DocumentEventWiring.cpp).
}

// ---- the commands

int32_t PreparePlaybackToolPalette()
{
    // Returns the page to go back to after playback. -1 means there is none, and
    // RestorePlaybackToolPalette skips negative pages.
    return EventCommandHooks.ShowPlaybackToolPage ? EventCommandHooks.ShowPlaybackToolPage() : -1;
}

void RestorePlaybackToolPalette(int32_t page)
{
    if (page >= 0 && EventCommandHooks.RestoreToolPage)
        EventCommandHooks.RestoreToolPage(page);
}

void PlaybackProgressCallback(uint8_t kind, int32_t& value)
{
    // The pause question stays unanswered: this program never pauses.
    if (kind == 0 && value % 2 == 0 && EventCommandHooks.SetPlaybackProgress)
        EventCommandHooks.SetPlaybackProgress(value);
}

QImage DocumentThumbnail(TPaintForm* window)
{
    // The hook takes precedence. Without it the document is rendered here onto a white square,
    // centred and with its proportions kept.
    if (EventCommandHooks.DocumentThumbnail)
        return EventCommandHooks.DocumentThumbnail(window);
    QImage preview(kEventPreviewSide, kEventPreviewSide, QImage::Format_RGB32);
    preview.fill(Qt::white);
    TCVDocumentContext* context = window != nullptr ? window->Context() : nullptr;
    const int32_t width = context != nullptr && context->Document != nullptr ? context->Document->Width() : 0;
    const int32_t height = context != nullptr && context->Document != nullptr ? context->Document->Height() : 0;
    // Without a window, a document or a positive size the preview stays plain white, so the file
    // writer still gets an image of the usual side length.
    if (width <= 0 || height <= 0)
        return preview;
    // The longer side sets the scale, so a document of 2000 by 1000 fills the width and half the
    // height. The clamp raises a very narrow side that rounds down to 0 to one pixel.
    const double scale = double(kEventPreviewSide) / double(std::max(width, height));
    const int32_t w = std::clamp(int32_t(width * scale), 1, kEventPreviewSide);
    const int32_t h = std::clamp(int32_t(height * scale), 1, kEventPreviewSide);
    TFGEBitmap bitmap;
    bitmap.SetSize(w, h, pfRGB);
    bitmap.FillRGB(PackARGB(255, 255, 255, 0));
    RenderImageToBitmap(context, &bitmap, kRenderViewComposite);
    TFGEBitmapDataAccess access(&bitmap, 0);
    std::vector<uint8_t> row(size_t(w) * 3);
    // The halves are whole numbers, so an odd spare pixel falls to the right or the bottom.
    const int32_t left = (kEventPreviewSide - w) / 2;
    const int32_t top = (kEventPreviewSide - h) / 2;
    for (int32_t y = 0; y < h; ++y) {
        access.ReadRow(0, y, w, row.data());
        // An RGB32 scan line has four bytes per pixel, so left is added after the cast to count
        // pixels, not bytes.
        auto* line = reinterpret_cast<QRgb*>(preview.scanLine(top + y)) + left;
        // The bitmap row holds three bytes per pixel with blue first, while qRgb takes red first.
        // Hence the offsets 2, 1, 0.
        for (int32_t x = 0; x < w; ++x)
            line[x] = qRgb(row[size_t(x) * 3 + 2], row[size_t(x) * 3 + 1], row[size_t(x) * 3]);
    }
    return preview;
}

int32_t OpenDocumentCount()
{
    return MainForm != nullptr ? int32_t(MainForm->DocumentWindows().size()) : 0;
}


} // namespace

// Hooks may stay empty, as they are tested before use. The dialogs and the thumbnail then have a
// fallback here, while the tool page and progress hooks are skipped.
TCVEventCommandHooks EventCommandHooks;

// Gives the duration as text for the playback report. 400 ms gives 1 second in the singular, 45000
// ms gives 45 seconds, and 90000 ms gives 1.5 minutes with the system's decimal separator.
QString FormatPlaybackDuration(int64_t milliseconds)
{
    // Below a second counts as one; one second is singular.
    const int64_t whole = milliseconds < 1000 ? 1 : MillisecondsToSeconds(milliseconds);
    if (whole < 60)
        return QString::number(whole) + QLatin1Char(' ')
               + TranslateText(whole == 1 ? QStringLiteral("Sekunde") : QStringLiteral("Sekunden"));
    // The pattern "0.##": at most two decimals, no trailing zeros.
    const QLocale locale = QLocale::system();
    QString minutes = locale.toString(double(SecondsToMinutes(whole)), 'f', 2);
    const QString point = locale.decimalPoint();
    // Zeros are removed only behind a decimal point, and the loop stops at that point. So 1.50
    // becomes 1.5, and 10.00 becomes 10 without losing the zero of the whole number.
    if (minutes.contains(point)) {
        while (minutes.endsWith(QLatin1Char('0')))
            minutes.chop(1);
        if (minutes.endsWith(point))
            minutes.chop(point.size());
    }
    return minutes + QLatin1Char(' ') + TranslateText(QStringLiteral("Minuten"));
}

// Asks for the options, then writes the events of the window with a preview. False means that
// there was no window or holder, or that the writer failed.
bool SaveEventFile(TPaintForm* window, const QString& fileName)
{
    TCVEventHolder* holder = GetDocumentEventHolder(window);
    if (window == nullptr || holder == nullptr)
        return false;
    uint8_t mode = 0;
    uint32_t hash = 0;
    bool embed = true;
    {
        // The form learns whether the events contain a loaded image, the case that concerns
        // embedding. The block ends the form's life before the wait cursor appears and writing
        // begins.
        TEventSaveOptionsForm form(MainForm, IndexOfEventKind(holder, ekLoadImage) >= 0);
        if (EventCommandHooks.RunSaveOptionsDialog)
            EventCommandHooks.RunSaveOptionsDialog(form);
        else
            form.exec();
        mode = form.GetProtectionMode();
        // Outside the password mode the field holds a random value.
        hash = mode == 2 ? form.GetPasswordHash() : uint32_t(QRandomGenerator::global()->bounded(2147483647));
        embed = form.GetEmbedFiles();
    }
    BeginWaitCursor();
    if (ProgressBarManager != nullptr)
        ProgressBarManager->BeginProgress(-1);
    const QImage preview = DocumentThumbnail(window);
    TCVEventFileOptions options;
    // The options keep only the address of the preview, so the image has to live until
    // WriteEventFile has returned.
    options.Preview = &preview;
    options.ShowProgress = true;
    options.ProtectionMode = mode;
    options.PasswordHash = hash;
    options.EmbedFiles = embed;
    const bool written = WriteEventFile(*holder, fileName, options);
    if (ProgressBarManager != nullptr)
        ProgressBarManager->EndProgress();
    EndWaitCursor();
    return written;
}

// False is returned only for a missing file. True also covers a declined question, a playback
// already running and a file with nothing to play, so it does not mean that events were played.
bool PlayEventFile(const QString& fileName, bool fromOutside)
{
    const QString name = QFileInfo(fileName).fileName();
    if (!QFileInfo(fileName).isFile()) {
        ShowFileError(kEventFileMissing, name);
        return false;
    }
    // A file opened while another is playing is ignored, which prevents playback inside playback.
    if (EventManager == nullptr || SessionManager == nullptr || SessionManager->EventPlayback())
        return true;
    if (fromOutside) {
        const bool agreed =
            EventCommandHooks.ConfirmOutsideEventFile
                ? EventCommandHooks.ConfirmOutsideEventFile(fileName)
                : MessageDlg(FormatMessageText(TranslateText(QStringLiteral(
                                                   "Die Event-Datei \"%s\" wurde dem Programm übergeben.\rSollen die "
                                                   "Events abgespielt werden?")),
                                               {name}),
                             mtConfirmation, Btn(mbYes) | Btn(mbNo)) == ButtonResult(mbYes);
        if (!agreed)
            return true;
    }
    // From here to EnableInterface there must be no early return, or the interface would stay
    // disabled and the tool palette would stay on the playback page.
    if (MainForm != nullptr)
        MainForm->DisableInterface();
    const int32_t page = PreparePlaybackToolPalette();
    const int32_t windowsBefore = OpenDocumentCount();

    auto playback = std::make_unique<TCVEventPlayback>();
    playback->SetSpeed(0);
    QElapsedTimer timer;
    timer.start();
    playback->LoadFromFile(fileName);
    // A file that gave no holder or no events is not played. The code still runs on, so that the
    // interface and the tool page are restored.
    bool playable = playback->Holder() != nullptr && playback->Holder()->Count() > 0;
    // Files from outside have their records checked before the first one is played, so a bad
    // record stops the whole file instead of leaving a half-played document.
    if (playable && fromOutside && !ValidateEventRecords(*playback->Holder())) {
        ShowFileError(kEventFileReadError, name);
        playable = false;
    }
    if (playable)
        playback->Play(PlaybackProgressCallback);

    // Asked after playback, because the events may have opened a new document that is now the
    // active one.
    TPaintForm* active = GetActiveDocumentForm();
    TCVEventHolder* copied = nullptr;
    // The events go to the active document only if the number of windows changed and its holder is
    // empty, so a document with its own events keeps them. With two windows before and three
    // after, the new one gets them. This must come before the playback object, which owns the
    // source holder, is freed.
    if (playable && active != nullptr && OpenDocumentCount() != windowsBefore) {
        TCVEventHolder* holder = GetDocumentEventHolder(active);
        if (holder != nullptr && holder->Count() == 0) {
            holder->Assign(playback->Holder());
            copied = holder;
        }
    }
    const int64_t elapsed = timer.elapsed();
    // The reported number is one less than Played(): 13 gives 12. A result of 0 or less ends the
    // function without a report.
    const int32_t played = playable ? playback->Played() - 1 : 0;
    if (active != nullptr)
        UpdatePalettesForDocument(active, 19, 6);
    RestorePlaybackToolPalette(page);
    if (MainForm != nullptr)
        MainForm->EnableInterface();
    // The playback is freed before the messages appear. The pointer in copied stays valid, since
    // it refers to the document's holder and not to the playback's.
    playback.reset();
    EndWaitCursor();
    if (played <= 0)
        return true;

    QString text = FormatMessageText(TranslateText(QStringLiteral("Es wurden %d Events erfolgreich in %s abgespielt.")),
                                     {QString::number(played), FormatPlaybackDuration(elapsed)});
    QString passwordLabel;
    // Only a copied holder can need unlocking. A filled passwordLabel is what makes the report ask
    // for a password; the play-only case adds text and leaves the label empty.
    if (copied != nullptr && copied->Protection() == epPassword) {
        text += QLatin1Char('\r') + TranslateText(QStringLiteral(
                                         "Die Event-Datei ist geschützt. Bitte geben Sie das Kennwort für den\rVollzugriff "
                                         "ein. Ohne Eingabe eines Kennworts können Events nur\rabgespielt werden."));
        passwordLabel = TranslateText(QStringLiteral("Kennwort für Vollzugriff:"));
    } else if (copied != nullptr && copied->Protection() == epPlayOnly) {
        text += QLatin1Char('\r') +
                TranslateText(QStringLiteral("Die Event-Datei ist geschützt. Events können daher nur abgespielt\rwerden."));
    }
    const QString caption = TranslateText(QStringLiteral("Information"));
    // Stays empty when no password was asked for or the entry was cancelled, and the check below
    // then skips the unlocking. Only the hash of the text is passed on.
    QString password;
    if (EventCommandHooks.ShowPlaybackReport) {
        password = EventCommandHooks.ShowPlaybackReport(caption, text, passwordLabel);
    } else {
        MessageDlg(text, mtInformation, Btn(mbOK));
        if (!passwordLabel.isEmpty())
            password = QInputDialog::getText(MainForm, caption, passwordLabel, QLineEdit::Password);
    }
    // An empty entry leaves the events play-only without a message.
    if (copied != nullptr && copied->Protection() == epPassword && !password.isEmpty() &&
        !UnlockEventHolder(copied, HashWideString(password)))
        MessageDlg(TranslateText(QStringLiteral("Das eingegebene Kennwort für die Event-Datei ist falsch.")), mtError,
                   Btn(mbOK));
    return true;
}

void MenuOpenEventClick()
{
    const QString file = EventCommandHooks.RunEventOpenDialog
                             ? EventCommandHooks.RunEventOpenDialog()
                             : QFileDialog::getOpenFileName(MainForm, QString(), QString(),
                                                            TranslateText(QStringLiteral("Event-Dateien")) +
                                                                QStringLiteral(" (*.cve *.CVE)"));
    if (file.isEmpty())
        return;
    BeginWaitCursor();
    PlayEventFile(file, false);
    // Resets the cursor instead of ending it once, because PlayEventFile ends the wait cursor on
    // its full path but not on its early returns.
    ResetWaitCursor();
}

void MenuSaveEventClick()
{
    TPaintForm* window = GetActiveDocumentForm();
    // Locked events cannot be saved, so the command stops before it shows a file dialog.
    if (window == nullptr || EventManager == nullptr || EventManager->ActiveEventsLocked())
        return;
    QString file = EventCommandHooks.RunEventSaveDialog
                       ? EventCommandHooks.RunEventSaveDialog()
                       : QFileDialog::getSaveFileName(MainForm, QString(), QString(),
                                                      TranslateText(QStringLiteral("Event-Dateien")) +
                                                          QStringLiteral(" (*.cve)"));
    if (file.isEmpty())
        return;
    // The extension is added only when the name has none: sketch becomes sketch.cve, while
    // sketch.v2 is kept as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".cve");
    SaveEventFile(window, file);
    ResetWaitCursor();
}

TCVMouseEvent* PointerEvent()
{
    // Null before CreateEventManager and after FreeEventManager. The caller does not own the event
    // and must not delete it.
    return OwnedPointerEvent.get();
}

void CreateEventManager()
{
    // Call this once before a matching FreeEventManager, which deletes the manager. The input
    // controller manager must already exist, otherwise pointer recording is not connected.
    EventManager = new TCVEventManager();
    EventManager->ActiveHolderHook = ActiveDocumentHolder;
    // Playback starts from the brush library's current brush.
    EventManager->PlaybackData().CurrentBrush = []() -> const TCVBrushSettings* {
        return BrushLibrary != nullptr ? BrushLibrary->CurrentBrush() : nullptr;
    };
    OwnedPointerEvent = std::make_unique<TCVMouseEvent>();
    ConnectPointerRecording(InputControllerManager);
}

void FreeEventManager()
{
    // The input callbacks are removed before the event they write to is destroyed.
    if (InputControllerManager != nullptr) {
        InputControllerManager->CapturePointerEvent = nullptr;
        InputControllerManager->CommitPointerEvent = nullptr;
    }
    OwnedPointerEvent.reset();
    TCVEventManager* manager = EventManager;
    // The global is cleared before the delete, so callbacks that test EventManager find none while
    // the destructor runs, instead of a half-destroyed object.
    EventManager = nullptr;
    delete manager;
}

void InstallEventWiring()
{
    // Event files handed to the program (command line, drops, a second
    // start) play only after the user agreed and every record was read.
    ShellSeams.History.PlayEventFile = [](const QString& fileName) { PlayEventFile(fileName, true); };
    TShellHistorySeams& history = ShellSeams.History;
    // Holders are allocated and deleted here as a pair, so one made by this entry has to be
    // released through FreeEventHolder.
    history.CreateEventHolder = [] { return new TCVEventHolder(); };
    history.FreeEventHolder = [](TCVEventHolder* holder) { delete holder; };
    history.EventProtectionState = [](TCVEventHolder* holder) {
        return holder != nullptr ? holder->Protection() : uint8_t(epFree);
    };
    history.RegisterEventClasses = [] {
        if (EventManager != nullptr)
            EventManager->RegisterEventClasses();
    };
    history.PlayingNewOrLoadImageEvent = [] {
        // The last event counts only during playback. Outside it, or before an event has been set,
        // the answer is false.
        if (SessionManager == nullptr || !SessionManager->EventPlayback() || EventManager == nullptr ||
            EventManager->LastEvent == nullptr)
            return false;
        const int32_t kind = EventManager->LastEvent->Kind();
        return kind == ekNewImage || kind == ekLoadImage;
    };
    EventHolderRecords = [](TCVEventHolder* holder) {
        std::vector<TCVEventDumpRecord> records;
        if (holder == nullptr)
            return records;
        // The records refer to the holder's bytes, so the list must be used before the holder is
        // changed or freed.
        records.reserve(size_t(holder->Count()));
        // The bytes stay the holder's (no copy of a long list at a crash).
        for (const TCVEventRecordView& record : holder->Records())
            records.push_back({record.Kind, record.Data});
        return records;
    };
    // The fill command names its gradient before its own event.
    FillLayerFormServices.RecordPresetInfoEvent = [](uint8_t presetKind, const QString& name) {
        // The event lives on the stack and is gone when this callback returns, so its ownership is
        // not passed on.
        TCVPresetInfoEvent event;
        event.SetPresetName(presetKind, name);
        RecordEvent(&event);
    };
    // The File menu: Save Events needs events that begin with an image and are not locked.
    ShellSeams.MenuState.ActiveEventsLocked = [] { return EventManager != nullptr && EventManager->ActiveEventsLocked(); };
    ShellSeams.MenuState.HasSavableEvents = [] { return EventManager != nullptr && EventManager->ActiveStartsWithImage(); };
    // The three installers set different entries. Since the callbacks test the global objects when
    // called, they can be installed before the manager and the libraries exist.
    InstallEventServices();
    InstallPlaybackDataReaders();
    InstallPlaybackServices();
}
