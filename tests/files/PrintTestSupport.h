#pragma once
// A small document for the printing tests: 20 x 10 pixels at 100 dpi, the
// left half red and the right half blue, with its print settings.

#include "engine/CVLayers.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Types.h"
#include "files/CVPrintSettings.h"
#include "operations/PaintFormHelper.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

struct TPrintTestDocument {
    TPrintTestDocument(int32_t width = 20, int32_t height = 10, int32_t resolution = 100)
        : Document(width, height, resolution)
    {
        Form.Document = &Document;
        AddHalf(0, width / 2, 0xFFFF0000);
        AddHalf(width / 2, width - width / 2, 0xFF0000FF);
        InitPrintSettings(Settings);
    }

    void AddHalf(int32_t x, int32_t w, TFGEColor fill)
    {
        EXPECT_TRUE(AddBitmapLayer(&Form, QString(), w, Document.Height(), pfRGBA, fill, -1, 255, 0, bmBlend, false));
        GetLayer(&Form, GetLayerCount(&Form) - 1)->SetLocation({float(x), 0.0f, float(x + w), float(Document.Height())});
    }

    TFGEDocument Document;
    TCVDocumentContext Form;
    TCVPrintSettings Settings;
};

// The pixel's colour without alpha (0xRRGGBB).
inline uint32_t RgbAt(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFFu;
}
