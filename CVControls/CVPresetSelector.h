#pragma once

// The framed list of presets in the preset manager: one row a preset, each
// with its picture and caption, all drawn by the owner. The owner fills the
// list when asked (OnListViewRebuild, calling AddItem for each preset), draws
// every row and is told of selection changes and context-menu requests.

#include "CVControls/CVControlsLib.h"
#include "CVControls/CVSelectorListView.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>

class QPainter;
class QRect;
struct TCVPresetImageList;

// The state of a row being drawn (a set: bits in the class library's order).
enum TCustomDrawStateBit : uint32_t {
    cdsSelected = 1u << 0,
    cdsGrayed = 1u << 1,
    cdsDisabled = 1u << 2,
    cdsChecked = 1u << 3,
    cdsFocused = 1u << 4,
    cdsDefault = 1u << 5,
    cdsHot = 1u << 6,
    cdsMarked = 1u << 7,
    cdsIndeterminate = 1u << 8,
};
using TCustomDrawState = uint32_t;

using TCVPresetSelectorAllowDrawingEvent = std::function<void(bool& allowDrawing)>;
// Draws one row: canvas paints the list's viewport, rect is the row (its
// top-left corner is the item's position; it is one row of images high).
using TCVPresetSelectorDrawItemEvent = std::function<void(QObject* sender, TCVSelectorItem* item,
                                                          TCustomDrawState state, QPainter& canvas, const QRect& rect)>;
using TCVPresetSelectorSelectItemEvent = std::function<void(
    QObject* sender, TCVSelectorItem* selectedItem, TCVSelectorItem* itemUnderCursor, const QPoint& mousePos)>;
using TCVPresetSelectorMouseEvent = TCVSelectorMouseEvent;

class TCVCustomPresetSelector : public TCVSelectorBase
{
    Q_OBJECT

public:
    explicit TCVCustomPresetSelector(QWidget* parent = nullptr);
    ~TCVCustomPresetSelector() override;

    // Empties the list and lets the owner fill it (OnListViewRebuild); no row
    // is selected afterwards and no event reaches the owner meanwhile.
    void Rebuild();
    // Appends a row (during OnListViewRebuild).
    TCVSelectorItem* AddItem(const QString& caption, int32_t imageIndex);
    // The small images of the rows (not owned; nullptr for none): the rows
    // are as high as the images, or as the font without images.
    void SetImages(const TCVPresetImageList* images);
    const TCVPresetImageList* Images() const { return m_Images; }
    // Scrolls by n rows of images (nothing without images).
    void ScrollRows(int32_t n);
    // The height of a row without the pixel between rows.
    int32_t RowHeight() const { return m_ThumbnailSize; }

    TClassColor Color() const { return m_BackColor; }
    void SetColor(TClassColor colour);

    std::function<void(QObject* sender)> OnListViewRebuild;
    TCVPresetSelectorAllowDrawingEvent OnListViewAllowDrawing;
    TCVPresetSelectorDrawItemEvent OnListViewDrawItem;
    TCVPresetSelectorSelectItemEvent OnListViewSelectItem;
    // OnListViewContextPopup (the list as sender) comes from the frame.

protected:
    void changeEvent(QEvent* event) override;

private:
    void UpdateRowHeight();
    void DrawRow(QPainter& painter, TCVSelectorItem* item, const QRect& rect);
    void ListSelectionChange(TCVSelectorItem* item);

    const TCVPresetImageList* m_Images = nullptr;
};

class TCVPresetSelector : public TCVCustomPresetSelector
{
    Q_OBJECT

public:
    using TCVCustomPresetSelector::TCVCustomPresetSelector;
};
