/*
 * Shows history entries whose content, look and selection handling come from the owner through
 * callbacks. Rebuild asks for the number of entries and creates them, while Refresh refills those
 * already there; both fill an entry through BuildItem. Painting goes from the list's delegate to
 * DrawItem, which asks the owner how the entry looks. While m_UpdateCount is above zero, selection
 * changes are not reported and entries are not drawn. The event filter records mouse presses so
 * that SelectionChanged can tell where a selection was made.
 */
#include "CVControls/CVUndoHistorySelector.h"

#include "CVControls/CVGaugeBar.h"
#include "foundation/HashLib.h"

#include <QAbstractItemDelegate>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// The icon number and the owner's pointer travel with each entry under these roles, kept above
// Qt::UserRole so that they do not collide with Qt's own.
constexpr int kIconRole = Qt::UserRole + 1;
constexpr int kDataRole = Qt::UserRole + 2;

// Hands the drawing of every entry to the selector.
class TUndoHistoryItemDelegate : public QStyledItemDelegate
{
public:
    explicit TUndoHistoryItemDelegate(TCVCustomUndoHistorySelector* owner) : QStyledItemDelegate(owner), m_Owner(owner)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QListWidgetItem* item = m_Owner->Item(index.row());
        // DrawItem changes pen and font without restoring them. The base paint is not called, so
        // Qt's own selection highlight does not appear.
        painter->save();
        m_Owner->DrawItem(*painter, item, option.rect);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        const TCVUndoHistoryIconList* icons = m_Owner->IconList();
        // 201 is the width DrawItem fills for each row. The list uses uniform item sizes, so one
        // hint may serve all rows.
        return QSize(201, icons != nullptr ? icons->Height : 16);
    }

private:
    TCVCustomUndoHistorySelector* m_Owner;
};

} // namespace

TCVCustomUndoHistorySelector::TCVCustomUndoHistorySelector(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);

    m_List = new QListWidget(this);
    m_List->setObjectName(QStringLiteral("ListView"));
    m_List->setFrameShape(QFrame::NoFrame);
    m_List->setSelectionMode(QAbstractItemView::SingleSelection);
    m_List->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_List->setUniformItemSizes(true);
    m_List->setContextMenuPolicy(Qt::NoContextMenu);
    m_List->setItemDelegate(new TUndoHistoryItemDelegate(this));
    // Disabled until Rebuild has created entries; Clear disables it again.
    m_List->setEnabled(false);
    m_List->setMouseTracking(true);
    // Keys arrive at the list and mouse events at its viewport, so both are watched.
    m_List->installEventFilter(this);
    m_List->viewport()->installEventFilter(this);
    // Tracking delivers moves without a held button, which the cursor change in eventFilter needs.
    m_List->viewport()->setMouseTracking(true);
    connect(m_List, &QListWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });

    m_Bar = new TCVGaugeBar(this);
    m_Bar->setObjectName(QStringLiteral("GaugeBar"));
    m_Bar->SetKind(sbVertical);
    m_Bar->SetBorderStyle(bsNone);
    m_Bar->SetLoading(true);
    m_Bar->SetMin(0);
    m_Bar->SetMax(0);
    m_Bar->SetLoading(false);
    m_Bar->SetPosition(0);
    m_Bar->setFixedWidth(16);
    m_Bar->setEnabled(false);
}

TCVCustomUndoHistorySelector::~TCVCustomUndoHistorySelector() = default;

void TCVCustomUndoHistorySelector::SetFrameColor(const QColor& colour)
{
    if (colour == m_FrameColor)
        return;
    m_FrameColor = colour;
    update();
}

void TCVCustomUndoHistorySelector::SetIconList(const TCVUndoHistoryIconList* icons)
{
    m_IconList = icons;
    // The row height comes from the icon list through the delegate's sizeHint, so the rows must be
    // laid out again.
    m_List->doItemsLayout();
    UpdateBarVisibility();
}

QListWidgetItem* TCVCustomUndoHistorySelector::Item(int32_t index) const
{
    return m_List->item(index);
}

void* TCVCustomUndoHistorySelector::ItemData(const QListWidgetItem* item)
{
    return item != nullptr ? item->data(kDataRole).value<void*>() : nullptr;
}

int32_t TCVCustomUndoHistorySelector::ItemIconIndex(const QListWidgetItem* item)
{
    return item != nullptr ? item->data(kIconRole).toInt() : 0;
}

int32_t TCVCustomUndoHistorySelector::GetItemCount() const
{
    return m_List->count();
}

QString TCVCustomUndoHistorySelector::ShortenCaption(const QString& text, bool narrow) const
{
    // Without an icon list the text stays whole; DrawItem paints nothing in that state.
    if (m_IconList == nullptr)
        return text;
    // With icons 16 wide the budget is 143 pixels, or 123 when narrow. DrawItem starts the text at
    // 16 + 7 = 23, so the wide budget ends at 166 and leaves 35 of the row's 201 pixels for the
    // dots.
    const int32_t budget = (narrow ? 139 : 159) - m_IconList->Width;
    if (budget <= 0)
        return QStringLiteral("...");
    const QFontMetrics metrics(m_List->font());
    if (metrics.horizontalAdvance(UpperCaseUnits(text)) <= budget)
        return text;
    // Returns the shortest prefix, of at least two units, that reaches the budget, with the dots
    // added on top. The width is measured on the result of UpperCaseUnits, but the returned text
    // keeps its own case.
    for (qsizetype length = 2; length <= text.size(); ++length) {
        if (metrics.horizontalAdvance(UpperCaseUnits(text.left(length))) >= budget)
            return text.left(length) + QStringLiteral("...");
    }
    // Reached only by a text of a single unit wider than the budget; for longer ones the last pass
    // measures the whole text and returns.
    return text + QStringLiteral("...");
}

// Fills one entry from the owner's answer and returns whether it is the active one. Both callers
// check that OnListViewBuildItem is set before calling.
bool TCVCustomUndoHistorySelector::BuildItem(int32_t index, QListWidgetItem* item)
{
    QString caption;
    void* data = nullptr;
    int32_t icon = 0;
    bool active = false;
    OnListViewBuildItem(index, caption, data, icon, active);
    item->setText(ShortenCaption(caption, false));
    item->setData(kIconRole, icon);
    item->setData(kDataRole, QVariant::fromValue(data));
    // The entry must already belong to the list for this to select it. The selection signal it may
    // raise is dropped by SelectionChanged while m_UpdateCount is above zero.
    item->setSelected(active);
    return active;
}

void TCVCustomUndoHistorySelector::Rebuild()
{
    BeginUpdate();
    m_List->setUpdatesEnabled(false);
    try {
        m_List->clear();
    } catch (...) {
    }
    int32_t built = 0;
    // Stays 0 when no entry reports itself active, so the list then scrolls to its first entry. If
    // several do, the last one wins.
    int32_t activeIndex = 0;
    if (OnListViewMeasureItem) {
        int32_t count = 0;
        OnListViewMeasureItem(this, count);
        if (count <= 0)
            m_List->setEnabled(false);
        if (count > 0) {
            m_List->setEnabled(false);
            for (int32_t index = 0; index < count; ++index) {
                if (!OnListViewBuildItem)
                    continue;
                // Constructing the item with the list as parent appends it and makes the list its
                // owner.
                if (BuildItem(index, new QListWidgetItem(m_List)))
                    activeIndex = index;
                ++built;
            }
            UpdateBarVisibility();
            if (OnListViewUpdateActiveItem)
                OnListViewUpdateActiveItem(this);
            m_List->setEnabled(true);
        }
    }
    m_List->setUpdatesEnabled(true);
    if (built > 0 && m_IconList != nullptr)
        ScrollToActive(activeIndex);
    EndUpdate();
    // Asked for after EndUpdate, since DrawItem paints nothing while m_UpdateCount is above zero.
    m_List->viewport()->update();
}

// Refills the existing entries without asking for their number again; when entries were added or
// removed, Rebuild is needed.
void TCVCustomUndoHistorySelector::Refresh()
{
    BeginUpdate();
    int32_t activeIndex = 0;
    for (int32_t index = 0; index < m_List->count(); ++index) {
        if (!OnListViewBuildItem)
            continue;
        if (BuildItem(index, m_List->item(index)))
            activeIndex = index;
    }
    if (OnListViewUpdateActiveItem)
        OnListViewUpdateActiveItem(this);
    if (m_List->count() > 0 && m_IconList != nullptr)
        ScrollToActive(activeIndex);
    EndUpdate();
    m_List->viewport()->update();
}

void TCVCustomUndoHistorySelector::Clear()
{
    BeginUpdate();
    // The entries hold plain pointers to the owner's data; they are reset here, and what they
    // point to is not deleted.
    for (int32_t index = 0; index < m_List->count(); ++index)
        m_List->item(index)->setData(kDataRole, QVariant::fromValue<void*>(nullptr));
    m_List->clear();
    m_List->setEnabled(false);
    EndUpdate();
    UpdateBarVisibility();
}

void TCVCustomUndoHistorySelector::ScrollToActive(int32_t activeIndex)
{
    // An index outside the list yields a null item and no scrolling.
    if (QListWidgetItem* item = m_List->item(activeIndex))
        m_List->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

void TCVCustomUndoHistorySelector::UpdateBarVisibility()
{
    // The bar stands in for the list's scroll bar while every entry fits.
    const bool fits = m_IconList == nullptr
                      || m_List->height() - m_List->frameWidth() >= m_List->count() * (m_IconList->Width + 2);
    m_Bar->setVisible(fits);
    // The bar's rectangle lies inside the list's, so it must be on top to be seen.
    if (fits)
        m_Bar->raise();
}

void TCVCustomUndoHistorySelector::SelectionChanged()
{
    if (m_UpdateCount > 0 || !OnListViewSelectItem)
        return;
    const QList<QListWidgetItem*> selected = m_List->selectedItems();
    // Null when the selection was cleared; the handler also gets the entry under the point, which
    // may be null or a different one.
    QListWidgetItem* item = selected.isEmpty() ? nullptr : selected.first();
    // The point of the press that selected the entry; the screen cursor when
    // the selection came otherwise.
    const QPoint position = m_HasPress ? m_LastPress : m_List->viewport()->mapFromGlobal(QCursor::pos());
    QListWidgetItem* under = m_List->itemAt(position);
    OnListViewSelectItem(this, item, under, position);
}

void TCVCustomUndoHistorySelector::DrawItem(QPainter& painter, QListWidgetItem* item, const QRect& rect)
{
    if (m_UpdateCount > 0 || m_IconList == nullptr)
        return;
    bool allowed = true;
    // Asked before anything else about the entry, so the owner can veto drawing while its data is
    // not ready to be read.
    if (OnListViewAllowDrawing)
        OnListViewAllowDrawing(allowed);
    if (!allowed || item == nullptr || !OnListViewDrawItem)
        return;
    TCVUndoHistorySelectorDrawingItemResult look;
    OnListViewDrawItem(item, look);
    // Starts as the text BuildItem shortened; a caption put in by the owner is drawn as given,
    // without shortening.
    QString caption = item->text();
    if (OnListViewGetItemCaption)
        OnListViewGetItemCaption(item, caption);
    const QPalette& colours = m_List->palette();
    QColor brush;
    QColor text;
    QFont font = m_List->font();
    // Selection outranks the disabled state: a selected entry that is not enabled keeps the
    // highlighted text colour and an upright font, and only its icon differs.
    if (look.Selected) {
        brush = QColor(0x99, 0xB4, 0xD1); // active caption
        text = colours.color(QPalette::HighlightedText);
    } else {
        brush = colours.color(QPalette::Base);
        text = look.Enabled ? colours.color(QPalette::Text) : colours.color(QPalette::Disabled, QPalette::Text);
        font.setItalic(!look.Enabled);
    }
    if (!look.Selected && !look.Enabled)
        text = QColor(0x6D, 0x6D, 0x6D);
    const int32_t x = rect.left();
    painter.fillRect(QRect(x, rect.top(), 201, m_IconList->Height), brush);
    // Past the fixed width the row keeps the list's colour.
    if (rect.width() > 201)
        painter.fillRect(QRect(x + 201, rect.top(), rect.width() - 201, rect.height()), brush);
    painter.setFont(font);
    painter.setPen(text);
    const QFontMetrics metrics(font);
    // drawText with a point takes the baseline, so the ascent is added to place the top of the
    // text 3 pixels below the row's top.
    painter.drawText(QPoint(x + m_IconList->Width + 7, rect.top() + 3 + metrics.ascent()), caption);
    int32_t icon = ItemIconIndex(item);
    // The second half of the icon list holds the images for entries that are not enabled: with 20
    // images, icon 3 becomes 13. An index outside the list draws no icon.
    if (!look.Enabled)
        icon += m_IconList->Count() / 2;
    if (icon >= 0 && icon < m_IconList->Count())
        painter.drawPixmap(x + 2, rect.top(), m_IconList->Images[size_t(icon)]);
}

void TCVCustomUndoHistorySelector::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(m_FrameColor);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the given size, so the subtraction keeps the
    // right and bottom edges inside the widget.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void TCVCustomUndoHistorySelector::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Leaves one pixel on each side for the frame drawn in paintEvent. In a selector 203 wide the
    // list is 201 wide from x = 1, and the 16-pixel bar starts at 1 + 201 - 16 - 1 = 185.
    m_List->setGeometry(1, 1, std::max(0, width() - 2), std::max(0, height() - 2));
    m_Bar->setGeometry(m_List->x() + m_List->width() - m_Bar->width() - 1, m_List->y() + 1, m_Bar->width(),
                       std::max(0, m_List->height() - 2));
    UpdateBarVisibility();
}

bool TCVCustomUndoHistorySelector::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_List || watched == m_List->viewport()) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            // The keyboard does not move through the history.
            if (watched == m_List && event->type() == QEvent::KeyPress) {
                event->accept();
                return true;
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The filter runs before the list handles the press, so the point is already stored
            // when the selection changes. It is in viewport coordinates, as itemAt expects.
            m_LastPress = static_cast<QMouseEvent*>(event)->position().toPoint();
            m_HasPress = true;
            break;
        case QEvent::MouseButtonRelease:
            // From here on a selection made without a press takes its point from the screen
            // cursor.
            m_HasPress = false;
            break;
        case QEvent::MouseMove: {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // Over an entry the selector's own cursor shows, over empty space the arrow.
            m_List->viewport()->setCursor(m_List->itemAt(at) != nullptr ? cursor() : QCursor(Qt::ArrowCursor));
            break;
        }
        case QEvent::Resize:
            if (watched == m_List)
                UpdateBarVisibility();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
