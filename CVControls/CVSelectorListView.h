#pragma once

// What the layer selector and the selection selector share: the owner-drawn
// list of rows inside them (one caption, a data pointer and an image index a
// row; single selection; no default drawing and no incremental search), the
// fitting of a caption into the room beside the thumbnail, the glyph strips
// the rows are drawn from, and the placement of the frame, list and gauge bar.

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

// Places the list view (the client area less one pixel on every side) and the
// gauge bar (at the list's right edge) inside a selector of the given size.
void PlaceSelectorParts(QWidget* list, TCVGaugeBar* bar, const QSize& clientSize);
// Shows the gauge bar when rows x pitch fits into the list height less its
// border width of 1, hides it otherwise, and brings it to the front.
void UpdateSelectorGauge(TCVGaugeBar* bar, const QWidget* list, int32_t rows, int32_t pitch);
// The disabled stand-in bar of a selector.
TCVGaugeBar* CreateSelectorGauge(QWidget* parent);
