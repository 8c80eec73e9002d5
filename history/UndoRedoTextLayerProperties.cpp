#include "history/UndoRedoTextLayerProperties.h"

#include "history/DocumentWindowAccess.h"
#include "history/UndoLayerAccess.h"
#include "history/UndoRedoBitmapLayerData.h"
#include "history/UndoRedoBitmapLayerProperties.h"
#include "history/UndoRedoLayerDeletion.h"

namespace {

bool HoldsPixelsOf(const TCVUndoRedoItem* item, int32_t id)
{
    const auto* data = item ? item->Facet<TCVUndoRedoBitmapLayerData>() : nullptr;
    return data && data->IndexOfKey(BitmapLayerDataKey(id, kUndoColorBitmap)) >= 0;
}

}  // namespace

void TCVUndoRedoTextLayerProperties::AddLayer(TCVLayer* layer, uint8_t renderFlag)
{
    auto* text = dynamic_cast<TCVTextLayer*>(layer);
    if (!text || text->Kind() != kLayerKindText || IndexOfId(text->Id()) >= 0)
        return;
    FRenderFlag = renderFlag;
    const TFGEBitmap* bitmap = text->Bitmap();
    FEntries.push_back({text->Id(), text->Location(), static_cast<uint8_t>(bitmap->MasterAlpha()),
                        static_cast<uint8_t>(bitmap->BlendMode()), text->FontName(), text->FontSize(),
                        text->FontStyle(), text->AntiAliased(), text->TextColor(), text->Lines()});
}

int32_t TCVUndoRedoTextLayerProperties::IndexOfId(int32_t id) const
{
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].Id == id)
            return static_cast<int32_t>(i);
    return -1;
}

void TCVUndoRedoTextLayerProperties::RestoreEntry(TCVDocumentWindowAccess* window, int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(FEntries.size()))
        return;
    const TCVUndoTextLayerProperties& entry = FEntries[static_cast<size_t>(index)];
    TCVDocumentViewAccess* view = GetDocumentViewer(window);
    TCVLayer* layer = FindLayerById(window, entry.Id);
    if (!view || !layer || layer->Kind() == kLayerKindGroup)
        return;
    TCVViewUpdateBracket bracket(view);
    TFGEBitmap* bitmap = layer->Bitmap();
    bitmap->BeginUpdate();
    layer->SetLocation(entry.Location);
    bitmap->SetMasterAlpha(entry.Opacity);
    bitmap->SetBlendMode(static_cast<TFGEBlendMode>(entry.BlendMode));
    auto* text = dynamic_cast<TCVTextLayer*>(layer);
    if (text && text->Kind() == kLayerKindText) {
        text->SetFontName(entry.FontName);
        text->SetFontSize(entry.FontSize);
        text->SetFontStyle(entry.FontStyle);
        text->SetAntiAliased(entry.AntiAliased);
        text->SetTextColor(entry.Color);
        text->SetLines(entry.Lines);
        // A copy of the layer's pixels in the same step has brought back
        // exactly what the layer showed (a cropped text, for one); drawing
        // the text again would replace it.
        if (FRenderFlag == 1 && !HoldsPixelsOf(Owner(), entry.Id))
            text->RenderText();
    }
    bitmap->EndUpdate();
    AddChangedRect(RoundUndoRect(layer->Location()), true);
}

void TCVUndoRedoTextLayerProperties::Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest,
                                           int32_t direction)
{
    auto* saved = latest ? latest->Facet<TCVUndoRedoTextLayerProperties>() : nullptr;
    for (size_t i = 0; i < FEntries.size(); ++i) {
        // A layer whose place the newest state keeps with the bitmap-layer
        // properties (a text layer rasterised since) is saved already.
        if (saved && saved->IndexOfId(FEntries[i].Id) < 0 && !LayerDeletedByItem(Owner(), FEntries[i].Id)
            && latest->Facet<TCVUndoRedoBitmapLayerProperties>()->IndexOfId(FEntries[i].Id) < 0) {
            TCVLayer* layer = FindLayerById(window, FEntries[i].Id);
            // A text layer rasterised since keeps its place, opacity and
            // blend mode as a bitmap layer does.
            if (layer && layer->Kind() == kLayerKindBitmap) {
                latest->Facet<TCVUndoRedoBitmapLayerProperties>()->AddLayer(layer);
            } else {
                saved->AddLayer(layer, 1);
                // Its pixels too: they need not be what drawing its text
                // gives (a crop cuts them), and writing this step back may
                // draw the text over them.
                latest->Facet<TCVUndoRedoBitmapLayerData>()->AddLayer(layer, kUndoColorBitmap);
            }
        }
        if (WritesBack(direction))
            RestoreEntry(window, static_cast<int32_t>(i));
    }
}
