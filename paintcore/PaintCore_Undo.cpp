/*
 * Keeps a stroke's old tiles in one grid for colour and one for relief, and the painted bounds in
 * DirtyRect. Begin sets Mode, which steers the later calls, so it must run before Prepare. In mode
 * 1 BackupDab fills the grids bit by bit and End passes them to the history; in mode 0 the history
 * step is complete before the first dab, and BackupDab does nothing. BackupDab must run before the
 * dab writes, since it takes the tiles as they stand.
 */
#include "paintcore/PaintCore_Undo.h"

#include <algorithm>
#include <cmath>

#include "engine/CVLayers.h"
#include "engine/FGE_TileTypes.h"
#include "engine/FGE_Utils.h"
#include "paintcore/PaintCore_CoreLink.h"
#include "paintcore/PaintCore_GenericMethod.h"
#include "paintcore/PaintCore_UndoLink.h"

namespace {

// A missing or empty bitmap gives null, which MakeBackup and BackupTiles accept as nothing to
// save.
TTileManager* TilesOf(TFGEBitmap* bitmap)
{
    return bitmap != nullptr && !bitmap->IsEmpty() ? bitmap->TileManager() : nullptr;
}

// A grid of the bitmap's size and depth; with share, holding all its tiles.
TTileManager* MakeBackup(TFGEBitmap* bitmap, bool share)
{
    TTileManager* tiles = TilesOf(bitmap);
    if (tiles == nullptr)
        return nullptr;
    TTileManager* backup = TileManagerCreate(tiles->Width, tiles->Height, tiles->BytesPerPixel);
    if (share)
        ShareTilesInRect(tiles, backup, 0, 0, tiles->Width, tiles->Height);
    return backup;
}

// Shares every tile of the source under the rectangle that the backup holds
// no valid tile for yet.
void BackupTiles(TTileManager* source, TTileManager* backup, int32_t left, int32_t top, int32_t right,
                 int32_t bottom)
{
    if (source == nullptr || backup == nullptr)
        return;
    // Cut to both grids, so that row and column are valid in the source as well as in the backup.
    right = std::min(right, std::min(source->Width, backup->Width));
    bottom = std::min(bottom, std::min(source->Height, backup->Height));
    left = std::max(left, 0);
    top = std::max(top, 0);
    if (right <= left || bottom <= top)
        return;
    // Right and bottom are exclusive, hence the - 1: an area ending exactly on a tile border must
    // not pull in the next tile.
    for (int32_t row = top >> kTileShift; row <= (bottom - 1) >> kTileShift; ++row) {
        for (int32_t column = left >> kTileShift; column <= (right - 1) >> kTileShift; ++column) {
            const int32_t index = row * backup->Columns + column;
            // A tile saved earlier must stay: a later dab over the same cell would otherwise
            // replace the pre-stroke content with painted pixels.
            if (!backup->Tiles.empty()) {
                const pTile saved = backup->Tiles[static_cast<size_t>(index)];
                if (saved != nullptr && saved->Valid)
                    continue;
            }
            // Locking makes a never-filled tile of the layer with its fill
            // content, so the backup holds what the layer showed there.
            pTile tile = TileManagerTileAtCell(source, column, row, true, false);
            if (tile == nullptr)
                continue;
            TileManagerSetTile(backup, index, tile);
            TileUnlock(tile, false);
        }
    }
}

}  // namespace

TCVPaintCoreUndo::~TCVPaintCoreUndo() { ReleaseBackups(); }

// Setting the pointers to null makes a repeated call harmless, as when the destructor follows End.
void TCVPaintCoreUndo::ReleaseBackups()
{
    if (ColorBackup != nullptr)
        TileManagerRelease(ColorBackup);
    if (ReliefBackup != nullptr)
        TileManagerRelease(ReliefBackup);
    ColorBackup = nullptr;
    ReliefBackup = nullptr;
}

bool TCVPaintCoreUndo::WithRelief() const
{
    const TCVBrushSettings* settings = Core->GetWorkingSettings();
    return settings != nullptr && settings->ImpastoDrawTo != 0;
}

void TCVPaintCoreUndo::Begin()
{
    TCVLayer* layer = Core->GetLayer();
    if (layer == nullptr)
        return;
    int32_t documentWidth = 0, documentHeight = 0;
    Core->GetDocumentSize(documentWidth, documentHeight);
    // The layer's position is rounded to whole pixels before the cover test.
    const int64_t x = std::lrint(layer->Location().Left);
    const int64_t y = std::lrint(layer->Location().Top);
    const int64_t w = layer->Bitmap()->Width(), h = layer->Bitmap()->Height();
    // A 1020 x 1020 layer at (-10, -10) covers a 1000 x 1000 document, as -10 + 1020 is at least
    // 1000; at x = 1 it never does, whatever its width.
    if (x <= 0 && y <= 0 && x + w >= documentWidth && y + h >= documentHeight) {
        Mode = 1;
        return;
    }
    // Set before the history is looked up, so Prepare follows mode 0 even when there is no
    // history.
    Mode = 0;
    TCVPaintCoreUndoLink* history = Core->GetUndoLink();
    if (history == nullptr)
        return;
    history->BeginStep(Core->GetUndoCaption(), Core->GetUndoIcon());
    history->AddLayerProperties(layer);
    history->AddLayerBitmap(layer, 0);
    // The relief whatever the brush paints: growing the layer to the canvas
    // grows its relief too, and a layer without relief is recorded empty.
    history->AddLayerBitmap(layer, 1);
    history->EndStep();
}

void TCVPaintCoreUndo::Prepare()
{
    ReleaseBackups();
    // An inside-out rectangle: the first dab's edges win every min and max in BackupDab, and End
    // recognises an unpainted stroke by Left not being below Right.
    DirtyRect = {kMaxInt, kMaxInt, 0, 0};
    TCVLayer* layer = Core->GetLayer();
    if (layer == nullptr)
        return;
    const bool share = Mode == 0;
    ColorBackup = MakeBackup(layer->Bitmap(), share);
    if (WithRelief())
        ReliefBackup = MakeBackup(layer->ReliefBitmap(), share);
}

void TCVPaintCoreUndo::BackupDab(const TCVDabArea& area)
{
    if (Mode != 1 || area.Right <= area.Left || area.Bottom <= area.Top)
        return;
    TCVLayer* layer = Core->GetLayer();
    if (layer == nullptr)
        return;
    BackupTiles(TilesOf(layer->Bitmap()), ColorBackup, area.Left, area.Top, area.Right, area.Bottom);
    // Areas spanning 10 to 20 and 15 to 40 grow the bounds to 10 to 40.
    DirtyRect.Left = std::min(DirtyRect.Left, area.Left);
    DirtyRect.Top = std::min(DirtyRect.Top, area.Top);
    DirtyRect.Right = std::max(DirtyRect.Right, area.Right);
    DirtyRect.Bottom = std::max(DirtyRect.Bottom, area.Bottom);
    // Relief tiles are saved only for a dab that carries relief; without a relief grid BackupTiles
    // returns at once.
    if (area.Relief != nullptr)
        BackupTiles(TilesOf(layer->ReliefBitmap()), ReliefBackup, area.Left, area.Top, area.Right, area.Bottom);
}

void TCVPaintCoreUndo::End()
{
    if (Mode == 1 && DirtyRect.Left < DirtyRect.Right && DirtyRect.Top < DirtyRect.Bottom) {
        TCVLayer* layer = Core->GetLayer();
        TCVPaintCoreUndoLink* history = Core->GetUndoLink();
        if (layer != nullptr && history != nullptr) {
            history->BeginStep(Core->GetUndoCaption(), Core->GetUndoIcon());
            history->AddTileCopy(layer->Id(), DirtyRect, 0, layer->Bitmap()->Format(), ColorBackup);
            // The settings are read again here, and the grid is missing if Prepare found no relief
            // to back up, so both are tested.
            if (WithRelief() && ReliefBackup != nullptr)
                history->AddTileCopy(layer->Id(), DirtyRect, 1, layer->ReliefBitmap()->Format(), ReliefBackup);
            history->EndStep();
        }
    }
    // Reached without a history step too, so mode 0 and unpainted strokes also let go of their
    // grids.
    ReleaseBackups();
    DirtyRect = {kMaxInt, kMaxInt, 0, 0};
}
