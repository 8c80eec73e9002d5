/*
 * Fills and paints a list of thumbnail and caption rows whose content comes wholly from the
 * owner's events. UpdateList first collects the preview images, then makes the rows, and each step
 * asks for the row count afresh. A row keeps a fitted caption, a data pointer and an image index;
 * DrawRow joins that index with the collected thumbnails at paint time. Selection changes travel
 * from the list through ListSelectionChange to the owner, and are dropped while m_UpdateCount is
 * above zero.
 */
#include "CVControls/CVSelectionSelector.h"

#include "foundation/CVUtilsLib.h"

#include <QPainter>

namespace {

constexpr int32_t kRowWidth = 201;

QColor Sys(TClassColor colour)
{
    return ClassColorToQColor(colour);
}

} // namespace

TCVCustomSelectionSelector::TCVCustomSelectionSelector(QWidget* parent) : TCVSelectorBase(parent, 2)
{
    SetThumbnailSize(SelectorThumbnailSize(m_PreviewSize));
    m_PreviewBitmap = QImage(m_ThumbnailSize, m_ThumbnailSize, QImage::Format_ARGB32);
    m_ListView->OnDrawRow = [this](QPainter& painter, TCVSelectorItem* item, const QRect& rect) {
        DrawRow(painter, item, rect);
    };
    m_ListView->OnSelectionChange = [this](TCVSelectorItem* item) { ListSelectionChange(item); };
}

void TCVCustomSelectionSelector::UpdateList(uint8_t flags)
{
    if (flags & 1)
        BuildPreviews();
    if (flags & 2)
        BuildRows();
}

void TCVCustomSelectionSelector::SetPreviewSize(int32_t size)
{
    if (size == m_PreviewSize)
        return;
    m_PreviewSize = size;
    SetThumbnailSize(SelectorThumbnailSize(size));
    // SetThumbnailSize has dropped the old thumbnails, and the captions were cut for the old size,
    // so both the previews and the rows are rebuilt.
    UpdateList(3);
    update();
}

void TCVCustomSelectionSelector::BuildPreviews()
{
    BeginUpdate();
    BeginThumbnails();
    if (OnListViewMeasureItem) {
        int32_t count = 0;
        OnListViewMeasureItem(this, count);
        for (int32_t i = 0; i < count; ++i) {
            bool handled = false;
            if (OnListViewBuildPreview)
                OnListViewBuildPreview(this, i, m_PreviewBitmap, handled);
            // An unhandled preview takes no slot, so later ones move down: if 0 and 2 are handled
            // but 1 is not, preview 2 lies at index 1, and the image index given for its row must
            // say so.
            if (handled)
                m_Thumbnails.push_back(m_PreviewBitmap.copy());
        }
    }
    EndUpdate();
}

void TCVCustomSelectionSelector::BuildRows()
{
    BeginUpdate();
    m_ListView->setUpdatesEnabled(false);
    m_ListView->ClearRows();
    if (OnListViewMeasureItem) {
        int32_t count = 0;
        OnListViewMeasureItem(this, count);
        if (count <= 0) {
            m_ListView->setEnabled(false);
            UpdateGauge();
        } else {
            m_ListView->setEnabled(false);
            int32_t activeIndex = 0;
            for (int32_t i = 0; i < count; ++i) {
                if (!OnListViewBuildItem)
                    continue;
                QString caption;
                void* data = nullptr;
                int32_t iconIndex = 0;
                bool active = false;
                OnListViewBuildItem(i, caption, data, iconIndex, active);
                auto* item = new TCVSelectorItem(FitSelectorCaption(m_ListView->font(), caption, m_ThumbnailSize));
                SetSelectorItemImageIndex(item, iconIndex);
                SetSelectorItemData(item, data);
                m_ListView->addItem(item);
                // setSelected works only on an item that is already in a list, so it follows
                // addItem. With single selection, the last row reported active wins, here and in
                // activeIndex.
                item->setSelected(active);
                if (active)
                    activeIndex = i;
            }
            UpdateGauge();
            // The active row in view.
            ScrollActiveRowIntoView((m_ThumbnailSize + 1) * activeIndex);
            if (OnListViewUpdateActiveItem)
                OnListViewUpdateActiveItem(this);
            m_ListView->setEnabled(true);
        }
    }
    m_ListView->setUpdatesEnabled(true);
    EndUpdate();
}

void TCVCustomSelectionSelector::DrawRow(QPainter& painter, TCVSelectorItem* item, const QRect& rowRect)
{
    if (item == nullptr || !RowDrawingAllowed(OnListViewAllowDrawing) || !OnListViewDrawItem)
        return;
    // The owner decides the highlight; the list's own selection state is not consulted.
    bool active = false;
    OnListViewDrawItem(item, active);
    QString caption = item->text();
    if (OnListViewGetItemCaption)
        OnListViewGetItemCaption(item, caption);

    // Takes back the 4 pixels ItemPosition adds, giving the row's left edge. With 34-pixel
    // thumbnails the caption starts at x + 41, y + 10.
    const int32_t x = m_ListView->ItemPosition(item).x() - 4;
    const int32_t y = rowRect.top();
    const int32_t h = m_ThumbnailSize;
    QFont font = m_ListView->font();
    if (!active) {
        font.setBold(false);
        font.setItalic(false);
        font.setUnderline(false);
        font.setStrikeOut(false);
    }
    painter.setFont(font);
    painter.fillRect(QRect(x, y, kRowWidth, h), Sys(active ? clActiveCaption : clWindow));
    painter.setPen(Sys(active ? clHighlightText : clWindowText));
    CanvasTextOut(painter, x + h + 7, y + (h - 14) / 2, caption);
    const int32_t image = SelectorItemImageIndex(item);
    if (image >= 0 && image < int32_t(m_Thumbnails.size()))
        painter.drawImage(x, y, m_Thumbnails[size_t(image)]);
}

void TCVCustomSelectionSelector::ListSelectionChange(TCVSelectorItem* item)
{
    if (m_UpdateCount > 0 || !OnListViewSelectItem)
        return;
    // The row under the cursor can be null or differ from item, for example when a key moved the
    // selection.
    const QPoint position = m_ListView->CursorPos();
    OnListViewSelectItem(this, item, m_ListView->RowAt(position), position);
}
