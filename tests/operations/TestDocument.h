#pragma once
// A document with a context and selection for the layer operations' tests,
// and pixel access by position.

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Selection.h"
#include "engine/FGE_TileTypes.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore_LowLevel.h"

#include "support/BitmapPixels.h"

#include <gtest/gtest.h>

inline Bytes Pixel(TFGEBitmap* map, int32_t x, int32_t y)
{
    Bytes p(map->BytesPerPixel());
    TileManagerReadRect(map->TileManager(), x, y, x, y, p.data(), std::ptrdiff_t(p.size()));
    return p;
}

struct TestDocument {
    TestDocument(int32_t w, int32_t h) : Document(w, h, 72), Selection(nullptr)
    {
        InitBlendRoutines();
        Form.Document = &Document;
        Form.Selection = &Selection;
    }
    TCVLayer* Background(uint32_t colour = 0xFFFFFF)
    {
        EXPECT_TRUE(AddBackgroundLayer(&Form, QStringLiteral("Hintergrund"), colour));
        return GetLayer(&Form, 0);
    }
    // A BGRA layer on top at (left, top), filled with one colour (0xAARRGGBB).
    TCVLayer* ColourLayer(int32_t w, int32_t h, float left, float top, TFGEColor colour,
                          const QString& name = QStringLiteral("L"))
    {
        EXPECT_TRUE(AddBitmapLayer(&Form, name, w, h, pfRGBA, 0, -1, 255, 0, bmBlend, false));
        TCVLayer* layer = GetActiveLayer(&Form);
        layer->SetLocation({left, top, left + float(w), top + float(h)});
        layer->Bitmap()->FillRGBA(colour);
        return layer;
    }
    TFGEDocument Document;
    TFGESelection Selection;
    TCVDocumentContext Form;
};
