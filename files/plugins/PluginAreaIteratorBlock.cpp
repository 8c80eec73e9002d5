/*
 * Runs a plug-in's routine block by block over the pixels of a layer, or over a rendered composite
 * of the document. Process resolves the layer handle to a layer, window and context, records undo,
 * sets the progress count and starts an area iterator; the iterator calls CallPluginBlock, which
 * runs the routine on a guarded copy of the block. A TPluginBlockCall on the stack of Process
 * links the two and carries the fault flag back. The entry points reach the plug-in as numbered
 * slots of a table.
 */
#include "files/plugins/PluginAreaIteratorBlock.h"

#include "engine/AreaIteratorLib.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "files/plugins/PluginBlockHolder.h"
#include "files/plugins/PluginDocumentBlock.h"
#include "files/plugins/PluginFaultGuard.h"
#include "files/plugins/PluginLayerBlock.h"
#include "files/plugins/PluginLoader.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "files/plugins/ProcessPlugInLib.h"
#include "foundation/ProgressBarManager.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoRedoBitmapLayerData.h"
#include "history/UndoRedoItem.h"
#include "operations/ImageRenderLib.h"
#include "operations/PaintFormHelper.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace {

template<class F>
CVPluginRoutine Routine(F* f)
{
    return reinterpret_cast<CVPluginRoutine>(f);
}

// The plug-in's routine and data, handed through the iterator. A fault in
// the routine or a write past its block buffer stops the plug-in's work: the
// blocks that follow are left as they are.
struct TPluginBlockCall
{
    CVIteratorBlockFunc Routine;
    void* UserData;
    // Atomic because the iterator may run blocks on several threads at once. Blocks already past
    // the test when it is set still run their routine.
    std::atomic<bool> Faulted {false};
};

// The routine gets a copy of the block with guard space behind it, which is
// checked when the routine returns; only an intact copy goes back.
void CallPluginBlock(const TFGERect& block, uint8_t* buffer, uint32_t format, void* data)
{
    auto* call = static_cast<TPluginBlockCall*>(data);
    if (call->Faulted.load())
        return;
    // Right and Bottom are exclusive: a full 64 x 64 block at 4 bytes a pixel takes 16384 bytes.
    const size_t bytes = size_t(block.Right - block.Left) * size_t(block.Bottom - block.Top)
                         * size_t(FormatBytesPerPixel(format));
    // One buffer for each thread, kept between calls, so parallel blocks do not share memory and
    // later blocks of the same size need no allocation.
    thread_local std::vector<uint8_t> guarded;
    guarded.resize(bytes + kPluginBufferGuardBytes);
    std::memcpy(guarded.data(), buffer, bytes);
    FillPluginBufferGuard(guarded.data(), bytes);
    const int32_t rect[4] = {block.Left, block.Top, block.Right, block.Bottom};
    int signal = 0;
    const bool clean = RunGuardedPluginCall(
        [&] { call->Routine(rect, guarded.data(), int32_t(format), call->UserData); }, &signal);
    // The guard is checked only after the routine returned normally. On either failure the
    // iterator's buffer keeps the pixels it came with.
    if (!clean || !PluginBufferGuardIntact(guarded.data(), bytes)) {
        call->Faulted.store(true);
        return;
    }
    std::memcpy(buffer, guarded.data(), bytes);
}

int32_t Process(const char* errorName, const void* layerHandle, int32_t flags, CVIteratorBlockFunc routine,
                void* userData, bool withSelection)
{
    return GuardedPluginCall(errorName, int32_t(-1), [&] {
        int32_t documentId = -1;
        TCVLayer* layer = PluginHandleLayer(layerHandle, &documentId);
        // A result of -2 means that no block was processed because of the handle, the routine, the
        // document or its size; -1 stands for a fault.
        if (layer == nullptr || routine == nullptr)
            return int32_t(-2);
        TCVDocumentWindowAccess* window = FindPluginDocumentWindow(documentId);
        TCVDocumentContext* context = PluginWindowContext(window);
        if (context == nullptr || context->Document == nullptr)
            return int32_t(-2);
        TCVViewUpdateBracket bracket(GetDocumentViewer(window));
        std::unique_ptr<TCVCustomAreaIterator> iterator =
            CreateAreaIteratorForForm(PluginIteratorForm(window), (flags & kIteratorManyThreads) != 0);
        // Both bits start set and each flag takes one away: output-only leaves write, input-only
        // leaves read, and both flags together leave neither.
        uint8_t access = kAreaAccessRead | kAreaAccessWrite;
        if (flags & kIteratorOutputOnly)
            access &= uint8_t(~kAreaAccessRead);
        if (flags & kIteratorInputOnly)
            access &= uint8_t(~kAreaAccessWrite);
        iterator->SetAccess(access);

        // Halving moves kIteratorColor (2) to 1 and kIteratorRelief (4) to 2, so flags of 7 give 7
        // / 2 = 3, which asks for both.
        const uint32_t layerFlags = uint32_t(flags / 2) & 3;
        // The layer must enter the undo item before the first block runs, or the snapshot would
        // already hold filtered pixels.
        if (TCVPluginUndoItem* undo = PluginManager->UndoItem(); undo != nullptr && !(flags & kIteratorNoUndo)) {
            auto* pixels = undo->UndoItem->Facet<TCVUndoRedoBitmapLayerData>();
            if (flags & kIteratorColor)
                pixels->AddLayer(layer, 0);
            if (flags & kIteratorRelief)
                pixels->AddLayer(layer, 1);
        }
        // A progress display that is already active keeps its own step count. Otherwise 10 blocks
        // in two passes are announced as 20 steps.
        if (ProgressBarManager != nullptr && !ProgressBarManager->Active()) {
            ProgressBarManager->BeginProgress(-1);
            const int32_t blocks = withSelection ? iterator->CountBlocks(layer, layerFlags)
                                                 : iterator->CountBlocksWhole(layer, layerFlags);
            ProgressBarManager->SetStepCount(blocks * ((flags & kIteratorTwoPasses) ? 2 : 1));
        }

        TPluginBlockCall call;
        call.Routine = routine;
        call.UserData = userData;
        if (flags & kIteratorComposite) {
            TFGEDocument* document = context->Document;
            // The size is checked before the bitmap is allocated. The routine then works on this
            // temporary bitmap, which is freed at the end of the branch; the layer itself is not
            // handed to the iterator here.
            if (!PluginNewSizeAllowed(document->Width(), document->Height(), 1, 4))
                return int32_t(-2);
            auto composite = std::make_unique<TFGEBitmap>();
            composite->SetSize(document->Width(), document->Height(), pfRGBA);
            composite->FillRGBA(0);
            RenderImageToBitmap(context, composite.get(), kRenderFreshComposite);
            if (withSelection)
                iterator->IterateMap(composite.get(), &CallPluginBlock, &call);
            else
                iterator->IterateBitmap(composite.get(), &CallPluginBlock, &call);
        } else if (withSelection) {
            iterator->IterateLayer(layer, &CallPluginBlock, layerFlags, &call);
        } else {
            iterator->IterateLayerWhole(layer, &CallPluginBlock, layerFlags, &call);
        }
        // Ends the iterator while call still exists. Left to the end of the scope, call would be
        // destroyed first, as it is declared later.
        iterator.reset();
        PluginManager->SetChangeFlags(uint8_t(PluginManager->ChangeFlags() | pcIteratorRan | pcUndoRecorded));
        if (call.Faulted.load()) {
            // The plug-in's call ends as a fault whatever it returns.
            PluginLoaderStaticData.CallFaulted = true;
            PluginReportCallbackError(QString::fromLatin1(errorName) + QStringLiteral(": the block routine failed"));
            return int32_t(-1);
        }
        return int32_t(0);
    });
}

int32_t ProcessNoSel(const void* layer, int32_t flags, CVIteratorBlockFunc routine, void* userData)
{
    return Process("Plugin_AreaIterator_ProcessNoSel", layer, flags, routine, userData, false);
}

int32_t ProcessWidthSel(const void* layer, int32_t flags, CVIteratorBlockFunc routine, void* userData)
{
    return Process("Plugin_AreaIterator_ProcessWidthSel", layer, flags, routine, userData, true);
}

int32_t StepProgress()
{
    // Called from the iterator's worker threads: the progress manager's step
    // is safe there.
    if (ProgressBarManager != nullptr)
        ProgressBarManager->Step();
    return 0;
}

} // namespace

CVPluginBlockHeader* BuildAreaIteratorBlock()
{
    // The operation constants must lie within 1 to 3, since SetPluginBlockOperation ignores a slot
    // outside the table without reporting it.
    CVPluginBlockHeader* table = NewPluginBlockTable(3);
    SetPluginBlockOperation(table, CV_ITERATOR_PROCESS_NO_SEL, Routine(&ProcessNoSel));
    SetPluginBlockOperation(table, CV_ITERATOR_PROCESS_WITH_SEL, Routine(&ProcessWidthSel));
    SetPluginBlockOperation(table, CV_ITERATOR_STEP_PROGRESS, Routine(&StepProgress));
    return table;
}
