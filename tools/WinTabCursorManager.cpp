/*
 * Follows which pen end is in use by chaining itself into the tablet component's cursor-change
 * event. StartTracking installs the hook; from then on HandleCursorChange reads the cursor from
 * each event, compares it with the current pair of cursor index and physical id, and reports a
 * leave and an enter when the pair differs. The items live in one vector keyed by that pair, and
 * the earlier handler still gets each event afterwards.
 */
#include "tools/WinTabCursorManager.h"

#include <cstring>

TCVWinTabCursorManager* WinTabCursorManager = nullptr;

void CreateWinTabCursorManager()
{
    if (WinTabCursorManager == nullptr)
        WinTabCursorManager = new TCVWinTabCursorManager();
}

void FreeWinTabCursorManager()
{
    TCVWinTabCursorManager* manager = WinTabCursorManager;
    WinTabCursorManager = nullptr;
    delete manager;
}

TCVWinTabCursorManager::~TCVWinTabCursorManager()
{
    if (FTablet != nullptr && FTablet == WinTabTablet)
        FTablet->OnCursorChanged = FPreviousCursorChanged;
}

void TCVWinTabCursorManager::StartTracking()
{
    FItems.clear();
    // Unhooking comes before the handler is saved again. Otherwise a second start would save this
    // tracker's own lambda as the previous handler, and HandleCursorChange would call itself
    // without end.
    if (FTablet != nullptr && FTablet == WinTabTablet)
        FTablet->OnCursorChanged = FPreviousCursorChanged;
    FTablet = WinTabTablet;
    if (FTablet == nullptr)
        return;
    FPreviousCursorChanged = FTablet->OnCursorChanged;
    FTablet->OnCursorChanged = [this](TCustomTablet* sender, uint32_t number, HCTX context, const void* packet) {
        HandleCursorChange(sender, number, context, packet);
    };
}

int32_t TCVWinTabCursorManager::IndexOfItem(int32_t cursor, int32_t physicalId) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].CursorIndex == cursor && FItems[i].PhysicalId == physicalId)
            return int32_t(i);
    return -1;
}

int32_t TCVWinTabCursorManager::AddItem(int32_t cursor, int32_t physicalId)
{
    FItems.push_back({cursor, physicalId, -1, -1});
    return int32_t(FItems.size()) - 1;
}

bool TCVWinTabCursorManager::IsEraser(const TCVWinTabCursorItem& item)
{
    return item.CursorIndex == 2 || item.CursorIndex == 5;
}

int32_t TCVWinTabCursorManager::FindOrAdd(int32_t cursor, int32_t physicalId)
{
    const int32_t index = IndexOfItem(cursor, physicalId);
    return index >= 0 ? index : AddItem(cursor, physicalId);
}

void TCVWinTabCursorManager::HandleCursorChange(TCustomTablet* sender, uint32_t packetNumber, HCTX context,
                                                const void* packet)
{
    uint32_t cursor = 0;
    std::memcpy(&cursor, packet, sizeof(cursor)); // pkCursor leads the packet
    int32_t physicalId = -1;
    WTInfoA(WTI_CURSORS + cursor, CSR_PHYSID, &physicalId);
    if (int32_t(cursor) != FCurrentCursor || physicalId != FCurrentPhysicalId) {
        if (FCurrentCursor != -1) {
            // FindOrAdd is needed as StartTracking empties the items but keeps the current pair.
            // The reference must not outlive this block, since adding the entered end may
            // reallocate the vector.
            TCVWinTabCursorItem& left = FItems[size_t(FindOrAdd(FCurrentCursor, FCurrentPhysicalId))];
            if (OnCursorLeave)
                OnCursorLeave(left);
        }
        FCurrentCursor = int32_t(cursor);
        FCurrentPhysicalId = physicalId;
        TCVWinTabCursorItem& entered = FItems[size_t(FindOrAdd(FCurrentCursor, FCurrentPhysicalId))];
        if (OnCursorEnter)
            OnCursorEnter(entered);
    }
    if (FPreviousCursorChanged)
        FPreviousCursorChanged(sender, packetNumber, context, packet);
}
