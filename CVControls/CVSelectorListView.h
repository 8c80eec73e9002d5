#pragma once

// What the layer selector and the selection selector share: the owner-drawn
// list of rows inside them (one caption, a data pointer and an image index a
// row; single selection; no default drawing and no incremental search), the
// fitting of a caption into the room beside the thumbnail, the glyph strips
// the rows are drawn from, and the placement of the frame, list and gauge bar.

#include "CVControls/CVControlsLib.h"

#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QFont;
class TCVGaugeBar;

// A row of a selector list.
using TCVSelectorItem = QListWidgetItem;

// The owner's pointer of a row (nullptr when none).
void* SelectorItemData(const TCVSelectorItem* item);
void SetSelectorItemData(TCVSelectorItem* item, void* data);
int32_t SelectorItemImageIndex(const TCVSelectorItem* item);
void SetSelectorItemImageIndex(TCVSelectorItem* item, int32_t index);

// The thumbnail side of a preview size 0, 1, 2 (26, 34, 42; 34 for others).
int32_t SelectorThumbnailSize(int32_t previewSize);
// A preview bitmap of size x size logical pixels holding size x ratio device
// pixels per side, so a thumbnail stays sharp on a high-density screen.
QImage SelectorPreviewImage(int32_t size, qreal ratio);

// The caption as it fits into 159 - thumbnail size pixels: whole when its
// upper-case form fits, else the shortest prefix of at least two characters
// whose upper-case form reaches the width, followed by "..." ("..." alone
// when there is no room).
QString FitSelectorCaption(const QFont& font, const QString& caption, int32_t thumbnailSize);

// A strip of equal cells loaded from a control glyph, the key colour made
// see-through.
struct TCVGlyphStrip {
    QPixmap Pixmap;
    int32_t CellWidth = 0;
    int32_t CellHeight = 0;

    void Load(const QString& name, int32_t cellWidth, int32_t cellHeight, QRgb keyColour);
    int32_t Count() const;
    // Draws cell index with its top-left corner at (x, y); nothing outside the strip.
    void Draw(QPainter& painter, int32_t x, int32_t y, int32_t index) const;
};

class TCVSelectorListView : public QListWidget
{
    Q_OBJECT

public:
    explicit TCVSelectorListView(QWidget* parent);

    // Rows are drawn this high and laid out one pixel apart.
    void SetRowHeight(int32_t height);
    int32_t RowHeight() const { return m_RowHeight; }
    // The row's position as the owners measure hit boxes from: four pixels
    // right of the row's left edge, at its top (viewport coordinates).
    QPoint ItemPosition(const TCVSelectorItem* item) const;
    // The row at a viewport point, nullptr for none.
    TCVSelectorItem* RowAt(const QPoint& point) const;
    // The pointer in viewport coordinates, from the cursor position.
    QPoint CursorPos() const;
    // Removes every row and scrolls back to the top.
    void ClearRows();
    // Lays the rows out now and moves the view down by the pixels (clamped
    // to the scroll range).
    void ScrollDownBy(int32_t pixels);
    bool HoldsItem(const TCVSelectorItem* item) const;

    // Drawing of one row into its rectangle (the whole of the row's drawing).
    std::function<void(QPainter& painter, TCVSelectorItem* item, const QRect& rect)> OnDrawRow;
    // The mouse and keys (viewport coordinates where a point is given). A
    // handler of OnMousePress, OnMouseMove or OnMouseRelease answering true
    // has consumed the event.
    std::function<bool(QMouseEvent* event)> OnMousePress;
    std::function<bool(QMouseEvent* event)> OnMouseMove;
    std::function<bool(QMouseEvent* event)> OnMouseRelease;
    std::function<void(QMouseEvent* event)> OnDoubleClick;
    std::function<void(const QPoint& position)> OnContextMenu;
    // The virtual key and the modifiers; a handler that sets the key to 0
    // keeps it from the list.
    std::function<void(uint16_t& key, Qt::KeyboardModifiers shift)> OnKeyDown;
    // A row's selection changed (rows losing it first).
    std::function<void(TCVSelectorItem* item)> OnSelectionChange;

    void keyboardSearch(const QString& search) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

    int32_t m_RowHeight = 34;
};

using TCVSelectorMouseEvent = std::function<void(QObject* sender, TCVSelectorItem* item, const QPoint& mousePos)>;

// The frame both selectors share: the list view inside a one-pixel frame,
// the disabled gauge bar standing at the list's right edge while every row
// fits, the thumbnails, the update counter, and the double-click and
// context-menu notifications.
class TCVSelectorBase : public QWidget
{
    Q_OBJECT

public:
    // The gauge bar shows while rows x (thumbnail size + pitchExtra) fit.
    TCVSelectorBase(QWidget* parent, int32_t pitchExtra);
    ~TCVSelectorBase() override;

    // Forgets every row's data, removes the rows and disables the list.
    void Clear();
    int32_t GetCount() const;
    void BeginUpdate() { ++m_UpdateCount; }
    void EndUpdate() { --m_UpdateCount; }
    int32_t UpdateCount() const { return m_UpdateCount; }
    TClassColor FrameColor() const { return m_FrameColor; }
    void SetFrameColor(TClassColor colour);

    TCVSelectorListView* ListView() const { return m_ListView; }
    TCVGaugeBar* GaugeBar() const { return m_GaugeBar; }
    // The thumbnails built by the last rebuild, in index order.
    const std::vector<QImage>& Thumbnails() const { return m_Thumbnails; }

    TCVSelectorMouseEvent OnListViewDblClick;
    TCVSelectorMouseEvent OnListViewContextPopup;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // After a rebuild: scrolls the list down by the pixels that bring the
    // active row into view. A list that is not on screen takes its real size
    // only when it is shown, so the same scroll is made again then.
    void ScrollActiveRowIntoView(int32_t pixels);
    // Takes a new thumbnail size: the thumbnails are dropped, the rows resized.
    void SetThumbnailSize(int32_t size);
    // Starts a thumbnail rebuild: the list emptied, the preview bitmap sized
    // (at the given device pixel ratio).
    void BeginThumbnails(qreal ratio = 1.0);
    void UpdateGauge();
    // Whether a row may be drawn: never while the update counter is raised,
    // else as the owner's permission handler (asked starting true) leaves it.
    bool RowDrawingAllowed(const std::function<void(bool& allowDrawing)>& ask) const;
    // The list view's cursor: the selector's over a row, the default elsewhere.
    void UpdateRowCursor(const QPoint& position);

    TCVSelectorListView* m_ListView;
    TCVGaugeBar* m_GaugeBar;
    // What the frame is filled with behind the list.
    TClassColor m_BackColor = clBtnFace;
    std::vector<QImage> m_Thumbnails;
    QImage m_PreviewBitmap;
    int32_t m_ThumbnailSize = 34;
    int32_t m_UpdateCount = 0;

private:
    // The scroll of the last rebuild made while the list was not on screen,
    // or -1.
    int32_t m_ScrollOnShow = -1;
    // The list view: the client area less one pixel on every side; the gauge
    // bar at the list's right edge.
    void PlaceParts();
    void ListDoubleClick();
    void ListContextMenu(const QPoint& position);

    TClassColor m_FrameColor = clBlack;
    int32_t m_PitchExtra;
};
