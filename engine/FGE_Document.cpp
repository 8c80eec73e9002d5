/*
 * Keeps the canvas size beside the layer stack that the tile fill routines paint; size changes go
 * through SetSize.
 */
#include "engine/FGE_Document.h"

#include "engine/FGE_BitmapLayer.h"

TFGEDocument::TFGEDocument(int32_t Width, int32_t Height, int32_t Resolution)
    : FLayers(std::make_unique<TFGELayerCollection>(nullptr))
{
    // OnChange is still empty here, so construction notifies nobody.
    SetSize(Width, Height, Resolution);
}

TFGEDocument::~TFGEDocument() = default;

void TFGEDocument::SetSize(int32_t Width, int32_t Height, int32_t Resolution)
{
    if (Width == FWidth && Height == FHeight && Resolution == FResolution)
        return;
    FWidth = Width;
    FHeight = Height;
    FResolution = Resolution;
    // All three fields are stored by now, so a handler reads the new size.
    if (OnChange)
        OnChange(this);
}

bool TFGEDocument::IsValid() const { return FWidth > 0 && FHeight > 0 && FResolution > 0; }

bool TFGEDocument::IsEmpty() const { return !IsValid() || FLayers->GetCount() == 0; }

bool TFGEDocument::HasImpastoLayer() const
{
    // Hidden layers count too: visibility is not checked here.
    for (TFGECustomLayer* layer : FLayers->Items())
        if (auto* bitmapLayer = dynamic_cast<TFGEBitmapLayer*>(layer); bitmapLayer && bitmapLayer->HasImpasto())
            return true;
    return false;
}
