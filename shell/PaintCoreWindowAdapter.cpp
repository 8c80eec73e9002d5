/*
 * Gives the brush engine a view of a document window through one adapter per window.
 * PaintCoreWindowOf finds or makes the adapter in a map keyed by the window's address, and the
 * window's destroyed signal removes it again. The adapter holds only the window pointer and asks
 * the window afresh at each call, so it keeps no copy of layer, view or document. Where view or
 * document is missing, the queries answer with neutral values.
 */
#include "shell/PaintCoreWindowAdapter.h"

#include "engine/FGE_Document.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "history/UndoRedoManager.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"

#include <QObject>

#include <map>
#include <memory>

namespace {

std::map<TPaintForm*, std::unique_ptr<TPaintFormPaintCoreWindow>>& Adapters()
{
    static std::map<TPaintForm*, std::unique_ptr<TPaintFormPaintCoreWindow>> adapters;
    return adapters;
}

void DropAdapter(TPaintForm* form)
{
    auto& adapters = Adapters();
    const auto found = adapters.find(form);
    if (found == adapters.end())
        return;
    // The engine is released before the erase below destroys the adapter it points at. An engine
    // working in another window is left alone.
    if (PaintCore != nullptr && PaintCore->Form == found->second.get()) {
        PaintCore->Form = nullptr;
        PaintCore->Layer = nullptr;
        PaintCore->UndoManager = nullptr;
    }
    adapters.erase(found);
}

}  // namespace

TCVLayer* TPaintFormPaintCoreWindow::ActiveLayer() { return GetActiveLayer(m_Form->Context()); }

int32_t TPaintFormPaintCoreWindow::ActiveLayerIndex() { return GetActiveLayerIndex(m_Form->Context()); }

TFGESelection* TPaintFormPaintCoreWindow::Selection()
{
    TFGERotableImageViewer* view = m_Form->Viewer();
    return view != nullptr ? view->Selection() : nullptr;
}

void TPaintFormPaintCoreWindow::GetDocumentSize(int32_t& width, int32_t& height)
{
    const TFGEDocument* document = m_Form->Document();
    width = document != nullptr ? document->Width() : 0;
    height = document != nullptr ? document->Height() : 0;
}

TRGBTriple TPaintFormPaintCoreWindow::PaperColor()
{
    const TCVPaperColor paper = m_Form->PaperColor();
    // The braces fill the triple in its field order of blue, green, red; swapping them would
    // exchange red and blue.
    return {paper.Blue, paper.Green, paper.Red};
}

double TPaintFormPaintCoreWindow::ViewerScale()
{
    TFGERotableImageViewer* view = m_Form->Viewer();
    return view != nullptr ? view->Scale() : 1.0;
}

void TPaintFormPaintCoreWindow::SetViewerNoBackground(bool value)
{
    if (TFGERotableImageViewer* view = m_Form->Viewer())
        view->SetNoBackground(value);
}

void TPaintFormPaintCoreWindow::SetSelectionOutlineVisible(bool visible)
{
    SeamRun(ShellSeams.Operations.SetSelectionOutlineVisible, m_Form, visible);
}

// The leading :: picks the free function; without it the method would name itself.
void TPaintFormPaintCoreWindow::ExtendLayerToCanvas(int32_t index) { ::ExtendLayerToCanvas(m_Form->Context(), index); }

TCVPaintCoreUndoLink* TPaintFormPaintCoreWindow::UndoLink() { return m_Form->UndoManager(); }

void TPaintFormPaintCoreWindow::UpdatePalettes(int32_t flags, int32_t rebuild)
{
    // Only the low eight bits of each value are passed on.
    UpdatePalettesForDocument(m_Form, uint8_t(flags), uint8_t(rebuild));
}

void TPaintFormPaintCoreWindow::UpdateImageRect(const TFGERect& rect)
{
    if (TFGERotableImageViewer* view = m_Form->Viewer())
        view->UpdateImageRect(rect);
}

TPaintFormPaintCoreWindow* PaintCoreWindowOf(TPaintForm* form)
{
    if (form == nullptr)
        return nullptr;
    auto& adapters = Adapters();
    auto& adapter = adapters[form];
    if (adapter == nullptr) {
        adapter = std::make_unique<TPaintFormPaintCoreWindow>(form);
        // When destroyed is emitted the window is already reduced to a QObject, so the pointer
        // serves only as the map key and must not be used as a window.
        QObject::connect(form, &QObject::destroyed, [form] { DropAdapter(form); });
    }
    return adapter.get();
}
