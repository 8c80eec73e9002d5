#pragma once
// Anti-aliased vector drawing into engine bitmaps and images. TCVAggBuffer
// attaches the rasteriser to a rectangle of an engine bitmap (through a
// private linear copy that is written back on Detach or Flush) or straight to
// an image's scan lines; TCVAggBaseRenderer holds a path and draws it filled
// and/or stroked in the colours, line width and anti-aliasing set on it.
//
// Pixel formats: a 1-byte map or 8-bit grey image is drawn as grey; a 3-byte
// map or image holds blue, green, red; a 4-byte map or 32-bit image holds
// blue, green, red, alpha. Colours are given as red, green, blue and alpha.

#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Types.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

struct TCVAggColor {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    uint8_t Alpha = 0;
    friend bool operator==(const TCVAggColor&, const TCVAggColor&) = default;
};

class TCVAggTarget;
struct TCVAggPathState;

class TCVAggBuffer {
public:
    TCVAggBuffer();
    // Releases without writing back: callers detach or flush first.
    virtual ~TCVAggBuffer();

    TCVAggBuffer(const TCVAggBuffer&) = delete;
    TCVAggBuffer& operator=(const TCVAggBuffer&) = delete;

    // Attaches the part of the rectangle (right and bottom exclusive) that
    // lies on the bitmap, through a private copy: zero-filled with clear,
    // else read from the tiles. Flip 1 makes y grow upwards. An empty
    // bitmap, a rectangle off the bitmap or a format other than 1, 2 or 3
    // leaves the buffer detached.
    virtual void AttachBitmapRect(TFGEBitmap* bitmap, const TFGERect& rect, bool clear, int32_t flip);
    // Attaches an image's own scan lines (grey 8, BGR 24 or 32-bit ARGB formats).
    virtual void AttachTBitmap(QImage* bitmap, int32_t flip);
    // Writes an engine bitmap's private copy back and lets go of the target.
    virtual void Detach();
    // Writes an engine bitmap's private copy back and stays attached.
    void Flush();
    // Lets go of the target without writing anything back.
    void Release();
    // True unless an engine bitmap with its private copy is attached.
    bool IsDetached() const;
    // Something (bitmap or image) is attached.
    bool IsAttached() const { return FTarget != nullptr; }

    // Left and top of the attached rectangle: callers subtract them from
    // image coordinates before drawing.
    int32_t OriginX() const { return FRect.Left; }
    int32_t OriginY() const { return FRect.Top; }
    const TFGERect& AttachedRect() const { return FRect; }
    TFGEBitmap* AttachedBitmap() const { return FBitmap; }
    int32_t BufferWidth() const { return FRect.Right - FRect.Left; }
    int32_t BufferHeight() const { return FRect.Bottom - FRect.Top; }

protected:
    TCVAggTarget* Target() const { return FTarget.get(); }

private:
    void PrepareBuffer(bool clear);
    void WriteBack();

    TFGERect FRect;
    TFGEBitmap* FBitmap = nullptr;
    std::vector<uint8_t> FBuffer;
    std::unique_ptr<TCVAggTarget> FTarget;
};

class TCVAggBaseRenderer : public TCVAggBuffer {
public:
    TCVAggBaseRenderer();
    ~TCVAggBaseRenderer() override;

    void AttachBitmapRect(TFGEBitmap* bitmap, const TFGERect& rect, bool clear, int32_t flip) override;
    void AttachTBitmap(QImage* bitmap, int32_t flip) override;

    // Fills and glyphs; by default white with alpha 0, so nothing is filled
    // until a colour is set.
    const TCVAggColor& FillColor() const { return FFillColor; }
    void SetFillColor(const TCVAggColor& value) { FFillColor = value; }
    // Strokes; opaque black by default.
    const TCVAggColor& LineColor() const { return FLineColor; }
    void SetLineColor(const TCVAggColor& value) { FLineColor = value; }
    double LineWidth() const { return FLineWidth; }
    void SetLineWidth(double width);
    // 1 anti-aliased coverage, 0 bi-level.
    uint8_t AntiAliased() const { return FAntiAliased; }
    void SetAntiAliased(uint8_t value) { FAntiAliased = value; }

    // 0 fill, 1 stroke, 2 fill then stroke. Coordinates are buffer pixels.
    void Draw(uint8_t mode);
    // Every attached pixel becomes the colour, without blending.
    void Clear(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    // The same with a packed engine colour (alpha in the top byte).
    void ClearColor(TFGEColor colour);

protected:
    TCVAggPathState& PathState() const { return *FPath; }
    // The stroke converter's width of the moment (DrawLine changes it for one call).
    void SetStrokeWidth(double width);
    double StrokeWidth() const { return FStrokeWidth; }

private:
    void SetClipBoxes();

    TCVAggColor FFillColor{255, 255, 255, 0};
    TCVAggColor FLineColor{0, 0, 0, 255};
    double FLineWidth = 0.0;
    double FStrokeWidth = 0.0;
    uint8_t FAntiAliased = 1;
    std::unique_ptr<TCVAggPathState> FPath;
};
