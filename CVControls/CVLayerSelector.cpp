/*
 * Builds, paints and drives a list of layer rows whose contents come entirely from the owner's
 * callbacks. UpdateList asks for the layer count, then collects thumbnails and rows, and DrawRow
 * later joins the two through the layer index stored in each item. Pointer events arm a press,
 * turn it into a drag once the pointer has moved far enough, and end in one of the two drop
 * callbacks. A drag is in progress exactly while m_DragObject is set, and ClearDragState is the
 * common way out. While m_UpdateCount is above 0, clicks, selection changes and drops are not
 * reported to the owner.
 */
#include "CVControls/CVLayerSelector.h"

#include "CVControls/CVGaugeBar.h"
#include "foundation/CVUtilsLib.h"
#include "platform/VirtualKeys.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

// Shared by DrawRow and the drag outline, so the outline is as wide as a painted row.
constexpr int32_t kRowWidth = 201;
constexpr QRgb kKeyColour = 0xFF00FF;

QColor Sys(TClassColor colour)
{
    return ClassColorToQColor(colour);
}

// A single bitmap with one colour see-through.
QPixmap LoadKeyedGlyph(const QString& name, QRgb keyColour)
{
    TCVGlyphStrip strip;
    strip.Load(name, 1, 1, keyColour);
    return strip.Pixmap;
}

} // namespace

// ---- TCVLayerSelectorDragObject

TCVLayerSelectorDragObject::TCVLayerSelectorDragObject(TCVCustomLayerSelector* selector, QWidget* control)
    : m_Selector(selector), m_Control(control)
{
}

TCVLayerSelectorDragObject::~TCVLayerSelectorDragObject() = default;

QCursor TCVLayerSelectorDragObject::GetDragCursor(bool accepted) const
{
    // m_Selector is a QPointer, so it turns null by itself when the selector is destroyed.
    if (m_Selector == nullptr)
        return QCursor(Qt::ForbiddenCursor);
    return accepted ? m_Selector->AllowDragCursor() : m_Selector->DenyDragCursor();
}

// Builds a transparent picture with a dotted frame. A height below 1 is raised to 1, because an
// image without height cannot be painted on.
void TCVLayerSelectorDragObject::BuildDragImage(int32_t rowHeight)
{
    // Only the dotted outline shows: the blue inside is the mask colour.
    QImage image(kRowWidth, std::max(1, rowHeight), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom edges at x + width and y + height, so without the
    // -1 they would fall outside the image.
    painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
    painter.end();
    m_DragImage = QPixmap::fromImage(image);
}

void TCVLayerSelectorDragObject::MoveDragImage(const QPoint& global)
{
    MoveDragImageWindow(m_ImageWindow, m_DragImage, global);
}

void TCVLayerSelectorDragObject::HideDragImage()
{
    // The window is hidden, not destroyed; it lives until the drag object that owns it goes.
    if (m_ImageWindow)
        m_ImageWindow->hide();
}

// ---- TCVCustomLayerSelector

TCVCustomLayerSelector::TCVCustomLayerSelector(QWidget* parent) : TCVSelectorBase(parent, 1)
{
    m_GroupIcons.Load(QStringLiteral("LLV_GROUPICONS"), 14, 14, kKeyColour);
    m_VisibleIcons.Load(QStringLiteral("LLV_VISIBLEICONS"), 14, 34, kKeyColour);
    m_LockedIcons.Load(QStringLiteral("LLV_LOCKEDICONS"), 10, 12, kKeyColour);
    m_WarningIcon = LoadKeyedGlyph(QStringLiteral("LLV_WARNINGICON"), 0xFFFFFF);
    m_GroupSymbol = LoadKeyedGlyph(QStringLiteral("LLV_GROUPSYMBOL"), kKeyColour);

    SetThumbnailSize(SelectorThumbnailSize(m_PreviewSize));
    // The callbacks capture this and connect the list to the handlers below. The three mouse
    // handlers return true only when a drag is in progress or has just ended or begun.
    m_ListView->OnDrawRow = [this](QPainter& painter, TCVSelectorItem* item, const QRect& rect) {
        DrawRow(painter, item, rect);
    };
    m_ListView->OnMousePress = [this](QMouseEvent* event) { return ListMousePress(event); };
    m_ListView->OnMouseMove = [this](QMouseEvent* event) { return ListMouseMove(event); };
    m_ListView->OnMouseRelease = [this](QMouseEvent* event) { return ListMouseRelease(event); };
    m_ListView->OnKeyDown = [this](uint16_t& key, Qt::KeyboardModifiers shift) { ListKeyDown(key, shift); };
    m_ListView->OnSelectionChange = [this](TCVSelectorItem* item) { ListSelectionChange(item); };
}

TCVCustomLayerSelector::~TCVCustomLayerSelector()
{
    // The override cursor belongs to the application, so a drag still open here would leave it in
    // place after the selector is gone.
    ClearDragState();
}

// Passing 1 renews the pictures and keeps the rows, 2 renews the rows and keeps the pictures, and
// 3 does both.
void TCVCustomLayerSelector::UpdateList(uint8_t flags)
{
    if (flags & 1)
        BuildThumbnails();
    if (flags & 2)
        BuildRows();
}

TCVSelectorItem* TCVCustomLayerSelector::GetItem(int32_t index) const
{
    if (index < 0 || index >= m_ListView->count())
        return nullptr;
    return m_ListView->item(index);
}

void TCVCustomLayerSelector::SetPreviewSize(TCVLayerSelectorPreviewSize size)
{
    if (size == m_PreviewSize)
        return;
    m_PreviewSize = size;
    // The new size must be in place before the rebuild, since both builders work from
    // m_ThumbnailSize.
    SetThumbnailSize(SelectorThumbnailSize(size));
    UpdateList(3);
    update();
}

void TCVCustomLayerSelector::FocusListItem(TCVSelectorItem* item)
{
    if (!m_ListView->HoldsItem(item))
        return;
    // NoUpdate moves the current row without changing which rows are selected.
    m_ListView->selectionModel()->setCurrentIndex(m_ListView->indexFromItem(item), QItemSelectionModel::NoUpdate);
}

void TCVCustomLayerSelector::SelectListItem(TCVSelectorItem* item, bool value)
{
    if (!m_ListView->HoldsItem(item))
        return;
    item->setSelected(value);
}

// Asks the owner for one preview per layer, in layer order. Without a measuring handler the count
// stays 0 and no previews are requested.
void TCVCustomLayerSelector::BuildThumbnails()
{
    BeginUpdate();
    BeginThumbnails(devicePixelRatioF());
    const int32_t size = m_ThumbnailSize;
    int32_t count = 0;
    if (OnListViewMeasureItem)
        OnListViewMeasureItem(this, count);
    for (int32_t i = 0; i < count; ++i) {
        bool handled = false;
        bool warning = false;
        if (OnListViewBuildPreview)
            OnListViewBuildPreview(this, i, m_PreviewBitmap, handled, warning);
        // The warning icon is painted into the preview itself, two pixels in from the right and
        // bottom edges: with size 50 and an icon 12 wide it starts at 36 and covers columns 36 to
        // 47.
        if (warning && handled && !m_WarningIcon.isNull()) {
            QPainter painter(&m_PreviewBitmap);
            painter.drawPixmap(size - 2 - m_WarningIcon.width(), size - 2 - m_WarningIcon.height(), m_WarningIcon);
        }
        // m_PreviewBitmap is reused for the next layer, so each accepted preview is stored as a
        // deep copy.
        if (handled)
            m_Thumbnails.push_back(m_PreviewBitmap.copy());
    }
    EndUpdate();
}

// Clears the list and asks the owner for each layer in turn. The list is disabled while it fills
// and stays disabled when the count is zero or less; without a measuring handler it is only
// emptied.
void TCVCustomLayerSelector::BuildRows()
{
    BeginUpdate();
    m_ListView->setUpdatesEnabled(false);
    m_ListView->ClearRows();
    int32_t count = 0;
    if (OnListViewMeasureItem) {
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
                bool skip = false;
                QString caption;
                void* data = nullptr;
                bool active = false;
                OnListViewBuildItem(i, skip, caption, data, active);
                if (skip)
                    continue;
                auto* item = new TCVSelectorItem(FitSelectorCaption(m_ListView->font(), caption, m_ThumbnailSize));
                // The layer index is stored, not the row number, because rows run in the opposite
                // order. DrawRow uses it to pick the thumbnail.
                SetSelectorItemImageIndex(item, i);
                SetSelectorItemData(item, data);
                // Inserted at the top: the highest layer index ends first.
                m_ListView->insertItem(0, item);
                // Selected after insertion, as an item outside a list has no selection to change.
                item->setSelected(active);
                if (active)
                    activeIndex = i;
            }
            UpdateGauge();
            // Called with all rows in place but the list still disabled and its repainting off.
            if (OnListViewUpdateActiveItem)
                OnListViewUpdateActiveItem(this);
            m_ListView->setEnabled(true);
            m_ListView->setUpdatesEnabled(true);
            // Turns the layer index into a distance from the top. With 3 layers, none skipped,
            // thumbnails of 50 and layer 0 active, the row is third and the offset is 51 * 2 =
            // 102.
            if (m_ListView->count() > 0)
                ScrollActiveRowIntoView((m_ThumbnailSize + 1) * (count - 1 - activeIndex));
        }
    }
    // Needed for the paths with no layers or no measuring handler, where updates are still off.
    // The flag does not nest, so setting it again after a filled list changes nothing.
    m_ListView->setUpdatesEnabled(true);
    EndUpdate();
}

// Paints one row from left to right: colour strip, thumbnail or group symbols, caption, lock icon.
// The background goes first and the drop line last, so that neither the fill nor the icons cover
// it. Without OnListViewDrawItem nothing is painted.
void TCVCustomLayerSelector::DrawRow(QPainter& painter, TCVSelectorItem* item, const QRect& rowRect)
{
    if (!RowDrawingAllowed(OnListViewAllowDrawing) || !OnListViewDrawItem)
        return;
    TCVLayerSelectorDrawingItemResult attributes;
    OnListViewDrawItem(item, attributes);
    QString caption = item->text();
    if (OnListViewGetItemCaption)
        OnListViewGetItemCaption(item, caption);

    // The row starts 4 pixels left of the position that the hit test in ListSelectionChange
    // measures from; changing one means changing the other.
    const int32_t x = m_ListView->ItemPosition(item).x() - 4;
    const int32_t y = rowRect.top();
    const int32_t h = m_ThumbnailSize;
    const QRect row(x, y, kRowWidth, h);

    QColor brush = Sys(attributes.Active ? clActiveCaption : clWindow);
    const QColor text = Sys(attributes.Active ? clHighlightText : clWindowText);
    if (m_DragObject && m_DragSource == item && m_DropTarget == item)
        brush = Sys(TClassColor(0x95DBF5));
    painter.setFont(m_ListView->font());
    painter.setPen(text);

    const int32_t ty = y + (h - 14) / 2;
    int32_t indent = 0;
    if (attributes.IsGroup) {
        painter.fillRect(row, brush);
        painter.setPen(text);
        // The caption starts after the 20-pixel strip, one thumbnail width and a gap of 6. With h
        // = 50 that is x + 76, the same column as for a layer outside a group.
        CanvasTextOut(painter, x + h + 26, ty, caption);
        if (!m_GroupSymbol.isNull())
            painter.drawPixmap(x + 22 + 14, ty + 1, m_GroupSymbol);
        m_GroupIcons.Draw(painter, x + 22, ty, attributes.Collapsed);
    } else {
        // Members shift by 20 pixels. An inactive member's grey replaces the brush chosen above,
        // while an active one keeps its brush.
        if (attributes.InGroup) {
            indent = 20;
            if (!attributes.Active)
                brush = Sys(TClassColor(0xEAEAEA));
        }
        painter.fillRect(row, brush);
        painter.setPen(text);
        CanvasTextOut(painter, x + h + indent + 26, ty, caption);
    }

    if (attributes.HasColor) {
        const QColor label = Sys(attributes.Color);
        // On an active row the strip is inset by one pixel at the left, top and bottom so the
        // highlight shows around it. QRect built from two points includes both corners, hence the
        // extra -1.
        if (attributes.Active)
            painter.fillRect(QRect(QPoint(x + 1, y + 1), QPoint(x + 20 - 1, y + h - 1 - 1)), label);
        else
            painter.fillRect(QRect(x, y, 20, h), label);
    }

    const bool visible = attributes.IsGroup ? attributes.GroupVisible : attributes.Visible;
    // Painted after the colour strip, which would otherwise cover it.
    m_VisibleIcons.Draw(painter, x + 2, y + (h - 34) / 2, visible ? 0 : 1);

    if (!attributes.IsGroup) {
        // In a list narrower than the row the icon moves left into view (not
        // over the thumbnail).
        const int32_t gauge = m_GaugeBar != nullptr && m_GaugeBar->isVisibleTo(this) ? m_GaugeBar->width() : 0;
        const int32_t lockRight = x + m_ListView->viewport()->width() - gauge - 2;
        // Takes the normal place or the visible right edge, whichever is further left, but never
        // less than the thumbnail's end. With x = 0, h = 50, no indent and no gauge, a viewport of
        // 250 gives 189, one of 180 gives 168 and one of 75 gives 70.
        const int32_t lockX = std::max(x + 20 + indent + h, std::min(x + 189, lockRight - 10));
        if (attributes.PositionLocked || attributes.TransparencyLocked || attributes.AllLocked)
            m_LockedIcons.Draw(painter, lockX, y + (h - 12) / 2, attributes.Active ? 1 : 0);
        const int32_t image = SelectorItemImageIndex(item);
        // Rows can be rebuilt without the thumbnails, so an index may have no picture yet; the
        // background is then left as it is.
        if (image >= 0 && image < int32_t(m_Thumbnails.size()))
            painter.drawImage(x + 20 + indent, y, m_Thumbnails[size_t(image)]);
    }

    // Where a dragged row would land.
    const bool lastRow = m_ListView->row(item) == m_ListView->count() - 1;
    // A line at the top of a row means the dragged row goes above it; the line at the bottom of
    // the last row means after all of them.
    if (m_DropTarget == item || (m_DropAfterLast && lastRow)) {
        painter.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::FlatCap));
        if (m_DropTarget == item)
            painter.drawLine(x, y + 1, x + kRowWidth, y + 1);
        if (m_DropAfterLast && lastRow)
            painter.drawLine(x, y + h - 1, x + kRowWidth, y + h - 1);
        painter.setPen(QPen(Qt::black, 1));
    }
}

// ---- mouse and keys

bool TCVCustomLayerSelector::ListMousePress(QMouseEvent* event)
{
    // Another button pressed during a drag is swallowed and must not overwrite the press position.
    if (m_DragObject)
        return true;
    if (event->button() == Qt::LeftButton) {
        // This only arms a drag; ListMouseMove starts it, so a plain click stays a click.
        m_Pressed = true;
        m_PressPos = event->position().toPoint();
    }
    return false;
}

bool TCVCustomLayerSelector::ListMouseMove(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    UpdateRowCursor(position);

    const QPoint global = event->globalPosition().toPoint();
    if (m_DragObject) {
        DragOver(global);
        return true;
    }
    // The distance is the horizontal plus the vertical travel: 6 right and 4 down count as 10.
    if (m_Pressed && (event->buttons() & Qt::LeftButton) &&
        (position - m_PressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Disarmed before the attempt, so the owner is asked once per press and a refused drag is
        // not tried again on every move.
        m_Pressed = false;
        StartDrag();
        if (m_DragObject) {
            DragOver(global);
            return true;
        }
    }
    return false;
}

bool TCVCustomLayerSelector::ListMouseRelease(QMouseEvent* event)
{
    m_Pressed = false;
    if (m_DragObject) {
        // Releasing another button leaves the drag running, but the event is still swallowed.
        if (event->button() == Qt::LeftButton)
            EndDrag(event->globalPosition().toPoint(), false);
        return true;
    }
    if (m_UpdateCount > 0 || event->button() != Qt::LeftButton)
        return false;
    TCVSelectorItem* row = m_ListView->RowAt(event->position().toPoint());
    if (row != nullptr) {
        // The owner's handler may rebuild the list (a visibility click does):
        // the row is focused again by its place, never through the old item.
        const int place = m_ListView->row(row);
        if (OnListViewMouseUp)
            OnListViewMouseUp(this, row, m_ListView->CursorPos());
        FocusListItem(place >= 0 && place < m_ListView->count() ? m_ListView->item(place) : nullptr);
    }
    return false;
}

void TCVCustomLayerSelector::ListKeyDown(uint16_t& key, Qt::KeyboardModifiers shift)
{
    if (m_DragObject && key == VK_ESCAPE) {
        CancelDrag();
        // A key of 0 marks Escape as used up, and the owner's key handler does not see it.
        key = 0;
        return;
    }
    if (OnListViewKeyPress)
        OnListViewKeyPress(m_ListView, key, shift);
}

// Passes the change on along with the row under the pointer, which may differ from the selected
// one or be nullptr, for instance when the keyboard moved the selection.
void TCVCustomLayerSelector::ListSelectionChange(TCVSelectorItem* item)
{
    if (m_UpdateCount > 0 || !OnListViewSelectItem)
        return;
    const QPoint position = m_ListView->CursorPos();
    TCVSelectorItem* under = m_ListView->RowAt(position);
    bool eventValid = true;
    if (under != nullptr) {
        // A click on the visibility icon is not meant to choose the row.
        const QPoint p = m_ListView->ItemPosition(under);
        const int32_t h = m_ThumbnailSize;
        // Measured from the item position, which is 4 right of DrawRow's x, the box runs from x +
        // 2, the icon's left edge, to x + 20, about the end of the colour strip. The event is
        // still sent, with eventValid false.
        if (p.x() - 2 <= position.x() && position.x() <= p.x() + 16 && p.y() + 2 <= position.y() &&
            position.y() <= p.y() + h - 4)
            eventValid = false;
    }
    OnListViewSelectItem(this, item, under, position, eventValid);
}

// ---- drag and drop

void TCVCustomLayerSelector::StartDrag()
{
    // Starts from a clean state, so every early return below leaves no drag behind.
    ClearDragState();
    if (m_UpdateCount > 0 || !OnListViewAllowDragging)
        return;
    try {
        // Uses the place of the press, since the pointer may already have reached a neighbouring
        // row by the time the drag distance is covered.
        m_DragSource = m_ListView->RowAt(m_PressPos);
        if (m_DragSource == nullptr)
            return;
        bool allowDragging = false;
        OnListViewAllowDragging(allowDragging, m_DragSource);
        // The owner has to agree explicitly, as the default is false. It receives m_DragSource by
        // reference and may replace it or rebuild the list, so the item is checked again before
        // the drag object is made.
        if (allowDragging && m_ListView->HoldsItem(m_DragSource)) {
            m_DragObject = std::make_unique<TCVLayerSelectorDragObject>(this, m_ListView);
            m_DragObject->BuildDragImage(m_ThumbnailSize);
        } else {
            m_DragSource = nullptr;
        }
    } catch (...) {
        // An exception from the owner's handler ends as no drag instead of passing through Qt's
        // event dispatch.
        ClearDragState();
    }
}

// Works out the drop place and the cursor anew for each pointer move. Over the list it sets
// m_DropTarget, m_DropAfterLast or neither, and DrawRow shows the result.
void TCVCustomLayerSelector::DragOver(const QPoint& global)
{
    if (!m_DragObject)
        return;
    QWidget* widget = WidgetUnderPointer(global);
    bool accepted = false;
    if (OverListView(widget)) {
        // During an update the rows are not consulted: the last target stays and the deny cursor
        // shows.
        if (m_UpdateCount == 0) {
            m_DropAfterLast = false;
            accepted = m_DragSource != nullptr;
            const QPoint position = m_ListView->viewport()->mapFromGlobal(global);
            TCVSelectorItem* row = m_ListView->RowAt(position);
            if (row != nullptr) {
                m_DropTarget = row;
                // Rows accept a drop unless the owner's handler says no.
                bool allow = true;
                if (OnListViewDraggingOver)
                    OnListViewDraggingOver(m_DropTarget, allow);
                if (!allow)
                    m_DropTarget = nullptr;
            } else {
                m_DropTarget = nullptr;
                if (m_ListView->count() > 0) {
                    QRect zone = m_ListView->visualItemRect(m_ListView->item(m_ListView->count() - 1));
                    // The zone is a band one row high directly below the last row: a last row at y
                    // = 102 with height 51 gives 153 to 203. Empty space further down is no
                    // target.
                    zone.translate(0, zone.height());
                    if (zone.contains(position)) {
                        // The owner is asked with a null item, which stands for the place after
                        // the last row.
                        TCVSelectorItem* none = nullptr;
                        bool allow = true;
                        if (OnListViewDraggingOver)
                            OnListViewDraggingOver(none, allow);
                        m_DropAfterLast = allow;
                    }
                }
            }
        }
    } else {
        // Over another control: it takes the row when it takes drops.
        m_DropTarget = nullptr;
        m_DropAfterLast = false;
        // The pointer is often over a child of the control that takes drops, so the parents are
        // searched too.
        for (QWidget* w = widget; w != nullptr; w = w->parentWidget())
            if (w->acceptDrops()) {
                accepted = true;
                break;
            }
    }
    // Repaints the whole viewport, because the drop line may have to vanish from one row and
    // appear on another.
    m_ListView->viewport()->update();
    const QCursor shape = m_DragObject->GetDragCursor(accepted);
    if (m_CursorOverridden) {
        // Override cursors form a stack. Changing the top one keeps a single entry, which the one
        // restore in ClearDragState removes.
        QApplication::changeOverrideCursor(shape);
    } else {
        QApplication::setOverrideCursor(shape);
        m_CursorOverridden = true;
    }
    m_DragObject->MoveDragImage(global);
}

// Reports the drop and clears the drag. Over the list the owner gets the row, or nullptr for after
// the last one; anywhere else it gets the nearest widget that takes drops. With an update running
// or no source, no callback is made.
void TCVCustomLayerSelector::EndDrag(const QPoint& global, bool cancelled)
{
    QWidget* widget = cancelled ? nullptr : WidgetUnderPointer(global);
    if (m_DragObject)
        m_DragObject->HideDragImage();
    if (m_UpdateCount == 0 && m_DragSource != nullptr) {
        m_DropTarget = nullptr;
        // The handlers take the item by reference, so they get a local and cannot alter
        // m_DragSource.
        TCVSelectorItem* source = m_DragSource;
        if (!cancelled && OverListView(widget)) {
            TCVSelectorItem* row = m_ListView->RowAt(m_ListView->viewport()->mapFromGlobal(global));
            // m_DropAfterLast still holds the answer of the last DragOver, so empty space outside
            // the band below the last row triggers no callback.
            if (row != nullptr || m_DropAfterLast) {
                if (OnListViewEndDragging)
                    OnListViewEndDragging(source, row);
            }
        } else {
            QWidget* destination = nullptr;
            for (QWidget* w = widget; w != nullptr; w = w->parentWidget())
                if (w->acceptDrops()) {
                    destination = w;
                    break;
                }
            // A cancelled drag and a drop on nothing also come here, both with a null destination.
            if (OnListViewEndDraggingExternal)
                OnListViewEndDraggingExternal(source, destination);
        }
    }
    // Cleared only after the callbacks, so DragObject and DragSource still answer while the owner
    // handles the drop.
    ClearDragState();
    m_ListView->viewport()->update();
}

void TCVCustomLayerSelector::CancelDrag()
{
    if (m_DragObject)
        EndDrag(QPoint(), true);
}

// Can run at any time and repeatedly: the cursor is restored only if this selector has set one.
// Dropping the drag object also destroys its image window.
void TCVCustomLayerSelector::ClearDragState()
{
    m_DragSource = nullptr;
    m_DropTarget = nullptr;
    m_DropAfterLast = false;
    m_DragObject.reset();
    if (m_CursorOverridden) {
        QApplication::restoreOverrideCursor();
        m_CursorOverridden = false;
    }
}

QWidget* TCVCustomLayerSelector::WidgetUnderPointer(const QPoint& global) const
{
    const QWidget* image = m_DragObject ? m_DragObject->DragImageWindow() : nullptr;
    QWidget* hit = QApplication::widgetAt(global);
    // Before the image window exists, image is nullptr and the first hit is returned directly.
    if (hit != nullptr && hit->window() != image)
        return hit;
    // The drag image lies under the pointer: look through it, the active
    // window first.
    QWidgetList windows = QApplication::topLevelWidgets();
    if (QWidget* active = QApplication::activeWindow()) {
        // Removed first, so that the active window moves to the front without being listed twice.
        windows.removeAll(active);
        windows.prepend(active);
    }
    for (QWidget* window : windows) {
        if (window == image || !window->isVisible() || !window->frameGeometry().contains(global))
            continue;
        QWidget* child = window->childAt(window->mapFromGlobal(global));
        // The frame includes the title bar and borders, where childAt finds nothing; the window
        // itself is the answer there.
        return child != nullptr ? child : window;
    }
    // The pointer is outside all visible windows of the application.
    return nullptr;
}

bool TCVCustomLayerSelector::OverListView(QWidget* widget) const
{
    // Hits normally land on the viewport, a child of the list. isAncestorOf does not count the
    // widget itself, hence the separate comparison.
    return widget != nullptr && (widget == m_ListView || m_ListView->isAncestorOf(widget));
}
