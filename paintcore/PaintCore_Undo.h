#pragma once
// Makes a stroke undoable. On a layer that covers the canvas the tiles the
// stroke is about to change are shared into a backup grid just before the
// first dab writes them, and one undo step receives the grid when the stroke
// ends (only when something was painted). On any other layer the stroke may
// enlarge the layer, which a tile backup would not restore: the step is
// recorded with a copy of the whole layer when the stroke begins.
//
// Per stroke the paint core calls Begin and Prepare at the down point,
// BackupDab before every dab writes, and End at the up point. Main thread only.

#include <cstdint>

#include "engine/FGE_Types.h"

class TCVPaintCoreLink;
struct TCVDabArea;
struct TTileManager;

inline constexpr int32_t kMaxInt = 2147483647;

class TCVPaintCoreUndo {
public:
    explicit TCVPaintCoreUndo(TCVPaintCoreLink* core) : Core(core) {}
    ~TCVPaintCoreUndo();
    TCVPaintCoreUndo(const TCVPaintCoreUndo&) = delete;
    TCVPaintCoreUndo& operator=(const TCVPaintCoreUndo&) = delete;

    // Decides the mode from the layer's cover of the canvas; mode 0 records
    // the whole layer at once.
    void Begin();
    // Makes the stroke's backups: mode 0 shares every tile of the layer (the
    // pre-stroke image), mode 1 starts empty grids.
    void Prepare();
    // Mode 1: shares the layer's tiles under the area that are not saved yet
    // into the backup and grows DirtyRect by the area.
    void BackupDab(const TCVDabArea& area);
    // Mode 1: hands the backups to the history when anything was painted.
    // Both modes release the backups.
    void End();

    TCVPaintCoreLink* Core;
    uint8_t Mode = 0;
    TTileManager* ColorBackup = nullptr;
    TTileManager* ReliefBackup = nullptr;
    TFGERect DirtyRect{kMaxInt, kMaxInt, 0, 0};

private:
    void ReleaseBackups();
    bool WithRelief() const;
};
