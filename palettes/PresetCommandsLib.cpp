/*
 * Carries out the user's commands on brush tips, stamps, papers, gradients and shapes, from
 * capture and import to opening a preset as a document. A command finds the library of its kind,
 * asks the user through small wrappers, makes its change between the wait cursor hooks and, where
 * items come or go, reloads the library and selects an item again. Dialogs, documents and view
 * updates go through hooks in one shared record; an unset hook falls back to a built-in dialog or
 * does nothing. Opening a preset and applying a gradient also record events, and during playback
 * both prefer the content held in the playback data.
 */
#include "palettes/PresetCommandsLib.h"

#include "dialogs/CVFileDialogs.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_TileTypes.h"
#include "engine/FGE_Types.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "history/DocumentWindowAccess.h"
#include "history/EventEditPresetEvent.h"
#include "history/EventManager.h"
#include "history/EventPresetInfoEvent.h"
#include "history/UndoRecording.h"
#include "operations/ColorFormatConversionLib.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "paintcore/PaintCore.h"
#include "presets/BrushLib.h"
#include "presets/CapturedLib.h"
#include "presets/CustomShapeLib.h"
#include "presets/GradientLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"
#include "presets/PresetServices.h"

#include <QCoreApplication>

#include <memory>

TPresetCommandServices PresetCommandServices;

namespace {

// The texts of a kind (all translated before use).
struct TPresetTexts
{
    const char* CaptureCaption;
    const char* DefaultName;
    const char* RenameCaption;
    const char* ClashText;
    // Holds one %s, filled with the name of the preset.
    const char* DeleteText;
    // Holds one %s, filled with the number of presets added.
    const char* ImportText;
    const char* SaveCaption;
    // Not a text for the user: it becomes the object name of the file dialog and is not
    // translated.
    const char* ImportDialog;
};

// The kind is used directly as the row number, so the rows must stay in the order of the enum. A
// new kind needs its row here before a command may use it.
const TPresetTexts& TextsOf(TPresetCommandKind kind)
{
    static const TPresetTexts texts[] = {
        {"Bildteil aufnehmen", "Neuer Bildteil", "Bildteil umbenennen",
         "Ein Bildteil mit diesem Namen ist schon vorhanden.\rBitte wählen Sie einen anderen Namen für diesen Bildteil.",
         "Möchten Sie diesen Bildteil \"%s\" löschen?", "Es wurden %s neue Bildteilvarianten erfolgreich importiert.",
         "", "CapturedImportDialog"},
        {"Bildstempel aufnehmen", "Neue Struktur", "Bildstempel umbenennen",
         "Ein Bildstempel mit diesem Namen ist schon vorhanden.\rBitte wählen Sie einen anderen Namen für diesen "
         "Bildstempel.",
         "Möchten Sie diesen Bildstempel \"%s\" löschen?",
         "Es wurden %s neue Bildstempelvarianten erfolgreich importiert.", "", "ImagestampImportDialog"},
        {"Papierstruktur aufnehmen", "Neue Struktur", "Papierstruktur umbenennen",
         "Eine Papierstruktur mit diesem Namen ist schon vorhanden.\rBitte wählen Sie einen anderen Namen, um diese "
         "Papierstruktur zu speichern.",
         "Möchten Sie die Papierstruktur \"%s\" löschen?",
         "Es wurden %s neue Papierstrukturvarianten erfolgreich importiert.", "Papierstruktur speichern",
         "PaperImportDialog"},
        {"Verlauf aufnehmen", "Neuer Verlauf", "Verlauf umbenennen",
         "Ein Verlauf mit diesem Namen ist schon vorhanden.\rBitte wählen Sie einen anderen Namen, um diesen Verlauf "
         "zu speichern.",
         "Möchten Sie diesen Verlauf \"%s\" löschen?", "Es wurden %s neue Verläufe erfolgreich importiert.",
         "Verlauf speichern", "GradientImportDialog"},
        {"", "", "Eigene Form umbenennen",
         "Eine Eigene Form mit diesem Namen ist schon vorhanden.\rBitte wählen Sie einen anderen Namen für diese "
         "Eigene Form.",
         "Möchten Sie diese Eigene Form \"%s\" löschen?", "Es wurden %s neue Eigene Formen erfolgreich importiert.", "",
         "CustomShapeImportDialog"},
    };
    return texts[kind];
}

QString Tr(const char* text)
{
    // The literals hold umlauts as UTF-8, where each takes two bytes. Read as Latin-1 they would
    // turn into other characters and no longer match the text to translate.
    return TranslateText(QString::fromUtf8(text));
}

template <class F, class... Args>
void Run(const F& hook, Args&&... args)
{
    // An unset hook is passed over, so callers need no test of their own. The result of the hook
    // is dropped, so a hook that answers something has to be called directly.
    if (hook)
        hook(std::forward<Args>(args)...);
}

// The largest capture side (exclusive) of tips, gradients and papers.
constexpr int32_t MaxCaptureSide = 256;

// After a library change that may concern the brush: a stamp brush takes the
// new sheet.
void ApplyImageStampBrush()
{
    if (BrushLibrary != nullptr && IsCurrentBrushCategory("ImageStamp"))
        BrushLibrary->ApplyBrush(0);
}

// Reload and make the item of the name active.
void ReloadAndSelect(TCVGenericPresetLibrary& library, const QString& name)
{
    // The index is looked up after the reload, as one taken before it could point at another item.
    library.Reload();
    library.SetActiveIndex(library.IndexOfName(name));
}

// Asks the name of a new preset (the kind's default name first); false when
// not confirmed or, after the kind's clash warning, when the name is taken.
bool AskNewPresetName(TPresetCommandKind kind, const TCVGenericPresetLibrary& library, const char* caption,
                      QString& name)
{
    const TPresetTexts& texts = TextsOf(kind);
    // name serves as both the suggestion in the input field and the result.
    name = Tr(texts.DefaultName);
    if (!PresetAskName(Tr(caption), name))
        return false;
    // A taken name ends the command instead of asking again. Whether the name can be stored at all
    // is not decided here; the callers test that afterwards with IsAcceptablePresetName.
    if (library.IndexOfName(name) != -1) {
        PresetWarning(Tr(texts.ClashText));
        return false;
    }
    return true;
}

} // namespace

// ---- Services with their fallbacks

int32_t PresetMessage(const QString& text, uint8_t kind, TMsgDlgButtons buttons)
{
    // The hook's answer is returned unchanged, so it has to use the same result values as
    // MessageDlg; PresetAsk compares it with mrYes.
    if (PresetCommandServices.MessageDlg)
        return PresetCommandServices.MessageDlg(text, kind, buttons);
    return MessageDlg(text, kind, buttons);
}

void PresetWarning(const QString& text)
{
    PresetMessage(text, mtWarning, Btn(mbOK));
}

void PresetError(const QString& text)
{
    PresetMessage(text, mtError, Btn(mbOK));
}

bool PresetAsk(const QString& text)
{
    // Any result other than Yes counts as a refusal.
    return PresetMessage(text, mtConfirmation, Btn(mbYes) | Btn(mbNo)) == mrYes;
}

bool PresetAskName(const QString& caption, QString& name)
{
    const QString prompt = TranslateText(QStringLiteral("Name:"));
    if (PresetCommandServices.InputQueryTrimmed)
        return PresetCommandServices.InputQueryTrimmed(caption, prompt, name);
    return InputQueryTrimmed(caption, prompt, name);
}

bool PresetFileDialog(bool save, const QString& dialog, QString& fileName)
{
    // Opening and saving have separate hooks. Without one, the matching dialog class is created
    // and run through the common base.
    const auto& hook = save ? PresetCommandServices.SaveFileDialog : PresetCommandServices.OpenFileDialog;
    if (hook)
        return hook(dialog, fileName);
    std::unique_ptr<TCVFileDialog> form;
    if (save)
        form = std::make_unique<TCVSaveDialog>();
    else
        form = std::make_unique<TCVOpenDialog>();
    form->setObjectName(dialog);
    if (!form->Execute())
        return false;
    fileName = form->FileName();
    return !fileName.isEmpty();
}

TPresetDocument ActivePresetDocument()
{
    // Without a hook an empty document comes back; the commands test for it and then do nothing.
    return PresetCommandServices.ActiveDocument ? PresetCommandServices.ActiveDocument() : TPresetDocument {};
}

bool IsAcceptableName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // One control character anywhere, such as a pasted tab or line break, is enough to refuse the
    // name.
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c == QChar(0x7F))
            return false;
    // The limit counts UTF-8 bytes, not characters: 127 times "ü" is 254 bytes and passes, 128
    // times is 256 bytes and fails.
    return name.toUtf8().size() <= 255;
}

bool IsAcceptablePresetName(const QString& name)
{
    // QString::size counts UTF-16 units, so a character outside the basic plane uses up two of the
    // allowed number.
    return IsAcceptableName(name) && name.size() <= PresetNameMaxChars;
}

// The libraries are global pointers that may be null, and a value outside the enum gives nullptr
// as well, so callers have to test the result.
TCVGenericPresetLibrary* PresetLibraryOf(TPresetCommandKind kind)
{
    switch (kind) {
    case pckCaptured:
        return CapturedLibrary;
    case pckImageStamp:
        return ImageStampLibrary;
    case pckPaper:
        return PaperLibrary;
    case pckGradient:
        return GradientLibrary;
    case pckCustomShape:
        return CustomShapeLibrary;
    }
    return nullptr;
}

bool IsCurrentBrushCategory(const char* key)
{
    return PaintCore != nullptr && PaintCore->IsCurrentCategory(QString::fromLatin1(key));
}

// An exception from the body ends here: the error is shown and EndCommand still runs.
// RunWithWaitCursor, by contrast, passes it on.
void RunBracketed(const std::function<void()>& body)
{
    Run(PresetCommandServices.BeginCommand);
    try {
        body();
    } catch (...) {
        PresetShowCommandError();
    }
    Run(PresetCommandServices.EndCommand);
}

// Ends the wait cursor on both ways out and lets an exception travel on to the caller. A return
// inside the body leaves only the lambda, so EndWaitCursor follows it too.
void RunWithWaitCursor(const std::function<void()>& body)
{
    Run(PresetCommandServices.BeginWaitCursor);
    try {
        body();
    } catch (...) {
        Run(PresetCommandServices.EndWaitCursor);
        throw;
    }
    Run(PresetCommandServices.EndWaitCursor);
}

// ---- Capture

void CapturePreset(TPresetCommandKind kind)
{
    TCVGenericPresetLibrary* library = PresetLibraryOf(kind);
    const TPresetDocument document = ActivePresetDocument();
    if (library == nullptr || !document || !HasSelection(document.Context))
        return;
    if (kind == pckImageStamp) {
        // Stamps keep their colours and alpha: only a BGRA layer will do.
        TCVLayer* layer = GetActiveLayer(document.Context);
        if (layer == nullptr || GetLayerKind(document.Context, GetActiveLayerIndex(document.Context)) != 0
            || layer->Bitmap() == nullptr || layer->Bitmap()->Format() != pfRGBA)
            return;
    } else if (!CheckSelectionForCapture(document.Context)) {
        // No message is needed here, because CheckSelectionForCapture has already warned about a
        // selection that is too large. Stamps do not pass through that test, so its size limit
        // does not apply to them.
        return;
    }
    QString name;
    if (!AskNewPresetName(kind, *library, TextsOf(kind).CaptureCaption, name))
        return;
    RunWithWaitCursor([&] {
        // Stays false for an unusable name as well as for a failed capture, so both end in the
        // same error message and the library is not reloaded.
        bool done = false;
        if (IsAcceptablePresetName(name)) {
            switch (kind) {
            case pckCaptured:
                done = CapturedLibrary->AddFromSelection(name, document.Window);
                break;
            case pckImageStamp:
                done = ImageStampLibrary->AddFromSelection(name, document.Window);
                break;
            case pckPaper:
                done = PaperLibrary->AddFromSelection(name, document.Window);
                break;
            case pckGradient:
                done = GradientLibrary->AddFromSelection(name, document.Window);
                break;
            case pckCustomShape: // shapes are imported, never captured
                break;
            }
        }
        if (!done) {
            PresetError(Tr("Die Vorgabe kann nicht aufgenommen werden."));
            return;
        }
        ReloadAndSelect(*library, name);
        if (kind == pckImageStamp) {
            // The sheet of the newly active stamp has to be loaded before a current stamp brush is
            // applied again, or the brush would be set up from the previous sheet.
            ImageStampLibrary->LoadActiveSheet();
            ApplyImageStampBrush();
        }
    });
}

// ---- Rename, delete, import, save

void RenamePreset(TPresetCommandKind kind, int32_t index, const std::function<void()>& refill)
{
    TCVGenericPresetLibrary* library = PresetLibraryOf(kind);
    const TCVPresetItem* item = library != nullptr ? library->GetItem(index) : nullptr;
    if (item == nullptr)
        return;
    const TPresetTexts& texts = TextsOf(kind);
    // A copy, because the input dialog changes the name in place while the item has to keep its
    // own until RenameItem succeeds.
    QString name = item->Name;
    if (!PresetAskName(Tr(texts.RenameCaption), name))
        return;
    // Names are compared ignoring case: the item's own name in another case
    // is refused as well.
    if (library->IndexOfName(name) != -1) {
        PresetWarning(Tr(texts.ClashText));
        return;
    }
    RunWithWaitCursor([&] {
        // The name is tested first, so RenameItem is not tried with one that is refused anyway.
        // refill lets the caller update its display and runs only after success.
        if (IsAcceptablePresetName(name) && library->RenameItem(index, name)) {
            if (refill)
                refill();
        } else {
            PresetError(Tr("Die Vorgabe kann nicht umbenannt werden."));
        }
    });
}

void DeletePreset(TPresetCommandKind kind, int32_t index)
{
    TCVGenericPresetLibrary* library = PresetLibraryOf(kind);
    const TCVPresetItem* item = library != nullptr ? library->GetItem(index) : nullptr;
    if (item == nullptr)
        return;
    // The name goes into the question while the item still exists; after DeleteItem the pointer
    // must not be used.
    if (!PresetAsk(FormatMessageText(Tr(TextsOf(kind).DeleteText), {item->Name})))
        return;
    RunWithWaitCursor([&] {
        if (!library->DeleteItem(index)) {
            PresetError(Tr("Die Vorgabe kann nicht gelöscht werden."));
            return;
        }
        library->Reload();
        // Selects the item before the deleted one: deleting index 5 selects 4, and deleting index
        // 0 selects 0 instead of -1.
        library->SetActiveIndex(std::max(index - 1, 0));
        if (kind == pckImageStamp)
            ApplyImageStampBrush();
    });
}

void ImportPreset(TPresetCommandKind kind)
{
    TCVGenericPresetLibrary* library = PresetLibraryOf(kind);
    if (library == nullptr)
        return;
    const TPresetTexts& texts = TextsOf(kind);
    QString fileName;
    if (!PresetFileDialog(false, QString::fromLatin1(texts.ImportDialog), fileName))
        return;
    Run(PresetCommandServices.ProcessMessages);
    // Stays -1 when the import fails, which holds back the success message below. An import that
    // adds nothing gives 0 and is still reported.
    int32_t added = -1;
    RunWithWaitCursor([&] {
        if (!library->ImportFile(fileName)) {
            PresetError(Tr("Die Vorgabe kann nicht importiert werden."));
            return;
        }
        const TCVPresetItem* active = library->GetActiveItemRecord();
        // The active item is remembered by name because its index may change. The text is copied,
        // since the record belongs to the library that is about to be reloaded.
        const QString remembered = active != nullptr ? active->Name : QString();
        const int32_t count = library->GetCount();
        library->Reload();
        library->SetActiveIndex(library->IndexOfName(remembered));
        if (kind == pckImageStamp)
            ApplyImageStampBrush();
        // With 12 items before the reload and 15 after it, 3 are reported.
        added = library->GetCount() - count;
    });
    // Shown after RunWithWaitCursor has returned, so the message does not appear under a wait
    // cursor.
    if (added >= 0)
        PresetMessage(FormatMessageText(Tr(texts.ImportText), {QString::number(added)}), mtInformation, Btn(mbOK));
}

void SavePreset(TPresetCommandKind kind)
{
    TCVGenericPresetLibrary* library = PresetLibraryOf(kind);
    if (library == nullptr || (kind != pckGradient && kind != pckPaper))
        return;
    QString name;
    if (!AskNewPresetName(kind, *library, TextsOf(kind).SaveCaption, name))
        return;
    RunWithWaitCursor([&] {
        bool done = false;
        if (IsAcceptablePresetName(name)) {
            if (kind == pckGradient) {
                // The new gradient is made from the active one. A null result leaves done false;
                // otherwise ownership moves to the library.
                std::unique_ptr<TCVGradientItem> item =
                    TCVGradientLibrary::CreateItem(name, GradientLibrary->GetActiveItem());
                done = item != nullptr && GradientLibrary->AddItem(std::move(item));
            } else {
                const TCVPresetPixelBuffer& paper = PaperLibrary->GetPaperBuffer();
                // An empty paper buffer counts as a failure before its size and pixel pointer are
                // used.
                done = !paper.IsEmpty()
                       && PaperLibrary->AddItem(TCVPaperLibrary::CreateItem(name, paper.Width, paper.Height),
                                                paper.Pixels.data());
            }
        }
        if (!done) {
            PresetError(Tr("Die Vorgabe kann nicht erstellt werden."));
            return;
        }
        ReloadAndSelect(*library, name);
    });
}

// ---- Open as a document

namespace {

// The pixels of the kind's current preset: width x height pixels of 1 byte
// (grey kinds) or 4 bytes (red, green, blue, alpha).
struct TPresetPixels
{
    // Borrowed from a library or the playback data, not owned: it holds only as long as its source
    // is neither reloaded nor changed.
    const uint8_t* Pixels = nullptr;
    int64_t Size = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

TPresetPixels CurrentPresetPixels(TPresetCommandKind kind)
{
    TPresetPixels result;
    const bool playing = PresetCommandServices.PlayingEvents && PresetCommandServices.PlayingEvents();
    if (playing && EventManager != nullptr) {
        // Anything but a tip or a stamp ends up at the paper slot. That fits because
        // OpenPresetAsDocument turns gradients and shapes away before calling this.
        const int32_t slot = kind == pckCaptured ? psCapturedTip : kind == pckImageStamp ? psImageStamp : psPaper;
        // During playback the recorded content comes first; a slot without content falls through
        // to the library below.
        if (const TCVPresetContent* content = EventManager->PlaybackData().Preset(slot)) {
            result.Pixels = reinterpret_cast<const uint8_t*>(content->Pixels.constData());
            result.Size = content->Pixels.size();
            result.Width = content->Width;
            result.Height = content->Height;
            return result;
        }
    }
    switch (kind) {
    case pckCaptured:
        if (CapturedLibrary != nullptr) {
            const TCVTipBuffer& tip = CapturedLibrary->GetTipBuffer();
            // The size is worked out from the sides at one byte a pixel, so a tip of 200 x 100
            // gives 20000.
            result = {tip.Pixels, int64_t(tip.Width) * tip.Height, tip.Width, tip.Height};
        }
        break;
    case pckImageStamp:
        if (ImageStampLibrary != nullptr) {
            const TCVStampSheet& sheet = ImageStampLibrary->GetSheetBuffer();
            result = {sheet.Pixels.data(), int64_t(sheet.Pixels.size()), sheet.Width, sheet.Height};
        }
        break;
    case pckPaper:
        if (PaperLibrary != nullptr) {
            const TCVPresetPixelBuffer& paper = PaperLibrary->GetPaperBuffer();
            result = {paper.Pixels.data(), int64_t(paper.Pixels.size()), paper.Width, paper.Height};
        }
        break;
    case pckGradient:
    case pckCustomShape:
        break;
    }
    return result;
}

} // namespace

void OpenPresetAsDocument(TPresetCommandKind kind)
{
    if (kind == pckGradient || kind == pckCustomShape)
        return;
    const TPresetPixels source = CurrentPresetPixels(kind);
    const int32_t w = source.Width;
    const int32_t h = source.Height;
    // A stamp of 200 x 100 needs 80000 bytes and a paper of that size 20000. The product below is
    // formed in 64 bits, as the sides multiplied as 32-bit integers could overflow.
    const int32_t bytes = kind == pckImageStamp ? 4 : 1;
    // No preset, or pixels that do not fill the size (damaged playback data):
    // nothing to open, and nothing to tell.
    if (w <= 0 || h <= 0 || source.Pixels == nullptr || source.Size < int64_t(w) * h * bytes)
        return;
    // Grey presets are reckoned at 3 bytes a pixel although their source has 1, since they are
    // converted for the new layer: 200 x 100 gives 60000, and 80000 for a stamp.
    if (!CheckDocumentSize(w, h) || !CheckMemoryForCommand(2, int64_t(w) * h * (kind == pckImageStamp ? 4 : 3)))
        return;
    RunWithWaitCursor([&] {
        if (!PresetCommandServices.CreateDocument)
            return;
        const TPresetDocument document = PresetCommandServices.CreateDocument(w, h, kind == pckImageStamp);
        TCVLayer* layer = document ? GetLayer(document.Context, 0) : nullptr;
        TFGEBitmap* bitmap = layer != nullptr ? layer->Bitmap() : nullptr;
        if (bitmap == nullptr)
            return;
        if (kind == pckImageStamp) {
            // The corners are inclusive, hence w - 1 and h - 1, while the last argument is the
            // length of a source row in bytes.
            TileManagerWriteRect(bitmap->TileManager(), 0, 0, w - 1, h - 1, source.Pixels, std::ptrdiff_t(w) * 4);
            // The sheet stores red first and the layer blue first, so the two channels are
            // exchanged after the raw copy.
            SwapBitmapRedBlue(bitmap, kChannelOrderRGBA);
        } else {
            // The one-byte pixels first fill a grey bitmap of the same size, from which the
            // conversion writes the layer in its own colour type.
            TFGEBitmap grey;
            grey.SetSize(w, h, pfGray);
            TileManagerWriteRect(grey.TileManager(), 0, 0, w - 1, h - 1, source.Pixels, w);
            CopyBitmapConvertingColorType(&grey, bitmap);
        }
        RecordEditPresetEvents(kind);
        // Comes after the filling and the recording, so that these steps do not leave the new
        // document marked as modified.
        Run(PresetCommandServices.ClearModified, document.Window);
        Run(PresetCommandServices.RefreshView, document.Window, 0);
        Run(PresetCommandServices.UpdatePalettes, document.Window, uint8_t(19), uint8_t(7));
    });
}

// ---- Gradient map

void ApplyGradientToLayer(int32_t layerIndex)
{
    const TPresetDocument document = ActivePresetDocument();
    if (!document || GradientLibrary == nullptr)
        return;
    const bool playing = PresetCommandServices.PlayingEvents && PresetCommandServices.PlayingEvents();
    TCVGradientItem* active = GradientLibrary->GetActiveItem();
    TCVGradientRecord* gradient = active;
    // A gradient from the playback data replaces the active one, so a replay does not depend on
    // what is selected in the library. The result may still be null and is tested further down.
    if (playing && EventManager != nullptr && EventManager->PlaybackData().Gradient() != nullptr)
        gradient = EventManager->PlaybackData().Gradient();
    if (!CheckMemoryForCommand(1, 0))
        return;
    TCVLayer* layer = GetLayer(document.Context, layerIndex);
    if (layer == nullptr || GetLayerKind(document.Context, layerIndex) != 0 || gradient == nullptr)
        return;
    RunWithWaitCursor([&] {
        // Recorded before the map is applied, because undo needs the pixels as they were.
        RecordLayerContentUndo(document.Window, layer, TranslateText(QStringLiteral("Verlauf anwenden")),
                               kUndoColorPixels);
        TCVGradientLibrary::ApplyGradientMap(layer, gradient);
        TCVPresetInfoEvent info;
        info.SetPresetName(pkGradient, active != nullptr ? active->Name : QString());
        RecordEvent(&info);
        Run(PresetCommandServices.RecordMiscTaskEvent, uint8_t(1), layerIndex);
        Run(PresetCommandServices.MarkModified, document.Window, uint8_t(2));
    });
    // Reached only when the body did not throw, since RunWithWaitCursor passes exceptions on.
    Run(PresetCommandServices.RefreshView, document.Window, 1);
    Run(PresetCommandServices.UpdatePalettes, document.Window, uint8_t(3), uint8_t(5));
}

void RecordEditPresetEvents(int32_t kind)
{
    static const uint8_t presetKinds[] = {pkCapturedTip, pkImageStamp, pkPaper};
    // Kinds 0 to 2 pick their entry from the table, which follows the order of the enum. Kind 3
    // gives pkNone and no library, yet both events are still recorded.
    const uint8_t presetKind = kind >= 0 && kind <= 2 ? presetKinds[kind] : pkNone;
    const TCVGenericPresetLibrary* library =
        kind >= 0 && kind <= 2 ? PresetLibraryOf(static_cast<TPresetCommandKind>(kind)) : nullptr;
    const TCVPresetItem* item = library != nullptr ? library->GetActiveItemRecord() : nullptr;
    TCVPresetInfoEvent info;
    info.SetPresetName(presetKind, item != nullptr ? item->Name : QString());
    TCVEditPresetEvent edit;
    edit.SetAction(static_cast<uint8_t>(kind));
    RecordEvent(&info);
    RecordEvent(&edit);
}

bool CheckSelectionForCapture(const TCVDocumentContext* document)
{
    // A missing selection is refused silently, unlike one that is too large.
    if (document == nullptr || !HasSelection(document))
        return false;
    TFGERect bounds;
    GetSelectionBounds(document, bounds);
    // One side of 256 or more is enough to refuse: Left 10 and Right 265 make 255 and pass, while
    // Right 266 makes 256 and brings the warning.
    if (bounds.Right - bounds.Left >= 256 || bounds.Bottom - bounds.Top >= 256) {
        PresetWarning(TranslateText(
            QStringLiteral("Der ausgewählte Bereich ist zu groß um als Vorgabe aufgenommen zu werden.")));
        return false;
    }
    return true;
}
