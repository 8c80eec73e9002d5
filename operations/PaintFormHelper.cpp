/*
 * Adds, finds, changes, moves, duplicates and deletes the layers of a document context, and checks
 * memory and size limits before commands. Index 0 is the bottom layer, and an RGB layer there is
 * the background. A group's children lie directly below the group layer, and the placement and
 * move routines choose their indexes to keep it so. Changes to the stack run inside an update
 * scope. Most routines accept a context without a document, because lookups go through LayersOf
 * and GetLayer, which return null then.
 */
#include "operations/PaintFormHelper.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Composite.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Selection.h"
#include "engine/FGE_Utils.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "operations/ColorFormatConversionLib.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

// The hooks may stay unset, and each is tested before it is called. Without them there is no
// active document to estimate for, memory counts as sufficient and errors are not shown.
std::function<TCVDocumentContext*()> ActiveDocumentContextHook;
std::function<int64_t()> AvailableMemoryHook;
std::function<void(const QString& text)> ShowErrorMessageHook;

namespace {

// Shared by all documents, so ids are unique across them and not just within one.
std::atomic<int32_t> LayerIdCounter{0};

// Given to a new background layer; other new layers start without locks.
constexpr uint8_t kAllLocks = kLayerLockPosition | kLayerLockTransparency | kLayerLockAll;

// The view's update bracket around one change.
using TUpdateScope = TCVContextUpdateScope;

TFGELayerCollection* LayersOf(const TCVDocumentContext* form)
{
    // Null for a missing context as well as a missing document, so callers need just one test.
    return form && form->Document ? form->Document->Layers() : nullptr;
}

TCVGroupLayer* AsGroup(TCVLayer* layer)
{
    // The kind is checked before the cast, so null means either no layer or a layer that is not
    // acting as a group.
    return layer && layer->Kind() == kLayerKindGroup ? dynamic_cast<TCVGroupLayer*>(layer) : nullptr;
}

bool IsGroup(const TCVLayer* layer) { return layer && layer->Kind() == kLayerKindGroup; }

// A non-group layer that belongs to no group.
bool IsOutsideAnyGroup(const TCVLayer* layer) { return layer && !IsGroup(layer) && !layer->ParentGroup(); }

void ShowError(const QString& source)
{
    // The source text is German and serves as the translation key.
    if (ShowErrorMessageHook)
        ShowErrorMessageHook(TranslateText(source));
}

// Fields every created non-group layer starts with.
void InitLayer(TCVLayer* layer, const QString& name, uint8_t locks, uint32_t colorLabel, int32_t width,
               int32_t height)
{
    layer->SetName(name);
    layer->SetVisible(true);
    layer->SetLocks(locks);
    layer->SetColorLabel(colorLabel);
    layer->SetScaled(true);
    // The location is kept as edges, not as position and size, so Right and Bottom must match the
    // bitmap's width and height.
    layer->SetLocation({0.0f, 0.0f, float(width), float(height)});
    layer->SetId(NextLayerId());
}

// Where a new bitmap or text layer goes with IntoActiveGroup: the group it
// joins (none for no group) and the index it is moved to.
struct TPlacement {
    TCVGroupLayer* Group = nullptr;
    // A negative index leaves the layer where the collection adds it.
    int32_t Index = -1;
};

// Has to run before the layer is added, because it reasons with the indexes and the count as they
// are before the insertion.
TPlacement PlaceIntoActiveGroup(const TCVDocumentContext* form, int32_t index, bool intoActiveGroup)
{
    TPlacement place{nullptr, index};
    if (!intoActiveGroup)
        return place;
    TCVLayer* active = GetActiveLayer(form);
    if (!active)
        return place;
    if (TCVGroupLayer* group = AsGroup(active)) {
        // An expanded group takes the layer as its topmost child.
        if (group->Expanded()) {
            place.Group = group;
            // Inserting at the group's own index pushes the group up. With children at 3 and 4 and
            // the group at 5, the new layer takes 5 and the group moves to 6.
            place.Index = group->GetIndex();
        }
        // A collapsed active group does not take the layer; the requested index then applies
        // without any group.
        return place;
    }
    // The active layer's group, when the new layer lands inside its block:
    // a member placed anywhere else would break the rule that a group's
    // children lie directly below it.
    if (TCVGroupLayer* group = active->ParentGroup()) {
        const int32_t count = GetLayerCount(form);
        const int32_t landing = index < 0 ? count : std::min(index, count);
        // The group's own index is included, since landing there means directly below the group
        // once it is pushed up. For a block from 3 to 5, landings 3, 4 and 5 join, while 6 stays
        // outside.
        if (landing >= group->LowestIndex() && landing <= group->GetIndex())
            place.Group = group;
    }
    return place;
}

void JoinGroup(TCVGroupLayer* group, TCVLayer* layer)
{
    if (!group->Expanded())
        group->SetExpanded(true);
    group->AddLayer(layer);
    // The layer must already have its final index, because the child order is brought in line with
    // the layer order here.
    group->SyncChildOrder(layer);
}

// Runs build inside the update scope and turns any exception into false. The scope is closed on
// both paths, so a failed build does not leave the view locked in an update.
template <typename Build>
bool BuildLayer(TCVDocumentContext* form, Build&& build)
{
    TUpdateScope scope(form);
    try {
        build();
        return true;
    } catch (...) {
        return false;
    }
}

TCVLayer* AddBitmapLayerImpl(TCVDocumentContext* form, const QString& name, int32_t width, int32_t height,
                             uint8_t colorType, TFGEColor fillColor, int32_t index, uint8_t opacity,
                             uint32_t colorLabel, TFGEBlendMode blendMode, bool intoActiveGroup, bool& ok)
{
    TCVLayer* result = nullptr;
    const TPlacement place = PlaceIntoActiveGroup(form, index, intoActiveGroup);
    // Fetched before the build raises LayerCounter, otherwise the number in the default name would
    // be one too high.
    const QString layerName = name.isEmpty() ? GetDefaultLayerName(form) : name;
    ok = BuildLayer(form, [&] {
        auto* layer = LayersOf(form)->Add<TCVLayer>();
        result = layer;
        // Moved before the layer joins a group, since JoinGroup relies on the index.
        if (place.Index >= 0)
            layer->SetIndex(place.Index);
        InitLayer(layer, layerName, 0, colorLabel, width, height);
        TFGEBitmap* bitmap = layer->Bitmap();
        bitmap->SetSize(width, height, colorType);
        bitmap->SetMasterAlpha(opacity);
        bitmap->SetBlendMode(blendMode);
        // Zero means no fill, not black. Black needs alpha bits: 0xFF000000 fills RGBA with opaque
        // black, and in RGB the mask cuts it down to 0. Other formats are not filled.
        if (fillColor != 0) {
            if (colorType == pfRGB)
                bitmap->FillRGB(fillColor & 0xFFFFFFu);
            else if (colorType == pfRGBA)
                bitmap->FillRGBA(fillColor);
        }
        ++form->LayerCounter;
        if (place.Group)
            JoinGroup(place.Group, layer);
    });
    // With a negative index the topmost layer becomes active, which is where the new layer was
    // appended.
    SetActiveLayerIndex(form, place.Index);
    return result;
}

TCVTextLayer* AddTextLayerImpl(TCVDocumentContext* form, const QString& name, int32_t index, uint8_t opacity,
                               uint32_t colorLabel, TFGEBlendMode blendMode, bool intoActiveGroup, bool& ok)
{
    TCVTextLayer* result = nullptr;
    const TPlacement place = PlaceIntoActiveGroup(form, index, intoActiveGroup);
    const QString layerName = name.isEmpty() ? GetDefaultLayerName(form) : name;
    ok = BuildLayer(form, [&] {
        auto* layer = LayersOf(form)->Add<TCVTextLayer>();
        result = layer;
        if (place.Index >= 0)
            layer->SetIndex(place.Index);
        InitLayer(layer, layerName, 0, colorLabel, 0, 0);
        TFGEBitmap* bitmap = layer->Bitmap();
        // The bitmap starts at 0 x 0, since there is no text to size it by yet; callers that set
        // text render it themselves.
        bitmap->SetSize(0, 0, pfRGBA);
        bitmap->SetMasterAlpha(opacity);
        bitmap->SetBlendMode(blendMode);
        ++form->LayerCounter;
        if (place.Group)
            JoinGroup(place.Group, layer);
    });
    SetActiveLayerIndex(form, place.Index);
    return result;
}

TCVGroupLayer* AddGroupLayerImpl(TCVDocumentContext* form, const QString& name, int32_t index,
                                 uint32_t colorLabel, bool intoActiveGroup, bool& ok)
{
    TCVGroupLayer* result = nullptr;
    if (intoActiveGroup)
        if (TCVLayer* active = GetActiveLayer(form); active && !IsGroup(active) && active->ParentGroup())
            index = active->ParentGroup()->GetIndex() + 1;
    const QString groupName = name.isEmpty() ? GetDefaultGroupName(form) : name;
    ok = BuildLayer(form, [&] {
        auto* group = LayersOf(form)->Add<TCVGroupLayer>();
        result = group;
        if (index >= 0)
            group->SetIndex(index);
        group->SetName(groupName);
        // A new group starts expanded, and PlaceIntoActiveGroup adds new layers only to an
        // expanded active group.
        group->SetExpanded(true);
        group->SetVisible(true);
        group->SetColorLabel(colorLabel);
        group->SetId(NextLayerId());
        ++form->GroupCounter;
    });
    SetActiveLayerIndex(form, index);
    return result;
}

// The group layer and its children, lowest index first.
std::vector<TCVLayer*> BlockOf(TCVGroupLayer* group)
{
    std::vector<TCVLayer*> members(group->Children().begin(), group->Children().end());
    members.push_back(group);
    // Sorted by index because MoveMembers depends on ascending order.
    std::sort(members.begin(), members.end(),
              [](const TCVLayer* a, const TCVLayer* b) { return a->GetIndex() < b->GetIndex(); });
    return members;
}

// Moves every member by delta; the member nearest the destination goes first,
// so that a contiguous block stays contiguous.
void MoveMembers(const std::vector<TCVLayer*>& ascending, int32_t delta)
{
    if (delta > 0) {
        // A block at 2, 3, 4 moved by 2 goes 4 to 6, then 3 to 5, then 2 to 4. Starting with the
        // lowest would put it among members that have not moved yet.
        for (auto it = ascending.rbegin(); it != ascending.rend(); ++it)
            (*it)->SetIndex((*it)->GetIndex() + delta);
    } else if (delta < 0) {
        for (TCVLayer* member : ascending)
            member->SetIndex(member->GetIndex() + delta);
    }
}

// The lowest index of the block a layer belongs to: a group's own block, the
// block of the group that holds it, or the layer alone.
int32_t LowestIndexOfBlock(TCVLayer* layer)
{
    // A position taken from here never splits a group, because it lies below the whole block.
    if (TCVGroupLayer* group = AsGroup(layer))
        return group->LowestIndex();
    if (TCVGroupLayer* parent = layer->ParentGroup())
        return parent->LowestIndex();
    return layer->GetIndex();
}

// A change of a non-group layer inside the view's bracket; groups have no
// locks or blend mode of their own.
template <typename Change>
void ChangeNonGroupLayer(TCVDocumentContext* form, int32_t index, Change&& change)
{
    // A bad index and a group are both ignored silently, before the view is told of an update.
    TCVLayer* layer = GetLayer(form, index);
    if (!layer || IsGroup(layer))
        return;
    TUpdateScope scope(form);
    change(layer);
}

TCVLayer* DuplicateSource(TCVDocumentContext* form, TCVLayer* source, bool withProperties,
                          TCVGroupLayer* newParent);

void CopyTextData(const TCVTextLayer* from, TCVTextLayer* to)
{
    to->SetFontName(from->FontName());
    to->SetFontSize(from->FontSize());
    to->SetFontStyle(from->FontStyle());
    to->SetAntiAliased(from->AntiAliased());
    to->SetTextColor(from->TextColor());
    // Only the settings are copied; the caller renders the text afterwards.
    to->SetLines(from->Lines());
}

void TakeProperties(const TCVLayer* source, TCVLayer* copy, TCVGroupLayer* newParent)
{
    // The name is built from the source, so "Ebene 1" becomes "Ebene 1 Kopie" when the text is not
    // translated.
    copy->SetName(FormatMessageText(TranslateText(QStringLiteral("%s Kopie")), {source->Name()}));
    copy->SetWarningMark(source->WarningMark());
    if (const TCVGroupLayer* group = dynamic_cast<const TCVGroupLayer*>(source); group && IsGroup(source)) {
        auto* copyGroup = static_cast<TCVGroupLayer*>(copy);
        copyGroup->SetColorLabel(source->ColorLabel());
        copyGroup->SetExpanded(group->Expanded());
        copyGroup->SetVisible(group->Visible());
        // The rest concerns parent, blend mode, opacity and locks, which are handled for non-group
        // layers only.
        return;
    }
    // The copy of a group's child belongs to the copy of the group.
    TCVGroupLayer* parent = newParent ? newParent : source->ParentGroup();
    // Skipped when the copy already landed in the right group, so it is not added twice.
    if (parent && copy->ParentGroup() != parent) {
        parent->AddLayer(copy);
        parent->SyncChildOrder(copy);
    }
    copy->SetColorLabel(source->ColorLabel());
    copy->Bitmap()->SetBlendMode(source->Bitmap()->BlendMode());
    copy->Bitmap()->SetMasterAlpha(source->Bitmap()->MasterAlpha());
    // The background's locks are not passed on, because its copy is an ordinary layer that can be
    // moved and erased. A text layer passes its locks on whatever its format.
    if (source->Kind() == kLayerKindText || source->Bitmap()->Format() != pfRGB)
        copy->SetLocks(source->Locks());
}

TCVLayer* DuplicateSource(TCVDocumentContext* form, TCVLayer* source, bool withProperties,
                          TCVGroupLayer* newParent)
{
    const int32_t index = source->GetIndex();
    TCVLayer* copy = nullptr;
    bool ok = false;
    switch (source->Kind()) {
    case kLayerKindBitmap: {
        TFGEBitmap* bitmap = source->Bitmap();
        const uint8_t colorType = bitmap->Format();
        // Created with a default name, full opacity and normal blending; TakeProperties replaces
        // these if asked. Placing goes by the active layer's group, not the source's.
        copy = AddBitmapLayerImpl(form, QString(), bitmap->Width(), bitmap->Height(), colorType, 0, index + 1, 255,
                                  0, bmBlend, true, ok);
        if (!copy)
            return nullptr;
        copy->SetLocation(source->Location());
        // Both bitmaps have the same size and format at this point, and the format is converted
        // only after the tiles are shared.
        ShareAllTiles(bitmap, copy->Bitmap());
        if (source->HasImpasto()) {
            copy->AllocateImpasto();
            ShareAllTiles(source->ReliefBitmap(), copy->ReliefBitmap());
        }
        // A copy is a normal transparent layer: the background's RGB becomes
        // BGRA. Grey has no pair routine; it is made opaque grey so that the
        // copy keeps its pixels.
        if (colorType == pfGray)
            ConvertBitmapColorTypeWith(copy->Bitmap(), pfRGBA, SpanBlendTable[pfGray][pfRGBA][bmRaw]);
        else if (colorType < pfRGBA)
            ConvertBitmapColorType(copy->Bitmap(), pfRGBA);
        break;
    }
    case kLayerKindText: {
        TCVTextLayer* text = AddTextLayerImpl(form, QString(), index + 1, 255, 0, bmBlend, true, ok);
        if (!text)
            return nullptr;
        copy = text;
        copy->SetLocation(source->Location());
        if (const auto* sourceText = dynamic_cast<const TCVTextLayer*>(source))
            CopyTextData(sourceText, text);
        // Rendered after all text settings are in place, since the new bitmap is still empty.
        text->RenderText();
        break;
    }
    case kLayerKindGroup: {
        TCVGroupLayer* group = AddGroupLayerImpl(form, QString(), index + 1, 0, true, ok);
        if (!group)
            return nullptr;
        copy = group;
        const auto* sourceGroup = dynamic_cast<const TCVGroupLayer*>(source);
        if (sourceGroup) {
            // Lowest child first: each copy lands as the new group's topmost
            // child, so the copies end in the original order.
            const std::vector<TCVLayer*> children = sourceGroup->Children();
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                // Each child's copy moves the active index, so the new group is activated again.
                // As it is expanded, the next copy is placed directly below it, whatever index is
                // requested.
                SetActiveLayerIndex(form, group->GetIndex());
                TCVLayer* child = DuplicateSource(form, *it, withProperties, group);
                // Catches a copy that was placed outside the new group.
                if (child && child->ParentGroup() != group) {
                    group->AddLayer(child);
                    group->SyncChildOrder(child);
                }
            }
        }
        break;
    }
    default: return nullptr;
    }
    // For a group this comes after its children are copied. Taking over a collapsed state earlier
    // would stop the new group from accepting them.
    if (withProperties)
        TakeProperties(source, copy, newParent);
    return copy;
}

}  // namespace

// --- TCVDocumentContext -------------------------------------------------------

void TCVDocumentContext::BeginUpdate()
{
    // Brackets may nest. The hook runs at each level, not just the outermost, so its receiver has
    // to count as well.
    ++FUpdateCount;
    if (OnBeginViewUpdate)
        OnBeginViewUpdate();
}

void TCVDocumentContext::EndUpdate()
{
    // The count never drops below zero, yet the hook is still called for an unmatched end.
    if (FUpdateCount > 0)
        --FUpdateCount;
    if (OnEndViewUpdate)
        OnEndViewUpdate();
}

// Returns the value before the increment, so the first id is 0. The atomic step gives two callers
// different ids.
int32_t NextLayerId() { return LayerIdCounter.fetch_add(1); }

// --- creation -------------------------------------------------------------------

bool AddBackgroundLayer(TCVDocumentContext* Form, const QString& Name, TFGEColor Color)
{
    if (!LayersOf(Form))
        return false;
    const QString layerName = Name.isEmpty() ? GetDefaultLayerName(Form) : Name;
    TFGEDocument* document = Form->Document;
    const bool ok = BuildLayer(Form, [&] {
        auto* layer = document->Layers()->Add<TCVLayer>();
        // Inserting at 0 moves every existing layer up by one, so indexes held by callers are out
        // of date afterwards.
        layer->SetIndex(0);
        InitLayer(layer, layerName, kAllLocks, 0, document->Width(), document->Height());
        TFGEBitmap* bitmap = layer->Bitmap();
        // The RGB format is what makes HasBackgroundLayer recognise this layer, so it must not be
        // changed to one with alpha.
        bitmap->SetSize(document->Width(), document->Height(), pfRGB);
        bitmap->SetMasterAlpha(255);
        bitmap->SetBlendMode(bmBlend);
        bitmap->FillRGB(Color & 0xFFFFFFu);
        ++Form->LayerCounter;
    });
    // Set directly and regardless of the result, as the background belongs at the bottom in either
    // case.
    document->SetActiveLayerIndex(0);
    return ok;
}

bool AddBitmapLayer(TCVDocumentContext* Form, const QString& Name, int32_t Width, int32_t Height,
                    uint8_t ColorType, TFGEColor FillColor, int32_t Index, uint8_t Opacity, uint32_t ColorLabel,
                    TFGEBlendMode BlendMode, bool IntoActiveGroup)
{
    if (!LayersOf(Form))
        return false;
    bool ok = false;
    AddBitmapLayerImpl(Form, Name, Width, Height, ColorType, FillColor, Index, Opacity, ColorLabel, BlendMode,
                       IntoActiveGroup, ok);
    return ok;
}

bool AddTextLayer(TCVDocumentContext* Form, const QString& Name, int32_t Index, uint8_t Opacity,
                  uint32_t ColorLabel, TFGEBlendMode BlendMode, bool IntoActiveGroup)
{
    if (!LayersOf(Form))
        return false;
    bool ok = false;
    AddTextLayerImpl(Form, Name, Index, Opacity, ColorLabel, BlendMode, IntoActiveGroup, ok);
    return ok;
}

bool AddGroupLayer(TCVDocumentContext* Form, const QString& Name, int32_t Index, uint32_t ColorLabel,
                   bool IntoActiveGroup)
{
    if (!LayersOf(Form))
        return false;
    bool ok = false;
    AddGroupLayerImpl(Form, Name, Index, ColorLabel, IntoActiveGroup, ok);
    return ok;
}

QString GetDefaultLayerName(const TCVDocumentContext* Form)
{
    const int32_t counter = Form ? Form->LayerCounter : 0;
    TCVLayer* bottom = GetLayer(Form, 0);
    const bool backgroundCounted = bottom && bottom->Bitmap()->Format() == pfRGB;
    // The background is counted in LayerCounter but not in the numbering. With a background and a
    // counter of 1 the name is "Ebene 1"; without one the same counter gives "Ebene 2".
    return TranslateText(QStringLiteral("Ebene")) + QLatin1Char(' ') +
           QString::number(backgroundCounted ? counter : counter + 1);
}

QString GetDefaultGroupName(const TCVDocumentContext* Form)
{
    const int32_t counter = Form ? Form->GroupCounter : 0;
    // Counts groups ever added through AddGroupLayerImpl, not those present, since deleting a
    // group does not lower the counter.
    return TranslateText(QStringLiteral("Gruppe")) + QLatin1Char(' ') + QString::number(counter + 1);
}

// --- lookup -------------------------------------------------------------------

int32_t GetLayerCount(const TCVDocumentContext* Form)
{
    const TFGELayerCollection* layers = LayersOf(Form);
    // -1 means no document and 0 an empty one, so callers that need a layer test for <= 0.
    return layers ? layers->GetCount() : -1;
}

int32_t GetActiveLayerIndex(const TCVDocumentContext* Form)
{
    return Form && Form->Document ? Form->Document->ActiveLayerIndex() : -1;
}

void SetActiveLayerIndex(TCVDocumentContext* Form, int32_t Index)
{
    if (!Form || !Form->Document)
        return;
    const int32_t count = GetLayerCount(Form);
    // With four layers, -1 and 9 both select index 3. The inner max keeps the upper bound of the
    // clamp from falling below its lower bound when there are no layers.
    Form->Document->SetActiveLayerIndex(Index < 0 ? count - 1 : std::clamp(Index, 0, std::max(count - 1, 0)));
}

TCVLayer* GetActiveLayer(const TCVDocumentContext* Form)
{
    return GetLayer(Form, GetActiveLayerIndex(Form));
}

TCVLayer* GetLayer(const TCVDocumentContext* Form, int32_t Index)
{
    const TFGELayerCollection* layers = LayersOf(Form);
    // Any index may be passed in, including the -1 that GetActiveLayerIndex returns without a
    // document; the answer is null then.
    if (!layers || Index < 0 || Index >= layers->GetCount())
        return nullptr;
    return dynamic_cast<TCVLayer*>(layers->GetItem(Index));
}

int32_t GetLayerKind(const TCVDocumentContext* Form, int32_t Index)
{
    const TCVLayer* layer = GetLayer(Form, Index);
    // -1 stands for no layer at this index.
    return layer ? layer->Kind() : -1;
}

bool HasBackgroundLayer(const TCVDocumentContext* Form)
{
    const TCVLayer* bottom = GetLayer(Form, 0);
    // The group test comes first, so that a group at the bottom is not judged by its bitmap.
    return bottom && !IsGroup(bottom) && bottom->Bitmap()->Format() == pfRGB;
}

bool CanMoveLayerDown(const TCVDocumentContext* Form, int32_t Index)
{
    const TCVLayer* layer = GetLayer(Form, Index);
    if (layer == nullptr)
        return false;
    // The lowest index a layer may occupy: 1 above a background, otherwise 0.
    const int32_t bottom = HasBackgroundLayer(Form) ? 1 : 0;
    if (const auto* group = dynamic_cast<const TCVGroupLayer*>(layer); group && IsGroup(layer))
        return group->LowestIndex() > bottom;
    // A child can step down even at the lowest allowed index, because the step takes it out of its
    // group without changing its index.
    return Index > bottom || (layer->GroupFlags() & kGroupFlagChild) != 0;
}

bool CanMoveLayerUp(const TCVDocumentContext* Form, int32_t Index)
{
    const TCVLayer* layer = GetLayer(Form, Index);
    if (layer == nullptr || Index >= GetLayerCount(Form) - 1)
        return false;
    // Groups and layers without a bitmap may move; an RGB layer is kept in place as the
    // background.
    return IsGroup(layer) || layer->Bitmap() == nullptr || layer->Bitmap()->Format() != pfRGB;
}

int32_t CountLayersOfKind(const TCVDocumentContext* Form, int32_t What)
{
    const TFGELayerCollection* layers = LayersOf(Form);
    if (!layers)
        return 0;
    int32_t count = 0;
    for (TFGECustomLayer* item : layers->Items()) {
        const auto* layer = dynamic_cast<const TCVLayer*>(item);
        if (!layer)
            continue;
        // Selectors 0 to 2 count by kind. 3 and 4 split the non-group layers into those inside and
        // outside a group, so together they give the number of all non-group layers. Other values
        // count nothing.
        switch (What) {
        case 0: count += layer->Kind() == kLayerKindBitmap; break;
        case 1: count += layer->Kind() == kLayerKindText; break;
        case 2: count += IsGroup(layer); break;
        case 3: count += !IsGroup(layer) && layer->ParentGroup() != nullptr; break;
        case 4: count += IsOutsideAnyGroup(layer); break;
        default: break;
        }
    }
    return count;
}

bool HasTextLayer(const TCVDocumentContext* Form) { return CountLayersOfKind(Form, 1) > 0; }

// --- changes ------------------------------------------------------------------

void SetLayerVisible(TCVDocumentContext* Form, int32_t Index, bool Visible)
{
    TCVLayer* layer = GetLayer(Form, Index);
    // Groups are accepted here, unlike in the lock and blend mode setters.
    if (!layer || layer->Kind() > kLayerKindGroup)
        return;
    TUpdateScope scope(Form);
    layer->SetVisible(Visible);
}

void SetGroupExpanded(TCVDocumentContext* Form, int32_t Index, bool Expanded)
{
    TCVGroupLayer* group = AsGroup(GetLayer(Form, Index));
    if (!group)
        return;
    TUpdateScope scope(Form);
    group->SetExpanded(Expanded);
}

void SetLayerFlags(TCVDocumentContext* Form, int32_t Index, uint8_t Flags)
{
    ChangeNonGroupLayer(Form, Index, [Flags](TCVLayer* layer) { layer->SetLocks(Flags); });
}

void SetLayerBlendMode(TCVDocumentContext* Form, int32_t Index, TFGEBlendMode Mode)
{
    ChangeNonGroupLayer(Form, Index, [Mode](TCVLayer* layer) { layer->Bitmap()->SetBlendMode(Mode); });
}

bool CanDeleteLayer(const TCVDocumentContext* Form, int32_t Index)
{
    const TCVLayer* layer = GetLayer(Form, Index);
    if (!layer)
        return false;
    if (layer->Kind() == kLayerKindGroup)
        // The last group stays while it holds every layer there is.
        return !(CountLayersOfKind(Form, 2) == 1 && CountLayersOfKind(Form, 4) == 0);
    // The background and the only remaining layer cannot be deleted.
    return !((Index == 0 && HasBackgroundLayer(Form)) || GetLayerCount(Form) == 1);
}

void DeleteLayer(TCVDocumentContext* Form, int32_t Index, bool WithChildren)
{
    TCVLayer* layer = GetLayer(Form, Index);
    // The group is judged before any child is removed, so a refused deletion leaves its children
    // in place.
    if (!layer || !CanDeleteLayer(Form, Index))
        return;
    TUpdateScope scope(Form);
    if (TCVGroupLayer* group = AsGroup(layer)) {
        if (WithChildren) {
            // Works on a copy of the list, because deleting a child can change the group's own
            // list.
            const std::vector<TCVLayer*> children = group->Children();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                DeleteLayer(Form, (*it)->GetIndex(), WithChildren);
            // Each deleted child lowers the group's index: with children at 3 and 4, a group at 5
            // now sits at 3.
            Index = group->GetIndex();
        }
    }
    LayersOf(Form)->Delete(Index);
}

int32_t MoveLayer(TCVDocumentContext* Form, int32_t FromIndex, int32_t ToIndex, bool Jump)
{
    TCVLayer* layer = GetLayer(Form, FromIndex);
    if (!layer)
        return -1;
    // Jump has no meaning for a group, which always moves past whole blocks.
    if (IsGroup(layer))
        return MoveGroupLayer(Form, FromIndex, ToIndex);
    return MoveNonGroupLayer(Form, FromIndex, ToIndex, Jump);
}

int32_t MoveGroupLayer(TCVDocumentContext* Form, int32_t FromIndex, int32_t ToIndex)
{
    TCVGroupLayer* group = AsGroup(GetLayer(Form, FromIndex));
    if (!group)
        return -1;
    TUpdateScope scope(Form);
    const int32_t count = GetLayerCount(Form);
    ToIndex = std::clamp(ToIndex, 0, count - 1);
    if (ToIndex > FromIndex) {
        if (FromIndex >= count - 1)
            return FromIndex;
        // Over a whole group's block: the target is its group layer.
        TCVLayer* target = GetLayer(Form, ToIndex);
        // A target inside another group is replaced by that group's layer, so the two blocks do
        // not mix. With this group at 2 and another covering 3 to 5, target 3 becomes 5 and the
        // block moves up by 3.
        if (!IsGroup(target) && target->ParentGroup())
            ToIndex = target->ParentGroup()->GetIndex();
        MoveMembers(BlockOf(group), ToIndex - FromIndex);
        return group->GetIndex();
    }
    const int32_t lowest = group->LowestIndex();
    if (lowest <= 0)
        return group->GetIndex();
    // A target inside the group's own block would not move it, so the layer just below the block
    // is used. For a block from 3 to 5, ToIndex 4 becomes 2.
    ToIndex = std::min(ToIndex, lowest - 1);
    // The whole block lands with its lowest member on the lowest member of
    // the target's block; never below the background.
    const int32_t position = LowestIndexOfBlock(GetLayer(Form, ToIndex));
    if (position <= 0 && HasBackgroundLayer(Form))
        return group->GetIndex();
    // If the layer at 2 belongs to a group whose lowest child is at 1, a block from 3 to 5 moves
    // by 1 - 3 = -2 and ends at 1 to 3.
    MoveMembers(BlockOf(group), position - lowest);
    return group->GetIndex();
}

int32_t MoveNonGroupLayer(TCVDocumentContext* Form, int32_t FromIndex, int32_t ToIndex, bool Jump)
{
    TCVLayer* layer = GetLayer(Form, FromIndex);
    if (!layer || IsGroup(layer))
        return -1;
    TUpdateScope scope(Form);
    const int32_t count = GetLayerCount(Form);
    ToIndex = std::clamp(ToIndex, 0, count - 1);
    TCVLayer* target = GetLayer(Form, ToIndex);
    TCVGroupLayer* own = layer->ParentGroup();
    // The group the target stands for: the target itself or the one that holds it, null for a
    // loose layer.
    TCVGroupLayer* targetGroup = IsGroup(target) ? AsGroup(target) : target->ParentGroup();
    const auto leaveGroup = [&] {
        if (own)
            own->RemoveLayer(layer);
    };

    if (ToIndex > FromIndex) {
        if (FromIndex >= count - 1)
            return FromIndex;
        // Upward within the own block: reaching the group layer leaves the group, anything below
        // it just changes the order.
        if (own && targetGroup == own) {
            if (target == own) {
                // Out of the group, directly above it.
                leaveGroup();
                layer->SetIndex(ToIndex);
            } else {
                layer->SetIndex(ToIndex);
                // The index alone does not reorder the group's child list, so the two are brought
                // in line.
                own->SyncChildOrder(layer);
            }
        } else if (!IsGroup(target) && target->ParentGroup()) {
            // Into another group: a jump lands above the target, a step
            // stays and becomes the group's lowest child.
            layer->SetIndex(Jump ? ToIndex : ToIndex - 1);
            JoinGroup(target->ParentGroup(), layer);
        } else if (!IsGroup(target)) {
            // The target is a loose layer, so the moved layer ends outside any group too.
            leaveGroup();
            layer->SetIndex(ToIndex);
        } else if (!Jump) {
            // Directly below the group's block, as its lowest child.
            TCVGroupLayer* group = AsGroup(target);
            // Taking the layer out from below shifts the block down by one, hence - 1. For a block
            // from 3 to 5 and a layer at 1, the layer lands at 2 and the block stays at 3 to 5.
            layer->SetIndex(group->LowestIndex() - 1);
            JoinGroup(group, layer);
        } else {
            leaveGroup();
            layer->SetIndex(ToIndex);
        }
        return layer->GetIndex();
    }

    const bool background = HasBackgroundLayer(Form);
    // There is no index left to go to, so the only possible change is leaving the group.
    if (FromIndex <= 0) {
        // At the bottom inside a group: out of the group, in place.
        if (own && !background)
            leaveGroup();
        return layer->GetIndex();
    }
    // A child heading for the bottom leaves its group first; a step does just that and keeps the
    // index.
    if (ToIndex == 0 && own && (background || IsOutsideAnyGroup(target))) {
        leaveGroup();
        // To the bottom, but never below the background.
        if (Jump)
            layer->SetIndex(background ? 1 : 0);
    } else if (ToIndex == 0 && background) {
        // Nothing goes below the background.
    } else if (!IsGroup(target) && target->ParentGroup() && target->ParentGroup() != own) {
        // The index is set before joining, so the new group orders its children by the final
        // position.
        layer->SetIndex(ToIndex);
        JoinGroup(target->ParentGroup(), layer);
    } else if (IsOutsideAnyGroup(target)) {
        const bool wasInGroup = own != nullptr;
        leaveGroup();
        // A step out of a group lands above the loose target. A child at 3 stepping towards 2
        // stays at 3 but is loose, and the next step takes it to 2. A jump goes to the target at
        // once.
        layer->SetIndex(wasInGroup && !Jump ? ToIndex + 1 : ToIndex);
    } else if (IsGroup(target) && (!own || Jump)) {
        // Directly below the group: its topmost child.
        layer->SetIndex(ToIndex);
        JoinGroup(AsGroup(target), layer);
    } else if (IsGroup(target)) {
        // A step from one group towards another leaves the first in place.
        leaveGroup();
    } else if (own && target == own) {
        leaveGroup();
        layer->SetIndex(own->GetIndex() + 1);
    } else if (own && target->ParentGroup() == own) {
        layer->SetIndex(ToIndex);
        own->SyncChildOrder(layer);
    }
    return layer->GetIndex();
}

int32_t DuplicateLayer(TCVDocumentContext* Form, int32_t Index, bool WithProperties)
{
    const int32_t count = GetLayerCount(Form);
    if (count <= 0)
        return -1;
    // An index outside the stack is clamped, so a negative one duplicates the bottom layer.
    TCVLayer* source = GetLayer(Form, std::clamp(Index, 0, count - 1));
    if (!source)
        return -1;
    TUpdateScope scope(Form);
    TCVLayer* copy = DuplicateSource(Form, source, WithProperties, nullptr);
    // The copy's index is read at the end, since adding children below a copied group moves the
    // group up.
    return copy ? copy->GetIndex() : -1;
}

void ExtendLayerToCanvas(TCVDocumentContext* Form, int32_t Index)
{
    TCVLayer* layer = GetLayer(Form, Index);
    if (!layer || layer->Kind() != kLayerKindBitmap)
        return;
    // Worked out in 64 bits, so that position plus size cannot overflow for layers lying far
    // outside the canvas.
    const int64_t L = int64_t(std::nearbyint(double(layer->Location().Left)));
    const int64_t T = int64_t(std::nearbyint(double(layer->Location().Top)));
    const int64_t W = layer->Bitmap()->Width(), H = layer->Bitmap()->Height();
    const int64_t docW = Form->Document->Width(), docH = Form->Document->Height();
    // Nothing to do when the layer already reaches or passes all four canvas edges.
    if (!(W + L < docW || H + T < docH || T > 0 || L > 0))
        return;
    const auto margin = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, INT32_MAX)); };
    // On a 1000 x 800 canvas, a 600 x 500 layer at (100, -50) gets margins of 100 left, 0 top, 300
    // right and 350 bottom. The top stays 0 because the layer already reaches past that edge.
    GrowLayerBitmap(Form, Index,
                    TFGERect{margin(L), margin(T), margin(docW - (W + L)), margin(docH - (H + T))});
}

void GrowLayerBitmap(TCVDocumentContext* Form, int32_t Index, const TFGERect& Margins)
{
    TCVLayer* layer = GetLayer(Form, Index);
    if (!layer || layer->Kind() != kLayerKindBitmap)
        return;
    TUpdateScope scope(Form);
    TFGEBitmap* bitmap = layer->Bitmap();
    // Noted before growing, because the bitmap is no longer empty afterwards. An empty layer has
    // no pixels to hold in place, so its location and relief are left alone.
    const bool wasEmpty = bitmap->IsEmpty();
    const QPoint offset = GrowBitmapByTiles(bitmap, Margins.Left, Margins.Top, Margins.Right, Margins.Bottom);
    if (wasEmpty)
        return;
    const TFGEFloatRect& old = layer->Location();
    // The old pixels moved right and down by the offset inside the bitmap, so the layer moves left
    // and up by as much and the picture stays put. Both values are taken before SetLocation, as
    // old refers to the layer's own location.
    const float left = old.Left - float(offset.x()), top = old.Top - float(offset.y());
    layer->SetLocation({left, top, left + float(bitmap->Width()), top + float(bitmap->Height())});
    // Relief grows by the same margins, so that it stays aligned with the colour pixels.
    if (!layer->ReliefBitmap()->IsEmpty())
        GrowBitmapByTiles(layer->ReliefBitmap(), Margins.Left, Margins.Top, Margins.Right, Margins.Bottom);
}

void RasterizeTextLayer(TCVDocumentContext* Form, int32_t Index)
{
    auto* text = dynamic_cast<TCVTextLayer*>(GetLayer(Form, Index));
    // The class alone is not enough: a text layer object may have a kind other than text and is
    // skipped then.
    if (!text || text->Kind() != kLayerKindText)
        return;
    TUpdateScope scope(Form);
    text->SetTextState(0);
}

void RasterizeAllTextLayers(TCVDocumentContext* Form)
{
    const int32_t count = GetLayerCount(Form);
    if (count <= 0)
        return;
    // One outer scope encloses the scopes of the single layers; layers that are not text are
    // skipped by the called routine.
    TUpdateScope scope(Form);
    for (int32_t i = 0; i < count; ++i)
        RasterizeTextLayer(Form, i);
}

// --- guards -------------------------------------------------------------------

int64_t EstimateMemoryForCommand(int32_t What, int64_t Amount)
{
    TCVDocumentContext* form = ActiveDocumentContextHook ? ActiveDocumentContextHook() : nullptr;
    const TFGEDocument* document = form ? form->Document : nullptr;
    // Widened before multiplying, since the product of two large sides does not fit into 32 bits.
    const auto area = [](const TFGEBitmap* b) { return int64_t(b->Width()) * int64_t(b->Height()); };
    switch (What) {
    case 0:
    case 1: {
        const TCVLayer* layer = GetActiveLayer(form);
        if (!layer)
            return 0;
        // Amount replaces the layer's own bytes per pixel here. A 1000 x 800 RGBA layer with
        // relief of the same size needs 3,200,000 + 2,400,000 = 5,600,000 bytes.
        const int64_t bytesPerPixel = Amount != 0 ? Amount : layer->Bitmap()->BytesPerPixel();
        int64_t bytes = bytesPerPixel * area(layer->Bitmap());
        if (layer->HasImpasto())
            bytes += area(layer->ReliefBitmap()) * 3;
        return bytes;
    }
    case 2: return Amount;
    case 3: {
        const TFGESelection* selection = form ? form->Selection : nullptr;
        // The selection mask is counted at one byte per pixel.
        return selection && selection->HasSelection() ? area(selection->Mask()) : 0;
    }
    case 4: {
        // Amount is the number of the saved selection here, not a quantity.
        const TFGEBitmap* mask =
            form && form->SavedSelectionMask ? form->SavedSelectionMask(int32_t(Amount)) : nullptr;
        return mask ? area(mask) * mask->BytesPerPixel() : 0;
    }
    case 5:
        if (!document)
            return 0;
        // Amount is again bytes per pixel, with 3 assumed when it is 0.
        return (Amount != 0 ? Amount : 3) * int64_t(document->Width()) * int64_t(document->Height());
    case 6: {
        const TCVLayer* layer = GetActiveLayer(form);
        // One byte for each pixel of the active layer, whatever its format.
        return layer ? area(layer->Bitmap()) : 0;
    }
    default: return 0;
    }
}

bool HasMemoryForCommand(int32_t What, int64_t Amount)
{
    if (!AvailableMemoryHook)
        return true;
    // The need must be strictly smaller than what is available. An estimate of 0, as for a missing
    // layer, passes as soon as any memory is free.
    return EstimateMemoryForCommand(What, Amount) < AvailableMemoryHook();
}

bool CheckMemoryForCommand(int32_t What, int64_t Amount)
{
    // Use this variant where the user should be told; HasMemoryForCommand answers without a
    // message.
    if (HasMemoryForCommand(What, Amount))
        return true;
    ShowError(QStringLiteral("Der Befehl konnte nicht ausgeführt werden, weil nicht genügend Arbeitsspeicher (RAM) "
                             "vorhanden ist."));
    return false;
}

bool CheckDocumentSize(int32_t Width, int32_t Height)
{
    // Both limits are inclusive, and each side is checked on its own, not the area.
    if (Width >= 1 && Width <= kMaxDocumentSide && Height >= 1 && Height <= kMaxDocumentSide)
        return true;
    ShowError(QStringLiteral("Der Befehl konnte nicht ausgeführt werden, weil das Dokument zu groß ist."));
    return false;
}

TFGERect RoundedLayerLocation(const TCVLayer* Layer)
{
    // Layer must not be null. Each edge is rounded separately with ties to even, so the rounded
    // width can differ from the bitmap's: Left 0.5 and Right 11.5 become 0 and 12, which makes 12
    // out of 11.
    const TFGEFloatRect& l = Layer->Location();
    return {int32_t(std::nearbyint(l.Left)), int32_t(std::nearbyint(l.Top)), int32_t(std::nearbyint(l.Right)),
            int32_t(std::nearbyint(l.Bottom))};
}
