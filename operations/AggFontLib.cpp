/*
 * Finds a font file through fontconfig, loads it into AGG's FreeType engine and walks text glyph
 * by glyph to measure or draw it. SetFont has to succeed first: after a failed call TextWidth
 * gives 0 and DrawText does nothing. Both walks kern and then advance in the same way, so a
 * measured width is the distance the pen travels when drawing. File lookups that succeed are
 * remembered per family, weight and slant.
 */
#include "operations/AggFontLib.h"

#include "operations/AggLibPrivate.h"

#include <fontconfig/fontconfig.h>

#include <QByteArray>
#include <QHash>

namespace {

struct TFontFile {
    QByteArray Path;
    int Index = 0;
    // fontconfig's slant for a family that has no italic face of its own:
    // the upright outlines are sheared, as the platform's font mapper does.
    double Shear = 0.0;
};

// The font file fontconfig offers for a family, weight and slant; as the
// platform's font mapper does, a family that is not installed gets the
// closest match.
bool FindFontFile(const QString& family, int weight, bool italic, TFontFile& file)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects the configuration's substitutions and then the defaults to have been
    // applied to the pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    FcChar8* path = nullptr;
    int index = 0;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found) {
        // The string belongs to the match, so it is copied before the match is destroyed.
        file.Path = QByteArray(reinterpret_cast<const char*>(path));
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
            file.Index = index;
        FcMatrix* matrix = nullptr;
        // The matrix's xy term moves x in proportion to y, which is the slant; without a matrix
        // Shear stays 0.
        if (FcPatternGetMatrix(match, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix)
            file.Shear = matrix->xy;
    }
    FcPatternDestroy(match);
    return found;
}

// Each code point of the text (a lone surrogate stands for itself).
template <typename Visit>
void ForEachCodePoint(const QString& text, Visit visit)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text.at(i).unicode();
        // A pair such as D83D DE00 is visited once, as 1F600. A high surrogate at the end of the
        // text has no partner and is passed on alone.
        if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        visit(c);
    }
}

}  // namespace

// Manager keeps a reference to Engine, so Engine has to be declared, and thus built, before it.
struct TCVAggFontRenderer::TFontState {
    TCVAggFontEngine Engine{TCVAggFontRenderer::kMaxFonts};
    TCVAggFontManager Manager{Engine, TCVAggFontRenderer::kMaxFonts};
    QHash<QString, TFontFile> Files;  // family, weight and slant -> file
    bool Loaded = false;
};

TCVAggFontRenderer::TCVAggFontRenderer() : FFont(std::make_unique<TFontState>())
{
    FFont->Engine.flip_y(false);
}

// Defined here because TFontState is incomplete in the header, and unique_ptr needs the full type
// to delete it.
TCVAggFontRenderer::~TCVAggFontRenderer() = default;

bool TCVAggFontRenderer::SetFont(const QString& faceName, bool bold, bool italic, float height)
{
    FFontHeight = height;
    // Cleared first, so that every early return below leaves no font in use.
    FFont->Loaded = false;
    // Written as a negation so that NaN is refused along with zero and negative heights.
    if (!(height > 0.0f))
        return false;
    const int weight = bold ? 700 : 400;
    // The null character keeps the family name apart from the weight: Sans in bold italic ends in
    // 700i after it.
    const QString key = faceName + QChar(0) + QString::number(weight) + (italic ? u'i' : u'r');
    auto it = FFont->Files.find(key);
    if (it == FFont->Files.end()) {
        TFontFile file;
        if (!FindFontFile(faceName, weight, italic, file))
            return false;
        it = FFont->Files.insert(key, file);
    }
    // Fixed when the font is loaded: a later SetAntiAliased changes the glyphs only after another
    // SetFont.
    const agg::glyph_rendering rendering = AntiAliased() ? agg::glyph_ren_agg_gray8 : agg::glyph_ren_agg_mono;
    TCVAggFontEngine& engine = FFont->Engine;
    if (!engine.load_font(it->Path.constData(), unsigned(it->Index), rendering))
        return false;
    engine.height(height);
    // Width 0 makes FreeType use the height for both directions.
    engine.width(0.0);
    engine.flip_y(false);
    // The third number is the x shear: at 0.2, a point 10 above the baseline moves 2 to the right.
    engine.transform(agg::trans_affine(1.0, 0.0, it->Shear, 1.0, 0.0, 0.0));
    FFont->Loaded = true;
    return true;
}

double TCVAggFontRenderer::TextWidth(const QString& text)
{
    if (!FFont->Loaded)
        return 0.0;
    TCVAggFontManager& manager = FFont->Manager;
    // Otherwise the first glyph would be kerned against the last one of an earlier text.
    manager.reset_last_glyph();
    double x = 0.0, y = 0.0;
    ForEachCodePoint(text, [&](char32_t c) {
        const agg::glyph_cache* glyph = manager.glyph(unsigned(c));
        if (!glyph)
            return;
        manager.add_kerning(&x, &y);
        x += glyph->advance_x;
        y += glyph->advance_y;
    });
    return x;
}

void TCVAggFontRenderer::DrawText(const QString& text, double x, double y)
{
    TCVAggTarget* target = Target();
    if (!FFont->Loaded || !target)
        return;
    TCVAggFontManager& manager = FFont->Manager;
    manager.reset_last_glyph();
    const agg::rgba8 colour = ToAgg(FillColor());
    ForEachCodePoint(text, [&](char32_t c) {
        const agg::glyph_cache* glyph = manager.glyph(unsigned(c));
        if (!glyph)
            return;
        // Kerning shifts the pen before the glyph is placed there; the advance afterwards also
        // applies to blanks.
        manager.add_kerning(&x, &y);
        manager.init_embedded_adaptors(glyph, x, y);
        // A glyph without ink (a blank) has empty bounds that AGG's scan-line
        // reader would offset past the integer range; there is nothing to draw.
        const bool ink = glyph->bounds.x1 <= glyph->bounds.x2 && glyph->bounds.y1 <= glyph->bounds.y2;
        if (ink && glyph->data_type == agg::glyph_data_gray8)
            target->RenderGray8Glyph(manager.gray8_adaptor(), manager.gray8_scanline(), colour);
        else if (ink && glyph->data_type == agg::glyph_data_mono)
            target->RenderMonoGlyph(manager.mono_adaptor(), manager.mono_scanline(), colour);
        x += glyph->advance_x;
        y += glyph->advance_y;
    });
}
