/*
 * Keeps an ordered list of layers, reports changes to it, and gives layers their position and
 * affine parameters. Membership is driven from the layer's side: a factory builds the object and
 * SetCollection enters it in the list, while destruction runs through BeginDestruction, which
 * takes it out again. List edits are bracketed by BeginUpdate and EndUpdate, so nested edits end
 * in one OnChange when the shared count returns to 0. Parameter setters only store values and
 * notify; the matrix follows when RebuildMatrix is called.
 */
#include "engine/FGE_Layers.h"

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Collection.h"

#include <algorithm>
#include <string>

// --- TFGEAffineTransformationEx ---------------------------------------------

void TFGEAffineTransformationEx::PrepareTransform()
{
    TFGEAffineTransformation::PrepareTransform();
    // InvertMatrix works in place, so it gets a copy and the forward matrix stays as it is.
    FInverseFloat = FMatrix;
    InvertMatrix(FInverseFloat);
}

// --- TFGELayerCollection ----------------------------------------------------

TFGELayerCollection::TFGELayerCollection(TFGECustomImage* owner) : FOwner(owner) {}

TFGELayerCollection::~TFGELayerCollection()
{
    // No notification leaves a collection that is being destroyed.
    FUpdateCount = 1;
    // Starting from 1, the bracket in Clear goes to 2 and back to 1, so EndUpdate does not reach 0
    // and OnChange stays silent.
    Clear();
}

// The factory enters the layer in FItems through SetCollection; pushing the result here as well
// would list it twice.
TFGECustomLayer* TFGELayerCollection::Add(TFGELayerClass layerClass) { return layerClass(this); }

// The destructor removes the list entry itself. GetItem uses at(), so an index outside the list,
// negative ones included, throws before anything is freed.
void TFGELayerCollection::Delete(int32_t index) { delete GetItem(index); }

void TFGELayerCollection::Clear()
{
    // Each dying layer calls RemoveLayer, which has its own bracket; this outer one merges those
    // notices into one. It fires even when the list was already empty.
    BeginUpdate();
    fge_collection::DeleteAll(FItems);
    EndUpdate();
}

void TFGELayerCollection::Assign(const TFGELayerCollection* source)
{
    if (!source)
        fge_collection::CannotAssign("nil", "TFGELayerCollection");
    // Clearing first would free the very layers that are to be copied.
    if (source == this)
        return;
    BeginUpdate();
    try {
        Clear();
        for (const TFGECustomLayer* from : source->FItems) {
            TFGECustomLayer* layer = Add(from->LayerClass());
            layer->Assign(from);
        }
    } catch (...) {
        // Without this the count would stay raised and later edits would go unreported. The old
        // layers are gone by now, and those added so far, including one whose Assign threw,
        // remain.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TFGELayerCollection::EndUpdate()
{
    // An unmatched call is ignored, so the count cannot go negative and swallow a later bracket.
    if (FUpdateCount <= 0)
        return;
    if (--FUpdateCount == 0)
        Changed();
}

void TFGELayerCollection::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TFGELayerCollection::InsertLayer(TFGECustomLayer* layer)
{
    // With no outer bracket the count goes 0, 1, 0 and the insertion is reported at once; inside
    // one, the outermost EndUpdate reports it.
    BeginUpdate();
    FItems.push_back(layer);
    EndUpdate();
}

void TFGELayerCollection::RemoveLayer(TFGECustomLayer* layer)
{
    BeginUpdate();
    fge_collection::Remove(FItems, layer);
    EndUpdate();
}

// --- TFGECustomLayer --------------------------------------------------------

TFGECustomLayer* TFGECustomLayer::Create(TFGELayerCollection* collection)
{
    return Construct<TFGECustomLayer>(collection);
}

TFGECustomLayer::~TFGECustomLayer() { BeginDestruction(); }

void TFGECustomLayer::BeginDestruction()
{
    // Derived destructors call this first and the base destructor calls it again; the flag turns
    // the repeat into a no-op.
    if (FDestroying)
        return;
    FDestroying = true;
    if (OnDestroy)
        OnDestroy(this);
    // Comes after OnDestroy so that the handler can still read the layer's collection and index.
    SetCollection(nullptr);
}

void TFGECustomLayer::Assign(const TFGECustomLayer* source)
{
    fge_collection::CannotAssign(source ? source->ClassName() : "nil", ClassName());
}

bool TFGECustomLayer::HitTest(int32_t, int32_t) { return true; }

void TFGECustomLayer::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TFGECustomLayer::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

void TFGECustomLayer::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TFGECustomLayer::Paint(TFGEBuffer*, TFGEBuffer*, const TFGERect&) {}

bool TFGECustomLayer::PaintsNoColourIn(const TFGERect&) { return false; }

void TFGECustomLayer::SetCollection(TFGELayerCollection* collection)
{
    if (collection == FCollection)
        return;
    if (FCollection) {
        TFGELayerCollection* old = FCollection;
        old->RemoveLayer(this);
        // Cleared only after RemoveLayer, so an OnChange handler run from there still sees the old
        // collection in Collection().
        FCollection = nullptr;
    }
    if (collection) {
        // Set before InsertLayer, whose EndUpdate may fire OnChange: the handler then finds the
        // layer already attached.
        FCollection = collection;
        collection->InsertLayer(this);
    }
}

int32_t TFGECustomLayer::GetIndex() const
{
    if (!FCollection)
        return -1;
    return fge_collection::IndexOf(FCollection->FItems, static_cast<const TFGECustomLayer*>(this));
}

void TFGECustomLayer::SetIndex(int32_t NewIndex)
{
    if (!FCollection)
        return;
    const int32_t cur = GetIndex();
    NewIndex = fge_collection::MoveTarget(FCollection->FItems, cur, NewIndex);
    if (NewIndex < 0)
        return;
    TFGELayerCollection* collection = FCollection;
    const bool visible = FVisible;
    // Only a visible layer's move is reported; insertion and removal notify whatever the
    // visibility.
    if (visible)
        collection->BeginUpdate();
    fge_collection::Move(collection->FItems, cur, NewIndex);
    if (visible)
        collection->EndUpdate();
}

void TFGECustomLayer::Changed()
{
    // Goes straight to OnChange, so an open update bracket does not hold it back.
    if (FCollection && FVisible)
        FCollection->Changed();
}

// --- TFGETransformationLayer ------------------------------------------------

TFGETransformationLayer::TFGETransformationLayer() : FTransformation(std::make_unique<TFGEAffineTransformationEx>())
{
}

// Called here while FTransformation still exists and virtual calls still reach this class; the
// base destructor would be too late for both.
TFGETransformationLayer::~TFGETransformationLayer() { BeginDestruction(); }

TFGECustomLayer* TFGETransformationLayer::Create(TFGELayerCollection* collection)
{
    return Construct<TFGETransformationLayer>(collection);
}

void TFGETransformationLayer::TransformationChanged()
{
    if (OnTransformationChanged)
        OnTransformationChanged(this);
}

void TFGETransformationLayer::GetSourceSize(int32_t& Width, int32_t& Height) const
{
    Width = 1;
    Height = 1;
}

void TFGETransformationLayer::ResetTransformation()
{
    // FTranslation, FPivot and FTransformed keep their values, so a later RebuildMatrix of a
    // transformed layer still shifts it by FTranslation.
    FTransformation->Clear();
    FSkew = {0.0f, 0.0f};
    FScale = {1.0f, 1.0f};
    FRotation = 0.0f;
    Changed();
    TransformationChanged();
}

void TFGETransformationLayer::RebuildMatrix()
{
    TFGEAffineTransformationEx& t = *FTransformation;
    t.Clear();
    if (!FTransformed)
        return;
    // The pivot goes to the origin first, so that scale, skew and rotation leave it fixed. With
    // pivot x 10, scale 2 and translation 5, x = 10 ends at 15 and x = 12 at 19.
    t.Translate(-FPivot.x, -FPivot.y);
    t.Scale(FScale.x, FScale.y);
    t.Skew(FSkew.x, FSkew.y);
    t.Rotate(0.0f, 0.0f, FRotation);
    t.Translate(FTranslation.x + FPivot.x, FTranslation.y + FPivot.y);
}

void TFGETransformationLayer::ParameterChanged()
{
    // The new value is already stored, but an untransformed layer's matrix ignores it, so nothing
    // visible has changed.
    if (!FTransformed)
        return;
    Changed();
    TransformationChanged();
}

void TFGETransformationLayer::SetRotation(float degrees)
{
    FRotation = degrees;
    ParameterChanged();
}

void TFGETransformationLayer::SetSkew(TFGEFloatPair value)
{
    FSkew = value;
    ParameterChanged();
}

void TFGETransformationLayer::SetTranslation(TFGEFloatPair value)
{
    FTranslation = value;
    ParameterChanged();
}

void TFGETransformationLayer::SetScale(TFGEFloatPair value)
{
    FScale = value;
    ParameterChanged();
}

void TFGETransformationLayer::SetPivot(TFGEFloatPair value)
{
    FPivot = value;
    ParameterChanged();
}

// --- TFGEPositionedLayer ----------------------------------------------------

TFGECustomLayer* TFGEPositionedLayer::Create(TFGELayerCollection* collection)
{
    return Construct<TFGEPositionedLayer>(collection);
}

bool TFGEPositionedLayer::HitTest(int32_t X, int32_t Y)
{
    const TFGEFloatRect r = GetAdjustedLocation();
    const float x = static_cast<float>(X), y = static_cast<float>(Y);
    return r.Left <= x && x < r.Right && r.Top <= y && y < r.Bottom;
}

void TFGEPositionedLayer::SetLocationRaw(const TFGEFloatRect& value)
{
    FLocation = value;
    // Written directly, so OnTransformationChanged does not fire. The link is one-way:
    // SetTranslation leaves FLocation alone.
    FTranslation = {value.Left, value.Top};
}

void TFGEPositionedLayer::SetLocation(const TFGEFloatRect& value)
{
    // Swapped edges are put in order, as HitTest can match nothing when Left exceeds Right: {30,
    // 5, 10, 20} becomes {10, 5, 30, 20}.
    const TFGEFloatRect r{std::min(value.Left, value.Right), std::min(value.Top, value.Bottom),
                          std::max(value.Left, value.Right), std::max(value.Top, value.Bottom)};
    SetLocationRaw(r);
    Changed();
}

TFGEFloatRect TFGEPositionedLayer::GetAdjustedLocation() const
{
    const TFGELayerCollection* collection = Collection();
    if (!FScaled || !collection || !collection->Mapping())
        return FLocation;
    const TFGEImageMapping& m = *collection->Mapping();
    // Scale 131072 is 2.0 in 16.16, so x = 10 with offset 5 maps to 25. The product is taken in
    // double because a float cannot hold every 32-bit scale exactly.
    const auto mapX = [&m](float x) { return float(double(m.ScaleX) * x / 65536.0 + m.OffsetX); };
    const auto mapY = [&m](float y) { return float(double(m.ScaleY) * y / 65536.0 + m.OffsetY); };
    return {mapX(FLocation.Left), mapY(FLocation.Top), mapX(FLocation.Right), mapY(FLocation.Bottom)};
}

void TFGEPositionedLayer::SetScaled(bool value)
{
    if (value == FScaled)
        return;
    FScaled = value;
    Changed();
}
