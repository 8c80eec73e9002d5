/*
 * Shows the active item's image beside an arrow button and lets the user pick another item from a
 * drop-down list. An arrow click leads to DropDown, which creates the pop-up, has BuildContent
 * fill it and subscribes ClosingMessage. ClosePopup undoes this, whether it is called for the
 * arrow, a closing message, a release on a row, a resize or the destructor. A non-null m_Popup
 * marks an open pop-up; the pointers to its panel, list and bar are cleared together with it. The
 * height at closing is kept in m_PopupHeight and used, within the limits of AllowedPopupHeight, at
 * the next opening.
 */
#include "CVControls/CVResourceBtn.h"

#include "CVControls/CVGaugeBar.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "presets/GenericPresetLib.h"

#include <QApplication>
#include <QCursor>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSizeGrip>
#include <QStyledItemDelegate>
#include <QWindow>

#include <algorithm>

namespace {

constexpr int32_t PopupMaxHeight = 2000;

// Without images the result is Qt's invalid size, whose width and height are -1. The "height + 1"
// of a row then comes to 0, so rows without images take up no height.
QSize ImageSizeOf(const TCVPresetImageList* images)
{
    return images != nullptr ? images->ImageSize : QSize();
}

bool HasImages(const TCVPresetImageList* images)
{
    return images != nullptr && !images->ImageSize.isEmpty();
}

// Paints the rows of the pop-up's list: the image at the row's corner and the
// caption beside it, the active item in the caption colours.
class TResourceListDelegate : public QStyledItemDelegate
{
public:
    TResourceListDelegate(const TCVCustomResourceBtn* button, QListWidget* list)
        : QStyledItemDelegate(list), m_Button(button), m_List(list)
    {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        const QSize image = ImageSizeOf(m_Button->ListImageList());
        // The extra pixel separates the rows: images 24 high give rows of 25, and paint fills 24
        // of them, leaving the last line in the list's background.
        return {std::max(1, m_List->viewport()->width()), image.height() + 1};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TCVPresetImageList* images = m_Button->ListImageList();
        if (!HasImages(images))
            return;
        const bool active = index.row() == m_Button->ActiveItem();
        const QPoint p = option.rect.topLeft() - QPoint(1, 0);
        const QSize size = images->ImageSize;
        // A sixth of the image's width serves both as the gap before the caption and as its
        // distance from the row's top: an image 24 wide gives 4, so the caption starts 28 pixels
        // right of the image's left edge and 4 down.
        const int32_t d = size.width() / 6;
        const QRect fill(p.x(), p.y(), m_List->width() - m_Button->ListRowFillLess() - p.x(), size.height());
        painter->fillRect(fill, ClassColorToQColor(active ? clActiveCaption : clWindow));
        painter->setPen(ClassColorToQColor(active ? clHighlightText : clWindowText));
        painter->setFont(m_List->font());
        CanvasTextOut(*painter, p.x() + size.width() + d, p.y() + d, index.data(Qt::DisplayRole).toString());
        const size_t row = size_t(index.row());
        // An item with no image of its own still gets its background and caption.
        if (row < images->Images.size())
            painter->drawImage(p, images->Images[row]);
    }

private:
    const TCVCustomResourceBtn* m_Button;
    QListWidget* m_List;
};

// Forwards releases over the list's rows to the picker.
class TListReleaseFilter : public QObject
{
public:
    TListReleaseFilter(QObject* parent, std::function<void(const QPoint&)> onRelease)
        : QObject(parent), m_OnRelease(std::move(onRelease))
    {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            m_OnRelease(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Returning false lets the list handle the release as well. The callback may just have
        // closed the pop-up; the list still exists then, because FreePopup puts off the freeing
        // until the event is done.
        return false;
    }

private:
    std::function<void(const QPoint&)> m_OnRelease;
};

} // namespace

TCVCustomResourceBtn::TCVCustomResourceBtn(QWidget* parent) : QFrame(parent), m_Arrow(new TCVExpandButton(this))
{
    InstallPopupMessageFilter();
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    resize(45, 30);
    m_Arrow->OnClick = [this] { ArrowClicked(); };
    // Qt holds back the resize event of a hidden widget until it is shown, so the arrow gets its
    // first place here.
    PlaceArrow();
}

TCVCustomResourceBtn::~TCVCustomResourceBtn()
{
    // A button being destroyed closes its pop-up without telling its owner,
    // which may be going away itself; nor does it redraw a child picker.
    OnHidePanel = nullptr;
    m_ChildResourceBtn = nullptr;
    ClosePopup(this);
}

void TCVCustomResourceBtn::SetListImageList(const TCVPresetImageList* images)
{
    m_ListImageList = images;
    RedrawPreview();
}

void TCVCustomResourceBtn::SetActiveItem(int32_t value)
{
    if (AskAllowEdit(OnAllowEdit, this)) {
        // The order of the two limits matters for an empty list: 5 stays 5 and then becomes -1,
        // meaning no item. With four items, -3 becomes 0 and 9 becomes 3.
        value = std::max(value, 0);
        value = std::min(value, int32_t(m_Items.size()) - 1);
        if (value != m_ActiveItem) {
            m_ActiveItem = value;
            if (m_ChildResourceBtn != nullptr) {
                // The child's SetActiveItem ends in its own RedrawPreview; that is held back here,
                // as the RedrawPreview below reaches the child anyway. The flag has to be restored
                // on an exception too, since DrawPreview also tests it and the child's preview
                // would stay unpainted.
                m_ChildResourceBtn->m_AllowPreviewRedraw = false;
                try {
                    m_ChildResourceBtn->SetActiveItem(value);
                } catch (...) {
                    m_ChildResourceBtn->m_AllowPreviewRedraw = true;
                    throw;
                }
                m_ChildResourceBtn->m_AllowPreviewRedraw = true;
            }
        }
    }
    // Runs even if the edit was refused or the index did not change.
    RedrawPreview();
}

// SetActiveItem hands the index on when it changes; this sends the current one regardless, so a
// child attached later can catch up. The child still asks its own OnAllowEdit and limits the index
// to its own items.
void TCVCustomResourceBtn::SyncChildButton()
{
    if (m_ChildResourceBtn != nullptr)
        m_ChildResourceBtn->SetActiveItem(m_ActiveItem);
}

void TCVCustomResourceBtn::SetButtonWidth(int32_t width)
{
    m_ButtonWidth = width;
    m_Arrow->resize(width, std::max(0, height() - 2));
}

void TCVCustomResourceBtn::SetPreviewStretchDraw(bool on)
{
    m_PreviewStretchDraw = on;
    RedrawPreview();
}

void TCVCustomResourceBtn::PlaceArrow()
{
    // Leaves one pixel free for the frame at the top, right and bottom: in a control 45 wide with
    // a 13-pixel arrow, the arrow covers x = 31 to 43.
    m_Arrow->setGeometry(width() - m_ButtonWidth - 1, 1, m_ButtonWidth, std::max(0, height() - 2));
}

void TCVCustomResourceBtn::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The pop-up was placed by the control's height when it opened, so it does not stay open
    // across a size change.
    ClosePopup(this);
    PlaceArrow();
}

void TCVCustomResourceBtn::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        m_Arrow->setEnabled(isEnabled());
    QFrame::changeEvent(event);
}

void TCVCustomResourceBtn::RedrawPreview()
{
    // A cleared flag also keeps the request from going on to the child picker.
    if (!m_AllowPreviewRedraw)
        return;
    update();
    if (m_ChildResourceBtn != nullptr)
        m_ChildResourceBtn->RedrawPreview();
}

void TCVCustomResourceBtn::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    DrawPreview(painter);
}

void TCVCustomResourceBtn::DrawPreview(QPainter& painter)
{
    if (parentWidget() == nullptr || m_ListImageList == nullptr || !m_AllowPreviewRedraw)
        return;
    DrawPreviewImage(painter);
    if (m_PreviewFrame && !ThemeServicesEnabled()) {
        painter.setPen(ClassColorToQColor(m_PreviewFrameColor));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen makes drawRect cover one pixel more than the given size: with a width of
        // 45 and a 13-pixel arrow, 29 is passed and x = 1 to 30 is covered, right up to the arrow.
        painter.drawRect(1, 1, width() - m_ButtonWidth - 3, height() - 3);
    }
}

void TCVCustomResourceBtn::DrawOwnerPreview(QPainter& painter, const std::function<void(QObject*, QImage&)>& handler)
{
    if (!handler)
        return;
    // At least one pixel each way, so that the buffer is a valid image even in a control narrower
    // than its arrow.
    const QSize size(std::max(1, width() - m_ButtonWidth - 2), std::max(1, height() - 2));
    // The background is filled in when the buffer is created for a new size; otherwise the handler
    // finds the buffer as the last paint left it.
    if (m_PreviewBuffer.size() != size) {
        m_PreviewBuffer = QImage(size, QImage::Format_RGB32);
        m_PreviewBuffer.fill(palette().color(QPalette::Window));
    }
    handler(this, m_PreviewBuffer);
    painter.drawImage(1, 1, m_PreviewBuffer);
}

void TCVCustomResourceBtn::DrawPreviewImage(QPainter& painter)
{
    const TCVPresetImageList& images = *m_ListImageList;
    const bool hasImage = m_ActiveItem >= 0 && size_t(m_ActiveItem) < images.Images.size();
    // Owner drawing comes before stretching, and stretching before the centred image. With owner
    // drawing on and no handler set, nothing is painted; there is no fall-back to the image.
    if (m_CustomPreviewDraw) {
        if (OnCustomDrawPreview)
            DrawOwnerPreview(painter, [this](QObject*, QImage& buffer) { OnCustomDrawPreview(this, buffer); });
    } else if (m_PreviewStretchDraw) {
        if (!images.ImageSize.isEmpty()) {
            if (m_PreviewBuffer.size() != images.ImageSize)
                m_PreviewBuffer = QImage(images.ImageSize, QImage::Format_RGB32);
            // Cleared at each paint, because the previous image would otherwise show through
            // transparent parts of the new one, or remain when there is no active image.
            m_PreviewBuffer.fill(ClassColorToQColor(clBtnFace));
            if (hasImage) {
                QPainter buffer(&m_PreviewBuffer);
                buffer.drawImage(0, 0, images.Images[size_t(m_ActiveItem)]);
            }
            painter.drawImage(QRect(1, 1, width() - m_ButtonWidth - 2, height() - 2), m_PreviewBuffer);
        }
    } else if (hasImage) {
        // Centres the image in the part left of the arrow: with a width of 45, an arrow of 13 and
        // an image 24 wide, x is (45 - 13 - 24) / 2 = 4, plus the offset.
        painter.drawImage((width() - m_ButtonWidth - images.ImageSize.width()) / 2 + m_PreviewOffset,
                          (height() - images.ImageSize.height()) / 2 + m_PreviewOffset,
                          images.Images[size_t(m_ActiveItem)]);
    }
}

void TCVCustomResourceBtn::ArrowClicked()
{
    if (m_DroppedDown) {
        // The arrow goes along as sender, so an OnHidePanel handler can tell this closing from
        // those that pass the picker itself.
        ClosePopup(m_Arrow);
        return;
    }
    m_DroppedDown = true;
    DropDown();
}

int32_t TCVCustomResourceBtn::PopupContentHeight() const
{
    // Ten items with images 24 high need 10 * 25 + 1 = 251 pixels, plus what ContentHeightExtra
    // adds.
    return int32_t(m_Items.size()) * (ImageSizeOf(m_ListImageList).height() + 1) + 1 + ContentHeightExtra();
}

// A resizable pop-up is not made taller than its content, but the minimum wins: wanting 300 with
// content of 51 and a minimum of 100 gives 100. PopupMinimumHeight must not exceed PopupMaxHeight,
// or std::clamp has no defined result.
int32_t TCVCustomResourceBtn::AllowedPopupHeight(int32_t wanted) const
{
    if (!PopupResizable())
        return std::clamp(wanted, PopupMinimumHeight(), PopupMaxHeight);
    return std::clamp(std::min(wanted, PopupContentHeight()), PopupMinimumHeight(), PopupMaxHeight);
}

void TCVCustomResourceBtn::DropDown()
{
    // Reset first, so that a refused edit leaves the picker marked as closed and the next arrow
    // click tries again.
    m_DroppedDown = false;
    if (!AskAllowEdit(OnAllowEdit, this))
        return;
    // Called before anything is measured, so items the handler changes here count for the pop-up's
    // height and its list.
    if (OnShowPanel)
        OnShowPanel(this);

    auto* popup = new TPopupForm(this);
    m_Popup = popup;
    popup->OnPaint = [this](QPainter& painter) { PaintPopup(painter); };
    if (PopupResizable()) {
        popup->OnMouseDown = [this](QMouseEvent* event) { PopupMouseDown(event); };
        popup->OnMouseMove = [this](QMouseEvent* event) { PopupMouseMove(event); };
        popup->OnMouseUp = [this](QMouseEvent* event) { PopupMouseUp(event); };
    }
    popup->OnPressOutside = [this](const QPoint& global, Qt::MouseButton button) {
        PressOutsidePopup(global, button);
    };
    popup->OnClosedBySystem = [this] { ClosePopup(this); };

    const int32_t popupWidth = PopupWidthToOpen();
    popup->setFixedWidth(popupWidth);
    popup->setMinimumHeight(PopupMinimumHeight());
    popup->setMaximumHeight(PopupMaxHeight);
    popup->resize(popupWidth, AllowedPopupHeight(m_PopupHeight));
    // The two steps add up to the control's full height: 2 + 28 for a control 30 high, which puts
    // the pop-up directly below it, aligned left.
    popup->move(mapToGlobal(QPoint(0, 2)) + QPoint(0, height() - 2));

    BuildContent();
    ContentBuilt();
    // Set once the content exists; BuildContent has already fitted the content to the pop-up
    // through its own call of PopupResized.
    popup->OnResize = [this] { PopupResized(); };
    SubscribePopupMessages(this, &MessageMethod<TCVCustomResourceBtn, &TCVCustomResourceBtn::ClosingMessage>);
    FitPopupToMonitor(popup);

    popup->show();
    popup->repaint();
    m_List->setFocus(Qt::PopupFocusReason);
    // If the owner has shortened the items, the index can lie past the end; the list then scrolls
    // to its last row, while BuildContent has selected none.
    if (!m_Items.isEmpty() && m_ActiveItem >= 0)
        m_List->scrollToItem(m_List->item(std::min(m_ActiveItem, int32_t(m_Items.size()) - 1)));
    // Set before the events are processed: should one of them close the pop-up, ClosePopup's reset
    // of the flag must not be overwritten.
    m_DroppedDown = true;
    m_List->viewport()->update();
    // Handlers run from here can close the pop-up and clear m_Popup and m_List, so this has to
    // stay the last step.
    QCoreApplication::processEvents();
}

void TCVCustomResourceBtn::BuildContent()
{
    auto* panel = new QFrame(m_Popup);
    m_Panel = panel;
    panel->setGeometry(QRect(ListPanelOrigin(), QSize(m_Popup->width() - ListPanelWidthLess(), m_Popup->height() - ListPanelHeightLess())));
    panel->setAutoFillBackground(true);
    QPalette panelColours = panel->palette();
    panelColours.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    panel->setPalette(panelColours);

    auto* list = new QListWidget(panel);
    m_List = list;
    // Inset by one pixel on each side, so the grey panel shows as a thin border around the list.
    list->setGeometry(1, 1, panel->width() - 2, panel->height() - 2);
    list->setFrameStyle(QFrame::NoFrame);
    list->viewport()->setCursor(m_ListViewCursor);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette listColours = list->palette();
    listColours.setColor(QPalette::Base, ClassColorToQColor(clBtnFace));
    list->setPalette(listColours);
    list->setItemDelegate(new TResourceListDelegate(this, list));
    list->setUpdatesEnabled(false);
    for (int32_t i = 0; i < m_Items.size(); ++i)
        list->addItem(m_Items[i]);
    list->setUpdatesEnabled(true);
    if (m_ActiveItem >= 0 && m_ActiveItem < m_Items.size())
        list->setCurrentRow(m_ActiveItem);
    // Connected after the current row is set, so that opening the list does not count as choosing
    // a row.
    connect(list, &QListWidget::currentRowChanged, this, [this] { ListSelectionChanged(); });
    // The filter sits on the viewport because mouse events over the rows go there, not to the list
    // widget itself.
    list->viewport()->installEventFilter(
        new TListReleaseFilter(list, [this](const QPoint& position) { ListMouseReleased(position); }));

    // A bar standing in for the list's own while every row fits.
    if (HasGaugeBar()) {
        auto* bar = new TCVGaugeBar(list);
        m_GaugeBar = bar;
        bar->SetKind(sbVertical);
        bar->SetBorderStyle(bsNone);
        bar->setEnabled(false);
    }
    BuildExtraContent();
    PopupResized();
}

void TCVCustomResourceBtn::PopupResized()
{
    if (m_Popup == nullptr || m_Panel == nullptr || m_List == nullptr)
        return;
    m_Panel->resize(m_Panel->width(), m_Popup->height() - ListPanelHeightLess());
    m_List->resize(m_List->width(), m_Panel->height() - 2);
    // The size grip is painted relative to the bottom right corner, so a new height needs the
    // whole pop-up redrawn.
    m_Popup->update();
    if (m_GaugeBar == nullptr)
        return;
    m_GaugeBar->setGeometry(m_List->width() - 16, 0, 16, m_List->height());
    const int32_t rows = int32_t(m_Items.size()) * ImageSizeOf(m_ListImageList).height();
    m_GaugeBar->setVisible(rows <= m_List->height());
    // Keeps the bar above the list's viewport, which covers the same area.
    m_GaugeBar->raise();
}

// Can be called at any time; with no pop-up open it resets the flag and redraws the preview. The
// height is read before DestroyPopup clears m_Popup. OnHidePanel comes after that, so a handler
// that calls ClosePopup again finds no pop-up and is not called a second time.
void TCVCustomResourceBtn::ClosePopup(QObject* sender)
{
    if (m_Popup != nullptr) {
        m_PopupHeight = m_Popup->height();
        UnsubscribePopupMessages(this, &MessageMethod<TCVCustomResourceBtn, &TCVCustomResourceBtn::ClosingMessage>);
        DestroyPopup();
        HidePanel(sender);
    }
    m_DroppedDown = false;
    RedrawPreview();
}

void TCVCustomResourceBtn::HidePanel(QObject* sender)
{
    if (OnHidePanel)
        OnHidePanel(sender);
}

void TCVCustomResourceBtn::DestroyPopup()
{
    // The members are cleared before the pop-up is hidden, so that events raised by hiding it make
    // PopupResized and ListSelectionChanged return at their null checks. The local pointer keeps
    // the window reachable for FreePopup.
    QPointer<TPopupForm> popup = m_Popup;
    m_Popup = nullptr;
    m_Panel = nullptr;
    m_List = nullptr;
    m_GaugeBar = nullptr;
    m_Resizing = false;
    FreePopup(popup);
}

void TCVCustomResourceBtn::ClosingMessage(const TCVMessage& message)
{
    if (parentWidget() == nullptr || m_Popup == nullptr)
        return;
    // An exception, for instance from the owner's OnHidePanel, ends here and does not travel into
    // the message dispatcher.
    try {
        const QPoint cursor = QCursor::pos();
        if (PopupKeepsOpen(cursor, m_Popup->geometry(), this, m_ButtonWidth))
            return;
        // A press the pop-up took from another window goes there after closing.
        const bool taken = PressTakenByPopup(message, m_Popup);
        // Closing clears m_Popup, so whether the pop-up took the press has to be settled before
        // this.
        ClosePopup(this);
        if (taken)
            ReplayPress(message);
    } catch (...) {
    }
}

void TCVCustomResourceBtn::PressOutsidePopup(const QPoint& global, Qt::MouseButton button)
{
    // The pop-up holds the mouse, so a press on the arrow reaches it instead
    // of the arrow: the arrow's click closes the pop-up.
    const QRect arrow(m_Arrow->mapToGlobal(QPoint(0, 0)), m_Arrow->size());
    // PopupKeepsOpen counts the arrow's strip as a place that keeps the pop-up open, so
    // ClosingMessage leaves presses there to this test. Other buttons and a disabled arrow close
    // nothing here.
    if (button == Qt::LeftButton && arrow.contains(global) && m_Arrow->isEnabled())
        ClosePopup(m_Arrow);
}

void TCVCustomResourceBtn::ListSelectionChanged()
{
    if (m_List == nullptr || m_SelectionReentry > 0)
        return;
    const int32_t row = m_List->currentRow();
    if (row < 0)
        return;
    // ListRowSelected may move the current row itself; the nested signal then returns at the test
    // above instead of selecting again.
    ++m_SelectionReentry;
    try {
        ListRowSelected(row);
    } catch (...) {
        --m_SelectionReentry;
        throw;
    }
    // The selection may have closed the pop-up, which clears m_List.
    if (m_List != nullptr)
        m_List->viewport()->update();
    --m_SelectionReentry;
}

void TCVCustomResourceBtn::ListMouseReleased(const QPoint& position)
{
    if (m_List == nullptr)
        return;
    try {
        // A release on the empty area below the rows leaves the pop-up open.
        if (CloseOnListRelease() && m_List->itemAt(position) != nullptr)
            ClosePopup(this);
    } catch (...) {
        // If the exception came from OnHidePanel, the pop-up is already gone and this second call
        // just resets the state.
        ClosePopup(this);
    }
}

QRect TCVCustomResourceBtn::MenuButtonRect() const
{
    const int32_t w = m_Popup != nullptr ? m_Popup->width() : m_PopupWidth;
    // QRect takes the second corner as inclusive, hence the -1: a pop-up 200 wide gives x = 182 to
    // 192 and y = 8 to 18, a square of 11 pixels.
    return QRect(QPoint(w - 18, 8), QPoint(w - 7 - 1, 19 - 1));
}

QRect TCVCustomResourceBtn::GripRect() const
{
    const int32_t w = m_Popup->width();
    const int32_t h = m_Popup->height();
    // A square of 16 pixels that leaves 3 pixels free for the frame: x = 181 to 196 in a pop-up
    // 200 wide.
    return QRect(QPoint(w - 19, h - 19), QPoint(w - 3 - 1, h - 3 - 1));
}

void TCVCustomResourceBtn::PaintPopup(QPainter& painter)
{
    const int32_t w = m_Popup->width();
    const int32_t h = m_Popup->height();
    DrawPopupFrame(painter, w, h);
    if (!PopupResizable())
        return;
    QStyleOptionSizeGrip grip;
    grip.initFrom(m_Popup);
    grip.rect = GripRect();
    grip.corner = Qt::BottomRightCorner;
    m_Popup->style()->drawControl(QStyle::CE_SizeGrip, &grip, &painter, m_Popup);
    // The menu button belongs to resizable pop-ups: the others have returned above, and DropDown
    // gives them no mouse handlers either.
    if (!m_MenuButton)
        return;
    if (m_Menu3DButton) {
        // The glyph is loaded at the first paint that needs it and kept until the flat button is
        // drawn instead.
        if (m_MenuBitmap.isNull())
            m_MenuBitmap = LoadControlGlyph(QStringLiteral("CVTABSETMENUBTN"));
        painter.drawPixmap(w - 18, 8, m_MenuBitmap);
        return;
    }
    m_MenuBitmap = QPixmap();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::black);
    painter.setBrush(ClassColorToQColor(m_MenuButtonColor));
    // The outline reaches one pixel past the given size, so the rectangle is shrunk by one to stay
    // within the area that takes the click.
    painter.drawEllipse(MenuButtonRect().adjusted(0, 0, -1, -1));
    painter.setBrush(Qt::black);
    const QPoint triangle[3] = {{w - 14, 10}, {w - 11, 13}, {w - 14, 16}};
    painter.drawPolygon(triangle, 3);
}

bool TCVCustomResourceBtn::NearScreenBottom() const
{
    const QRect screen = GetVirtualScreenRect();
    // On a screen from 0 to 1080 this holds once the pop-up's bottom edge lies below 1060.
    return m_Popup->y() + m_Popup->height() > screen.top() + screen.height() - 20;
}

// Returns 1 for the top edge, 2 for the grip, 3 for the bottom edge and 0 for none. Near the
// bottom of the screen the top edge takes over from the bottom edge, as there is little room left
// to pull downwards. The grip works in both cases and is tested before the bottom strip, which it
// overlaps by one line of pixels.
int32_t TCVCustomResourceBtn::ResizeZoneAt(const QPoint& p) const
{
    const int32_t w = m_Popup->width();
    const int32_t h = m_Popup->height();
    const bool inStrip = p.x() >= 3 && p.x() < w - 3;
    const bool nearBottom = NearScreenBottom();
    if (inStrip && p.y() >= 0 && p.y() < 4 && nearBottom)
        return 1;
    if (GripRect().contains(p))
        return 2;
    if (inStrip && p.y() >= h - 4 && p.y() < h && !nearBottom)
        return 3;
    return 0;
}

void TCVCustomResourceBtn::PopupMouseDown(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Tested before the resize zones, so a press on the menu button does not start a drag.
    if (m_MenuButton && m_PopupMenu != nullptr && MenuButtonRect().contains(p)) {
        m_PopupMenu->popup(QCursor::pos());
        return;
    }
    const int32_t zone = ResizeZoneAt(p);
    // The top edge asks for the left button; the grip and the bottom edge take any button.
    if ((zone == 1 && event->button() == Qt::LeftButton) || zone == 2 || zone == 3) {
        m_Resizing = true;
        m_ResizeTop = zone == 1;
        // Kept in screen coordinates, because dragging the top edge moves the pop-up and positions
        // relative to it would shift along.
        m_ResizeStartCursor = event->globalPosition().toPoint();
        m_ResizeStartTop = m_Popup->y();
        m_ResizeStartHeight = m_Popup->height();
    }
}

void TCVCustomResourceBtn::PopupMouseMove(QMouseEvent* event)
{
    if (!m_Resizing) {
        const bool sizing = ResizeZoneAt(event->position().toPoint()) != 0;
        m_Popup->setCursor(sizing ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    const int32_t moved = event->globalPosition().toPoint().y() - m_ResizeStartCursor.y();
    if (!m_ResizeTop) {
        // Each move starts from the height at the press, so limited steps do not add up: 200 at
        // the press and 30 pixels down ask for 230.
        m_Popup->resize(m_Popup->width(), AllowedPopupHeight(m_ResizeStartHeight + moved));
        return;
    }
    // Dragging the top edge up makes the move negative: 30 pixels up from a height of 200 asks for
    // 230, with the top 30 pixels higher.
    const int32_t wanted = m_ResizeStartHeight - moved;
    const int32_t height = AllowedPopupHeight(wanted);
    int32_t top = m_ResizeStartTop + moved;
    // Once more height is asked for than the content has, the top no longer follows the cursor and
    // the pop-up rests on the bottom of the screen: on a screen from 0 to 1080, a height limited
    // to 251 puts the top at 829.
    if (PopupContentHeight() < wanted) {
        const QRect screen = GetVirtualScreenRect();
        top = screen.top() + screen.height() - height;
    }
    m_Popup->setGeometry(m_Popup->x(), top, m_Popup->width(), height);
}

void TCVCustomResourceBtn::PopupMouseUp(QMouseEvent*)
{
    // DestroyPopup clears the flag as well, for a pop-up that closes in the middle of a drag.
    m_Resizing = false;
}
