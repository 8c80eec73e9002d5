#pragma once
// The document of the rendering benchmarks: five full-size 8000 x 6000
// layers, each with a few painted rectangles (the rest stays empty, so the
// document costs little memory), some half transparent.

#include "engine/FGE_BitmapLayer.h"
#include "engine/FGE_Document.h"

#include <memory>

inline std::unique_ptr<TFGEDocument> MakeSparseDocument()
{
    auto d = std::make_unique<TFGEDocument>(8000, 6000, 300);
    for (int i = 0; i < 5; ++i) {
        auto* layer = d->Layers()->Add<TFGEBitmapLayer>();
        layer->Bitmap()->SetSize(8000, 6000, pfRGBA);
        layer->SetLocation({0, 0, 8000, 6000});
        for (int k = 0; k < 3; ++k) {
            const int x = 300 + 1400 * i + 500 * k, y = 200 + 900 * k + 300 * i;
            const uint32_t alpha = (i + k) % 2 ? 0x80u : 0xFFu;
            FillMapRectClipped(layer->Bitmap(), x, y, x + 1500, y + 1200,
                               (alpha << 24) | (0x402010u * uint32_t(i + 1) + 0x001030u * uint32_t(k)));
        }
    }
    return d;
}
