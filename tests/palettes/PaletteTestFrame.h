#pragma once

#include "palettes/CVPaletteFrame.h"

// A small palette frame for the window and manager tests.
struct TTestPaletteFrame : public TCVPaletteFrame
{
    TTestPaletteFrame(const QString& id, int32_t width, int32_t height, bool resizable = false)
    {
        SetPaletteID(id);
        SetPaletteCaption(id + QStringLiteral(" caption"));
        SetPaletteResizeable(resizable);
        resize(width, height);
        AfterConstruction();
    }
};
