/*
 * Renders a text layer into its own bitmap in one pass: the font is set from the layer, the text
 * is measured, the bitmap is fitted to the result, and the lines are drawn and flushed. The order
 * is fixed, because measuring uses the font just set, and fitting and drawing use the rectangle
 * that measuring leaves in FBounds. FLineGap is written by the font step and read both while
 * measuring and while drawing, so the two agree on the line spacing.
 */
#include "operations/TextRendererLib.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Truncation toward zero, saturated to the 32-bit range.
int64_t Trunc(double v)
{
    // std::clamp would let NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(v))
        return 0;
    // Both limits lie well inside int64_t, so the cast is defined and ComputeBounds can add
    // several results without overflow; FitsInt32 makes the 32-bit test afterwards.
    return int64_t(std::clamp(v, -9.0e15, 9.0e15));
}

bool FitsInt32(int64_t v)
{
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

}  // namespace

TCVTextRenderer::TCVTextRenderer(TCVTextLayer* layer)
    : FLayer(layer), FFontRenderer(std::make_unique<TCVAggFontRenderer>())
{
}

TCVTextRenderer::~TCVTextRenderer() = default;

float TCVTextRenderer::GetFontHeight() const { return FFontRenderer->FontHeight(); }

float TCVTextRenderer::GetLineOffset() const { return FFontRenderer->FontHeight() / 4.0f; }

float TCVTextRenderer::GetTextWidth(const QString& text) { return float(FFontRenderer->TextWidth(text)); }

void TCVTextRenderer::SetupFont()
{
    const TCVTextColor c = FLayer->TextColor();
    const TCVAggColor colour{c.Red, c.Green, c.Blue, 255};
    FFontRenderer->SetFillColor(colour);
    FFontRenderer->SetLineColor(colour);
    FFontRenderer->SetLineWidth(0.0);  // glyphs are never stroked
    FFontRenderer->SetAntiAliased(FLayer->AntiAliased());
    const uint8_t style = FLayer->FontStyle();
    const int32_t size = FLayer->FontSize();
    // Style 1 sets the first flag, 2 the second and 3 both; other values set neither.
    FFontRenderer->SetFont(FLayer->FontName(), style == 1 || style == 3, style == 2 || style == 3, float(size));
    FLineGap = size / 4;
}

void TCVTextRenderer::ComputeBounds()
{
    const TFGEFloatRect& location = FLayer->Location();
    const int64_t left = Trunc(location.Left), top = Trunc(location.Top);
    FBounds = {int32_t(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX)),
               int32_t(std::clamp<int64_t>(top, INT32_MIN, INT32_MAX)), 0, 0};
    // The rectangle starts empty at the layer's corner, so each early return below leaves a text
    // that Render does not draw.
    FBounds.Right = FBounds.Left;
    FBounds.Bottom = FBounds.Top;
    const QStringList lines = FLayer->Lines();
    if (lines.isEmpty())
        return;
    int64_t widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, Trunc(FFontRenderer->TextWidth(line)));
    if (widest <= 0)
        return;
    const double h = FFontRenderer->FontHeight();
    const int64_t n = lines.size();
    // With font height 20, gap 5, a widest line of 100 and three lines, the width is 100 + 10 =
    // 110 and the height 60 + 10 + 10 = 80.
    const int64_t right = left + widest + Trunc(h / 2);
    const int64_t bottom = top + Trunc(double(n) * h) + Trunc(h / 2) + (n - 1) * FLineGap;
    // A text that would not fit a bitmap's coordinates is not drawn.
    if (!FitsInt32(left) || !FitsInt32(top) || !FitsInt32(right) || !FitsInt32(bottom) ||
        !FitsInt32(right - left) || !FitsInt32(bottom - top))
        return;
    FBounds.Right = int32_t(right);
    FBounds.Bottom = int32_t(bottom);
}

void TCVTextRenderer::PrepareBitmap()
{
    TFGEBitmap* bitmap = FLayer->Bitmap();
    // A negative extent (a negative font size) is an empty text.
    int32_t w = FBounds.Right - FBounds.Left, h = FBounds.Bottom - FBounds.Top;
    if (w <= 0 || h <= 0)
        w = h = 0;
    bool resized = false;
    if (w != bitmap->Width() || h != bitmap->Height()) {
        bitmap->SetSize(w, h, pfRGBA);
        FLayer->SetLocation({float(FBounds.Left), float(FBounds.Top), float(FBounds.Left) + float(w),
                             float(FBounds.Top) + float(h)});
        resized = true;
    }
    if (resized || FFontRenderer->IsDetached())
        FFontRenderer->AttachBitmapRect(bitmap, TFGERect{0, 0, w, h}, true, 1);
    if (w > 0 && h > 0)
        FFontRenderer->Clear(0, 0, 0, 0);
}

void TCVTextRenderer::DrawLine(const QString& line, double x, double y)
{
    // Trimming counts every character up to and including the blank as
    // blank (control characters too), not only white space.
    if (std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() <= u' '; }))
        return;
    FFontRenderer->DrawText(line, x, y);
}

void TCVTextRenderer::Render()
{
    TFGEBitmap* bitmap = FLayer->Bitmap();
    bitmap->BeginUpdate();
    try {
        SetupFont();
        ComputeBounds();
        PrepareBitmap();
        const QStringList lines = FLayer->Lines();
        if (!lines.isEmpty() && FBounds.Right > FBounds.Left && FBounds.Bottom > FBounds.Top) {
            const double h = FFontRenderer->FontHeight();
            // The last line takes the smallest y, so the list is walked backwards. With height 20
            // and gap 5, three lines are drawn at y 10, 35 and 60.
            double y = h / 2;
            for (qsizetype i = lines.size() - 1; i >= 0; --i) {
                DrawLine(lines.at(i), GetLineOffset(), y);
                y += h + FLineGap;
            }
        }
        FFontRenderer->Flush();
    } catch (...) {
        // Balances BeginUpdate when a step throws; Changed is then not reached, so an unfinished
        // drawing is not reported.
        bitmap->EndUpdate();
        throw;
    }
    bitmap->EndUpdate();
    bitmap->Changed();
}

void RegisterTextRenderer()
{
    SetTextRendererFactory([](TCVTextLayer* layer) { return std::make_unique<TCVTextRenderer>(layer); });
}
