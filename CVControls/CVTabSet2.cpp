/*
 * Draws a strip of curved, overlapping tabs and turns mouse input on it into selection, close,
 * scroll and menu callbacks. Changing a tab or the list only schedules a repaint; positions and
 * widths are worked out while painting, so hit testing and caption fitting use the geometry of the
 * last paint. The index of the first visible tab is the scroll state: the small arrow widget
 * changes it on a click, and each layout writes the range and position back to that widget.
 * Selecting a tab deselects the others first, then reports to the strip, which records the index
 * and tells the host.
 */
#include "CVControls/CVTabSet2.h"

#include "foundation/CVExceptions.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "presets/GenericPresetLib.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>

#include <algorithm>
#include <utility>
#include <cmath>

namespace {

// Two square buttons side by side, 2 * 16 = 32 pixels wide. Press and the arrow polygons in
// paintEvent depend on these sizes.
constexpr int32_t ScrollerWidth = 32;
constexpr int32_t ScrollerHeight = 16;
constexpr int32_t ScrollButtonSize = 16;
// Room the scroller takes from the tabs, and the list-menu button from the scroller.
constexpr int32_t ScrollerRoom = 33;
constexpr int32_t ListMenuRoom = 25;

// Only compared between fonts, to find the widest one; its width never enters a tab's size.
const QString MeasuringText = QStringLiteral("WOWOWOWOWOWOWOW");

QColor Opaque(TClassColor colour)
{
    return ClassColorToQColor(colour);
}

TCVTabFont DefaultTabFont(TClassColor colour, bool bold)
{
    TCVTabFont font;
    SetDefaultGUIFont(font.Font);
    font.Font.setBold(bold);
    font.Color = colour;
    return font;
}

double TextWidth(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

} // namespace

// ---- TCVTab2

void TCVTab2::SetCaption(const QString& caption)
{
    if (caption == m_Caption)
        return;
    m_Caption = caption;
    m_Owner->TabsChanged();
}

// The host hears of the deselected tab before the selected one: with tab 0 selected, selecting tab
// 2 reports tab 0 as off, then tab 2 as on. Selecting the tab that is already selected reports
// nothing.
void TCVTab2::SetSelected(bool selected)
{
    if (selected == m_Selected)
        return;
    if (selected) {
        // The nested calls pass false, so they never enter this branch and the recursion stops
        // after one level.
        TCVTab2List& tabs = m_Owner->Tabs();
        for (int32_t i = 0; i < tabs.Count(); ++i)
            if (TCVTab2* other = tabs.GetItem(i); other != this)
                other->SetSelected(false);
    }
    // Set before the strip is told, because TabSelectionChanged reads the flag back from the tab.
    m_Selected = selected;
    m_Owner->TabSelectionChanged(this);
}

// Changes colours and caption font but not the tab's width, since all tabs are measured in one
// common font.
void TCVTab2::SetModified(bool modified)
{
    if (modified == m_Modified)
        return;
    m_Modified = modified;
    m_Owner->TabsChanged();
}

void TCVTab2::SetImageIndex(int32_t index)
{
    if (index == m_ImageIndex)
        return;
    m_ImageIndex = index;
    m_Owner->TabsChanged();
}

// ---- TCVTab2List

TCVTab2* TCVTab2List::GetItem(int32_t index) const
{
    if (index < 0 || index >= Count())
        throw ECVException(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_Items[size_t(index)].get();
}

TCVTab2* TCVTab2List::Add()
{
    // Count() is read before the tab is appended, so the new tab's index equals its position. The
    // list holds tabs through owning pointers, so a TCVTab2 pointer stays valid while the list
    // grows.
    m_Items.push_back(std::make_unique<TCVTab2>(m_Owner, Count()));
    m_Owner->TabsChanged();
    return m_Items.back().get();
}

void TCVTab2List::Delete(int32_t index)
{
    // Throws on a bad index before anything has been changed.
    TCVTab2* tab = GetItem(index);
    // The hot tab is a plain reference to a list entry and has to be dropped before erase destroys
    // that tab.
    if (m_Owner->m_HotTab == tab)
        m_Owner->m_HotTab = nullptr;
    m_Items.erase(m_Items.begin() + index);
    // Later tabs move down by one and must be renumbered: deleting tab 1 of four turns the old 2
    // and 3 into 1 and 2.
    for (int32_t i = index; i < Count(); ++i)
        m_Items[size_t(i)]->m_Index = i;
    // Keeps the scroll start on an existing tab: with five tabs scrolled to index 4, deleting one
    // gives 3. The inner max keeps the upper bound at 0 when the list becomes empty, as clamp
    // needs ordered bounds.
    m_Owner->m_FirstVisible = std::clamp(m_Owner->m_FirstVisible, 0, std::max(0, Count() - 1));
    m_Owner->TabsChanged();
}

void TCVTab2List::Clear()
{
    m_Owner->m_HotTab = nullptr;
    m_Items.clear();
    m_Owner->m_FirstVisible = 0;
    m_Owner->TabsChanged();
}

// ---- TCVTab2Scroller

TCVTab2Scroller::TCVTab2Scroller(QWidget* parent) : QWidget(parent)
{
    setFixedSize(ScrollerWidth, ScrollerHeight);
    setFocusPolicy(Qt::NoFocus);
}

// A minimum at or above the maximum is ignored, whereas SetMax accepts a maximum equal to the
// minimum, which leaves nothing to scroll.
void TCVTab2Scroller::SetMin(int32_t value)
{
    if (value >= m_Max || value == m_Min)
        return;
    m_Min = value;
    SetPosition(m_Position);
    update();
}

void TCVTab2Scroller::SetMax(int32_t value)
{
    if (value < m_Min || value == m_Max)
        return;
    m_Max = value;
    // Forces the old position into the new range.
    SetPosition(m_Position);
    update();
}

// Clamps silently and never fires OnClick, so the strip's layout can write the position without
// being called back.
void TCVTab2Scroller::SetPosition(int32_t value)
{
    value = std::clamp(value, m_Min, m_Max);
    if (value == m_Position)
        return;
    m_Position = value;
    update();
}

void TCVTab2Scroller::SetDownColor(TClassColor colour)
{
    m_DownColor = colour;
    update();
}

void TCVTab2Scroller::SetArrowColor(TClassColor colour)
{
    m_ArrowColor = colour;
    update();
}

// With an empty range both directions are false, so neither arrow is drawn and neither button can
// be pressed.
bool TCVTab2Scroller::CanScroll(TScrollButton button) const
{
    return button == sbLeft ? m_Position > m_Min : m_Position < m_Max;
}

void TCVTab2Scroller::paintEvent(QPaintEvent*)
{
    // No background of its own: the strip's painting shows through.
    QPainter painter(this);
    // m_Held is the pressed button's index, 0 or 1, and -1 when none is held. The highlight
    // disappears while the mouse is dragged off the button.
    if (m_Held >= 0 && m_MouseInside) {
        const QRect button(m_Held * ScrollButtonSize, 0, ScrollButtonSize, ScrollButtonSize);
        painter.fillRect(button, Opaque(m_DownColor));
        painter.setPen(Qt::black);
        // A one-pixel pen draws one pixel beyond a rectangle's width and height, so the frame is
        // shrunk to stay on the button's 16 pixels.
        painter.drawRect(button.adjusted(0, 0, -1, -1));
    }
    const QColor arrow = Opaque(m_ArrowColor);
    painter.setPen(arrow);
    painter.setBrush(arrow);
    if (CanScroll(sbLeft)) {
        const QPoint left[3] = {{5, 8}, {11, 4}, {11, 12}};
        painter.drawPolygon(left, 3);
    }
    if (CanScroll(sbRight)) {
        // Mirror image of the left arrow about the middle of the widget: matching x values add up
        // to 31, as in 5 + 26 and 11 + 20.
        const QPoint right[3] = {{26, 8}, {20, 4}, {20, 12}};
        painter.drawPolygon(right, 3);
    }
}

void TCVTab2Scroller::Press(int32_t x)
{
    // x from 0 to 15 gives button 0 and 16 to 31 gives button 1. A button whose direction is
    // exhausted is not held at all.
    const int32_t button = x / ScrollButtonSize;
    if (button < 0 || button > 1 || !CanScroll(TScrollButton(button)))
        return;
    m_Held = button;
    m_MouseInside = true;
    update();
}

void TCVTab2Scroller::mousePressEvent(QMouseEvent* event)
{
    Press(event->position().toPoint().x());
}

// Qt delivers the second press of a quick pair as a double click; without this, every other fast
// click on an arrow would be lost.
void TCVTab2Scroller::mouseDoubleClickEvent(QMouseEvent* event)
{
    Press(event->position().toPoint().x());
}

void TCVTab2Scroller::mouseMoveEvent(QMouseEvent* event)
{
    if (m_Held < 0)
        return;
    // Leaving the held button disarms it and coming back arms it again, because the release acts
    // on m_MouseInside.
    const QRect button(m_Held * ScrollButtonSize, 0, ScrollButtonSize, ScrollButtonSize);
    const bool inside = button.contains(event->position().toPoint());
    if (inside == m_MouseInside)
        return;
    m_MouseInside = inside;
    update();
}

void TCVTab2Scroller::mouseReleaseEvent(QMouseEvent*)
{
    if (m_Held < 0)
        return;
    const auto button = TScrollButton(m_Held);
    const bool inside = m_MouseInside;
    // The held state is cleared before the callback, so a handler finds the scroller idle.
    m_Held = -1;
    m_MouseInside = false;
    update();
    if (!inside)
        return;
    // The position moves before OnClick, since the strip's handler reads it as the new first
    // visible tab. Overshoot is clamped by SetPosition.
    SetPosition(button == sbLeft ? m_Position - m_Change : m_Position + m_Change);
    if (OnClick)
        OnClick(this, button);
}

// ---- TCVTabSet2

TCVTabSet2::TCVTabSet2(QWidget* parent)
    : QWidget(parent),
      m_Tabs(this),
      m_Font(DefaultTabFont(TClassColor(0x2E2E2E), false)),
      m_SelectedFont(DefaultTabFont(TClassColor(0x3A3A3A), true)),
      m_ModifiedFont(DefaultTabFont(TClassColor(0xB3B3FF), false))
{
    resize(185, 30);
    // Tells Qt not to erase the background first; paintEvent therefore has to cover the whole
    // widget, which its gradient fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held and the close cross would not
    // light up on hover.
    setMouseTracking(true);
    m_Scroller = new TCVTab2Scroller(this);
    m_Scroller->SetArrowColor(m_ArrowColor);
    m_Scroller->OnClick = [this](QObject*, TScrollButton button) { ScrollerClicked(button); };
    m_Scroller->setVisible(false);
    PlaceScroller();
}

TCVTabSet2::~TCVTabSet2() = default;

// Common path of the simple setters: an unchanged value costs no repaint.
template <typename T>
void TCVTabSet2::Store(T& field, const T& value)
{
    if (field == value)
        return;
    field = value;
    update();
}

TCVTab2* TCVTabSet2::AddTab(const QString& caption, int32_t imageIndex, intptr_t data)
{
    TCVTab2* tab = m_Tabs.Add();
    // The fields are written directly, since Add has already asked for a repaint and the layout
    // reads them only when painting. The new tab is not selected here.
    tab->m_Caption = caption;
    tab->m_ImageIndex = imageIndex;
    tab->m_Data = data;
    update();
    return tab;
}

// Accepts -1 for no tab. OnTabChanged runs before the index changes and receives the old and the
// new one; OnTabSelected follows from the tabs themselves.
void TCVTabSet2::SetTabIndex(int32_t value)
{
    if (value < -1 || value >= m_Tabs.Count())
        throw ECVException(QStringLiteral("Tab index out of bounds"));
    if (value != m_TabIndex) {
        if (OnTabChanged)
            OnTabChanged(this, m_TabIndex, value);
        m_TabIndex = value;
    }
    if (value == -1) {
        // Deselecting never writes m_TabIndex, so it stays at the -1 set above.
        for (int32_t i = 0; i < m_Tabs.Count(); ++i)
            m_Tabs.GetItem(i)->SetSelected(false);
    } else if (value < m_Tabs.Count()) {
        // The count was tested again because an OnTabChanged handler may have removed tabs.
        m_Tabs.GetItem(value)->SetSelected(true);
    }
}

TCVTab2* TCVTabSet2::GetActiveTab() const
{
    if (m_TabIndex < 0 || m_TabIndex >= m_Tabs.Count())
        return nullptr;
    return m_Tabs.GetItem(m_TabIndex);
}

// Tabs stand on the bottom edge: in a strip 30 pixels high, tabs of 24 start at y = 6. Left and
// width come from the last LayoutTabs.
QRect TCVTabSet2::GetTabRect(const TCVTab2* tab) const
{
    if (tab == nullptr)
        return QRect();
    return QRect(tab->m_Left, height() - m_TabHeight, tab->m_Width, m_TabHeight);
}

void TCVTabSet2::SetTabHeight(int32_t value)
{
    Store(m_TabHeight, value);
}

void TCVTabSet2::SetEdgeWidth(int32_t value)
{
    Store(m_EdgeWidth, value);
}

void TCVTabSet2::SetMaxTabWidth(int32_t value)
{
    Store(m_MaxTabWidth, value);
}

void TCVTabSet2::SetCloseTab(bool on)
{
    Store(m_CloseTab, on);
}

void TCVTabSet2::SetShowScroller(bool on)
{
    if (on == m_ShowScroller)
        return;
    m_ShowScroller = on;
    m_Scroller->setVisible(on);
    update();
}

void TCVTabSet2::SetImages(const TCVPresetImageList* images)
{
    Store(m_Images, images);
}

void TCVTabSet2::SetFont(const TCVTabFont& font)
{
    m_Font = font;
    update();
}

void TCVTabSet2::SetSelectedFont(const TCVTabFont& font)
{
    m_SelectedFont = font;
    update();
}

void TCVTabSet2::SetModifiedFont(const TCVTabFont& font)
{
    m_ModifiedFont = font;
    update();
}

// A new border colour also replaces the base line colour, so a host wanting a different base line
// must set it afterwards.
void TCVTabSet2::SetTabBorderColor(TClassColor colour)
{
    if (colour == m_TabBorderColor)
        return;
    m_TabBorderColor = colour;
    m_BaseLineColor = colour;
    update();
}

void TCVTabSet2::SetBaseLineColor(TClassColor colour)
{
    Store(m_BaseLineColor, colour);
}

void TCVTabSet2::SetTabStartColor(TClassColor colour)
{
    Store(m_TabStartColor, colour);
}

void TCVTabSet2::SetTabStopColor(TClassColor colour)
{
    Store(m_TabStopColor, colour);
}

void TCVTabSet2::SetSelectedTabStartColor(TClassColor colour)
{
    Store(m_SelectedTabStartColor, colour);
}

void TCVTabSet2::SetSelectedTabStopColor(TClassColor colour)
{
    Store(m_SelectedTabStopColor, colour);
}

void TCVTabSet2::SetModifiedTabStartColor(TClassColor colour)
{
    Store(m_ModifiedTabStartColor, colour);
}

void TCVTabSet2::SetModifiedTabStopColor(TClassColor colour)
{
    Store(m_ModifiedTabStopColor, colour);
}

void TCVTabSet2::SetBackgroundStartColor(TClassColor colour)
{
    Store(m_BackgroundStartColor, colour);
}

void TCVTabSet2::SetBackgroundStopColor(TClassColor colour)
{
    Store(m_BackgroundStopColor, colour);
}

void TCVTabSet2::SetTabCloseColor(TClassColor colour)
{
    Store(m_TabCloseColor, colour);
}

void TCVTabSet2::SetArrowColor(TClassColor colour)
{
    Store(m_ArrowColor, colour);
}

// The scroller is moved at once, since a list menu takes room at its right.
void TCVTabSet2::SetListMenu(QMenu* menu)
{
    if (menu == m_ListMenu)
        return;
    m_ListMenu = menu;
    PlaceScroller();
    update();
}

void TCVTabSet2::TabsChanged()
{
    update();
}

void TCVTabSet2::TabSelectionChanged(TCVTab2* tab)
{
    update();
    // Called for deselected tabs too, but only a selected one sets the index. That happens before
    // the event, so the handler already sees the new TabIndex.
    if (tab->Selected())
        m_TabIndex = tab->Index();
    if (OnTabSelected)
        OnTabSelected(this, tab, tab->Selected());
}

const TCVTabFont& TCVTabSet2::MeasuringFont() const
{
    // Tabs are as wide as their caption in this font, so it has to be the
    // widest: a bold selected caption would not fit a tab measured in the
    // plain font.
    const double plain = TextWidth(m_Font.Font, MeasuringText);
    const double modified = TextWidth(m_ModifiedFont.Font, MeasuringText);
    const double selected = TextWidth(m_SelectedFont.Font, MeasuringText);
    // For widths of 150 plain, 150 modified and 165 selected this test fails and the selected font
    // is returned. On a tie the modified font wins, then the selected one.
    if (modified >= plain && modified >= selected)
        return m_ModifiedFont;
    if (selected >= plain)
        return m_SelectedFont;
    return m_Font;
}

int32_t TCVTabSet2::TabImageWidth(const TCVTab2& tab) const
{
    if (m_Images == nullptr || tab.ImageIndex() < 0)
        return 0;
    // The 4 pixels are the gap between image and caption.
    return m_Images->ImageSize.width() + 4;
}

// Lays out tabs from the first visible one until the limit is reached; tabs outside that run keep
// their old geometry. Must run before anything is drawn.
void TCVTabSet2::LayoutTabs()
{
    const QFont& measuring = MeasuringFont().Font;
    const int32_t available = width() - (m_ShowScroller ? ScrollerRoom : 0);
    const int32_t rightLimit = available - m_EdgeWidth;
    m_FirstVisible = std::clamp(m_FirstVisible, 0, std::max(0, m_Tabs.Count() - 1));
    int32_t x = 0;
    m_FittingCount = 0;
    m_LaidOutCount = 0;
    for (int32_t i = m_FirstVisible; i < m_Tabs.Count() && x < rightLimit; ++i) {
        TCVTab2& tab = *m_Tabs.GetItem(i);
        tab.m_Left = x;
        // Whole pixels that hold the caption: rounded up.
        int32_t w = int32_t(std::ceil(TextWidth(measuring, tab.Caption()))) + 2 * m_EdgeWidth
                    + (m_CloseTab ? 20 : 10) + TabImageWidth(tab);
        if (m_MaxTabWidth > 0)
            w = std::min(w, m_MaxTabWidth);
        tab.m_Width = w;
        // Neighbours share one flank, so the next tab starts m_EdgeWidth before this one ends.
        // With an edge of 10, tabs 100 wide start at 0, 90 and 180.
        x += w - m_EdgeWidth;
        ++m_LaidOutCount;
        // x plus the edge is the tab's right end, so this counts tabs that fit whole. With 200
        // pixels available and an edge of 10 the limit is 190: of three tabs 100 wide, x becomes
        // 90, 180 and 270, giving three laid out and two fitting.
        if (rightLimit >= x)
            ++m_FittingCount;
    }
    m_Scroller->SetMin(0);
    // Ten tabs of which four fit give a maximum of 6. The range is set before the position, which
    // is clamped to it.
    m_Scroller->SetMax(m_Tabs.Count() - m_FittingCount);
    m_Scroller->SetPosition(m_FirstVisible);
}

// Selected takes precedence over modified, the same order DrawTab uses for the colours.
const TCVTabFont& TCVTabSet2::CaptionFont(const TCVTab2& tab) const
{
    if (tab.Selected())
        return m_SelectedFont;
    if (tab.Modified())
        return m_ModifiedFont;
    return m_Font;
}

void TCVTabSet2::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int32_t w = width();
    const int32_t h = height();
    QLinearGradient background(0, 0, 0, h);
    background.setColorAt(0, Opaque(m_BackgroundStartColor));
    background.setColorAt(1, Opaque(m_BackgroundStopColor));
    painter.fillRect(rect(), background);

    LayoutTabs();
    m_Scroller->setVisible(m_ShowScroller);

    const int32_t last = m_FirstVisible + m_FittingCount - 1;
    // Painting from right to left lets each unselected tab cover the flank it shares with its
    // right neighbour. Without tabs, last is -1 and neither loop runs.
    for (int32_t i = last; i >= m_FirstVisible; --i) {
        const TCVTab2& tab = *m_Tabs.GetItem(i);
        if (!tab.Selected())
            DrawTab(painter, tab, GetTabRect(&tab));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Opaque(m_BaseLineColor));
    // Drawn between the two passes: the line runs over the feet of the unselected tabs, and the
    // selected tab's body then interrupts it.
    painter.drawLine(0, h - 1, w, h - 1);
    for (int32_t i = m_FirstVisible; i <= last; ++i) {
        const TCVTab2& tab = *m_Tabs.GetItem(i);
        if (tab.Selected())
            DrawTab(painter, tab, GetTabRect(&tab));
    }
    if (m_ListMenu != nullptr) {
        if (m_ListGlyph.isNull())
            m_ListGlyph = LoadControlGlyph(QStringLiteral("3850"));
        painter.drawPixmap(ListMenuRect().topLeft(), m_ListGlyph);
    }
}

void TCVTabSet2::DrawTab(QPainter& painter, const TCVTab2& tab, const QRect& r)
{
    const int32_t left = r.left();
    const int32_t top = r.top();
    // Taken from the width because QRect::right() is one pixel less.
    const int32_t right = r.left() + r.width();
    const int32_t bottom = r.top() + r.height();
    const int32_t h = bottom - top;
    const int32_t e = m_EdgeWidth;
    const double halfE = e / 2.0;

    TClassColor start = m_TabStartColor;
    TClassColor stop = m_TabStopColor;
    if (tab.Selected()) {
        start = m_SelectedTabStartColor;
        stop = m_SelectedTabStopColor;
    } else if (tab.Modified()) {
        start = m_ModifiedTabStartColor;
        stop = m_ModifiedTabStopColor;
    }
    const TCVTabFont& font = CaptionFont(tab);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Whole coordinates are pixel centres, so one-pixel lines fall on one row.
    painter.translate(0.5, 0.5);
    QPainterPath outline;
    outline.moveTo(left, bottom);
    // The control points lie halfway across the flank at the bottom and top heights, so the curve
    // leaves the base and meets the top edge horizontally.
    outline.cubicTo(left + halfE, bottom, left + halfE, top, left + e, top);
    outline.lineTo(right - e, top);
    outline.cubicTo(right - halfE, top, right - halfE, bottom, right, bottom);
    painter.setPen(QPen(Opaque(m_TabBorderColor), 1));
    painter.setBrush(Qt::NoBrush);
    // The path is still open at the bottom, so the border has no line there; only the copy used
    // for the fill is closed.
    painter.drawPath(outline);

    QPainterPath body = outline;
    body.closeSubpath();
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, Opaque(start));
    gradient.setColorAt(1, Opaque(stop));
    painter.fillPath(body, gradient);

    int32_t closeMargin = 0;
    if (m_CloseTab) {
        const QColor cross = &tab == m_HotTab ? QColor(255, 0, 0) : Opaque(m_TabCloseColor);
        painter.setPen(QPen(cross, 2));
        const int32_t y0 = top + (h - 7) / 2;
        const int32_t y1 = top + (h + 7) / 2;
        painter.drawLine(right - e - 7, y0, right - e, y1);
        painter.drawLine(right - e, y0, right - e - 7, y1);
        // The cross is 7 pixels wide, which leaves 3 between it and the end of the caption.
        closeMargin = 10;
    }
    // Ends the half-pixel shift and the antialiasing before image and caption are placed at whole
    // pixels.
    painter.restore();

    int32_t x = CaptionLeft(tab, r);
    if (m_Images != nullptr && tab.ImageIndex() != -1) {
        const QSize size = m_Images->ImageSize;
        // An index beyond the image list draws nothing, yet its room is still kept.
        if (tab.ImageIndex() >= 0 && size_t(tab.ImageIndex()) < m_Images->Images.size())
            painter.drawImage(x, top + (h - size.height()) / 2, m_Images->Images[size_t(tab.ImageIndex())]);
        x += size.width() + 4;
    }
    const QRect textRect(x, top + 2, right - e - closeMargin - x, h);
    if (textRect.width() <= 0)
        return;
    painter.setFont(font.Font);
    painter.setPen(Opaque(font.Color));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ShownCaption(tab));
}

int32_t TCVTabSet2::CaptionLeft(const TCVTab2& tab, const QRect& r) const
{
    // A tab 111 wide at 0 with a caption of 51, an image part of 20 and an edge of 10 starts at
    // (111 - 71) / 2 = 20. Limited to 60 wide, the centred start would be -5, so 10 is used.
    const QFontMetricsF metrics(CaptionFont(tab).Font);
    const int32_t captionWidth = int32_t(std::ceil(metrics.horizontalAdvance(tab.Caption())));
    // The image and the caption are centred together, so that a tab laid out
    // for both shows its whole caption. A caption wider than its tab starts
    // after the left flank instead of before the tab, so that the ellipsis
    // cuts it inside the tab.
    return std::max(r.left() + (r.width() - captionWidth - TabImageWidth(tab)) / 2, r.left() + m_EdgeWidth);
}

QString TCVTabSet2::ShownCaption(const TCVTab2& tab) const
{
    const QRect r = GetTabRect(&tab);
    int32_t x = CaptionLeft(tab, r);
    if (m_Images != nullptr && tab.ImageIndex() != -1)
        x += m_Images->ImageSize.width() + 4;
    // Has to match the text rectangle in DrawTab, or the ellipsis would not fall where the drawing
    // is cut.
    const int32_t width = r.left() + r.width() - m_EdgeWidth - (m_CloseTab ? 10 : 0) - x;
    if (width <= 0)
        return {};
    return QFontMetricsF(CaptionFont(tab).Font).elidedText(tab.Caption(), Qt::ElideRight, width);
}

TCVTab2* TCVTabSet2::TabAtPos(const QPoint& p) const
{
    const int32_t h = height();
    if (p.y() < h - m_TabHeight || p.y() > h)
        return nullptr;
    // Tabs may have been deleted since the last layout, so its count is limited to the tabs that
    // exist.
    const int32_t end = std::min(m_FirstVisible + m_LaidOutCount, m_Tabs.Count());
    for (int32_t i = m_FirstVisible; i < end; ++i) {
        TCVTab2* tab = m_Tabs.GetItem(i);
        // On a shared flank the left tab wins, because the search runs from left to right.
        if (tab->m_Left <= p.x() && p.x() <= tab->m_Left + tab->m_Width)
            return tab;
    }
    return nullptr;
}

QRect TCVTabSet2::CloseRect(const TCVTab2* tab) const
{
    if (tab == nullptr)
        return QRect();
    const int32_t tabTop = height() - m_TabHeight;
    const int32_t right = tab->m_Left + tab->m_Width - m_EdgeWidth;
    // Somewhat larger than the drawn cross. QRect includes both corner points, hence the - 1: with
    // tabs 24 high it covers rows 7 to 16 below the tab's top.
    return QRect(QPoint(right - 9, tabTop + (m_TabHeight - 10) / 2),
                 QPoint(right + 2 - 1, tabTop + (m_TabHeight + 10) / 2 - 1));
}

QRect TCVTabSet2::ListMenuRect() const
{
    // The glyph is cached by the first paint that shows a menu; until then it is loaded here just
    // for its size.
    const QSize glyph = m_ListGlyph.isNull() ? LoadControlGlyph(QStringLiteral("3850")).size() : m_ListGlyph.size();
    return QRect(width() - glyph.width() - 3, (height() - glyph.height()) / 2, glyph.width(), glyph.height());
}

void TCVTabSet2::PlaceScroller()
{
    // For a width of 185 the scroller starts at 151, or at 126 when a list menu is set. Width and
    // menu both enter here, so a change of either must call this again.
    const int32_t left = width() - ScrollerRoom - (m_ListMenu != nullptr ? ListMenuRoom : 0) - 1;
    m_Scroller->move(left, height() / 2 - 8);
}

void TCVTabSet2::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceScroller();
}

void TCVTabSet2::ScrollerClicked(TScrollButton button)
{
    // Taken over before the host's event, so its handler sees the strip already scrolled.
    m_FirstVisible = m_Scroller->Position();
    update();
    if (OnScrollButtonClick)
        OnScrollButtonClick(this, button);
}

void TCVTabSet2::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Set even when no tab is hit, so that a click on the empty strip also fires OnClick on
    // release.
    m_LeftPressed = true;
    const TCVTab2* hit = TabAtPos(event->position().toPoint());
    if (hit == nullptr)
        return;
    // The index is kept instead of the pointer, which the handler could leave dangling by deleting
    // the tab.
    const int32_t index = hit->Index();
    if (index != m_TabIndex && OnTabChanged)
        OnTabChanged(this, m_TabIndex, index);
    // The handler may have changed the tabs.
    if (index < m_Tabs.Count())
        m_Tabs.GetItem(index)->SetSelected(true);
}

void TCVTabSet2::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void TCVTabSet2::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_CloseTab)
        return;
    const QPoint p = event->position().toPoint();
    TCVTab2* tab = TabAtPos(p);
    TCVTab2* hot = tab != nullptr && CloseRect(tab).contains(p) ? tab : nullptr;
    if (hot == m_HotTab)
        return;
    m_HotTab = hot;
    update();
}

void TCVTabSet2::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Counts as a click only if the left press began on the strip and the release is still inside
    // it; exchange clears the flag either way.
    if (event->button() == Qt::LeftButton && std::exchange(m_LeftPressed, false) && rect().contains(p) && OnClick) {
        // A click handler may delete the strip, after which no member may be touched.
        const QPointer<TCVTabSet2> alive(this);
        OnClick(this);
        if (alive == nullptr)
            return;
    }
    if (m_CloseTab) {
        TCVTab2* tab = TabAtPos(p);
        if (tab != nullptr && CloseRect(tab).contains(p)) {
            if (OnTabClose)
                OnTabClose(this, tab);
            // Nothing is used after the callback, which may have deleted the tab, and a release on
            // a cross never opens the list menu.
            return;
        }
    }
    if (m_ListMenu != nullptr && ListMenuRect().contains(p))
        m_ListMenu->popup(QCursor::pos());
}

void TCVTabSet2::contextMenuEvent(QContextMenuEvent* event)
{
    const QPoint p = event->pos();
    // Runs before m_PopupMenu is tested, so a handler can still set the menu for the tab under the
    // mouse; the tab is nullptr on empty strip.
    if (OnBeforeShowPopupMenu)
        OnBeforeShowPopupMenu(this, TabAtPos(p), p);
    if (m_PopupMenu == nullptr) {
        // An ignored event goes on to the parent widget, which can show its own menu.
        event->ignore();
        return;
    }
    m_PopupMenu->popup(QCursor::pos());
    event->accept();
}

void TCVTabSet2::leaveEvent(QEvent* event)
{
    // The close cross is hot only while the mouse is over it.
    if (m_HotTab != nullptr) {
        m_HotTab = nullptr;
        update();
    }
    QWidget::leaveEvent(event);
}

bool TCVTabSet2::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const TCVTab2* tab = TabAtPos(help->pos());
        // The whole caption is shown, which helps where the tab itself shows it cut with an
        // ellipsis. Off the tabs, the strip's own hint is used.
        const QString hint = tab != nullptr ? tab->Caption() : toolTip();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, this);
        return true;
    }
    return QWidget::event(event);
}

void TCVTabSet2::TranslateTexts()
{
    for (int32_t i = 0; i < m_Tabs.Count(); ++i) {
        TCVTab2* tab = m_Tabs.GetItem(i);
        // SetCaption requests a repaint if the text differs, and the widths follow the translated
        // captions in that paint.
        if (!tab->Caption().isEmpty())
            tab->SetCaption(TranslateComponentString(this, tab->Caption()));
    }
    if (!toolTip().isEmpty())
        setToolTip(TranslateComponentString(this, toolTip()));
}
