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
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class TCVGaugeBar;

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
using TCVSelectionSelectorMouseEvent =
    std::function<void(QObject* sender, TCVSelectorItem* item, const QPoint& mousePos)>;

class TCVCustomSelectionSelector : public QWidget
{
    Q_OBJECT

public:
    explicit TCVCustomSelectionSelector(QWidget* parent = nullptr);
    ~TCVCustomSelectionSelector() override;

    // Bit 0 rebuilds the previews, bit 1 the rows, in that order.
    void UpdateList(uint8_t flags);
    // Forgets every row's data, removes the rows and disables the list.
    void Clear();
    int32_t GetCount() const;
    // 0, 1 or 2: thumbnails of 26, 34 or 42 pixels.
    int32_t PreviewSize() const { return m_PreviewSize; }
    void SetPreviewSize(int32_t size);
    int32_t ThumbnailSize() const { return m_ThumbnailSize; }
    void BeginUpdate() { ++m_UpdateCount; }
    void EndUpdate() { --m_UpdateCount; }
    int32_t UpdateCount() const { return m_UpdateCount; }

    TClassColor FrameColor() const { return m_FrameColor; }
    void SetFrameColor(TClassColor colour);

    TCVSelectorListView* ListView() const { return m_ListView; }
    TCVGaugeBar* GaugeBar() const { return m_GaugeBar; }
    const std::vector<QImage>& Thumbnails() const { return m_Thumbnails; }

    TCVSelectionSelectorAllowDrawingEvent OnListViewAllowDrawing;
    TCVSelectionSelectorDrawingItemEvent OnListViewDrawItem;
    TCVSelectionSelectorSelectItemEvent OnListViewSelectItem;
    TCVSelectionSelectorItemMeasureEvent OnListViewMeasureItem;
    TCVSelectionSelectorItemEvent OnListViewBuildItem;
    std::function<void(QObject* sender)> OnListViewUpdateActiveItem;
    TCVSelectionSelectorGetItemCaptionEvent OnListViewGetItemCaption;
    TCVSelectionSelectorPreviewEvent OnListViewBuildPreview;
    TCVSelectionSelectorMouseEvent OnListViewDblClick;
    TCVSelectionSelectorMouseEvent OnListViewContextPopup;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildPreviews();
    void BuildRows();
    void UpdateGauge();
    void DrawRow(QPainter& painter, TCVSelectorItem* item, const QRect& rect);
    bool ListMouseMove(QMouseEvent* event);
    void ListDoubleClick();
    void ListContextMenu(const QPoint& position);
    void ListSelectionChange(TCVSelectorItem* item);

    TCVSelectorListView* m_ListView;
    TCVGaugeBar* m_GaugeBar;
    std::vector<QImage> m_Thumbnails;
    QImage m_PreviewBitmap;
    TClassColor m_FrameColor = clBlack;
    int32_t m_PreviewSize = 1;
    int32_t m_ThumbnailSize = 34;
    int32_t m_UpdateCount = 0;
};

class TCVSelectionSelector : public TCVCustomSelectionSelector
{
    Q_OBJECT

public:
    using TCVCustomSelectionSelector::TCVCustomSelectionSelector;
};
