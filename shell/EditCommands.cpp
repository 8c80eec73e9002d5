/*
 * Carries out the clipboard, crop, clone, merge and impasto commands on the active document window
 * and ties them to the main window's menu items. A command finds its target, usually checks the
 * memory it will need, and gives up silently when either fails. Commands that change the document
 * then record undo data, change the pixels, record an event for replay and mark the document
 * modified; the view and the palettes are refreshed last. The order matters, because an undo step
 * taken after the change would hold the wrong pixels. Pasting is the exception, as its step needs
 * the layer that the paste creates.
 */
#include "shell/EditCommands.h"

#include "dialogs/ImageCommandServices.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_MemoryManager.h"
#include "files/ClipboardManager.h"
#include "files/VCLBitmap.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/MessageDialogs.h"
#include "history/UndoRecording.h"
#include "operations/DocumentGeometryLib.h"
#include "operations/LayerClipboardLib.h"
#include "operations/LayerMergeLib.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_Clone.h"
#include "presets/ColorManager.h"
#include "shell/ImageCommands.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"
#include "tools/ToolManager.h"

#include <QAction>
#include <QFileInfo>

using namespace image_commands;

// Callbacks set from outside, each tested before it is called. While they are empty the commands
// still work, but record no events and leave the colour palette alone.
TEditCommandServices EditCommandServices;

namespace {

// Layer-task events.
constexpr uint8_t kLayerTaskFlatten = 12;
constexpr uint8_t kLayerTaskMergeDown = 13;
constexpr uint8_t kLayerTaskMergeVisible = 14;
constexpr uint8_t kLayerTaskRemoveImpasto = 18;

void RecordMiscTask(uint8_t task)
{
    if (EditCommandServices.RecordMiscTaskEvent)
        EditCommandServices.RecordMiscTaskEvent(task);
}

void RecordLayerTask(uint8_t task, int32_t arg1 = 0, int32_t arg2 = 0)
{
    if (EditCommandServices.RecordLayerTaskEvent)
        EditCommandServices.RecordLayerTaskEvent(task, arg1, arg2);
}

// Window and Context are set together or not at all, so testing the target for true is enough
// before using either of them.
struct TTarget {
    TPaintForm* Window = nullptr;
    TCVDocumentContext* Context = nullptr;
    explicit operator bool() const { return Window != nullptr; }
};

// The result is either empty or complete: with a window, a context and a document. The commands
// below rely on this and do not test those pointers again.
TTarget ActiveTarget()
{
    TTarget target;
    TPaintForm* window = GetActiveDocumentForm();
    if (window == nullptr || window->Context() == nullptr || window->Context()->Document == nullptr)
        return target;
    target.Window = window;
    target.Context = window->Context();
    return target;
}

// The active document window when it has a selection.
TTarget SelectionTarget()
{
    TTarget target = ActiveTarget();
    return target && HasSelection(target.Context) ? target : TTarget{};
}

uint32_t PaperColorOf(TPaintForm* window)
{
    const TCVPaperColor paper = window->PaperColor();
    // Packs the colour as 0xRRGGBB, with red in the highest of the three bytes. Red 255, green
    // 128, blue 0 gives 0xFF8000.
    return uint32_t(paper.Red) << 16 | uint32_t(paper.Green) << 8 | paper.Blue;
}

int64_t Area(int32_t width, int32_t height)
{
    // Negative sides count as 0, so an inverted rectangle needs no memory instead of a negative
    // amount. Both sides are widened before multiplying: 60000 by 60000 is 3,600,000,000, which
    // would overflow 32 bits.
    return int64_t(std::max(0, width)) * int64_t(std::max(0, height));
}

int64_t DocumentArea(const TCVDocumentContext* context)
{
    return Area(context->Document->Width(), context->Document->Height());
}

// The selection's part of the active layer times the bytes of its bitmap's
// pixel, and of its relief pixel when it has relief data.
int64_t CopyMemory(TCVDocumentContext* context)
{
    // No active layer, or a group as the active layer, counts as 0 bytes, so the memory check gets
    // no estimate for it and the command itself decides what happens. This test must also come
    // before the bitmap is used below.
    const TCVLayer* layer = GetActiveLayer(context);
    if (layer == nullptr || layer->Kind() == kLayerKindGroup)
        return 0;
    TFGERect r;
    GetLayerSelectionBounds(context, r);
    int64_t bytesPerPixel = layer->Bitmap()->BytesPerPixel();
    if (layer->HasImpasto())
        bytesPerPixel += layer->ReliefBitmap()->BytesPerPixel();
    // For a selected part of 100 by 50 pixels with 4 bytes of colour and 3 bytes of relief each,
    // this is 5000 * 7 = 35,000 bytes.
    return Area(r.Right - r.Left, r.Bottom - r.Top) * bytesPerPixel;
}

// The end of a command that changed the active layer's pixels.
void FinishPixelChange(TPaintForm* window)
{
    Refresh(window, 1);
    UpdatePalettes(window, 19, 7);
}

// Flatten and Merge Visible: a composite of the document in place of its
// layers, between the undo routines that record the layers and the result.
void MergeAllLayers(const QString& caption, void (*beginUndo)(TCVDocumentWindowAccess*, const QString&),
                    void (*merge)(TCVDocumentContext*, uint32_t), void (*endUndo)(TCVDocumentWindowAccess*),
                    uint8_t task, int32_t refreshMode)
{
    const TTarget target = ActiveTarget();
    // The estimate is three bytes for each pixel of the document, so 1000 by 1000 pixels ask for
    // 3,000,000. A refusal comes before the undo recording has begun, so no half-made step is
    // left.
    if (!target || !CheckMemoryForCommand(2, DocumentArea(target.Context) * 3))
        return;
    {
        const TWaitCursor wait;
        // beginUndo has to see the layers while they still exist, and endUndo has to see the
        // composite that replaced them. The two form a pair, so nothing may return between them.
        beginUndo(target.Window, caption);
        merge(target.Context, PaperColorOf(target.Window));
        endUndo(target.Window);
        RecordLayerTask(task);
        MarkModified(target.Window, 3);
    }
    Refresh(target.Window, refreshMode);
    UpdatePalettes(target.Window, 19, 7);
}

} // namespace

// ---- the clipboard routines

void CopyLayerSelection(TPaintForm* Form)
{
    if (Form == nullptr || Form->Context() == nullptr || ClipboardManager == nullptr)
        return;
    TCVDocumentContext* context = Form->Context();
    TFGEBitmap colour, relief;
    int32_t left = 0, top = 0;
    // The three results differ for the clipboard. Nothing leaves its earlier content in place,
    // Empty clears it, and Copied replaces it with the new pixels.
    switch (CopyLayerSelectionPixels(context, &colour, &relief, left, top)) {
    case TCVCopyResult::Nothing: return;
    case TCVCopyResult::Empty: ClipboardManager->Clear(); return;
    case TCVCopyResult::Copied: break;
    }
    // The placement keeps the position of the pixels together with the size of their document,
    // which PasteFromClipboard hands on when it makes the layer. An empty relief bitmap is passed
    // as null, so the content is stored as having no relief.
    ClipboardManager->SetContent(
        MakeClipboardPlacement(left, top, context->Document->Width(), context->Document->Height()), &colour,
        relief.IsEmpty() ? nullptr : &relief);
}

void CopyMergedToClipboard(TPaintForm* Form)
{
    if (Form == nullptr || Form->Context() == nullptr || ClipboardManager == nullptr)
        return;
    TCVDocumentContext* context = Form->Context();
    TFGEBitmap colour, relief;
    int32_t left = 0, top = 0;
    // When there is nothing to copy, the clipboard keeps what it held; unlike CopyLayerSelection,
    // this routine has no case that clears it.
    if (!CopyMergedPixels(context, &colour, &relief, left, top))
        return;
    ClipboardManager->SetContent(
        MakeClipboardPlacement(left, top, context->Document->Width(), context->Document->Height()), &colour,
        relief.IsEmpty() ? nullptr : &relief);
}

// Returns false when there is no window, no context, no clipboard manager or no content to fetch,
// and otherwise what PasteBitmapsAsLayer reports. It records no undo step; PasteCommand does that,
// as it alone knows which layer was active before.
bool PasteFromClipboard(TPaintForm* Form)
{
    if (Form == nullptr || Form->Context() == nullptr || ClipboardManager == nullptr)
        return false;
    TCVClipboardPlacement placement;
    TFGEBitmap colour, relief;
    if (!ClipboardManager->GetContent(placement, &colour, &relief))
        return false;
    return PasteBitmapsAsLayer(Form->Context(), &colour, &relief, placement.Left, placement.Top, placement.Width,
                               placement.Height);
}

// ---- the Edit and Image menu commands

void CropImageCommand()
{
    const TTarget target = SelectionTarget();
    if (!target || !CheckMemoryForCommand(2, CropMemory(target.Context)))
        return;
    TFGERect crop;
    CropRectangle(target.Context, crop);
    // A crop to an empty rectangle would leave a document without pixels, so the command stops
    // here, before an undo step or an event is recorded.
    if (crop.Right <= crop.Left || crop.Bottom <= crop.Top)
        return;
    {
        const TWaitCursor wait;
        // The undo step is taken while the document still has its old size. DocumentResized
        // follows the crop, so that the window adapts to the new size before the refresh below
        // draws it.
        RecordCropUndo(target.Window, TranslateText(QStringLiteral("Freistellen")));
        CropToSelection(target.Context);
        DocumentResized(target.Window);
        RecordMiscTask(kMiscTaskCrop);
        MarkModified(target.Window, 3);
    }
    Refresh(target.Window, 1);
    UpdatePalettes(target.Window, 31, 7);
}

void CopyCommand()
{
    const TTarget target = SelectionTarget();
    if (!target || !CheckMemoryForCommand(2, CopyMemory(target.Context)))
        return;
    const TWaitCursor wait;
    CopyLayerSelection(target.Window);
    RecordMiscTask(kMiscTaskCopy);
}

void CopyMergedCommand()
{
    const TTarget target = SelectionTarget();
    if (!target)
        return;
    const int64_t area = DocumentArea(target.Context);
    // Three bytes per pixel with a background layer and four without one, plus three more when a
    // layer has impasto. For 1000 by 1000 pixels without background but with impasto that makes
    // 7,000,000 bytes, to which the estimate for copying the active layer's selection is added.
    int64_t bytes = area * (HasBackgroundLayer(target.Context) ? 3 : 4);
    if (target.Context->Document->HasImpastoLayer())
        bytes += area * 3;
    if (!CheckMemoryForCommand(2, bytes + CopyMemory(target.Context)))
        return;
    const TWaitCursor wait;
    CopyMergedToClipboard(target.Window);
    RecordMiscTask(kMiscTaskCopyMerged);
}

void CutCommand()
{
    const TTarget target = SelectionTarget();
    // Twice the estimate of a plain copy, because a cut keeps the pixels in two places: in the
    // undo step and on the clipboard.
    if (!target || !CheckMemoryForCommand(2, 2 * CopyMemory(target.Context)))
        return;
    {
        const TWaitCursor wait;
        RecordActiveLayerPixelsUndo(target.Window, TranslateText(QStringLiteral("Ausschneiden")));
        // The copy must come after the undo recording and before the clearing; once
        // ClearSelectedPixels has run, the selected pixels are no longer there to copy.
        CopyLayerSelection(target.Window);
        ClearSelectedPixels(target.Context, PaperColorOf(target.Window));
        RecordMiscTask(kMiscTaskCut);
        MarkModified(target.Window, 2);
    }
    FinishPixelChange(target.Window);
}

void ClearCommand()
{
    const TTarget target = SelectionTarget();
    if (!target || !CheckMemoryForCommand(2, CopyMemory(target.Context)))
        return;
    {
        const TWaitCursor wait;
        // Same course as CutCommand without the copy, so the clipboard keeps its content and the
        // undo step is the one place the pixels survive.
        RecordActiveLayerPixelsUndo(target.Window, TranslateText(QStringLiteral("Löschen")));
        ClearSelectedPixels(target.Context, PaperColorOf(target.Window));
        RecordMiscTask(kMiscTaskDelete);
        MarkModified(target.Window, 2);
    }
    FinishPixelChange(target.Window);
}

void PasteCommand()
{
    const TTarget target = ActiveTarget();
    if (!target || ClipboardManager == nullptr || !ClipboardManager->HasContent())
        return;
    const TFGEBitmap* colour = ClipboardManager->ColorBitmap();
    const TFGEBitmap* relief = ClipboardManager->ReliefBitmap();
    // The colour part is counted with four bytes per pixel whatever its bitmap uses, the relief
    // part with its real pixel size. A clip of 200 by 100 pixels without relief asks for 80,000
    // bytes.
    int64_t bytes = Area(colour->Width(), colour->Height()) * 4;
    if (!relief->IsEmpty())
        bytes += Area(relief->Width(), relief->Height()) * relief->BytesPerPixel();
    if (!CheckMemoryForCommand(2, bytes))
        return;
    {
        const TWaitCursor wait;
        // Read before pasting, because afterwards the pasted layer is the active one. The undo
        // step needs both: the new layer, and the index that was active before it.
        const int32_t activeBefore = GetActiveLayerIndex(target.Context);
        if (PasteFromClipboard(target.Window)) {
            // The step keeps the selection, which the pasted layer replaces.
            RecordNewLayerUndo(target.Window, GetActiveLayer(target.Context),
                               TranslateText(QStringLiteral("Einfügen")), 0, HasSelection(target.Context),
                               activeBefore);
            Deselect(target.Context);
        }
        // Recorded also when nothing was pasted, so that a replay runs the
        // same command.
        RecordMiscTask(kMiscTaskPaste);
        MarkModified(target.Window, 3);
    }
    FinishPixelChange(target.Window);
}

void CloneImageCommand()
{
    const TTarget target = ActiveTarget();
    if (!target)
        return;
    TPaintForm* clone = nullptr;
    {
        const TWaitCursor wait;
        // The event is recorded before the duplicate is attempted, so it stands in the record even
        // if DuplicateImage returns null.
        RecordMiscTask(kMiscTaskCloneImage);
        if (PaintCore != nullptr && PaintCore->GetClone() != nullptr) {
            TCVPaintCoreClone* source = PaintCore->GetClone();
            // Points the clone source at the original document and resets its source point to 0,
            // 0, so that cloning into the new window takes its pixels from the original. This is
            // done before the duplicate is made and stays set if that fails.
            source->SetSourceId(GetDocumentId(target.Window));
            source->SourcePoint[0] = source->SourcePoint[1] = 0;
            source->TargetRef[0] = source->TargetRef[1] = kMaxInt;
        }
        const QString name = FormatMessageText(TranslateText(QStringLiteral("Klon von %s")),
                                               {QFileInfo(GetDocumentFileName(target.Window)).fileName()});
        clone = DuplicateImage(target.Window, name, true, TranslateText(QStringLiteral("Bild klonen")));
        // Without a duplicate, the colour mode, the tool and the palettes stay as they were.
        if (clone == nullptr)
            return;
        // An untouched clone closes without a save question.
        ClearDocumentModified(clone);
        if (ColorManager != nullptr)
            ColorManager->SetCloneColorMode(true);
        if (EditCommandServices.UpdateColorPalette)
            EditCommandServices.UpdateColorPalette();
        if (ToolManager != nullptr)
            ToolManager->SelectTool(0);
    }
    // The refresh goes to the clone and not to the target, whose own pixels have not changed.
    Refresh(clone, 0);
    UpdatePalettes(clone, 27, 31);
}

// ---- the Layer menu's commands

void FlattenImageCommand()
{
    MergeAllLayers(TranslateText(QStringLiteral("Auf Hintergrundebene reduzieren")), BeginFlattenUndo, FlattenImage,
                   EndFlattenUndo, kLayerTaskFlatten, 1);
}

void MergeDownCommand(int32_t Index)
{
    const TTarget target = ActiveTarget();
    if (!target || GetLayerCount(target.Context) < 2)
        return;
    TCVLayer* layer = GetLayer(target.Context, Index);
    // The Layer menu's rule holds for the shortcut and a replay too: a merge
    // that merges nothing records no step that would delete a layer on redo.
    if (layer == nullptr || !CanMergeDown(target.Context, Index)
        || !CheckMemoryForCommand(2, DocumentArea(target.Context) * 4))
        return;
    {
        const TWaitCursor wait;
        // A group is merged into one layer of its own, with its undo recording opened before and
        // closed after the merge. Any other layer is merged with what lies below it.
        if (layer->Kind() == kLayerKindGroup) {
            BeginMergeGroupUndo(target.Window, layer,
                                TranslateText(QStringLiteral("Ebenengruppe auf eine Ebene reduzieren")));
            MergeGroup(target.Context, Index);
            EndMergeGroupUndo(target.Window);
        } else {
            // The merge-down step records the active layer.
            SetActiveLayerIndex(target.Context, Index);
            BeginMergeDownUndo(target.Window, TranslateText(QStringLiteral("Mit darunter liegender Ebene gruppieren")));
            MergeLayerDown(target.Context, Index);
        }
        // The event stores the index the command was given, so that a replay can name the same
        // layer whatever is active at that time.
        RecordLayerTask(kLayerTaskMergeDown, Index);
        MarkModified(target.Window, 3);
    }
    Refresh(target.Window, 0);
    UpdatePalettes(target.Window, 19, 7);
}

void MergeVisibleCommand()
{
    MergeAllLayers(TranslateText(QStringLiteral("Sichtbare auf eine Ebene reduzieren")), BeginMergeVisibleUndo,
                   MergeVisibleLayers, EndMergeVisibleUndo, kLayerTaskMergeVisible, 0);
}

void RemoveImpastoCommand(int32_t Index, bool Apply)
{
    const TTarget target = ActiveTarget();
    if (!target)
        return;
    TCVLayer* layer = GetLayer(target.Context, Index);
    if (layer == nullptr || layer->Kind() != kLayerKindBitmap || !layer->HasImpasto())
        return;
    // The layer's area is noted before anything changes, so that the refresh at the end covers the
    // place where the relief was visible and the rest of the document need not be redrawn.
    const TFGERect area = RoundedLayerLocation(layer);
    {
        const TWaitCursor wait;
        RecordLayerContentUndo(target.Window, layer, TranslateText(QStringLiteral("Impasto-Effekt entfernen")),
                               Apply ? kUndoColorPixels | kUndoReliefPixels : kUndoReliefPixels);
        // The document's own lighting, not whichever view drew last.
        if (Apply)
            BakeImpastoShading(layer, target.Context->Impasto);
        // Must follow the baking, which computes the shading from the relief that is removed here.
        RemoveLayerImpasto(layer);
        RecordLayerTask(kLayerTaskRemoveImpasto, Index, Apply ? 1 : 0);
        MarkModified(target.Window, 2);
    }
    RefreshDocumentRect(target.Window, area, 1);
    UpdatePalettes(target.Window, 18, 4);
}

void RemoveImpastoEffectCommand()
{
    const TTarget target = ActiveTarget();
    if (!target)
        return;
    const int32_t index = GetActiveLayerIndex(target.Context);
    const TCVLayer* layer = GetLayer(target.Context, index);
    if (layer == nullptr || layer->Kind() != kLayerKindBitmap || !layer->HasImpasto())
        return;
    // An answer other than Yes counts as No: the relief is then removed without being applied, as
    // the question offers no way to cancel. RemoveImpastoCommand tests the layer again, since it
    // can also be called with an index directly.
    const bool apply =
        MessageDlg(TranslateText(QStringLiteral("Soll der Impasto-Effekt vor dem Löschen angewendet werden?")),
                   mtConfirmation, Btn(mbYes) | Btn(mbNo)) == mrYes;
    RemoveImpastoCommand(index, apply);
}

bool ConfirmPurge()
{
    return MessageDlg(TranslateText(QStringLiteral("Dies kann nicht rückgängig gemacht werden.\rWeiter?")), mtWarning,
                      Btn(mbYes) | Btn(mbNo))
        == mrYes;
}

void PurgeClipboardCommand()
{
    // Tested before the question, so that an empty clipboard brings up no warning. The purge
    // records neither an undo step nor an event, hence the confirmation.
    if (ClipboardManager == nullptr || !ClipboardManager->HasContent())
        return;
    if (!ConfirmPurge())
        return;
    const TWaitCursor wait;
    ClipboardManager->Clear();
}

// ---- wiring

void InstallEditCommands()
{
    TShellFileSeams& files = ShellSeams.Files;
    // The seams test ClipboardManager at each call and not here, so they can be installed before
    // it is created and stay harmless once it is gone.
    files.ClipboardStartViewer = [] {
        if (ClipboardManager != nullptr)
            ClipboardManager->StartViewer();
    };
    files.ClipboardStopViewer = [] {
        if (ClipboardManager != nullptr)
            ClipboardManager->StopViewer();
    };
    files.ClipboardClear = [] {
        if (ClipboardManager != nullptr)
            ClipboardManager->Clear();
    };
    // Paste and Purge Clipboard are offered while the program's own clipboard
    // holds content.
    ShellSeams.MenuState.ClipboardHasContent = [] { return ClipboardManager != nullptr && ClipboardManager->HasContent(); };
    // Lets the clipboard ask for room before it takes up a large amount of data. Without a memory
    // manager the request is passed over.
    ClipboardMakeRoomHook = [](uint64_t bytes) {
        if (TFGEMemoryManager* memory = GetMemoryManager())
            memory->MakeRoomFor(bytes);
    };
    // The events recorded are wired in shell/DocumentEventWiring.cpp; the
    // colour palette's refresh stays unset until the colour palette is wired in.
}

void ConnectEditCommands(TMainForm* form)
{
    if (form == nullptr)
        return;
    // A menu item that is not found by name is skipped, and its command then has no menu entry.
    // The form is the connection's context object, so the connection ends with it. Connecting a
    // form twice would make each click run its command twice.
    const auto on = [form](const char* name, auto command) {
        if (QAction* item = form->FindMenuItem(QString::fromLatin1(name)))
            QObject::connect(item, &QAction::triggered, form, [form, command] { form->RunCommand(command); });
    };
    // Evaluated when the item is triggered, so the merge applies to the layer active at that
    // moment. Without a window it gives -1, and MergeDownCommand returns before using it.
    const auto activeIndex = [] {
        TPaintForm* window = GetActiveDocumentForm();
        return window != nullptr ? GetActiveLayerIndex(window->Context()) : -1;
    };
    on("MenuCropImage", [] { CropImageCommand(); });
    on("MenuCut", [] { CutCommand(); });
    on("MenuCopy", [] { CopyCommand(); });
    on("MenuCopyImage", [] { CopyMergedCommand(); });
    on("MenuPaste", [] { PasteCommand(); });
    on("MenuDelete", [] { ClearCommand(); });
    on("MenuClone", [] { CloneImageCommand(); });
    on("MenuPurgeClipboard", [] { PurgeClipboardCommand(); });
    on("MenuFlatten", [] { FlattenImageCommand(); });
    on("MenuMergeVisible", [] { MergeVisibleCommand(); });
    on("MenuMergeDown", [activeIndex] { MergeDownCommand(activeIndex()); });
    on("MenuClearImpasto", [] { RemoveImpastoEffectCommand(); });
}
