/*
 * Records index ranges of menu children and later puts each range into alphabetical order by
 * caption. AddRange only stores a range, Sort passes the stored ranges to SortRange one after
 * another, and CompareMenuCaptions supplies the ordering. Indexes are resolved when sorting runs,
 * so they must still match the menu then. Sorting leaves the stored ranges in place.
 */
#include "shell/MenuSortingLib.h"

#include "foundation/CVExceptions.h"
#include "shell/CVMenus.h"

#include <QMenu>

namespace {

// Without "&", one UTF-16 unit at a time upper-cased.
QString SortKey(const QString& caption)
{
    QString key;
    key.reserve(caption.size());
    for (QChar c : caption)
        if (c != QLatin1Char('&'))
            key += c.toUpper();
    return key;
}

} // namespace

int32_t CompareMenuCaptions(const QString& first, const QString& second)
{
    return int32_t(QString::localeAwareCompare(SortKey(first), SortKey(second)));
}

void TCVMenuSorter::AddRange(QAction* menuItem, int32_t first, int32_t end)
{
    m_Ranges.push_back({menuItem, first, end});
}

void TCVMenuSorter::Sort()
{
    for (const TCVMenuSorterItem& range : m_Ranges)
        if (range.First < range.End)
            SortRange(range);
}

void TCVMenuSorter::SortRange(const TCVMenuSorterItem& range)
{
    const int32_t n = range.End - range.First;
    const int32_t count = MenuItemCount(range.MenuItem);
    if (count <= 1 || n <= 1)
        return;
    // This check follows the early return, so a range of fewer than two items is skipped even when
    // its indexes do not fit.
    if (range.First < 0 || range.End > count)
        throw ECVException(std::string("Menu range outside the menu."));
    QMenu* menu = range.MenuItem->menu();
    if (n == 2) {
        QAction* a = menu->actions().at(range.First);
        QAction* b = menu->actions().at(range.First + 1);
        if (CompareMenuCaptions(a->text(), b->text()) > 0)
            MoveMenuItem(range.MenuItem, a, range.First + 1);
        return;
    }
    std::vector<TMenuItemCacheItem> cache;
    for (QAction* child : menu->actions())
        cache.push_back({child->text(), child});
    bool swapped = true;
    while (swapped) {
        swapped = false;
        // The last pair is End - 2 and End - 1. Swapping only on a strictly greater result keeps
        // equal captions in order and lets the loop end.
        for (int32_t i = range.First; i <= range.End - 2; ++i) {
            if (CompareMenuCaptions(cache[i].Caption, cache[i + 1].Caption) > 0) {
                std::swap(cache[i], cache[i + 1]);
                swapped = true;
            }
        }
    }
    // addAction appends, so the whole menu is emptied and refilled from the cache, including the
    // items outside the range; removeAction does not delete them.
    for (const TMenuItemCacheItem& entry : cache)
        menu->removeAction(entry.MenuItem);
    for (const TMenuItemCacheItem& entry : cache)
        menu->addAction(entry.MenuItem);
}
