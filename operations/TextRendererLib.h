#pragma once
// Draws a text layer's lines into its bitmap: sizes the bitmap and the
// layer's location to the text, clears it and draws each line with the font
// renderer, the last line lowest. The layer's bitmap stays attached to the
// font renderer between renders and is re-attached only when its size
// changes.

#include "engine/CVLayers.h"
#include "operations/AggFontLib.h"

#include <memory>

class TCVTextRenderer : public TCVTextLayerRenderer {
public:
    explicit TCVTextRenderer(TCVTextLayer* layer);
    ~TCVTextRenderer() override;

    void Render() override;
    // The font size set by the last render.
    float GetFontHeight() const override;
    // A quarter of the font height: the left margin of every line.
    float GetLineOffset() const override;
    float GetTextWidth(const QString& text) override;

    // Image pixels of the last render; empty at creation.
    const TFGERect& Bounds() const { return FBounds; }
    int32_t LineGap() const { return FLineGap; }
    TCVAggFontRenderer* FontRenderer() const { return FFontRenderer.get(); }

private:
    void SetupFont();
    void ComputeBounds();
    void PrepareBitmap();
    void DrawLine(const QString& line, double x, double y);

    TCVTextLayer* FLayer;
    std::unique_ptr<TCVAggFontRenderer> FFontRenderer;
    TFGERect FBounds;
    int32_t FLineGap = 0;
};

// Gives every text layer created from now on a TCVTextRenderer. Called once
// at start-up, before any document exists.
void RegisterTextRenderer();
