#pragma once

// The owner-drawn list of a document's layers in the layer palette. It knows
// no document: the owner answers, through the events, how many layers there
// are, each row's caption, data and state, each thumbnail and the drawing
// attributes of a row, and is told of clicks, double clicks, context-menu
// requests, selection changes and rows dragged to a new place. Rows show a
// visibility icon, a colour-label strip, a thumbnail (a group: expander and
// folder symbol), the caption and a lock icon; members of a group are
// indented. The highest layer index is the top row.

#include "CVControls/CVControlsLib.h"
#include "CVControls/CVSelectorListView.h"

#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCVGaugeBar;
class TCVCustomLayerSelector;

enum TCVLayerSelectorPreviewSize : uint8_t { psSmall, psNormal, psBig };

// What the owner tells about a row before it is drawn.
struct TCVLayerSelectorDrawingItemResult {
    bool Active = false;
    bool IsGroup = false;
    bool InGroup = false;
    // Cell of the group icons: 1 collapsed, 0 expanded.
    uint8_t Collapsed = 0;
    bool HasColor = false;
    bool Visible = false;
    bool GroupVisible = false;
    bool PositionLocked = false;
    bool TransparencyLocked = false;
    bool AllLocked = false;
    // The label colour (class-library packing).
    TClassColor Color = 0;
};

using TCVLayerSelectorMouseEvent = TCVSelectorMouseEvent;
using TCVLayerSelectorAllowDrawingEvent = std::function<void(bool& allowDrawing)>;
using TCVLayerSelectorDrawingItemEvent =
    std::function<void(TCVSelectorItem* item, TCVLayerSelectorDrawingItemResult& result)>;
using TCVLayerSelectorSelectItemEvent = std::function<void(QObject* sender, TCVSelectorItem* selectedItem,
                                                           TCVSelectorItem* itemUnderCursor, const QPoint& mousePos,
                                                           bool eventValid)>;
using TCVLayerSelectorItemMeasureEvent = std::function<void(QObject* sender, int32_t& itemCount)>;
using TCVLayerSelectorLayerPreviewEvent =
    std::function<void(QObject* sender, int32_t itemIndex, QImage& previewImg, bool& handled, bool& warning)>;
using TCVLayerSelectorLayerItemEvent =
    std::function<void(int32_t itemIndex, bool& skip, QString& caption, void*& data, bool& active)>;
using TCVNotifyEvent = std::function<void(QObject* sender)>;
using TCVLayerSelectorAllowDraggingEvent = std::function<void(bool& allowDragging, TCVSelectorItem*& sourceItem)>;
using TCVLayerSelectorEndDraggingEvent =
    std::function<void(TCVSelectorItem*& sourceItem, TCVSelectorItem*& destinationItem)>;
using TCVLayerSelectorEndDraggingExtEvent =
    std::function<void(TCVSelectorItem*& sourceItem, QWidget*& destination)>;
using TCVLayerSelectorDraggingOverEvent = std::function<void(TCVSelectorItem*& destinationItem, bool& allow)>;
using TCVLayerSelectorGetItemCaptionEvent = std::function<void(TCVSelectorItem* item, QString& caption)>;
// The virtual key (a handler may set it to 0) and the modifiers.
using TCVVirtualKeyEvent = std::function<void(QObject* sender, uint16_t& key, Qt::KeyboardModifiers shift)>;

// A row on its way: the selector that started it and the outline that
// follows the pointer.
class TCVLayerSelectorDragObject
{
public:
    TCVLayerSelectorDragObject(TCVCustomLayerSelector* selector, QWidget* control);
    ~TCVLayerSelectorDragObject();

    TCVCustomLayerSelector* Selector() const { return m_Selector; }
    QWidget* Control() const { return m_Control; }
    // The selector's allow or deny cursor; the no-drop cursor without a selector.
    QCursor GetDragCursor(bool accepted) const;
    // The drag image: a dotted outline one row high and 201 pixels wide, hot
    // spot at its top-left corner.
    const QPixmap& DragImage() const { return m_DragImage; }
    void BuildDragImage(int32_t rowHeight);
    // Shows the image at the pointer (global position), or hides it.
    void MoveDragImage(const QPoint& global);
    void HideDragImage();
    // The window showing the image (nullptr until shown).
    QWidget* DragImageWindow() const { return m_ImageWindow.get(); }

private:
    QPointer<TCVCustomLayerSelector> m_Selector;
    QPointer<QWidget> m_Control;
    QPixmap m_DragImage;
    std::unique_ptr<QWidget> m_ImageWindow;
};

class TCVCustomLayerSelector : public TCVSelectorBase
{
    Q_OBJECT

public:
    explicit TCVCustomLayerSelector(QWidget* parent = nullptr);
    ~TCVCustomLayerSelector() override;

    // Bit 0 rebuilds the thumbnails, bit 1 the rows, in that order.
    void UpdateList(uint8_t flags);
    // nullptr outside 0 .. count - 1.
    TCVSelectorItem* GetItem(int32_t index) const;
    int32_t GetThumbnailWidth() const { return m_ThumbnailSize; }

    TCVLayerSelectorPreviewSize PreviewSize() const { return m_PreviewSize; }
    void SetPreviewSize(TCVLayerSelectorPreviewSize size);
    QCursor AllowDragCursor() const { return m_AllowDragCursor; }
    void SetAllowDragCursor(const QCursor& cursor) { m_AllowDragCursor = cursor; }
    QCursor DenyDragCursor() const { return m_DenyDragCursor; }
    void SetDenyDragCursor(const QCursor& cursor) { m_DenyDragCursor = cursor; }

    // Sets a row's focus or selection when the row is in the list.
    void FocusListItem(TCVSelectorItem* item);
    void SelectListItem(TCVSelectorItem* item, bool value);

    // The row's position the hit boxes are measured from (list coordinates).
    QPoint ItemPosition(const TCVSelectorItem* item) const { return m_ListView->ItemPosition(item); }

    // The drag in progress (nullptr when none) and its rows.
    TCVLayerSelectorDragObject* DragObject() const { return m_DragObject.get(); }
    TCVSelectorItem* DragSource() const { return m_DragSource; }
    TCVSelectorItem* DropTarget() const { return m_DropTarget; }
    bool DropAfterLast() const { return m_DropAfterLast; }
    // Ends the drag as if the row had been dropped nowhere.
    void CancelDrag();

    TCVLayerSelectorAllowDrawingEvent OnListViewAllowDrawing;
    TCVLayerSelectorDrawingItemEvent OnListViewDrawItem;
    TCVLayerSelectorMouseEvent OnListViewMouseUp;
    TCVLayerSelectorSelectItemEvent OnListViewSelectItem;
    TCVLayerSelectorItemMeasureEvent OnListViewMeasureItem;
    TCVLayerSelectorLayerPreviewEvent OnListViewBuildPreview;
    TCVLayerSelectorLayerItemEvent OnListViewBuildItem;
    TCVNotifyEvent OnListViewUpdateActiveItem;
    TCVLayerSelectorAllowDraggingEvent OnListViewAllowDragging;
    TCVLayerSelectorEndDraggingEvent OnListViewEndDragging;
    TCVLayerSelectorEndDraggingExtEvent OnListViewEndDraggingExternal;
    TCVLayerSelectorDraggingOverEvent OnListViewDraggingOver;
    TCVLayerSelectorGetItemCaptionEvent OnListViewGetItemCaption;
    TCVVirtualKeyEvent OnListViewKeyPress;

private:
    void BuildThumbnails();
    void BuildRows();
    void DrawRow(QPainter& painter, TCVSelectorItem* item, const QRect& rect);
    bool ListMousePress(QMouseEvent* event);
    bool ListMouseMove(QMouseEvent* event);
    bool ListMouseRelease(QMouseEvent* event);
    void ListKeyDown(uint16_t& key, Qt::KeyboardModifiers shift);
    void ListSelectionChange(TCVSelectorItem* item);
    void StartDrag();
    void DragOver(const QPoint& global);
    void EndDrag(const QPoint& global, bool cancelled);
    void ClearDragState();
    // The widget under a global point, leaving out the drag image.
    QWidget* WidgetUnderPointer(const QPoint& global) const;
    bool OverListView(QWidget* widget) const;

    TCVGlyphStrip m_GroupIcons;
    TCVGlyphStrip m_VisibleIcons;
    TCVGlyphStrip m_LockedIcons;
    QPixmap m_WarningIcon;
    QPixmap m_GroupSymbol;

    TCVLayerSelectorPreviewSize m_PreviewSize = psNormal;
    QCursor m_AllowDragCursor = QCursor(Qt::DragMoveCursor);
    QCursor m_DenyDragCursor = QCursor(Qt::ForbiddenCursor);

    // Drag state.
    std::unique_ptr<TCVLayerSelectorDragObject> m_DragObject;
    TCVSelectorItem* m_DragSource = nullptr;
    TCVSelectorItem* m_DropTarget = nullptr;
    bool m_DropAfterLast = false;
    bool m_Pressed = false;
    QPoint m_PressPos;
    bool m_CursorOverridden = false;
};

class TCVLayerSelector : public TCVCustomLayerSelector
{
    Q_OBJECT

public:
    using TCVCustomLayerSelector::TCVCustomLayerSelector;
};
