/*
 * Ties the list view inherited from the base class to the owner's callbacks, which fill it, paint
 * its rows and hear of selections. The constructor routes the list's drawing and selection hooks
 * to DrawRow and ListSelectionChange, and these call the owner when a handler is set. Rebuild,
 * SetImages and a font change all go through UpdateRowHeight, so the height DrawRow hands to the
 * owner follows the current images or font.
 */
#include "CVControls/CVPresetSelector.h"

#include "presets/GenericPresetLib.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

TCVCustomPresetSelector::TCVCustomPresetSelector(QWidget* parent) : TCVSelectorBase(parent, 1)
{
    m_ListView->OnDrawRow = [this](QPainter& painter, TCVSelectorItem* item, const QRect& rect) {
        DrawRow(painter, item, rect);
    };
    m_ListView->OnSelectionChange = [this](TCVSelectorItem* item) { ListSelectionChange(item); };
    SetColor(clBtnFace);
    UpdateRowHeight();
}

TCVCustomPresetSelector::~TCVCustomPresetSelector() = default;

void TCVCustomPresetSelector::Rebuild()
{
    // ListSelectionChange stays silent while m_UpdateCount is above zero, so clearing and
    // refilling between BeginUpdate and EndUpdate does not reach the owner as selections.
    BeginUpdate();
    m_ListView->setEnabled(false);
    m_ListView->setUpdatesEnabled(false);
    m_ListView->ClearRows();
    UpdateRowHeight();
    if (OnListViewRebuild)
        OnListViewRebuild(this);
    UpdateGauge();
    m_ListView->setUpdatesEnabled(true);
    m_ListView->setEnabled(true);
    EndUpdate();
}

TCVSelectorItem* TCVCustomPresetSelector::AddItem(const QString& caption, int32_t imageIndex)
{
    auto* item = new TCVSelectorItem(caption);
    SetSelectorItemImageIndex(item, imageIndex);
    m_ListView->addItem(item);
    return item;
}

void TCVCustomPresetSelector::SetImages(const TCVPresetImageList* images)
{
    m_Images = images;
    UpdateRowHeight();
    UpdateGauge();
}

void TCVCustomPresetSelector::ScrollRows(int32_t n)
{
    if (m_Images == nullptr)
        return;
    // With images 32 pixels high, n = 3 passes 96 and n = -1 passes -32.
    m_ListView->ScrollDownBy(n * m_Images->ImageSize.height());
}

void TCVCustomPresetSelector::SetColor(TClassColor colour)
{
    m_BackColor = colour;
    QPalette colours = m_ListView->palette();
    colours.setColor(QPalette::Base, ClassColorToQColor(colour));
    m_ListView->setPalette(colours);
    update();
}

void TCVCustomPresetSelector::changeEvent(QEvent* event)
{
    // The list takes the selector's font, and without images its rows follow it.
    if (event->type() == QEvent::FontChange) {
        m_ListView->setFont(font());
        UpdateRowHeight();
        UpdateGauge();
    }
    TCVSelectorBase::changeEvent(event);
}

void TCVCustomPresetSelector::UpdateRowHeight()
{
    const int32_t height = m_Images != nullptr ? m_Images->ImageSize.height() : QFontMetrics(m_ListView->font()).height();
    if (height != m_ThumbnailSize)
        SetThumbnailSize(height);
}

void TCVCustomPresetSelector::DrawRow(QPainter& painter, TCVSelectorItem* item, const QRect& rect)
{
    if (item == nullptr || !RowDrawingAllowed(OnListViewAllowDrawing) || !OnListViewDrawItem)
        return;
    TCustomDrawState state = 0;
    if (item->isSelected())
        state |= cdsSelected;
    if (!m_ListView->isEnabled())
        state |= cdsDisabled;
    if (m_ListView->hasFocus() && m_ListView->currentItem() == item)
        state |= cdsFocused;
    // A row is hot when the mouse is over the viewport and the row at the cursor is this one; a
    // cursor position alone could be left from before the mouse went away.
    if (m_ListView->viewport()->underMouse() && m_ListView->RowAt(m_ListView->CursorPos()) == item)
        state |= cdsHot;
    // The height is cut to m_ThumbnailSize, so the owner's rectangle leaves out the pixel between
    // rows.
    OnListViewDrawItem(m_ListView, item, state, painter, QRect(rect.topLeft(), QSize(rect.width(), m_ThumbnailSize)));
}

void TCVCustomPresetSelector::ListSelectionChange(TCVSelectorItem* item)
{
    if (m_UpdateCount > 0 || !OnListViewSelectItem)
        return;
    // With the keyboard the selected row and the row under the cursor can differ, so the owner
    // gets both.
    const QPoint position = m_ListView->CursorPos();
    OnListViewSelectItem(this, item, m_ListView->RowAt(position), position);
}
