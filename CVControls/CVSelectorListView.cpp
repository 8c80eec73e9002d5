/*
 * Provides a list widget that leaves row painting and user actions to callbacks, and the base
 * selector that frames it and lays a gauge bar over its right edge. The delegate sizes rows from
 * RowHeight and hands painting to OnDrawRow; selection changes reach OnSelectionChange, deselected
 * rows first. TCVSelectorBase sets the thumbnail size and the list's row height together, and
 * holds back row drawing, double clicks and context menus while m_UpdateCount is above zero.
 * Setting the thumbnail size drops the thumbnails, so they have to be collected again before rows
 * can show images.
 */
#include "CVControls/CVSelectorListView.h"

#include "CVControls/CVControlsLib.h"
#include "CVControls/CVGaugeBar.h"
#include "platform/VirtualKeys.h"

#include <QBitmap>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>
#include <cmath>

namespace {

constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

// Rows are painted by the owner alone.
class TSelectorRowDelegate : public QStyledItemDelegate
{
public:
    explicit TSelectorRowDelegate(TCVSelectorListView* list) : QStyledItemDelegate(list), m_List(list) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The extra pixel is the gap between rows: 34-pixel thumbnails give rows 35 apart. The
        // width is held at 1 or more for a viewport that has no width yet.
        return {std::max(1, m_List->viewport()->width()), m_List->RowHeight() + 1};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!m_List->OnDrawRow)
            return;
        TCVSelectorItem* item = m_List->item(index.row());
        if (item == nullptr)
            return;
        // Saving and restoring keeps a handler's pen, font or brush from leaking into the next
        // row, and the clip confines its drawing to this row.
        painter->save();
        painter->setClipRect(option.rect);
        m_List->OnDrawRow(*painter, item, option.rect);
        painter->restore();
    }

private:
    TCVSelectorListView* m_List;
};

// Width of the text's upper-case form, one UTF-16 unit at a time.
int32_t UpperWidth(const QFontMetrics& metrics, const QString& text)
{
    QString upper = text;
    for (QChar& c : upper)
        c = c.toUpper();
    return metrics.horizontalAdvance(upper);
}

} // namespace

void* SelectorItemData(const TCVSelectorItem* item)
{
    return item ? reinterpret_cast<void*>(item->data(kDataRole).value<quintptr>()) : nullptr;
}

void SetSelectorItemData(TCVSelectorItem* item, void* data)
{
    item->setData(kDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
}

int32_t SelectorItemImageIndex(const TCVSelectorItem* item)
{
    // A row that never had an index stored reads back as 0, the first image, while a null row
    // reads as -1.
    return item ? item->data(kImageRole).toInt() : -1;
}

void SetSelectorItemImageIndex(TCVSelectorItem* item, int32_t index)
{
    item->setData(kImageRole, index);
}

int32_t SelectorThumbnailSize(int32_t previewSize)
{
    switch (previewSize) {
    case 0: return 26;
    case 2: return 42;
    default: return 34;
    }
}

// Cuts by the upper-case width. A 34-pixel thumbnail leaves 159 - 34 = 125 pixels: a caption of
// 125 or less is returned whole, a wider one is cut at the first prefix of two or more characters
// that reaches 125. That prefix is kept, so the result with its dots can be wider than 125.
QString FitSelectorCaption(const QFont& font, const QString& caption, int32_t thumbnailSize)
{
    const QString ellipsis = QStringLiteral("...");
    const int32_t available = 159 - thumbnailSize;
    if (available <= 0)
        return ellipsis;
    const QFontMetrics metrics(font);
    if (UpperWidth(metrics, caption) <= available)
        return caption;
    for (qsizetype n = std::min<qsizetype>(2, caption.size()); n <= caption.size(); ++n) {
        const QString prefix = caption.left(n);
        if (UpperWidth(metrics, prefix) >= available)
            return prefix + ellipsis;
    }
    return caption + ellipsis;
}

// ---- TCVGlyphStrip

void TCVGlyphStrip::Load(const QString& name, int32_t cellWidth, int32_t cellHeight, QRgb keyColour)
{
    CellWidth = cellWidth;
    CellHeight = cellHeight;
    const QPixmap glyph = LoadControlGlyph(name);
    if (glyph.isNull()) {
        // The cell size is already set, but an empty pixmap makes Count 0, so Draw paints nothing.
        Pixmap = QPixmap();
        return;
    }
    QImage image = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
    // The alpha bits are forced on because the comparison covers the whole pixel, so a key colour
    // given without alpha still matches opaque pixels. Matching pixels become transparent.
    const QImage mask = image.createMaskFromColor(keyColour | 0xFF000000u, Qt::MaskOutColor);
    image.setAlphaChannel(mask.convertToFormat(QImage::Format_Grayscale8));
    Pixmap = QPixmap::fromImage(image);
}

int32_t TCVGlyphStrip::Count() const
{
    // Whole cells only: a strip 50 wide with 16-pixel cells counts 3. A cell width of 0 gives 0
    // instead of dividing by it.
    return CellWidth > 0 ? Pixmap.width() / CellWidth : 0;
}

void TCVGlyphStrip::Draw(QPainter& painter, int32_t x, int32_t y, int32_t index) const
{
    if (index < 0 || index >= Count())
        return;
    painter.drawPixmap(x, y, Pixmap, index * CellWidth, 0, CellWidth, CellHeight);
}

// ---- TCVSelectorListView

TCVSelectorListView::TCVSelectorListView(QWidget* parent) : QListWidget(parent)
{
    setFrameStyle(QFrame::NoFrame);
    setContentsMargins(1, 1, 1, 1);
    setViewMode(QListView::ListMode);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setUniformItemSizes(true);
    // Scroll bar values are then pixels, which ScrollDownBy and the stored scroll distance rely
    // on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Without tracking, moves with no button down would not arrive, and the cursor shape over the
    // rows could not follow the pointer.
    viewport()->setMouseTracking(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, ClassColorToQColor(clWindow));
    setPalette(colours);
    setItemDelegate(new TSelectorRowDelegate(this));
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                SelectionChanged(selected, deselected);
            });
}

void TCVSelectorListView::SetRowHeight(int32_t height)
{
    if (height == m_RowHeight)
        return;
    m_RowHeight = height;
    doItemsLayout();
    viewport()->update();
}

QPoint TCVSelectorListView::ItemPosition(const TCVSelectorItem* item) const
{
    const QRect rect = visualItemRect(item);
    return {rect.left() + 4, rect.top()};
}

TCVSelectorItem* TCVSelectorListView::RowAt(const QPoint& point) const
{
    TCVSelectorItem* row = itemAt(point);
    if (row == nullptr)
        return nullptr;
    // Only the drawn part of a row and the gap below it count.
    const QRect rect = visualItemRect(row);
    return point.y() >= rect.top() && point.y() < rect.top() + m_RowHeight + 1 ? row : nullptr;
}

QPoint TCVSelectorListView::CursorPos() const
{
    return viewport()->mapFromGlobal(QCursor::pos());
}

void TCVSelectorListView::ClearRows()
{
    // Deletes the items, so row pointers taken earlier dangle; HoldsItem can test one without
    // reading it.
    clear();
    // An emptied list shows its top.
    verticalScrollBar()->setValue(0);
}

void TCVSelectorListView::ScrollDownBy(int32_t pixels)
{
    // Qt puts off the layout after rows are added, and the bar would clamp to its old range. With
    // the range current, 20 rows of 35 in a viewport 200 high allow 700 - 200 = 500, so a request
    // for 665 from the top stops at 500.
    doItemsLayout();
    updateGeometries();
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + pixels);
}

bool TCVSelectorListView::HoldsItem(const TCVSelectorItem* item) const
{
    // Compares pointers only: an owner's handler may have rebuilt the rows,
    // and a row pointer taken before must not be read again.
    if (item == nullptr)
        return false;
    for (int i = 0; i < count(); ++i)
        if (this->item(i) == item)
            return true;
    return false;
}

void TCVSelectorListView::keyboardSearch(const QString&)
{
    // Typed characters select nothing.
}

void TCVSelectorListView::mousePressEvent(QMouseEvent* event)
{
    if (OnMousePress && OnMousePress(event))
        return;
    QListWidget::mousePressEvent(event);
}

void TCVSelectorListView::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove && OnMouseMove(event))
        return;
    // Rows are chosen by clicks and keys, never by dragging across them.
    if (event->buttons() != Qt::NoButton)
        return;
    QListWidget::mouseMoveEvent(event);
}

void TCVSelectorListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (OnMouseRelease && OnMouseRelease(event))
        return;
    QListWidget::mouseReleaseEvent(event);
}

void TCVSelectorListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidget::mouseDoubleClickEvent(event);
    if (OnDoubleClick)
        OnDoubleClick(event);
}

void TCVSelectorListView::contextMenuEvent(QContextMenuEvent* event)
{
    // Handled in every case: the list has no menu of its own.
    event->accept();
    // A menu asked for by key carries no pointer position, so the cursor's place at that moment is
    // used.
    if (OnContextMenu)
        OnContextMenu(event->reason() == QContextMenuEvent::Mouse ? event->pos() : CursorPos());
}

void TCVSelectorListView::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown) {
        uint16_t key = VirtualKeys::FromQtKey(event->key(), event->modifiers().testFlag(Qt::KeypadModifier));
        const uint16_t before = key;
        OnKeyDown(key, event->modifiers());
        // The handler consumes a key by setting it to 0. A key that was 0 before the call must not
        // count as consumed, hence the second test.
        if (key == 0 && before != 0) {
            event->accept();
            return;
        }
    }
    // Navigation keys move the selection; characters are swallowed.
    const int k = event->key();
    const bool navigation = k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp ||
                            k == Qt::Key_PageDown || k == Qt::Key_Home || k == Qt::Key_End;
    if (navigation)
        QListWidget::keyPressEvent(event);
    else
        event->accept();
}

void TCVSelectorListView::SelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (!OnSelectionChange)
        return;
    // Moving the selection from row 2 to row 5 calls the handler twice, first with row 2, then
    // with row 5.
    for (const QModelIndex& index : deselected.indexes())
        if (TCVSelectorItem* row = item(index.row()))
            OnSelectionChange(row);
    for (const QModelIndex& index : selected.indexes())
        if (TCVSelectorItem* row = item(index.row()))
            OnSelectionChange(row);
}

// ---- TCVSelectorBase

TCVSelectorBase::TCVSelectorBase(QWidget* parent, int32_t pitchExtra) : QWidget(parent), m_PitchExtra(pitchExtra)
{
    // Qt no longer clears the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_ListView = new TCVSelectorListView(this);
    m_ListView->SetRowHeight(m_ThumbnailSize);
    m_ListView->setFont(font());
    m_ListView->OnMouseMove = [this](QMouseEvent* event) {
        UpdateRowCursor(event->position().toPoint());
        return false;
    };
    m_ListView->OnDoubleClick = [this](QMouseEvent*) { ListDoubleClick(); };
    m_ListView->OnContextMenu = [this](const QPoint& position) { ListContextMenu(position); };
    m_ListView->setEnabled(false);

    m_GaugeBar = new TCVGaugeBar(this);
    m_GaugeBar->SetKind(sbVertical);
    m_GaugeBar->SetBorderStyle(bsNone);
    m_GaugeBar->SetBackgnd(bgPattern);
    m_GaugeBar->SetShowHandleGrip(true);
    // The range 0..0 is taken as it stands only while loading.
    m_GaugeBar->SetLoading(true);
    m_GaugeBar->SetMin(0);
    m_GaugeBar->SetMax(0);
    m_GaugeBar->SetLoading(false);
    m_GaugeBar->SetPosition(0);
    m_GaugeBar->setEnabled(false);
    resize(220, 200);
    // Qt delays the resize event of a hidden widget until it is shown, so the parts are placed
    // here at once.
    PlaceParts();
}

TCVSelectorBase::~TCVSelectorBase()
{
    // The rows' drawing and notifications need the selector: the list goes first.
    m_ListView->OnDrawRow = nullptr;
    // A derived selector's own members are already destroyed at this point, and the handlers it
    // installed would still reach for them.
    m_ListView->OnSelectionChange = nullptr;
    delete m_GaugeBar;
    delete m_ListView;
}

void TCVSelectorBase::Clear()
{
    m_ListView->setUpdatesEnabled(false);
    for (int32_t i = 0; i < m_ListView->count(); ++i)
        SetSelectorItemData(m_ListView->item(i), nullptr);
    m_ListView->clear();
    m_ListView->setUpdatesEnabled(true);
    m_ListView->setEnabled(false);
}

int32_t TCVSelectorBase::GetCount() const
{
    return m_ListView->count();
}

void TCVSelectorBase::SetFrameColor(TClassColor colour)
{
    if (colour == m_FrameColor)
        return;
    m_FrameColor = colour;
    update();
}

void TCVSelectorBase::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ClassColorToQColor(m_BackColor));
    painter.setPen(ClassColorToQColor(m_FrameColor));
    painter.setBrush(Qt::NoBrush);
    // The pen covers one pixel beyond the given size, hence the - 1. The list is inset by one
    // pixel, which leaves this frame visible.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void TCVSelectorBase::resizeEvent(QResizeEvent*)
{
    PlaceParts();
}

void TCVSelectorBase::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The list has its real size now (its resize events come before this).
    if (m_ScrollOnShow >= 0) {
        // Taken once and reset to -1, since 0 is a valid distance. The bar returns to 0 first
        // because ScrollDownBy adds to its present value.
        const int32_t pixels = std::exchange(m_ScrollOnShow, -1);
        m_ListView->verticalScrollBar()->setValue(0);
        m_ListView->ScrollDownBy(pixels);
    }
}

void TCVSelectorBase::ScrollActiveRowIntoView(int32_t pixels)
{
    m_ListView->ScrollDownBy(pixels);
    // A hidden list may not have its final size, so the distance is kept for showEvent to repeat.
    m_ScrollOnShow = isVisible() ? -1 : pixels;
}

void TCVSelectorBase::PlaceParts()
{
    m_ListView->setGeometry(1, 1, width() - 2, height() - 2);
    const int32_t barWidth = 16;
    m_GaugeBar->setGeometry(m_ListView->x() + m_ListView->width() - barWidth - 1, m_ListView->y() + 1, barWidth,
                            m_ListView->height() - 2);
    UpdateGauge();
}

QImage SelectorPreviewImage(int32_t size, qreal ratio)
{
    // A ratio outside 1 to 8 counts as 1. Rounding up keeps the whole thumbnail covered: 34 at
    // 1.25 is 42.5, so 43 device pixels a side.
    const qreal r = ratio > 1.0 && ratio <= 8.0 ? ratio : 1.0;
    const int32_t side = std::max(1, int32_t(std::ceil(size * r)));
    QImage image(side, side, QImage::Format_ARGB32);
    image.setDevicePixelRatio(r);
    return image;
}

void TCVSelectorBase::SetThumbnailSize(int32_t size)
{
    m_ThumbnailSize = size;
    m_Thumbnails.clear();
    m_ListView->SetRowHeight(size);
}

void TCVSelectorBase::BeginThumbnails(qreal ratio)
{
    m_Thumbnails.clear();
    const QImage sized = SelectorPreviewImage(m_ThumbnailSize, ratio);
    // The pixel ratio is compared too, as close ratios can round to the same pixel size yet scale
    // painting differently.
    if (m_PreviewBitmap.size() != sized.size() || m_PreviewBitmap.devicePixelRatio() != sized.devicePixelRatio())
        m_PreviewBitmap = sized;
}

void TCVSelectorBase::UpdateGauge()
{
    const int32_t borderWidth = 1;
    const int64_t rows = int64_t(m_ListView->count()) * (m_ThumbnailSize + m_PitchExtra);
    m_GaugeBar->setVisible(rows <= int64_t(m_ListView->height()) - borderWidth);
    // The bar lies over the list's right edge, so it has to be above it in the stacking order.
    m_GaugeBar->raise();
}

bool TCVSelectorBase::RowDrawingAllowed(const std::function<void(bool& allowDrawing)>& ask) const
{
    if (m_UpdateCount > 0)
        return false;
    bool allowDrawing = true;
    if (ask)
        ask(allowDrawing);
    return allowDrawing;
}

void TCVSelectorBase::UpdateRowCursor(const QPoint& position)
{
    if (m_ListView->RowAt(position) != nullptr)
        m_ListView->viewport()->setCursor(cursor());
    else
        // The plain arrow: an unset cursor would inherit the selector's own.
        m_ListView->viewport()->setCursor(Qt::ArrowCursor);
}

void TCVSelectorBase::ListDoubleClick()
{
    if (m_UpdateCount > 0 || !OnListViewDblClick)
        return;
    // The position is read from the cursor now, not from the click event, and the row is null over
    // empty space.
    const QPoint position = m_ListView->CursorPos();
    OnListViewDblClick(m_ListView, m_ListView->RowAt(position), position);
}

void TCVSelectorBase::ListContextMenu(const QPoint& position)
{
    if (m_UpdateCount > 0 || !OnListViewContextPopup)
        return;
    OnListViewContextPopup(m_ListView, m_ListView->RowAt(position), position);
}
