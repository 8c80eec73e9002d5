#pragma once
// The display pyramid of a document: level 0 has the document's size and each
// of its tiles is composited from the visible layers when first read; each
// further level is half the size of the one below, each tile averaged from four
// tiles of the level below, again only when read. Tiles stay valid until an
// image rectangle is reported changed. Reduced levels of a colour pyramid hold
// premultiplied BGRA.
//
// While a view shows a reduced level, level 0 is not kept: its tiles are
// composited to be reduced into level 1 and dropped right after. A change
// then marks only the quarters of the level-1 tiles it touches stale; they
// are made again (from level 0 composited anew) when the view next asks for
// its level or a tile above them is made, and the rest of those tiles stays.

#include "engine/FGE_TileTypes.h"
#include "engine/FGE_Types.h"

#include <atomic>
#include <cstdint>
#include <vector>

class TFGEDocument;
class TFGEImpasto;

inline constexpr int kPyramidMaxLevels = 10;

struct TFGEPyramid {
    uint8_t Format = 0;  // pixel format code of every level
    uint32_t Width = 0;  // level 0's size
    uint32_t Height = 0;
    uint8_t BytesPerPixel = 0;
    TTileManager* Levels[kPyramidMaxLevels] = {};
    int32_t TopLevel = 0;  // the highest level built so far
    // False while a reduced level is shown: level 0 is composited only to be
    // reduced, and changes mark quarters of level 1 stale.
    bool KeepLevel0 = true;
    // Per level-1 tile, its stale quarters: bit dx + 2 * dy for the level-0
    // tile (2 * column + dx, 2 * row + dy) below it.
    std::vector<uint8_t> StaleQuarters;
};

// The lighting model the shaded renderer uses; each view makes its own model
// current before it renders.
extern std::atomic<TFGEImpasto*> CurrentImpasto;

TFGEPyramid* PyramidCreate(uint8_t format, uint32_t width, uint32_t height);
// Releases the levels and frees the record; the reference becomes null.
void PyramidFree(TFGEPyramid*& pyramid);
// The number of halvings of a (w x h) image whose factor 2^-i is still at
// least the display scale, limited to levels worth making.
int32_t PyramidLevelForScale(uint32_t width, uint32_t height, float scale);
// Builds the levels up to `level` (at most 9, never below 32 x 32 pixels) and
// returns the highest level that can be served.
int32_t PyramidEnsureLevels(TFGEPyramid* pyramid, int32_t level);
// The tile manager of the level that can be served for `level`; reduced tells
// whether that is above level 0. The manager stays owned by the pyramid.
TTileManager* PyramidGetLevel(TFGEPyramid* pyramid, int32_t level, bool& reduced);
// Marks the tiles under the rectangle stale on every level built so far.
void PyramidInvalidateRect(TFGEPyramid* pyramid, int32_t x, int32_t y, int32_t width, int32_t height);
void PyramidSetRenderer(TFGEPyramid* pyramid, TTileFillRoutine routine, void* data);
// Keeps level 0 (true, for a view at full size) or composites it only to be
// reduced (false, while a reduced level is shown). Giving it up drops the
// tiles level 0 holds; keeping it again makes the stale level-1 tiles stale
// whole.
void PyramidKeepLevel0(TFGEPyramid* pyramid, bool keep);
// Makes the stale quarters of level 1 again, on the tile workers.
void PyramidRefreshLevel1(TFGEPyramid* pyramid);

// Fill routines of level 0; the data is the TFGEDocument.
// Shaded colour: the layers' colour, shaded by their relief under CurrentImpasto.
void RenderTileShaded(TTileManager* manager, TTile* tile, void* document);
// Plain colour of the layers.
void RenderTileColor(TTileManager* manager, TTile* tile, void* document);
// The layers' relief over the neutral relief pixel.
void RenderTileRelief(TTileManager* manager, TTile* tile, void* document);
// Fill routines of the reduced levels; the data is the pyramid.
void DownsampleFromFull(TTileManager* manager, TTile* tile, void* source);
void Downsample(TTileManager* manager, TTile* tile, void* source);

class TFGEImageProjection {
public:
    TFGEImageProjection(TFGEDocument* document, uint8_t format);
    ~TFGEImageProjection();

    TFGEImageProjection(const TFGEImageProjection&) = delete;
    TFGEImageProjection& operator=(const TFGEImageProjection&) = delete;

    TFGEDocument* Document() const { return FDocument; }
    // The document's size when the projection was made.
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    uint8_t Format() const { return FFormat; }
    TFGEPyramid* Pyramid() const { return FPyramid; }

    // 0 shaded colour, 1 plain colour, 2 relief.
    uint8_t RenderMode() const { return FRenderMode; }
    void SetRenderMode(uint8_t mode);
    bool UseLevels() const { return FUseLevels; }
    void SetUseLevels(bool value) { FUseLevels = value; }

    // Makes the pyramid, or makes it anew when the document's size changed.
    void EnsurePyramid();
    // The tiles to show at a display scale (a reduced level below scale 1
    // when levels are used), up to date to be drawn; null for a document
    // without pixels.
    TTileManager* GetTilesForScale(float scale, bool& reduced);
    // The same level, for its size and place only: parts of it may still
    // wait to be made again.
    TTileManager* LevelForScale(float scale, bool& reduced);
    TTileManager* GetFullTiles();
    // Fills the tiles of a level of this projection under Pixels (level pixels,
    // right and bottom exclusive) that hold no content yet, on the tile
    // workers, so that drawing them afterwards finds them ready.
    static void PrepareTiles(TTileManager* level, const TFGERect& Pixels);
    // Marks the pyramid's tiles under the image rectangle stale; they are
    // made again when read (see the pyramid above for level 1).
    void InvalidateRect(const TFGERect& rect);
    void BindRenderer();

private:
    TFGEDocument* FDocument;
    int32_t FWidth;
    int32_t FHeight;
    uint8_t FFormat;
    TFGEPyramid* FPyramid = nullptr;
    uint8_t FRenderMode = 0;
    bool FUseLevels = true;
};
