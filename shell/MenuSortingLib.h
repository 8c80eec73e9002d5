#pragma once

// Sorts ranges of menu items alphabetically by caption: the ranges into which
// plug-ins add their items. Captions are compared with every "&" removed and
// without regard to case; equal captions keep their order.

#include <QString>

#include <cstdint>
#include <vector>

class QAction;

struct TCVMenuSorterItem
{
    QAction* MenuItem = nullptr; // the parent whose children are sorted
    int32_t First = 0;           // the first child of the range
    int32_t End = 0;             // one past the last child of the range
};

struct TMenuItemCacheItem
{
    QString Caption;
    QAction* MenuItem = nullptr;
};

// <0, 0 or >0 as the first caption sorts before, with or after the second.
int32_t CompareMenuCaptions(const QString& first, const QString& second);

class TCVMenuSorter
{
public:
    void AddRange(QAction* menuItem, int32_t first, int32_t end);
    // Sorts every range whose first index is below its end, in the order added.
    void Sort();
    void SortRange(const TCVMenuSorterItem& range);

    const std::vector<TCVMenuSorterItem>& Ranges() const { return m_Ranges; }

private:
    std::vector<TCVMenuSorterItem> m_Ranges;
};
