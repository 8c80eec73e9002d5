/*
 * Runs one plug-in command as a whole: the interface is disabled, an undo item prepared, the views
 * locked, the plug-in called and everything released again. The profile bits choose which steps
 * take part, and the change flags on the plug-in manager, cleared before and after the run, tell
 * the later steps what it touched. On success FinishUndo turns recorded changes into a history
 * step, whose snapshot RestoreUnselected uses to put back pixels outside the selection; on failure
 * the item is applied backwards. So FinishUndo must come before the restoring and refreshing
 * steps.
 */
#include "files/plugins/ProcessPlugInLib.h"

#include "engine/AreaIteratorLib.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Selection.h"
#include "engine/FGE_TileTypes.h"
#include "files/plugins/PluginDB.h"
#include "files/plugins/PluginDocumentBlock.h"
#include "files/plugins/PluginLoader.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "foundation/LanguageManager.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoRedoBitmapLayerData.h"
#include "history/UndoRedoItem.h"
#include "history/UndoRedoLayerProperties.h"
#include "history/UndoRedoManager.h"
#include "history/UndoRedoTextLayerProperties.h"
#include "operations/PaintFormHelper.h"

#include <algorithm>

namespace {

void Run(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

TCVDocumentContext* ContextOf(TCVDocumentWindowAccess* window)
{
    return window != nullptr && PluginServices.DocumentContext ? PluginServices.DocumentContext(window) : nullptr;
}

bool PlayingEvents()
{
    return PluginServices.IsPlayingEvents && PluginServices.IsPlayingEvents();
}

// Reads a block of the snapshot into the block buffer: the iterator then
// mixes it over the layer where the selection does not cover it.
void CopySnapshotBlock(const TFGERect& block, uint8_t* buffer, uint32_t format, void* userData)
{
    (void)format;
    auto* tiles = static_cast<TTileManager*>(userData);
    // The block's Right and Bottom lie one past its last pixel, while TileManagerReadRect is given
    // the last pixel itself. A block from 0 to 64 with 4 bytes per pixel is read for columns 0 to
    // 63 with a stride of 256.
    const std::ptrdiff_t stride = std::ptrdiff_t(block.Right - block.Left) * tiles->BytesPerPixel;
    TileManagerReadRect(tiles, block.Left, block.Top, block.Right - 1, block.Bottom - 1, buffer, stride);
}

} // namespace

TCVPlugInProcessor::TCVPlugInProcessor(TCVDocumentWindowAccess* window)
    : m_Window(window), m_UndoManager(window != nullptr ? window->UndoManager() : nullptr)
{
}

bool TCVPlugInProcessor::Execute(int32_t pluginIndex, int32_t command, bool recordEvent, uint16_t profile)
{
    m_ResultCode = kRunNotCalled;
    bool result = false;
    TCVPluginManager* manager = PluginManager;
    // Leaves before BeginCommand, so the pairs of begin and end hooks stay balanced.
    if (manager == nullptr)
        return false;
    Run(PluginServices.BeginCommand);
    Run(PluginServices.DisableInterface);
    try {
        Run(PluginServices.ProcessMessages);
        manager->SetChangeFlags(0);
        TCVPluginItem* item = manager->Plugins().GetItem(pluginIndex);
        // Thrown so that a bad index takes the same way out as other errors: undo, unlock, error
        // message, kRunFailed.
        if (item == nullptr)
            throw std::out_of_range("no plug-in at this index");
        WarnSaveLimits(item->Kind == CV_KIND_FILE_SAVER, item->SaveCapabilities);
        BeginUndo(item->Name, profile);
        if (PrepareTextLayer(profile)) {
            BeginViews(profile);
            m_ResultCode = TCVPluginLoader(*manager).Run(command, *item);
            // The undo is settled while the views are still locked; the redraw of restored pixels
            // waits until EndViews has released them.
            FinishUndo(m_ResultCode != 0, profile);
            Run(PluginServices.ResetWaitCursor);
            EndViews(profile);
            RefreshRestoredView();
            if (m_ResultCode == 0) {
                RestoreUnselected(profile);
                UpdateModifiedState(profile);
                Run(PluginServices.EndProgress);
                UpdatePalettes(profile);
                result = true;
            }
        } else {
            // The rasterising was declined, so the plug-in was not called: the result code stays
            // kRunNotCalled and no error is shown.
            FinishUndo(true, profile);
        }
        manager->SetChangeFlags(0);
        Run(PluginServices.EndProgress);
    } catch (...) {
        // An error may come before or after the normal FinishUndo; once that has taken the item,
        // this call finds none and changes nothing.
        FinishUndo(true, profile);
        // The added bit gets past the check in EndViews whatever the profile says; with no view
        // held there is nothing to release.
        EndViews(profile | rpLockViews);
        RefreshRestoredView();
        Run(PluginServices.EndProgress);
        Run(PluginServices.ResetWaitCursor);
        Run(PluginServices.ShowCommandError);
        m_ResultCode = kRunFailed;
        manager->SetChangeFlags(0);
        result = false;
    }
    if (recordEvent && result)
        RecordRun(pluginIndex, profile);
    m_HistoryStep = nullptr;
    Run(PluginServices.EnableInterface);
    Run(PluginServices.EndCommand);
    return result;
}

// Tells the user what the file format will lose, but does not stop the run. It stays silent for a
// single layer and during playback.
void TCVPlugInProcessor::WarnSaveLimits(bool isSaver, uint8_t capabilities)
{
    TCVDocumentContext* context = ContextOf(m_Window);
    if (!isSaver || context == nullptr || GetLayerCount(context) <= 1 || PlayingEvents())
        return;
    QString text;
    // Values 0, 2 and 4 announce a merged image, 3 warns just when there is a text layer, and
    // others such as 1 say nothing.
    if (capabilities == 0 || capabilities == 2 || capabilities == 4)
        text = QStringLiteral("Dieses Dateiformat unterstützt keine Ebenen. Es wird daher ein\rzusammengefügtes Bild "
                              "gespeichert.");
    else if (capabilities == 3 && HasTextLayer(context))
        text = QStringLiteral("Dieses Dateiformat unterstützt keine Textebenen. Es werden daher\ralle Textebenen "
                              "gerastert gespeichert.");
    if (text.isEmpty())
        return;
    if (PluginServices.ShowNotification)
        PluginServices.ShowNotification(TranslateText(QStringLiteral("Information")), TranslateText(text), 0);
    Run(PluginServices.ProcessMessages);
}

void TCVPlugInProcessor::BeginUndo(const QString& name, uint16_t profile)
{
    PluginManager->SetUndoItem(nullptr);
    if (profile & rpUndoStep)
        PluginManager->SetUndoItem(std::make_unique<TCVPluginUndoItem>(name));
    m_HistoryStep = nullptr;
}

// Gives true when the run may go on, which includes having nothing to rasterise. False means the
// question was answered with No or could not be asked.
bool TCVPlugInProcessor::PrepareTextLayer(uint16_t profile)
{
    TCVDocumentContext* context = ContextOf(m_Window);
    if (!(profile & rpRasterizeText) || context == nullptr)
        return true;
    TCVLayer* layer = GetActiveLayer(context);
    if (layer == nullptr || layer->Kind() != kLayerKindText)
        return true;
    if (!PlayingEvents()) {
        const QString question = TranslateText(QStringLiteral(
            "Diese Textebene muss gerastert werden, bevor Sie\rfortfahren. Der Text der Ebene kann nach dem Rastern "
            "nicht\rmehr bearbeitet werden. Soll der Text gerastert werden?"));
        if (!PluginServices.AskWarningYesNo || !PluginServices.AskWarningYesNo(question))
            return false;
    }
    TCVPluginManager& manager = *PluginManager;
    if (manager.UndoItem() == nullptr)
        manager.SetUndoItem(std::make_unique<TCVPluginUndoItem>(QString()));
    TCVUndoRedoItem& undo = *manager.UndoItem()->UndoItem;
    // The layer's properties must be recorded before SetTextState changes them, or undo would
    // bring back the rasterised state.
    undo.Facet<TCVUndoRedoLayerProperties>()->AddLayer(layer);
    undo.Facet<TCVUndoRedoTextLayerProperties>()->AddLayer(layer, 0);
    if (auto* text = dynamic_cast<TCVTextLayer*>(layer))
        text->SetTextState(0);
    // Without this flag FinishUndo would keep no step when the plug-in itself records nothing, and
    // the rasterising could not be undone.
    manager.SetChangeFlags(manager.ChangeFlags() | pcUndoRecorded);
    Run(PluginServices.ProcessMessages);
    return true;
}

// Locks the views of all open windows, not just that of m_Window. Each locked view is remembered,
// so that EndViews releases exactly those.
void TCVPlugInProcessor::BeginViews(uint16_t profile)
{
    if (!(profile & rpLockViews))
        return;
    const int32_t count = PluginServices.DocumentCount ? PluginServices.DocumentCount() : 0;
    for (int32_t i = 0; i < count; ++i)
        if (TCVDocumentViewAccess* view = GetDocumentViewer(PluginServices.DocumentAt(i))) {
            view->BeginUpdate();
            m_LockedViews.push_back(view);
        }
}

void TCVPlugInProcessor::EndViews(uint16_t profile)
{
    if (!(profile & rpLockViews))
        return;
    // Only views of windows still open: a plug-in may have closed one.
    const int32_t count = PluginServices.DocumentCount ? PluginServices.DocumentCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        TCVDocumentViewAccess* view = GetDocumentViewer(PluginServices.DocumentAt(i));
        // A held pointer is compared, not followed, because its view may be gone. Each match gets
        // one EndUpdate and leaves the list; what remains afterwards belongs to closed windows and
        // is dropped.
        for (auto held = m_LockedViews.begin(); view != nullptr && held != m_LockedViews.end();) {
            if (*held == view) {
                view->EndUpdate();
                held = m_LockedViews.erase(held);
            } else {
                ++held;
            }
        }
    }
    m_LockedViews.clear();
}

void TCVPlugInProcessor::FinishUndo(bool failed, uint16_t profile)
{
    TCVPluginManager& manager = *PluginManager;
    std::unique_ptr<TCVPluginUndoItem> undo = manager.TakeUndoItem();
    if (!(profile & rpUndoStep) || undo == nullptr)
        return;
    if (failed) {
        // A failed run leaves the document as it was: what the run changed
        // was recorded before the change (the layers' pixels before the first
        // write, a rasterised text layer's properties), and is put back.
        if (m_Window != nullptr) {
            TCVUndoRedoItem& item = *undo->UndoItem;
            item.Apply(m_Window, nullptr, udStepBack);
            // A redraw is asked for just when the changed area is not empty; RefreshRestoredView
            // picks the flag up later.
            m_RestoredFailedRun = !IsEmptyUndoRect(item.ChangedRect());
        }
        return;
    }
    // A successful run that recorded nothing adds no step, and m_HistoryStep stays null.
    if ((manager.ChangeFlags() & pcUndoRecorded) && m_UndoManager != nullptr) {
        m_UndoManager->BeginStepWithItem(undo->Caption, 0, std::move(undo->UndoItem));
        m_HistoryStep = m_UndoManager->GetStep(m_UndoManager->CurrentIndex());
        m_UndoManager->EndStep();
    }
}

void TCVPlugInProcessor::RefreshRestoredView()
{
    if (!m_RestoredFailedRun)
        return;
    m_RestoredFailedRun = false;
    if (PluginServices.RefreshView)
        PluginServices.RefreshView(m_Window, 1);
}

void TCVPlugInProcessor::RestoreUnselected(uint16_t profile)
{
    TCVDocumentContext* context = ContextOf(m_Window);
    if (context == nullptr)
        return;
    const uint8_t flags = PluginManager->ChangeFlags();
    TFGESelection* selection = context->Selection;
    const bool hasSelection = selection != nullptr && selection->HasSelection();
    if ((flags & pcSelectionChanged) && hasSelection)
        selection->TrimToContent();
    // Putting pixels back needs a selection, a history step and the profile bit; pcDocumentCreated
    // or pcIteratorRan rules it out.
    if (!(profile & rpRestoreUnselected) || (flags & (pcDocumentCreated | pcIteratorRan)) || !hasSelection
        || m_HistoryStep == nullptr || m_HistoryStep->Item == nullptr)
        return;
    TCVLayer* layer = GetActiveLayer(context);
    if (layer == nullptr || layer->Kind() == kLayerKindGroup)
        return;
    auto* pixels = m_HistoryStep->Item->Facet<TCVUndoRedoBitmapLayerData>();
    // The snapshot holds the layer's pixels from before the run. None means this layer's pixels
    // were not recorded, so there is nothing to copy back.
    const TCVUndoBitmapLayerData* snapshot = pixels->GetEntry(pixels->IndexOfKey(BitmapLayerDataKey(layer->Id(), 0)));
    if (snapshot == nullptr || snapshot->Tiles == nullptr)
        return;
    std::unique_ptr<TCVCustomAreaIterator> iterator = CreateAreaIteratorForForm(PluginIteratorForm(m_Window), true);
    // asmOutside turns the selection round: the old pixels are written outside it, and the
    // plug-in's result inside stays.
    iterator->SetSelectionMode(asmOutside);
    iterator->IterateMap(layer->Bitmap(), &CopySnapshotBlock, snapshot->Tiles.get());
}

TCVAreaIteratorForm PluginIteratorForm(TCVDocumentWindowAccess* window)
{
    TCVAreaIteratorForm form;
    TCVDocumentContext* context = PluginWindowContext(window);
    if (context == nullptr)
        return form;
    form.Selection = context->Selection;
    form.HasViewer = GetDocumentViewer(window) != nullptr;
    // The callbacks hold the bare context pointer, so the form must not outlive the context.
    form.BeginViewUpdate = [context] { context->BeginUpdate(); };
    form.EndViewUpdate = [context] { context->EndUpdate(); };
    return form;
}

void TCVPlugInProcessor::UpdateModifiedState(uint16_t profile)
{
    if (m_Window == nullptr)
        return;
    // Sets the two lowest bits and keeps the others, so 4 becomes 7. With both profile bits set,
    // the clearing below wins.
    if (profile & rpMarkModified)
        m_Window->SetChangeFlags(uint8_t(m_Window->ChangeFlags() | 3));
    if (profile & rpClearModified) {
        m_Window->SetChangeFlags(0);
        // Saved: this step of the history is the clean one now.
        if (m_UndoManager != nullptr)
            m_UndoManager->MarkSaved();
    }
}

void TCVPlugInProcessor::UpdatePalettes(uint16_t profile)
{
    TCVDocumentWindowAccess* window = m_Window;
    if (profile & rpRefreshActive)
        window = PluginServices.ActiveDocument ? PluginServices.ActiveDocument() : nullptr;
    if (window == nullptr)
        return;
    if (PluginServices.RefreshView)
        PluginServices.RefreshView(window, 1);
    if (profile & rpValidateSelection)
        Run(PluginServices.ValidateSelection);
    const uint8_t c = PluginManager->ChangeFlags();
    // 23 is 19 plus bit 4. A changed selection alone makes 19 into 27, and pcImpasto on top makes
    // that 59.
    uint8_t palettes = (c & pcDocumentCreated) ? 23 : 19;
    if (c & (pcSelectionChanged | pcStoredSelection))
        palettes |= 8;
    if (c & pcImpasto)
        palettes |= 32;
    // Bit 8 of the change flags passes through unchanged. The base is 5, or 7 for a created
    // document, where pcDocumentMade adds nothing because bit 2 is already set.
    uint8_t detail = uint8_t(c & 8) | ((c & pcDocumentCreated) ? 7 : 5);
    if (c & pcDocumentMade)
        detail |= 2;
    if (c & pcSelectionChanged)
        detail |= 16;
    if (PluginServices.UpdatePalettes)
        PluginServices.UpdatePalettes(window, palettes, detail);
}

// Execute calls this after a successful run; the command number is not handed over, just the index
// and the profile.
void TCVPlugInProcessor::RecordRun(int32_t pluginIndex, uint16_t profile)
{
    if (PluginServices.RecordPluginRun)
        PluginServices.RecordPluginRun(pluginIndex, profile);
}
