/*
 * Combines several layers into one target layer and deletes the sources, and can remove or bake
 * relief data. Flattening and merging the visible layers add a target, hide it from the engine,
 * render the composite into it, delete the others and then show and activate it. Merging down and
 * merging a group draw the layers one by one through DrawLayerInto instead. Adding, growing and
 * deleting shift indexes or locations, so these are read again from the layer after such a step.
 */
#include "operations/LayerMergeLib.h"

#include "engine/AreaIteratorLib.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_ImageProjection.h"
#include "engine/FGE_Impasto.h"
#include "engine/FGE_TileTypes.h"
#include "foundation/LanguageManager.h"
#include "foundation/ProgressBarManager.h"
#include "operations/BitmapStretchingLib.h"
#include "operations/FillLayerLib.h"
#include "operations/ImageRenderLib.h"
#include "operations/PaintFormHelper.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

TFGERect UnionOf(const TFGERect& a, const TFGERect& b)
{
    // An empty rectangle still counts with its corner: joining {0, 0, 0, 0} with {20, 30, 120,
    // 130} gives {0, 0, 120, 130}.
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

bool IsGroupLayer(const TCVLayer* layer)
{
    return layer != nullptr && layer->Kind() == kLayerKindGroup;
}

void LeaveGroup(TCVLayer* layer)
{
    // A new layer may have joined the active layer's group when it was added. It must stand
    // outside before groups are deleted, because DeleteLayer refuses to remove the last group when
    // no layer lies outside a group.
    if (TCVGroupLayer* group = layer->ParentGroup())
        group->RemoveLayer(layer);
}

// Draws a layer's whole colour bitmap (with its blend mode and opacity) and
// its relief (blended) into the target layer at the offset.
void DrawLayerInto(TCVLayer* source, TCVLayer* target, int32_t dx, int32_t dy)
{
    TFGEBitmap* bitmap = source->Bitmap();
    const TFGERect at{dx, dy, dx + bitmap->Width(), dy + bitmap->Height()};
    CopyMapRect(bitmap, bitmap->GetBoundsRect(), target->Bitmap(), bitmap->BlendMode(), at);
    // Relief is drawn only when the target has relief too, so callers allocate it on the target
    // beforehand.
    if (source->HasImpasto() && target->HasImpasto())
        CopyMapRect(source->ReliefBitmap(), source->ReliefBitmap()->GetBoundsRect(), target->ReliefBitmap(), bmBlend,
                    at);
}

// Renders the composite (and, with relief data anywhere, the merged relief)
// into the target with the target itself left out.
void RenderCompositeInto(TCVDocumentContext* Form, TCVLayer* target)
{
    // Asked before the target gets relief of its own, which would otherwise count as relief in the
    // document.
    const bool relief = Form->Document->HasImpastoLayer();
    // The qualified call runs the base class's setter even if TCVLayer overrides it. FinishTarget
    // sets the flag again.
    target->TFGECustomLayer::SetVisible(false);
    if (relief)
        target->AllocateImpasto();
    RenderImageToBitmap(Form, target->Bitmap(), kRenderFreshComposite);
    if (relief)
        RenderImageToBitmap(Form, target->ReliefBitmap(), kRenderRelief);
}

// Deletes, from the top of the stack down, every layer but the kept one for
// which the test holds.
template <typename Test>
void DeleteLayersExcept(TCVDocumentContext* Form, const TCVLayer* kept, Test&& test)
{
    // Going downwards keeps the indexes still to be visited valid after each deletion. A group is
    // deleted without its children, which lie below it and are tested in their own turn.
    for (int32_t i = GetLayerCount(Form) - 1; i >= 0; --i) {
        TCVLayer* layer = GetLayer(Form, i);
        if (layer != nullptr && layer != kept && test(layer))
            DeleteLayer(Form, i, false);
    }
}

void FinishTarget(TCVDocumentContext* Form, TCVLayer* target)
{
    target->TFGECustomLayer::SetVisible(true);
    // The index is asked for only now, since deletions below the target have moved it.
    SetActiveLayerIndex(Form, target->GetIndex());
}

QString BackgroundName()
{
    return TranslateText(QStringLiteral("Hintergrund"));
}

// --- baking ------------------------------------------------------------------

struct TBakeJob {
    // One job is shared by all blocks and only read by them.
    TFGEBitmap* Relief = nullptr;
    TFGEImpasto Lighting;
};

void BakeBlock(const TFGERect& block, uint8_t* buffer, uint32_t format, void* userData)
{
    const auto* job = static_cast<const TBakeJob*>(userData);
    const int32_t width = block.Right - block.Left, height = block.Bottom - block.Top;
    const int32_t bpp = FormatBytesPerPixel(format);
    if (width > 0 && height > 0 && (bpp == 3 || bpp == 4)) {
        // Each block has its own relief buffer, so blocks on different threads share no scratch
        // memory. It is packed at three bytes per pixel without row padding.
        std::vector<uint8_t> relief(size_t(width) * size_t(height) * 3);
        // The read takes inclusive corners, hence the - 1: a block from 0 to 64 reads columns 0 to
        // 63.
        TileManagerReadRect(job->Relief->TileManager(), block.Left, block.Top, block.Right - 1, block.Bottom - 1,
                            relief.data(), std::ptrdiff_t(width) * 3);
        ShadePixelsByRelief(buffer, bpp, relief.data(), int64_t(width) * height, job->Lighting);
    }
    // Counted for skipped blocks as well, so the number of steps matches the total set before the
    // run.
    if (ProgressBarManager != nullptr)
        ProgressBarManager->Step();
}

}  // namespace

void FlattenImage(TCVDocumentContext* Form, uint32_t PaperColor)
{
    if (Form == nullptr || Form->Document == nullptr)
        return;
    TCVContextUpdateScope scope(Form);
    if (!AddBackgroundLayer(Form, BackgroundName(), PaperColor & 0xFFFFFFu))
        return;
    // The background was inserted at index 0, which pushed a former background to index 1. There
    // it no longer counts as the protected bottom layer and can be deleted.
    TCVLayer* target = GetLayer(Form, 0);
    if (target == nullptr)
        return;
    LeaveGroup(target);
    RenderCompositeInto(Form, target);
    DeleteLayersExcept(Form, target, [](TCVLayer*) { return true; });
    target->SetIndex(0);
    FinishTarget(Form, target);
}

bool CanMergeDown(const TCVDocumentContext* Form, int32_t Index)
{
    const TCVLayer* layer = GetLayer(Form, Index);
    if (layer == nullptr)
        return false;
    // A group merges its own children, so what lies below it does not matter.
    if (const auto* group = dynamic_cast<const TCVGroupLayer*>(layer); group && IsGroupLayer(layer))
        return group->ChildCount() > 0;
    const TCVLayer* below = Index > 0 ? GetLayer(Form, Index - 1) : nullptr;
    return below != nullptr && !IsGroupLayer(below) && below->GroupFlags() == layer->GroupFlags();
}

void MergeLayerDown(TCVDocumentContext* Form, int32_t Index)
{
    TCVLayer* upper = GetLayer(Form, Index);
    TCVLayer* lower = Index > 0 ? GetLayer(Form, Index - 1) : nullptr;
    // CanMergeDown also rejects a missing upper or lower layer, so both pointers can be used after
    // this test.
    if (IsGroupLayer(upper) || !CanMergeDown(Form, Index))
        return;
    TCVContextUpdateScope scope(Form);
    // Relief on either side: the lower layer carries relief from now on.
    if (upper->HasImpasto() && !lower->HasImpasto())
        lower->AllocateImpasto();
    const TFGERect u = RoundedLayerLocation(upper);
    TFGERect l = RoundedLayerLocation(lower);
    const TFGERect both = UnionOf(u, l);
    if (!(both == l)) {
        // The margins are how far the union reaches past each edge. With the lower layer at {0, 0,
        // 100, 100} and the upper at {-10, 5, 90, 105}, the union is {-10, 0, 100, 105} and the
        // margins are 10, 0, 0 and 5.
        GrowLayerBitmap(Form, Index - 1, {l.Left - both.Left, l.Top - both.Top, both.Right - l.Right,
                                          both.Bottom - l.Bottom});
        // Growing moves the lower layer's origin by the offset the growth reports, so the old
        // rectangle no longer fits.
        l = RoundedLayerLocation(lower);
    }
    DrawLayerInto(upper, lower, std::abs(u.Left - l.Left), std::abs(u.Top - l.Top));
    DeleteLayer(Form, upper->GetIndex(), false);
    SetActiveLayerIndex(Form, lower->GetIndex());
}

void MergeVisibleLayers(TCVDocumentContext* Form, uint32_t PaperColor)
{
    if (Form == nullptr || Form->Document == nullptr)
        return;
    TCVLayer* active = GetActiveLayer(Form);
    if (active == nullptr)
        return;
    TCVContextUpdateScope scope(Form);
    TCVLayer* target = nullptr;
    // The first test guarantees that layer 0 exists before its visibility is read.
    if (HasBackgroundLayer(Form) && GetLayer(Form, 0)->Visible()) {
        if (AddBackgroundLayer(Form, BackgroundName(), PaperColor & 0xFFFFFFu))
            target = GetLayer(Form, 0);
    } else {
        const QString name = active->Name();
        const uint32_t label = active->ColorLabel();
        // Inserted at the active index, the new layer takes that place and pushes the active layer
        // up by one.
        if (AddBitmapLayer(Form, name, Form->Document->Width(), Form->Document->Height(), pfRGBA, 0,
                           GetActiveLayerIndex(Form), 255, label, bmBlend, true))
            target = GetActiveLayer(Form);
        if (target != nullptr)
            LeaveGroup(target);
    }
    if (target == nullptr)
        return;
    RenderCompositeInto(Form, target);
    // The target is passed as the kept layer, so it survives whatever its visibility flag says.
    DeleteLayersExcept(Form, target, [](TCVLayer* layer) { return layer->Visible(); });
    FinishTarget(Form, target);
}

void MergeGroup(TCVDocumentContext* Form, int32_t Index)
{
    auto* group = dynamic_cast<TCVGroupLayer*>(GetLayer(Form, Index));
    if (group == nullptr || group->Kind() != kLayerKindGroup)
        return;
    TCVContextUpdateScope scope(Form);
    std::vector<TCVLayer*> children = group->Children();
    // Lower layers must be drawn first, because each child is blended over what is already there.
    std::sort(children.begin(), children.end(),
              [](const TCVLayer* a, const TCVLayer* b) { return a->GetIndex() < b->GetIndex(); });
    // The union always reaches the canvas origin.
    TFGERect area{0, 0, 0, 0};
    bool relief = false;
    for (TCVLayer* child : children) {
        // Children at {20, 30, 120, 130} and {-5, 40, 50, 90} give {-5, 0, 120, 130}, a bitmap of
        // 125 x 130. The first child is then drawn at offset 25, 30.
        area = UnionOf(area, RoundedLayerLocation(child));
        relief = relief || child->HasImpasto();
    }
    const int32_t width = area.Right - area.Left, height = area.Bottom - area.Top;
    if (!AddBitmapLayer(Form, group->Name(), width, height, pfRGBA, 0, Index, 255, group->ColorLabel(), bmBlend,
                        true))
        return;
    TCVLayer* target = GetActiveLayer(Form);
    if (target == nullptr)
        return;
    target->SetLocation({float(area.Left), float(area.Top), float(area.Right), float(area.Bottom)});
    // Needed before the group goes: as a member, the target would be deleted along with the
    // children.
    LeaveGroup(target);
    if (relief)
        target->AllocateImpasto();
    for (TCVLayer* child : children) {
        const TFGERect at = RoundedLayerLocation(child);
        DrawLayerInto(child, target, at.Left - area.Left, at.Top - area.Top);
    }
    // The new layer may have pushed the group up, so Index is not used again here.
    DeleteLayer(Form, group->GetIndex(), true);
    SetActiveLayerIndex(Form, target->GetIndex());
}

void RemoveLayerImpasto(TCVLayer* Layer)
{
    if (Layer == nullptr || !Layer->HasImpasto())
        return;
    TFGEBitmap* relief = Layer->ReliefBitmap();
    relief->BeginUpdate();
    // Only the size drops to zero; the relief format is kept.
    relief->SetSize(0, 0, relief->Format());
    relief->EndUpdate();
}

void BakeImpastoShading(TCVLayer* Layer, const TFGEImpasto* Lighting)
{
    if (Layer == nullptr || !Layer->HasImpasto() || Layer->Bitmap()->IsEmpty())
        return;
    // Each block reads the relief under its own rectangle.
    if (Layer->ReliefBitmap()->Width() != Layer->Bitmap()->Width() ||
        Layer->ReliefBitmap()->Height() != Layer->Bitmap()->Height())
        return;
    if (Lighting == nullptr)
        Lighting = CurrentImpasto.load();
    // Shading that is switched off leaves the colour pixels as they are.
    if (Lighting == nullptr || !Lighting->Enabled)
        return;
    // The model is captured once, so every block sees the same light even if
    // a view draws with another model meanwhile.
    TBakeJob job;
    job.Relief = Layer->ReliefBitmap();
    job.Lighting = *Lighting;
    const TFGEImpasto defaults;
    // Both lights are checked one at a time, so a single bad value does not discard the other.
    for (int i = 0; i < 2; ++i)
        if (!std::isfinite(job.Lighting.GetLight(i)))
            job.Lighting.SetLight(i, defaults.GetLight(i));
    TFGEBitmap* bitmap = Layer->Bitmap();
    bitmap->BeginUpdate();
    {
        // The whole layer is baked, whatever is selected.
        std::unique_ptr<TCVCustomAreaIterator> iterator = CreateAreaIterator(true);
        if (ProgressBarManager != nullptr) {
            ProgressBarManager->BeginProgress(-1);
            ProgressBarManager->SetStepCount(iterator->CountBlocksWhole(Layer, kAreaLayerBitmap));
        }
        // The job lives on this stack frame, so no block may use it after this method returns.
        iterator->IterateLayerWhole(Layer, BakeBlock, kAreaLayerBitmap, &job);
        if (ProgressBarManager != nullptr)
            ProgressBarManager->EndProgress();
    }
    bitmap->EndUpdate();
}
