#pragma once
// The layer stack: an ordered collection of layers with its change
// notification, and the base classes every document layer derives from
// (membership and pointer events, an interactive affine transformation, a
// floating location in document pixels).

#include "engine/FGE_Transformation.h"
#include "engine/FGE_Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TFGEBuffer;
class TFGECustomImage;
class TFGECustomLayer;
class TFGELayerCollection;

// Pointer buttons and shift state of pointer events (the platform's order).
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
using TShiftState = uint32_t;
inline constexpr TShiftState ssShift = 1u << 0;
inline constexpr TShiftState ssAlt = 1u << 1;
inline constexpr TShiftState ssCtrl = 1u << 2;
inline constexpr TShiftState ssLeft = 1u << 3;
inline constexpr TShiftState ssRight = 1u << 4;
inline constexpr TShiftState ssMiddle = 1u << 5;
inline constexpr TShiftState ssDouble = 1u << 6;

// The image control's mapping from document to control pixels: scales in
// 16.16 fixed point, offsets in control pixels.
struct TFGEImageMapping {
    int32_t ScaleX = 65536;
    int32_t ScaleY = 65536;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    int32_t InvScaleX = 65536;
    int32_t InvScaleY = 65536;
};

// The affine transformation of a transformation layer: keeps a float inverse
// beside the fixed-point one for mapping control points back into the source.
class TFGEAffineTransformationEx : public TFGEAffineTransformation {
public:
    void PrepareTransform() override;
    const TFGEMatrix& InverseFloat() const { return FInverseFloat; }

private:
    TFGEMatrix FInverseFloat = IdentityMatrix;
};

// Makes a layer of one class inside a collection (the virtual constructor).
using TFGELayerClass = TFGECustomLayer* (*)(TFGELayerCollection* collection);

class TFGELayerCollection {
public:
    explicit TFGELayerCollection(TFGECustomImage* owner = nullptr);
    virtual ~TFGELayerCollection();

    TFGELayerCollection(const TFGELayerCollection&) = delete;
    TFGELayerCollection& operator=(const TFGELayerCollection&) = delete;

    // A new layer of the class, on top.
    TFGECustomLayer* Add(TFGELayerClass layerClass);
    template <typename T>
    T* Add()
    {
        return static_cast<T*>(Add(&T::Create));
    }

    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    int32_t Count() const { return GetCount(); }
    // Position 0 is the bottom layer.
    TFGECustomLayer* GetItem(int32_t index) const { return FItems.at(static_cast<size_t>(index)); }
    TFGECustomLayer* operator[](int32_t index) const { return GetItem(index); }
    const std::vector<TFGECustomLayer*>& Items() const { return FItems; }
    // Frees the layer at the index (it leaves the list while destroyed).
    void Delete(int32_t index);
    // Frees every layer, last first.
    void Clear();
    // Replaces the layers by new ones of the source's classes, each assigned
    // from its source layer; nil raises the conversion error.
    void Assign(const TFGELayerCollection* source);

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int32_t UpdateCount() const { return FUpdateCount; }
    // Fires OnChange whatever the update count.
    void Changed();

    const TFGEImageMapping* Mapping() const { return FMapping; }
    void SetMapping(const TFGEImageMapping* mapping) { FMapping = mapping; }
    TFGECustomImage* Owner() const { return FOwner; }
    void SetOwner(TFGECustomImage* owner) { FOwner = owner; }

    std::function<void(TFGELayerCollection* sender)> OnChange;

private:
    friend class TFGECustomLayer;
    void InsertLayer(TFGECustomLayer* layer);
    void RemoveLayer(TFGECustomLayer* layer);

    std::vector<TFGECustomLayer*> FItems;
    int32_t FUpdateCount = 0;
    const TFGEImageMapping* FMapping = nullptr;
    TFGECustomImage* FOwner = nullptr;
};

class TFGECustomLayer {
public:
    static TFGECustomLayer* Create(TFGELayerCollection* collection);
    virtual ~TFGECustomLayer();

    TFGECustomLayer(const TFGECustomLayer&) = delete;
    TFGECustomLayer& operator=(const TFGECustomLayer&) = delete;

    virtual const char* ClassName() const { return "TFGECustomLayer"; }
    // The factory of this layer's class.
    virtual TFGELayerClass LayerClass() const { return &TFGECustomLayer::Create; }
    // Engine layers take no assignment: this raises the conversion error.
    virtual void Assign(const TFGECustomLayer* source);

    virtual bool HitTest(int32_t X, int32_t Y);
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    // Paints the layer's part of a display tile: TileRect in document pixels,
    // pixel (0, 0) of each buffer at its top-left; either buffer may be absent.
    virtual void Paint(TFGEBuffer* ColorBuffer, TFGEBuffer* ReliefBuffer, const TFGERect& TileRect);
    // True when Paint is known to leave the colour buffer of TileRect as it
    // is (false when it may change it), found without compositing.
    virtual bool PaintsNoColourIn(const TFGERect& TileRect);
    // Moves the layer within its collection, clamped to the list.
    virtual void SetIndex(int32_t NewIndex);

    TFGELayerCollection* Collection() const { return FCollection; }
    void SetCollection(TFGELayerCollection* collection);
    int32_t GetIndex() const;
    int32_t Index() const { return GetIndex(); }
    bool Visible() const { return FVisible; }
    // Sends nothing.
    void SetVisible(bool value) { FVisible = value; }
    // Tells the collection, while the layer is visible.
    void Changed();

    std::function<void(TFGECustomLayer* sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>
        OnMouseDown;
    std::function<void(TFGECustomLayer* sender, TShiftState Shift, int32_t X, int32_t Y)> OnMouseMove;
    std::function<void(TFGECustomLayer* sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>
        OnMouseUp;
    // Fired at the start of destruction, before the layer leaves its collection.
    std::function<void(TFGECustomLayer* sender)> OnDestroy;

protected:
    TFGECustomLayer() = default;
    // Joins a collection once the object is complete (the factories' tail).
    template <typename T>
    static TFGECustomLayer* Construct(TFGELayerCollection* collection)
    {
        T* layer = new T;
        layer->SetCollection(collection);
        return layer;
    }
    // Fires OnDestroy and leaves the collection, once. Every destructor of a
    // layer class that owns members calls it first, so that handlers still
    // see the whole layer.
    void BeginDestruction();

private:
    TFGELayerCollection* FCollection = nullptr;
    bool FVisible = true;
    bool FDestroying = false;
};

class TFGETransformationLayer : public TFGECustomLayer {
public:
    static TFGECustomLayer* Create(TFGELayerCollection* collection);
    ~TFGETransformationLayer() override;

    const char* ClassName() const override { return "TFGETransformationLayer"; }
    TFGELayerClass LayerClass() const override { return &TFGETransformationLayer::Create; }

    virtual void TransformationChanged();
    // The size of what the matrix transforms: (1, 1) here.
    virtual void GetSourceSize(int32_t& Width, int32_t& Height) const;
    virtual void ResetTransformation();
    // Identity, or while Transformed: pivot, scale, skew, rotation, translation.
    virtual void RebuildMatrix();

    TFGEAffineTransformationEx* Transformation() const { return FTransformation.get(); }
    bool Transformed() const { return FTransformed; }
    void SetTransformed(bool value) { FTransformed = value; }

    float Rotation() const { return FRotation; }
    void SetRotation(float degrees);
    TFGEFloatPair Skew() const { return FSkew; }
    void SetSkew(TFGEFloatPair value);
    TFGEFloatPair Translation() const { return FTranslation; }
    void SetTranslation(TFGEFloatPair value);
    TFGEFloatPair Scale() const { return FScale; }
    void SetScale(TFGEFloatPair value);
    TFGEFloatPair Pivot() const { return FPivot; }
    void SetPivot(TFGEFloatPair value);

    std::function<void(TFGECustomLayer* sender)> OnTransformationChanged;

protected:
    TFGETransformationLayer();
    friend class TFGECustomLayer;
    void ParameterChanged();

    std::unique_ptr<TFGEAffineTransformationEx> FTransformation;
    // Display tiles may be painted on several threads at once: each rebuilds
    // the matrix under this lock and paints through a copy of it.
    std::mutex FMatrixLock;
    bool FTransformed = false;
    float FRotation = 0.0f;
    TFGEFloatPair FSkew{0.0f, 0.0f};
    TFGEFloatPair FTranslation{0.0f, 0.0f};
    TFGEFloatPair FScale{1.0f, 1.0f};
    TFGEFloatPair FPivot{0.0f, 0.0f};
};

class TFGEPositionedLayer : public TFGETransformationLayer {
public:
    static TFGECustomLayer* Create(TFGELayerCollection* collection);

    const char* ClassName() const override { return "TFGEPositionedLayer"; }
    TFGELayerClass LayerClass() const override { return &TFGEPositionedLayer::Create; }

    // Half-open: Left <= X < Right and Top <= Y < Bottom of the adjusted location.
    bool HitTest(int32_t X, int32_t Y) override;
    // Stores the location and moves the translation to its top-left; no notification.
    virtual void SetLocationRaw(const TFGEFloatRect& value);

    // Document pixels, right and bottom exclusive.
    const TFGEFloatRect& Location() const { return FLocation; }
    // Normalises the rectangle, stores it and tells the collection.
    void SetLocation(const TFGEFloatRect& value);
    // The location, in control pixels when Scaled and the collection has a mapping.
    TFGEFloatRect GetAdjustedLocation() const;
    bool Scaled() const { return FScaled; }
    void SetScaled(bool value);

protected:
    TFGEPositionedLayer() = default;
    friend class TFGECustomLayer;

    TFGEFloatRect FLocation{0.0f, 0.0f, 64.0f, 64.0f};
    bool FScaled = false;
};
