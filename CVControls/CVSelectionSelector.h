#pragma once

// The owner-drawn list of a document's saved selections in the selection
// palette: a preview of each saved mask and its name, first saved selection
// at the top. It knows no document: the owner answers the row count, each
// row's caption, data, image index and state, each preview and the
// highlight through the events, and is told of selection changes, double
// clicks and context-menu requests.

#include "CVControls/CVControlsLib.h"
#include "CVControls/CVSelectorListView.h"

#include <QImage>

#include <cstdint>
#include <functional>

using TCVSelectionSelectorAllowDrawingEvent = std::function<void(bool& allowDrawing)>;
using TCVSelectionSelectorDrawingItemEvent = std::function<void(TCVSelectorItem* item, bool& activeItem)>;
using TCVSelectionSelectorSelectItemEvent = std::function<void(
    QObject* sender, TCVSelectorItem* selectedItem, TCVSelectorItem* itemUnderCursor, const QPoint& mousePos)>;
using TCVSelectionSelectorItemMeasureEvent = std::function<void(QObject* sender, int32_t& itemCount)>;
using TCVSelectionSelectorItemEvent =
    std::function<void(int32_t itemIndex, QString& caption, void*& data, int32_t& iconIndex, bool& active)>;
using TCVSelectionSelectorGetItemCaptionEvent = std::function<void(TCVSelectorItem* item, QString& caption)>;
using TCVSelectionSelectorPreviewEvent =
    std::function<void(QObject* sender, int32_t itemIndex, QImage& previewImg, bool& handled)>;
using TCVSelectionSelectorMouseEvent = TCVSelectorMouseEvent;

class TCVCustomSelectionSelector : public TCVSelectorBase
{
    Q_OBJECT

public:
    explicit TCVCustomSelectionSelector(QWidget* parent = nullptr);

    // Bit 0 rebuilds the previews, bit 1 the rows, in that order.
    void UpdateList(uint8_t flags);
    // 0, 1 or 2: thumbnails of 26, 34 or 42 pixels.
    int32_t PreviewSize() const { return m_PreviewSize; }
    void SetPreviewSize(int32_t size);
    int32_t ThumbnailSize() const { return m_ThumbnailSize; }

    TCVSelectionSelectorAllowDrawingEvent OnListViewAllowDrawing;
    TCVSelectionSelectorDrawingItemEvent OnListViewDrawItem;
    TCVSelectionSelectorSelectItemEvent OnListViewSelectItem;
    TCVSelectionSelectorItemMeasureEvent OnListViewMeasureItem;
    TCVSelectionSelectorItemEvent OnListViewBuildItem;
    std::function<void(QObject* sender)> OnListViewUpdateActiveItem;
    TCVSelectionSelectorGetItemCaptionEvent OnListViewGetItemCaption;
    TCVSelectionSelectorPreviewEvent OnListViewBuildPreview;

private:
    void BuildPreviews();
    void BuildRows();
    void DrawRow(QPainter& painter, TCVSelectorItem* item, const QRect& rect);
    void ListSelectionChange(TCVSelectorItem* item);

    int32_t m_PreviewSize = 1;
};

class TCVSelectionSelector : public TCVCustomSelectionSelector
{
    Q_OBJECT

public:
    using TCVCustomSelectionSelector::TCVCustomSelectionSelector;
};
