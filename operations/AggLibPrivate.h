#pragma once
// The Anti-Grain Geometry objects behind the rasteriser wrappers. Only the
// wrappers' own sources include this; the rest of the program sees AggLib.h,
// AggShapeLib.h and AggFontLib.h without AGG.

#include "operations/AggLib.h"

#include <agg_basics.h>
#include <agg_color_gray.h>
#include <agg_color_rgba.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_font_cache_manager.h>
#include <agg_font_freetype.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_gray.h>
#include <agg_pixfmt_rgb.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

// FreeType's engine, except that a character the font has no glyph for fails
// to prepare (FreeType maps it to glyph 0, the font's missing-glyph box): the
// cache manager then hands out no glyph, the text skips the character, and
// kerning pairs the glyphs on either side of it.
class TCVAggFontEngine : public agg::font_engine_freetype_int32
{
public:
    using agg::font_engine_freetype_int32::font_engine_freetype_int32;
    bool prepare_glyph(unsigned glyph_code)
    {
        return agg::font_engine_freetype_int32::prepare_glyph(glyph_code) && glyph_index() != 0;
    }
};
using TCVAggFontManager = agg::font_cache_manager<TCVAggFontEngine>;
using TCVAggRasterizer = agg::rasterizer_scanline_aa<>;

// The pixel format and renderers over the attached pixels. One object per
// attachment; every call draws a whole path or glyph, never a single pixel.
class TCVAggTarget {
public:
    virtual ~TCVAggTarget() = default;
    virtual void SetClipBox(int width, int height) = 0;
    // Every pixel becomes the colour, without blending.
    virtual void Clear(const agg::rgba8& colour) = 0;
    virtual void Render(TCVAggRasterizer& rasterizer, agg::scanline_u8& scanline, const agg::rgba8& colour,
                        bool antiAliased) = 0;
    virtual void RenderGray8Glyph(TCVAggFontManager::gray8_adaptor_type& adaptor,
                                  TCVAggFontManager::gray8_scanline_type& scanline, const agg::rgba8& colour) = 0;
    virtual void RenderMonoGlyph(TCVAggFontManager::mono_adaptor_type& adaptor,
                                 TCVAggFontManager::mono_scanline_type& scanline, const agg::rgba8& colour) = 0;
};

// The path a renderer draws and the converters and rasteriser it goes through.
struct TCVAggPathState {
    agg::path_storage Path;
    agg::conv_curve<agg::path_storage> Curve{Path};
    agg::conv_stroke<agg::conv_curve<agg::path_storage>> Stroke{Curve};
    TCVAggRasterizer Rasterizer;
    agg::scanline_u8 Scanline;
};

inline agg::rgba8 ToAgg(const TCVAggColor& c) { return agg::rgba8(c.Red, c.Green, c.Blue, c.Alpha); }
