#pragma once
// A dense document: four 4096 x 4096 layers painted all over, half
// transparent in places, so that every tile composites four layers.

#include "engine/FGE_BitmapLayer.h"
#include "engine/FGE_Document.h"

#include <memory>
#include <vector>

inline std::unique_ptr<TFGEDocument> MakeDenseDocument()
{
    auto d = std::make_unique<TFGEDocument>(4096, 4096, 300);
    std::vector<uint32_t> row(4096);
    for (int i = 0; i < 4; ++i) {
        auto* layer = d->Layers()->Add<TFGEBitmapLayer>();
        layer->Bitmap()->SetSize(4096, 4096, pfRGBA);
        layer->SetLocation({0, 0, 4096, 4096});
        for (int y = 0; y < 4096; ++y) {
            for (int x = 0; x < 4096; ++x)
                row[size_t(x)] = (uint32_t(96 + (x + y + 40 * i) % 160) << 24) |
                                 (uint32_t(x * (i + 1)) & 0xFF) << 16 | (uint32_t(y) & 0xFF) << 8 | (uint32_t(x ^ y) & 0xFF);
            TileManagerWriteRect(layer->Bitmap()->TileManager(), 0, y, 4095, y, row.data(), 4096 * 4);
        }
    }
    return d;
}
