#pragma once

// Pen tracking: the tablet component reports which pen end (the tip or the
// eraser of which pen) came into use; the tracker keeps one item per pen end
// seen during the run and tells its listener which end went out of use and
// which came into use, so that each pen end can keep a brush of its own.

#include "tools/Tablet.h"

#include <cstdint>
#include <functional>
#include <vector>

struct TCVWinTabCursorItem
{
    int32_t CursorIndex = -1;   // the tablet interface's cursor index
    int32_t PhysicalId = -1;    // the pen's physical id
    int32_t BrushCategory = -1; // the brush last used with this end; -1 when none yet
    int32_t BrushVariant = -1;
};
static_assert(sizeof(TCVWinTabCursorItem) == 16);

class TCVWinTabCursorManager
{
public:
    TCVWinTabCursorManager() = default;
    // Gives the component its previous handler back while it still exists.
    ~TCVWinTabCursorManager();
    TCVWinTabCursorManager(const TCVWinTabCursorManager&) = delete;
    TCVWinTabCursorManager& operator=(const TCVWinTabCursorManager&) = delete;

    // Empties the items and hooks the cursor changes of the program's tablet
    // component (nothing when there is none).
    void StartTracking();
    int32_t IndexOfItem(int32_t cursor, int32_t physicalId) const;
    int32_t AddItem(int32_t cursor, int32_t physicalId);
    static bool IsEraser(const TCVWinTabCursorItem& item);
    void HandleCursorChange(TCustomTablet* sender, uint32_t packetNumber, HCTX context, const void* packet);

    int32_t Count() const { return int32_t(FItems.size()); }
    TCVWinTabCursorItem& Item(int32_t index) { return FItems.at(size_t(index)); }
    int32_t CurrentCursor() const { return FCurrentCursor; }
    int32_t CurrentPhysicalId() const { return FCurrentPhysicalId; }

    // The pen end that went out of use and the one that came into use; the
    // brush palette stores and restores the pen end's brush through them.
    std::function<void(TCVWinTabCursorItem& item)> OnCursorLeave;
    std::function<void(TCVWinTabCursorItem& item)> OnCursorEnter;

private:
    int32_t FindOrAdd(int32_t cursor, int32_t physicalId);

    TTablet* FTablet = nullptr;
    TPacketEvent FPreviousCursorChanged;
    int32_t FCurrentCursor = -1;
    int32_t FCurrentPhysicalId = -1;
    std::vector<TCVWinTabCursorItem> FItems;
};

// The one instance (nil until the start-up creates it).
extern TCVWinTabCursorManager* WinTabCursorManager;
void CreateWinTabCursorManager();
void FreeWinTabCursorManager();
