#pragma once
// The bitmap layer: a colour bitmap and a relief bitmap at a floating
// location, painted into the colour and relief buffers of a display tile,
// plainly or through the layer's transformation.

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Layers.h"

#include <memory>

class TFGEBitmapLayer : public TFGEPositionedLayer {
public:
    static TFGECustomLayer* Create(TFGELayerCollection* collection);
    ~TFGEBitmapLayer() override;

    const char* ClassName() const override { return "TFGEBitmapLayer"; }
    TFGELayerClass LayerClass() const override { return &TFGEBitmapLayer::Create; }

    void Paint(TFGEBuffer* ColorBuffer, TFGEBuffer* ReliefBuffer, const TFGERect& TileRect) override;
    bool PaintsNoColourIn(const TFGERect& TileRect) override;
    void GetSourceSize(int32_t& Width, int32_t& Height) const override;
    // Also moves the translation back to the location's top-left.
    void ResetTransformation() override;

    // Colour pixels (format 3); its BlendMode and MasterAlpha are the layer's.
    TFGEBitmap* Bitmap() const { return FBitmap.get(); }
    // Paint relief (format 4); empty until AllocateImpasto.
    TFGEBitmap* ReliefBitmap() const { return FReliefBitmap.get(); }
    bool HasImpasto() const { return !FReliefBitmap->IsEmpty(); }
    // Gives an empty relief bitmap the colour bitmap's size.
    void AllocateImpasto();

protected:
    TFGEBitmapLayer();
    friend class TFGECustomLayer;
    // The colour bitmap's size changed: the transformation's source follows.
    void BitmapResized();

private:
    void PaintPlain(TFGEBuffer* ColorBuffer, TFGEBuffer* ReliefBuffer, const TFGERect& TileRect);
    void PaintTransformed(TFGEBuffer* ColorBuffer, TFGEBuffer* ReliefBuffer, const TFGERect& TileRect);

    std::unique_ptr<TFGEBitmap> FBitmap;
    std::unique_ptr<TFGEBitmap> FReliefBitmap;
};
