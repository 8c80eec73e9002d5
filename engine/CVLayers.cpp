/*
 * Implements the plain, text and group layers of a document, mainly the bookkeeping that ties
 * children to their groups. A child points to its parent and the group lists its children, so
 * AddLayer and RemoveLayer change both sides together. Visibility, colour label and expanded state
 * pass from a group to its children, and showing a child shows its group. Text layers hold their
 * text data and a renderer from a registered factory, and can be turned into bitmap layers and
 * back.
 */
#include "engine/CVLayers.h"

#include <algorithm>
#include <utility>

namespace {

TCVTextRendererFactory& RendererFactory()
{
    // A local static is built on first use, so a factory can be registered even during the
    // start-up of other static objects.
    static TCVTextRendererFactory factory;
    return factory;
}

// Blanks and control characters at both ends removed.
QString TrimControl(const QString& s)
{
    qsizetype first = 0;
    qsizetype last = s.size();
    // Strips everything up to U+0020, tabs and line breaks included, but leaves wider Unicode
    // blanks such as U+00A0. The bounds check makes an all-blank string come out empty.
    while (first < last && s.at(first).unicode() <= u' ')
        ++first;
    while (last > first && s.at(last - 1).unicode() <= u' ')
        --last;
    return s.mid(first, last - first);
}

}  // namespace

// Only text data created afterwards gets a renderer from the new factory; existing text layers
// keep what they have.
void SetTextRendererFactory(TCVTextRendererFactory factory) { RendererFactory() = std::move(factory); }

bool HasTextRendererFactory() { return static_cast<bool>(RendererFactory()); }

// --- TCVLayer ---------------------------------------------------------------

TFGECustomLayer* TCVLayer::Create(TFGELayerCollection* collection) { return Construct<TCVLayer>(collection); }

TCVLayer::~TCVLayer()
{
    // Leaves the group first, so that its child list does not keep a pointer to a destroyed layer.
    // When a derived destructor has already done so, the parent is null and this does nothing.
    LeaveParentGroup();
    BeginDestruction();
}

void TCVLayer::LeaveParentGroup()
{
    if (FParentGroup)
        FParentGroup->RemoveLayer(this);
}

void TCVLayer::SetVisible(bool value)
{
    if (value == Visible())
        return;
    // The qualified call below skips the group's own SetVisible, which would restore the
    // visibility of all its children.
    TFGECustomLayer::SetVisible(value);
    // Showing a child shows its group, but not the group's other children.
    if (value && (FGroupFlags & kGroupFlagChild) && FParentGroup)
        FParentGroup->TFGECustomLayer::SetVisible(true);
}

void TCVLayer::SetColorLabel(uint32_t value) { FColorLabel = value; }

// --- TCVTextLayer -----------------------------------------------------------

TFGECustomLayer* TCVTextLayer::Create(TFGELayerCollection* collection)
{
    return Construct<TCVTextLayer>(collection);
}

TCVTextLayer::TCVTextLayer()
{
    FKind = kLayerKindText;
    FCreatedKind = kLayerKindText;
    CreateTextData();
}

TCVTextLayer::~TCVTextLayer()
{
    LeaveParentGroup();
    BeginDestruction();
    FreeTextData();
}

void TCVTextLayer::CreateTextData()
{
    FTextData = std::make_unique<TTextData>();
    FTextData->FontName = QStringLiteral("Times New Roman");
    // Without a registered factory the layer still stores its text and font, but RenderText has
    // nothing to call.
    if (const auto& factory = RendererFactory())
        FTextData->Renderer = factory(this);
}

void TCVTextLayer::FreeTextData()
{
    // The renderer may still refer to the text while it lets go of the bitmap.
    if (FTextData)
        FTextData->Renderer.reset();
    FTextData.reset();
}

// Like the other text setters, this only stores the value: it is dropped when the layer has no
// text data, and drawing needs a separate RenderText.
void TCVTextLayer::SetFontName(const QString& value)
{
    if (FTextData)
        FTextData->FontName = value;
}

void TCVTextLayer::SetFontSize(int32_t value)
{
    if (FTextData)
        FTextData->FontSize = value;
}

void TCVTextLayer::SetFontStyle(uint8_t value)
{
    if (FTextData)
        FTextData->FontStyle = value;
}

void TCVTextLayer::SetAntiAliased(uint8_t value)
{
    if (FTextData)
        FTextData->AntiAliased = value;
}

void TCVTextLayer::SetTextColor(const TCVTextColor& value)
{
    if (FTextData)
        FTextData->TextColor = value;
}

void TCVTextLayer::SetLines(const QStringList& value)
{
    if (FTextData)
        FTextData->Lines = value;
}

void TCVTextLayer::RenderText()
{
    TCVTextLayerRenderer* renderer = Renderer();
    if (!renderer)
        return;
    renderer->Render();
    // Cleared only after a renderer has run; without one the flag keeps its value.
    FNeedsRender = 0;
}

void TCVTextLayer::SetTextState(uint8_t value)
{
    switch (value) {
    case 0:
        // Only a layer created as text and not yet a bitmap is converted. Its text, font and
        // renderer are discarded, so going back to state 1 starts with fresh text data.
        if (FCreatedKind == kLayerKindText && FKind != kLayerKindBitmap) {
            FKind = kLayerKindBitmap;
            FreeTextData();
        }
        break;
    case 1:
        FKind = kLayerKindText;
        if (!FTextData)
            CreateTextData();
        break;
    default: break;
    }
}

void TCVTextLayer::CaptionFromText()
{
    if (!FTextData || FTextData->Lines.isEmpty())
        return;
    QString caption;
    for (const QString& line : FTextData->Lines) {
        caption += TrimControl(line);
        caption += u' ';
        // Stops collecting once the text is longer than the limit, so a long text is not joined in
        // full.
        if (caption.size() > kCaptionLength)
            break;
    }
    // Trimmed again, because each line adds a blank and the cut may fall right after one. The
    // lines " Red " and "Car" give "Red Car" if the limit allows.
    FName = TrimControl(caption.left(kCaptionLength));
}

// --- TCVGroupLayer ----------------------------------------------------------

TFGECustomLayer* TCVGroupLayer::Create(TFGELayerCollection* collection)
{
    return Construct<TCVGroupLayer>(collection);
}

TCVGroupLayer::TCVGroupLayer()
{
    FKind = kLayerKindGroup;
    FCreatedKind = kLayerKindGroup;
}

TCVGroupLayer::~TCVGroupLayer()
{
    // Children are released, not deleted: each loses its parent and flags. Taking the last one
    // each time shortens the list until it is empty.
    while (!FChildren.empty())
        RemoveLayer(FChildren.back());
    LeaveParentGroup();
    BeginDestruction();
}

void TCVGroupLayer::SetVisible(bool value)
{
    if (value == Visible())
        return;
    TFGECustomLayer::SetVisible(value);
    if (FChildren.empty())
        return;
    if (value) {
        // A copy: a child's handler must not disturb the walk.
        const std::vector<TCVLayer*> children = FChildren;
        for (size_t p = 0; p < children.size(); ++p) {
            // Restores what hiding the group saved: children shown, hidden, shown come back
            // exactly so. When adding or moving a child has cleared the list, every child is
            // shown.
            const bool shown = FSavedVisibility.empty() || p >= FSavedVisibility.size() || FSavedVisibility[p];
            children[p]->SetVisible(shown);
        }
    } else {
        FSavedVisibility.assign(FChildren.size(), false);
        const std::vector<TCVLayer*> children = FChildren;
        for (size_t p = 0; p < children.size(); ++p) {
            // The state must be read before the child is hidden, or every entry would be false.
            FSavedVisibility[p] = children[p]->Visible();
            children[p]->SetVisible(false);
        }
    }
}

void TCVGroupLayer::SetColorLabel(uint32_t value)
{
    TCVLayer::SetColorLabel(value);
    for (auto it = FChildren.rbegin(); it != FChildren.rend(); ++it)
        (*it)->SetColorLabel(value);
}

void TCVGroupLayer::SetExpanded(bool value)
{
    if (value == FExpanded)
        return;
    FExpanded = value;
    // Each direct child carries a copy of the group's expanded state in its flags; AddLayer sets
    // the same bit for newcomers.
    for (TCVLayer* child : FChildren) {
        if (value)
            child->FGroupFlags |= kGroupFlagExpanded;
        else
            child->FGroupFlags &= static_cast<uint8_t>(~kGroupFlagExpanded);
    }
}

void TCVGroupLayer::AddLayer(TCVLayer* layer)
{
    if (!layer)
        return;
    // A group never holds itself or a group above it: labels and visibility
    // would run round the loop for ever.
    for (const TCVLayer* g = this; g; g = g->FParentGroup)
        if (g == layer)
            return;
    // A layer has one parent at most. Adding a layer that is already in this group moves it to the
    // end of the list.
    if (layer->FParentGroup)
        layer->FParentGroup->RemoveLayer(layer);
    layer->FGroupFlags = FExpanded ? (kGroupFlagChild | kGroupFlagExpanded) : kGroupFlagChild;
    layer->FParentGroup = this;
    FChildren.push_back(layer);
    layer->SetColorLabel(FColorLabel);
    // Saved visibility is matched to children by position, so it no longer fits once the list
    // changes.
    FSavedVisibility.clear();
}

void TCVGroupLayer::RemoveLayer(TCVLayer* layer)
{
    if (!layer)
        return;
    auto it = std::find(FChildren.begin(), FChildren.end(), layer);
    if (it != FChildren.end())
        FChildren.erase(it);
    layer->FGroupFlags = 0;
    layer->FParentGroup = nullptr;
}

int32_t TCVGroupLayer::IndexOfLayer(const TCVLayer* layer) const
{
    auto it = std::find(FChildren.begin(), FChildren.end(), layer);
    return it == FChildren.end() ? -1 : static_cast<int32_t>(it - FChildren.begin());
}

void TCVGroupLayer::MoveEntry(int32_t from, int32_t to)
{
    // The caller must pass a valid from, which also guarantees a child and thus a valid clamp
    // range. The target is the final position: moving A in [A, B, C] from 0 to 2 gives [B, C, A].
    to = std::clamp(to, 0, ChildCount() - 1);
    if (to != from) {
        TCVLayer* layer = FChildren[static_cast<size_t>(from)];
        FChildren.erase(FChildren.begin() + from);
        FChildren.insert(FChildren.begin() + to, layer);
    }
    FSavedVisibility.clear();
}

void TCVGroupLayer::MoveLayer(TCVLayer* layer, int32_t newPosition)
{
    const int32_t p = IndexOfLayer(layer);
    if (p < 0)
        return;
    MoveEntry(p, newPosition);
}

void TCVGroupLayer::SyncChildOrder(TCVLayer* layer)
{
    const int32_t p = IndexOfLayer(layer);
    if (p < 0)
        return;
    const int32_t c = layer->GetIndex();
    const int32_t g = GetIndex();
    // Child position 0 belongs directly below the group in the layer stack, position 1 one lower,
    // and so on. With the group at index 5, a child at index 3 belongs at position 5 - 3 - 1 = 1.
    if (g - c != p + 1)
        MoveEntry(p, g - c - 1);
}

void TCVGroupLayer::OffsetChildIndices(int32_t delta)
{
    // Walks a copy, so the loop stays valid even if an index change leads to a reordering of the
    // children.
    const std::vector<TCVLayer*> children = FChildren;
    for (TCVLayer* child : children)
        child->SetIndex(child->GetIndex() + delta);
}

int32_t TCVGroupLayer::LowestIndex() const
{
    int32_t lowest = GetIndex();
    for (auto it = FChildren.rbegin(); it != FChildren.rend(); ++it) {
        const int32_t index = (*it)->GetIndex();
        // Negative indices are skipped. With no lower child, the group's own index is the answer.
        if (index >= 0 && index < lowest)
            lowest = index;
    }
    return lowest;
}

TFGEFloatRect TCVGroupLayer::GetChildrenBounds() const
{
    const auto empty = [](const TFGEFloatRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; };
    TFGEFloatRect result{0.0f, 0.0f, 0.0f, 0.0f};
    for (auto it = FChildren.rbegin(); it != FChildren.rend(); ++it) {
        const TFGEFloatRect& r = (*it)->Location();
        if (empty(r))
            continue;
        // An empty result means that no child has counted yet, so the first non-empty one is taken
        // as it is; otherwise the origin would be drawn into the bounds. {10, 10, 20, 20} and {15,
        // 5, 30, 18} give {10, 5, 30, 20}.
        if (empty(result)) {
            result = r;
        } else {
            result.Left = std::min(result.Left, r.Left);
            result.Top = std::min(result.Top, r.Top);
            result.Right = std::max(result.Right, r.Right);
            result.Bottom = std::max(result.Bottom, r.Bottom);
        }
    }
    return result;
}
