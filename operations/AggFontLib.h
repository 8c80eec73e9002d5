#pragma once
// TrueType text through the rasteriser: a font chosen by family, weight and
// slant (the file found through fontconfig), text widths with kerning, and
// text drawn on a baseline in the fill colour. Up to 32 fonts stay loaded
// with their glyphs cached.

#include "operations/AggLib.h"

#include <QString>

#include <memory>

class TCVAggFontRenderer : public TCVAggBaseRenderer {
public:
    TCVAggFontRenderer();
    ~TCVAggFontRenderer() override;

    static constexpr unsigned kMaxFonts = 32;

    // Stores the height and loads the font: anti-aliased glyphs when
    // AntiAliased is set now, else bi-level ones; weight 700 for bold, 400
    // otherwise. False when no font can be made (the height is kept).
    bool SetFont(const QString& faceName, bool bold, bool italic, float height);
    float FontHeight() const { return FFontHeight; }

    // The glyph advances of the text with kerning between neighbours.
    double TextWidth(const QString& text);
    // Draws the text with the pen starting at (x, y) on the baseline.
    void DrawText(const QString& text, double x, double y);

private:
    struct TFontState;
    float FFontHeight = 0.0f;
    std::unique_ptr<TFontState> FFont;
};
