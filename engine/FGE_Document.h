#pragma once
// The engine's document: canvas size, resolution, the layer stack (bottom
// first) and the position of the active layer.

#include "engine/FGE_Layers.h"

#include <cstdint>
#include <functional>
#include <memory>

class TFGEDocument {
public:
    TFGEDocument(int32_t Width, int32_t Height, int32_t Resolution);
    ~TFGEDocument();

    TFGEDocument(const TFGEDocument&) = delete;
    TFGEDocument& operator=(const TFGEDocument&) = delete;

    TFGELayerCollection* Layers() const { return FLayers.get(); }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // Dots per inch.
    int32_t Resolution() const { return FResolution; }
    int32_t ActiveLayerIndex() const { return FActiveLayerIndex; }
    void SetActiveLayerIndex(int32_t value) { FActiveLayerIndex = value; }

    // Stores all three and fires OnChange when any differs.
    void SetSize(int32_t Width, int32_t Height, int32_t Resolution);
    // Width, height and resolution all above zero.
    bool IsValid() const;
    // Not valid, or without layers.
    bool IsEmpty() const;
    // Some bitmap layer has allocated its relief.
    bool HasImpastoLayer() const;

    std::function<void(TFGEDocument* sender)> OnChange;

private:
    std::unique_ptr<TFGELayerCollection> FLayers;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FResolution = 0;
    int32_t FActiveLayerIndex = 0;
};
