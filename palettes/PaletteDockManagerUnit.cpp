/*
 * Builds the docks at the left and right side of a site, where palette frames stand in columns. A
 * dock holds slices (columns), a slice holds items stacked from the top, and an item is a tab
 * strip over up to three frames, with the frame of the selected tab parented to the dock's panel.
 * Adding or removing goes down through slice and item to the strip, and Relayout then sets the
 * panel width and positions the slices. Frames are borrowed: the code here detaches them but does
 * not delete them. A tab drag starts in one item and ends in TabEndDrag, and items or slices
 * emptied by that drop are queued until it is over, because the strip delivering it belongs to one
 * of them.
 */
#include "palettes/PaletteDockManagerUnit.h"

#include "CVControls/CVFormCloseButton.h"
#include "CVControls/CVTabSet2.h"
#include "palettes/CVPaletteFrame.h"
#include "palettes/PalettePresetStoreLib.h"

#include <QApplication>
#include <QResizeEvent>
#include <QShowEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

namespace {

const char* const TagProperty = "CVTag";
constexpr int32_t StripHeight = 16;

// A null frame counts as not being the tool palette, so callers may pass the result of ActiveFrame
// unchecked.
bool IsTools(const TCVCustomPaletteFrame* frame)
{
    return frame != nullptr && frame->PaletteID() == PaletteIdTools;
}

// Into the window under the cursor or a new one there; the tool palette
// always into a new tool-palette window.
void DropToCursor(TCVPaletteManager* manager, TCVCustomPaletteFrame* frame)
{
    TCVCustomPaletteFrameHolder* window = nullptr;
    if (IsTools(frame)) {
        window = manager->NewToolHolder(true);
        manager->PlaceAtCursor(window);
    } else {
        window = manager->HolderAtCursor(false);
        if (window == nullptr) {
            window = manager->NewFrameHolder(true);
            manager->PlaceAtCursor(window);
        }
    }
    window->AddFrame(frame);
    window->ActivateFrame(window->FrameCount() - 1);
}

// Follows the mouse while a docked frame is sized by its grip: only its
// height changes, within its limits; the limits are put back at the end.
class TDockedFrameSizer : public QObject
{
public:
    TDockedFrameSizer(TCVPaletteDock* dock, TCVCustomPaletteFrame* frame, int32_t minWidth, int32_t maxWidth,
                      int32_t maxHeight)
        : m_Dock(dock), m_Panel(dock->Panel()), m_Frame(frame), m_MinWidth(minWidth), m_MaxWidth(maxWidth),
          m_MaxHeight(maxHeight),
          m_Start(QCursor::pos()), m_StartHeight(frame->height())
    {
        // Filtering the whole application keeps the sizing going when the mouse leaves the grip or
        // the frame.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove) {
            if (m_Frame != nullptr) {
                // Height at the start plus the distance the mouse moved: started at 200 with the
                // cursor at y 500, a move to y 540 gives 240.
                int32_t h = m_StartHeight + static_cast<QMouseEvent*>(event)->globalPosition().toPoint().y() - m_Start.y();
                // A limit of 0 or less means none. The maximum is applied after the minimum, so it
                // wins if the two contradict each other.
                if (m_Frame->PaletteMinHeight() > 0)
                    h = std::max(h, m_Frame->PaletteMinHeight());
                if (m_Frame->PaletteMaxHeight() > 0)
                    h = std::min(h, m_Frame->PaletteMaxHeight());
                m_Frame->resize(m_Frame->width(), h);
                // The dock is gone with its panel.
                TCVPaletteDockSliceItem* item = m_Panel != nullptr ? m_Dock->ItemOfFrame(m_Frame) : nullptr;
                if (item != nullptr)
                    item->Slice()->LayoutItems();
            }
            // The move is swallowed, so no other widget reacts to it while the sizing runs.
            return true;
        }
        // Releasing a button ends the sizing, whichever button it is.
        if (event->type() == QEvent::MouseButtonRelease) {
            Finish();
            return true;
        }
        return false;
    }

private:
    void Finish()
    {
        qApp->removeEventFilter(this);
        // The frame may have been destroyed during the sizing; the QPointer is null then and there
        // is nothing to put back.
        if (m_Frame != nullptr) {
            m_Frame->SetPaletteMinWidth(m_MinWidth);
            m_Frame->SetPaletteMaxWidth(m_MaxWidth);
            m_Frame->SetPaletteMaxHeight(m_MaxHeight);
        }
        // This runs inside the object's own eventFilter, so deletion has to wait for the event
        // loop.
        deleteLater();
    }

    // A plain pointer that cannot tell when the dock is gone; m_Panel is tested before it is used.
    TCVPaletteDock* m_Dock;
    QPointer<QWidget> m_Panel;
    QPointer<TCVCustomPaletteFrame> m_Frame;
    int32_t m_MinWidth, m_MaxWidth, m_MaxHeight;
    QPoint m_Start;
    int32_t m_StartHeight;
};

} // namespace

// ---- Panel

TCVPaletteDockPanel::TCVPaletteDockPanel(TCVPaletteDock* dock, QWidget* parent) : QFrame(parent), m_Dock(dock)
{
    setObjectName(dock->Side() == 0 ? QStringLiteral("LeftDockPanel") : QStringLiteral("RightDockPanel"));
    setFrameShape(QFrame::NoFrame);
    // Without this Qt would not paint the window colour set below for a child widget.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(92, 92, 92));
    setPalette(colours);
    // Starts with no width; Relayout widens the panel once slices have something to show.
    resize(0, parent != nullptr ? parent->height() : 0);
}

// Items are stacked by height, so a change of width alone, such as the one Relayout makes, needs
// no new layout here.
void TCVPaletteDockPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (event->size().height() != event->oldSize().height())
        LayOutItems();
}

void TCVPaletteDockPanel::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    LayOutItems();
}

// Does nothing while the layout flag is off, which is how the dock keeps resize and show events
// from laying out half-built slices.
void TCVPaletteDockPanel::LayOutItems()
{
    if (m_Dock == nullptr || !m_LayoutFlag)
        return;
    for (int32_t i = 0; i < m_Dock->SliceCount(); ++i)
        m_Dock->Slice(i)->LayoutItems();
}

// ---- Slice item

TCVPaletteDockSliceItem::TCVPaletteDockSliceItem(TCVPaletteDockSlice* slice) : m_Slice(slice) {}

// Frames still on the panel are detached so that they do not die with it. A frame that has already
// moved to another parent, such as a floating window, is left alone.
TCVPaletteDockSliceItem::~TCVPaletteDockSliceItem()
{
    QWidget* panel = m_Slice->Dock()->Panel();
    for (TCVCustomPaletteFrame* frame : m_Frames) {
        if (frame->parentWidget() != nullptr && frame->parentWidget() == panel)
            frame->setParent(nullptr);
    }
    if (m_TabSet != nullptr) {
        // The strip may be delivering the drop that emptied this item.
        if (TCVPaletteManager* manager = m_Slice->Dock()->Manager())
            manager->DisposeLater(m_TabSet.data());
        else
            delete m_TabSet.data();
    }
}

bool TCVPaletteDockSliceItem::HoldsFrame(const TCVCustomPaletteFrame* frame) const
{
    return std::find(m_Frames.begin(), m_Frames.end(), frame) != m_Frames.end();
}

// Tab i belongs to frame i, so the tab index also picks the frame. With a single frame the index
// is not consulted, so the answer holds even before its tab is added or selected.
TCVCustomPaletteFrame* TCVPaletteDockSliceItem::ActiveFrame() const
{
    if (m_TabSet == nullptr || m_Frames.empty())
        return nullptr;
    if (m_Frames.size() == 1)
        return m_Frames.front();
    const int32_t index = m_TabSet->TabIndex();
    return index >= 0 && index < FrameCount() ? m_Frames[static_cast<size_t>(index)] : nullptr;
}

// Strip plus active frame: a strip of 16 over a frame of 200 gives 216. Without an active frame
// the item takes no height.
int32_t TCVPaletteDockSliceItem::ItemHeight() const
{
    TCVCustomPaletteFrame* active = ActiveFrame();
    if (m_TabSet == nullptr || active == nullptr)
        return 0;
    return m_TabSet->height() + active->height();
}

// In panel coordinates, with the corner taken from the strip and the size from the active frame.
// It is empty without an active frame, so no point hits such an item.
QRect TCVPaletteDockSliceItem::ItemRect() const
{
    TCVCustomPaletteFrame* active = ActiveFrame();
    if (m_TabSet == nullptr || active == nullptr)
        return {};
    return QRect(m_TabSet->pos(), active->size());
}

QRect TCVPaletteDockSliceItem::ScreenRect() const
{
    const QRect rect = ItemRect();
    QWidget* panel = m_Slice->Dock()->Panel();
    if (rect.isEmpty() || panel == nullptr)
        return rect;
    return rect.translated(panel->mapToGlobal(QPoint(0, 0)));
}

// Looks at all frames and not just the active one, so the column keeps its width when another tab
// is selected.
int32_t TCVPaletteDockSliceItem::WidestFrame() const
{
    int32_t widest = 0;
    for (const TCVCustomPaletteFrame* frame : m_Frames)
        widest = std::max(widest, frame->width());
    return widest;
}

void TCVPaletteDockSliceItem::CreateTabSet(TCVCustomPaletteFrame* frame)
{
    QWidget* panel = m_Slice->Dock()->Panel();
    // Set before the geometry is computed: ItemHeight gives 0 as long as there is no strip.
    m_TabSet = new TCVTabSet2(panel);
    m_TabSet->SetTabHeight(15);
    // Slice height less this item's own share leaves the space used by the items above it. With
    // one item of 216 above, Height() is 2 + 218 + own height + 2, which puts the strip at y 220,
    // the same place LayoutItems gives it.
    m_TabSet->setGeometry(m_X + 2, m_Slice->Height() - ItemHeight() - 2, frame->width(), StripHeight);
    m_TabSet->setVisible(m_Visible);
    m_TabSet->OnTabChanged = [this](QObject*, int32_t oldIndex, int32_t newIndex) { TabChanged(oldIndex, newIndex); };
    auto* tracker = new TCVFrameDragTracker(m_TabSet);
    // A press is first checked by TabMouseDown, then TabStartDrag registers the frame with the
    // manager, and TabEndDrag decides where it lands.
    tracker->CanStart = [this](const QPoint& pressed) { return TabMouseDown(pressed); };
    tracker->OnStartDrag = [this] { TabStartDrag(); };
    TCVTabSet2* strip = m_TabSet;
    tracker->OnEndDrag = [this, strip](QWidget* target, int32_t x, int32_t y) { TabEndDrag(strip, target, x, y); };
}

void TCVPaletteDockSliceItem::ShowActive(TCVCustomPaletteFrame* frame)
{
    frame->setParent(m_Slice->Dock()->Panel());
    frame->move(m_X + 2, frame->y());
    // Qt hides a widget when its parent changes, so visibility has to be set after setParent. The
    // y position is left to LayoutItems.
    frame->setVisible(m_Visible);
    m_TabSet->SetListMenu(frame->PaletteMenu());
}

void TCVPaletteDockSliceItem::AddFrame(TCVCustomPaletteFrame* frame)
{
    // False means the item is changing its strip itself, and TabChanged ignores what the strip
    // reports meanwhile. It must be true again before returning, or tab clicks would stop
    // switching frames.
    m_Updating = false;
    // The previously active frame leaves the panel before the list grows, because afterwards
    // ActiveFrame goes by the tab index again.
    if (TCVCustomPaletteFrame* active = ActiveFrame())
        active->setParent(nullptr);
    m_Frames.push_back(frame);
    if (m_TabSet == nullptr)
        CreateTabSet(frame);
    // The tab is appended just as the frame was, which keeps tab and frame indexes equal.
    m_TabSet->AddTab(frame->PaletteCaption(), -1, 0);
    m_TabSet->SetTabIndex(m_TabSet->Tabs().Count() - 1);
    ShowActive(frame);
    frame->move(m_X + 2, m_TabSet->y() + m_TabSet->height());
    m_Slice->LayoutItems();
    m_Updating = true;
}

// Takes out the frame and its tab and selects the last remaining tab. An item left with no frames
// stays in the slice until the slice's RemoveFrame disposes of it.
void TCVPaletteDockSliceItem::RemoveFrame(TCVCustomPaletteFrame* frame)
{
    if (m_TabSet == nullptr || !HoldsFrame(frame))
        return;
    m_Updating = false;
    // Must be read before the frame and its tab go, since both lists shift then.
    TCVCustomPaletteFrame* wasActive = ActiveFrame();
    frame->setParent(nullptr);
    const auto index = static_cast<int32_t>(std::find(m_Frames.begin(), m_Frames.end(), frame) - m_Frames.begin());
    m_Frames.erase(m_Frames.begin() + index);
    // Nothing is selected while the tab is deleted, so the selection cannot point at a tab that is
    // going or has shifted.
    m_TabSet->SetTabIndex(-1);
    m_TabSet->Tabs().Delete(index);
    if (!m_Frames.empty()) {
        // With frames A, B and C and A active, removing B selects C; A was active but is no longer
        // selected, so it is detached below.
        m_TabSet->SetTabIndex(m_TabSet->Tabs().Count() - 1);
        TCVCustomPaletteFrame* active = ActiveFrame();
        // Only the frame of the selected tab stays on the panel.
        if (wasActive != nullptr && wasActive != frame && wasActive != active)
            wasActive->setParent(nullptr);
        if (active != nullptr)
            ShowActive(active);
    }
    m_Slice->LayoutItems();
    m_Updating = true;
}

// Moves the strip to y and the active frame right below it. A resizable frame that would run past
// the bottom of a visible panel is shortened, but not below its minimum height.
void TCVPaletteDockSliceItem::SetTop(int32_t y)
{
    if (m_TabSet == nullptr)
        return;
    m_TabSet->move(m_TabSet->x(), y);
    TCVCustomPaletteFrame* active = ActiveFrame();
    if (active == nullptr)
        return;
    active->move(active->x(), m_TabSet->y() + m_TabSet->height());
    QWidget* panel = m_Slice->Dock()->Panel();
    if (active->PaletteResizeable() && active->parentWidget() != nullptr && panel != nullptr && panel->isVisible()) {
        // In a panel of 600 the limit is 598: a frame at y 300 with height 400 is cut to 298, or
        // to 350 if that is its minimum height.
        const int32_t limit = panel->height() - 2;
        if (active->y() + active->height() > limit)
            active->resize(active->width(), std::max(active->PaletteMinHeight(), limit - active->y()));
    }
}

// m_X is the left edge of the slice; the strip and the frame sit 2 pixels to its right.
void TCVPaletteDockSliceItem::SetX(int32_t x)
{
    if (x == m_X)
        return;
    m_X = x;
    if (m_TabSet != nullptr)
        m_TabSet->move(x + 2, m_TabSet->y());
    if (TCVCustomPaletteFrame* active = ActiveFrame())
        active->move(x + 2, active->y());
}

// Hiding detaches all frames from the panel, while showing brings back just the active one. The
// layout at the end lets the items below close or open the gap.
void TCVPaletteDockSliceItem::SetVisible(bool value)
{
    if (value == m_Visible)
        return;
    m_Visible = value;
    TCVCustomPaletteFrame* active = ActiveFrame();
    if (!value) {
        for (TCVCustomPaletteFrame* frame : m_Frames)
            frame->setParent(nullptr);
    } else if (active != nullptr) {
        // Back on the panel before it is made visible: a widget without a parent would appear as a
        // window of its own.
        active->setParent(m_Slice->Dock()->Panel());
        active->move(m_X + 2, active->y());
    }
    if (m_TabSet != nullptr)
        m_TabSet->setVisible(value);
    if (active != nullptr)
        active->setVisible(value);
    m_Slice->LayoutItems();
}

// Gives -1 when there is no tab; SaveLayout stores that value, and SetActiveTab ignores it on
// loading.
int32_t TCVPaletteDockSliceItem::ActiveIndex() const
{
    if (m_TabSet == nullptr || m_TabSet->Tabs().Count() == 0)
        return -1;
    return m_TabSet->TabIndex();
}

// Out-of-range indexes are ignored, as are calls made while the item is changing its strip. The
// frames themselves are swapped in TabChanged, not here.
void TCVPaletteDockSliceItem::SetActiveIndex(int32_t index)
{
    if (m_Updating && m_TabSet != nullptr && index >= 0 && index < m_TabSet->Tabs().Count())
        m_TabSet->SetTabIndex(index);
}

void TCVPaletteDockSliceItem::RefreshCaptions()
{
    if (m_TabSet == nullptr)
        return;
    // The smaller count keeps the loop within both lists should they differ in length.
    const int32_t count = std::min(FrameCount(), m_TabSet->Tabs().Count());
    for (int32_t i = 0; i < count; ++i)
        m_TabSet->Tabs().GetItem(i)->SetCaption(m_Frames[static_cast<size_t>(i)]->PaletteCaption());
}

// Swaps the frame on the panel to match the newly selected tab. An index outside the list, such as
// -1 for no tab, skips that half of the swap.
void TCVPaletteDockSliceItem::TabChanged(int32_t oldIndex, int32_t newIndex)
{
    if (!m_Updating || oldIndex == newIndex)
        return;
    // Keeps the SetTabIndex call below from entering this method again.
    m_Updating = false;
    if (oldIndex >= 0 && oldIndex < FrameCount())
        m_Frames[static_cast<size_t>(oldIndex)]->setParent(nullptr);
    if (newIndex >= 0 && newIndex < FrameCount()) {
        ShowActive(m_Frames[static_cast<size_t>(newIndex)]);
        m_TabSet->SetTabIndex(newIndex);
    }
    m_Slice->LayoutItems();
    m_Updating = true;
}

// Only a press on the active tab may start a drag, so the dragged frame is the one on show.
bool TCVPaletteDockSliceItem::TabMouseDown(const QPoint& point) const
{
    if (m_TabSet == nullptr)
        return false;
    QRect hit = m_TabSet->GetTabRect(m_TabSet->GetActiveTab());
    // The tool palette may have no tab rectangle, so a small one is made around the press: (30, 8)
    // gives x 29 to 30 and y 7 to 8, which contains the point, and the drag can start anywhere on
    // the strip.
    if (hit.isEmpty() && IsTools(ActiveFrame()))
        hit = QRect(point.x() - 1, point.y() - 1, 2, 2);
    return hit.contains(point);
}

// The tool palette may be dragged whatever its PaletteDragable says; other frames need it set. A
// refused drag clears the manager's state so that TabEndDrag finds nothing left over.
void TCVPaletteDockSliceItem::TabStartDrag()
{
    TCVPaletteManager* manager = m_Slice->Dock()->Manager();
    if (manager == nullptr)
        return;
    TCVCustomPaletteFrame* active = ActiveFrame();
    if (manager->CanDragPalettes() && m_Visible && active != nullptr && (IsTools(active) || active->PaletteDragable()))
        manager->BeginFrameDrag(active, m_TabSet, this, true);
    else
        manager->ClearDragState();
}

// Goes through the dock so that its frame list, empty items and empty slices are dealt with as
// well. This item may be queued for disposal as a result.
void TCVPaletteDockSliceItem::TakeOut(TCVCustomPaletteFrame* frame)
{
    if (m_Slice != nullptr)
        m_Slice->Dock()->RemoveFrame(frame);
    else
        RemoveFrame(frame);
}

// Decides where the dragged frame lands: another item, a new item or slice of the same dock, an
// existing floating window, or a new window at the cursor. A drop back on its own strip or on the
// frame itself changes nothing.
void TCVPaletteDockSliceItem::TabEndDrag(QObject*, QWidget* target, int32_t, int32_t)
{
    TCVPaletteManager* manager = m_Slice->Dock()->Manager();
    if (manager == nullptr || !m_Visible || !manager->FrameDragRunning())
        return;
    // The manager hands back the item pointer that TabStartDrag gave to BeginFrameDrag.
    auto* source = static_cast<TCVPaletteDockSliceItem*>(manager->DragItem());
    TCVCustomPaletteFrame* frame = manager->DragFrame();
    if (source == nullptr) {
        manager->ClearDragState();
        return;
    }
    // Slice and dock are fetched now because taking out the frame may remove the source item from
    // them.
    TCVPaletteDockSlice* sourceSlice = source->m_Slice;
    TCVPaletteDock* sourceDock = sourceSlice->Dock();
    // Without a target the tool palette goes through toCursor, which gives it a window of its own.
    if (IsTools(frame))
        target = nullptr;
    const QPoint cursor = QCursor::pos();
    // Worked out before the frame is taken out, as that changes the item's rectangle. A drop
    // inside the old place leaves the frame docked.
    const bool outside = !source->ScreenRect().contains(cursor);
    // Out of the dock into the window under the cursor or a new one there.
    auto toCursor = [&] {
        if (!outside)
            return;
        source->TakeOut(frame);
        DropToCursor(manager, frame);
    };
    // From here to EndDrop, FlushDisposed holds back emptied items, including the one whose method
    // is running now.
    manager->BeginDrop();
    if (target == nullptr) {
        toCursor();
    } else if (target != manager->DragSource() && target != frame) {
        if (sourceDock->HitTest(nullptr, cursor.x(), cursor.y())) {
            TCVPaletteDockSlice* sliceAt = sourceDock->SliceAtPoint(cursor);
            TCVPaletteDockSliceItem* itemAt = sliceAt != nullptr ? sliceAt->ItemAtPoint(cursor) : nullptr;
            if (outside && sourceSlice->ItemAtPoint(cursor) != source) {
                // Three cases send the frame to a window instead: it is alone in the slice it was
                // dropped on, so docking there would change nothing; the slice takes another kind
                // of frame; or the item under the cursor already has three.
                if (sliceAt != nullptr
                    && ((source->FrameCount() == 1 && sourceSlice->ItemCount() == 1 && sliceAt == sourceSlice)
                        || !sliceAt->AcceptsFrame(frame) || (itemAt != nullptr && itemAt->FrameCount() >= 3))) {
                    manager->ClearHolderHit();
                    toCursor();
                } else {
                    // The chosen slice and item survive this removal: the case of a slice that
                    // would become empty was turned away above, and the item under the cursor is
                    // not the source.
                    sourceDock->RemoveFrame(frame);
                    if (itemAt != nullptr) {
                        itemAt->AddFrame(frame);
                        // The item's AddFrame does not touch the dock's own list, from which
                        // RemoveFrame above took the frame. AddFrameNewItem does this registering
                        // itself.
                        sourceDock->AppendFrame(frame);
                        sourceDock->Relayout();
                    } else if (sliceAt != nullptr) {
                        sliceAt->AddFrameNewItem(frame);
                    } else {
                        sourceDock->AddFrame(frame);
                    }
                }
            }
        } else {
            TCVCustomPaletteFrameHolder* window = nullptr;
            // A drop on the tab strip or close button of a floating window counts as a drop on the
            // window that is its parent.
            if (qobject_cast<TCVTabSet2*>(target) != nullptr || qobject_cast<TCVCustomFormCloseButton*>(target) != nullptr)
                window = qobject_cast<TCVCustomPaletteFrameHolder*>(target->parentWidget());
            else
                window = qobject_cast<TCVCustomPaletteFrameHolder*>(target);
            // A window with two frames can still take a third; a fuller one, or none, sends the
            // frame to the window at the cursor.
            if (window == nullptr || window->FrameCount() > 2) {
                manager->ClearHolderHit();
                toCursor();
            } else if (window->AcceptsFrames()) {
                source->TakeOut(frame);
                window->AddFrame(frame);
                window->ActivateFrame(window->FrameCount() - 1);
            }
        }
    }
    manager->EndDrop();
    manager->ClearDragState();
}

// ---- Slice

TCVPaletteDockSlice::TCVPaletteDockSlice(TCVPaletteDock* dock) : m_Dock(dock) {}

TCVPaletteDockSlice::~TCVPaletteDockSlice() = default;

int32_t TCVPaletteDockSlice::IndexOfItem(const TCVPaletteDockSliceItem* item) const
{
    for (size_t i = 0; i < m_Items.size(); ++i) {
        if (m_Items[i].get() == item)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// The widest frame of the visible items plus a gap of 2, so 200 gives 202. It is 0 when all items
// are hidden, and the slice then takes no room in the panel.
int32_t TCVPaletteDockSlice::Width() const
{
    int32_t width = 0;
    for (const auto& item : m_Items) {
        if (item->Visible())
            width = std::max(width, item->WidestFrame() + 2);
    }
    return width;
}

// A gap of 2 at the top and another after each visible item: items of 216 and 100 give 2 + 218 +
// 102 = 322.
int32_t TCVPaletteDockSlice::Height() const
{
    int32_t height = 2;
    for (const auto& item : m_Items) {
        if (item->Visible())
            height += item->ItemHeight() + 2;
    }
    return height;
}

// An empty slice counts as visible, so Relayout gives it a position too.
bool TCVPaletteDockSlice::IsVisible() const
{
    return m_Items.empty() || std::any_of(m_Items.begin(), m_Items.end(), [](const auto& item) { return item->Visible(); });
}

// Kind 0 is a slice without a kind yet, 1 takes all but the tool palette, and 2 takes only that.
// AddToItem sets the kind from the first frame, so the two sorts do not mix in one column.
bool TCVPaletteDockSlice::AcceptsFrame(const TCVCustomPaletteFrame* frame) const
{
    switch (m_Kind) {
    case 0:
        return true;
    case 1:
        return !IsTools(frame);
    default:
        return IsTools(frame);
    }
}

TCVPaletteDockSliceItem* TCVPaletteDockSlice::NewItem()
{
    m_Items.push_back(std::make_unique<TCVPaletteDockSliceItem>(this));
    TCVPaletteDockSliceItem* item = m_Items.back().get();
    // The offset is given here because SetPosition returns early when the position is unchanged
    // and would not reach an item added later.
    item->SetX(m_Dock->SliceOffset(m_Position));
    return item;
}

void TCVPaletteDockSlice::AddToItem(TCVPaletteDockSliceItem* item, TCVCustomPaletteFrame* frame)
{
    if (m_Kind == 0)
        m_Kind = IsTools(frame) ? 2 : 1;
    item->AddFrame(frame);
    // The new frame can widen the column, so the panel and the slices need fresh positions.
    m_Dock->Relayout();
}

// A point that hits no visible item makes a new item at the bottom of the slice. The dock must
// already have the frame in its list.
void TCVPaletteDockSlice::AddFrameAtPoint(const QPoint& global, TCVCustomPaletteFrame* frame)
{
    TCVPaletteDockSliceItem* item = ItemAtPoint(global);
    AddToItem(item != nullptr ? item : NewItem(), frame);
}

// An index outside the list makes a new item at the end; LoadLayout relies on this while it builds
// a slice up from nothing.
void TCVPaletteDockSlice::AddFrameAtItem(int32_t index, TCVCustomPaletteFrame* frame)
{
    AddToItem(index >= 0 && index < ItemCount() ? Item(index) : NewItem(), frame);
}

// Unlike the two methods above, this one also registers the frame with the dock, so callers must
// not do that themselves.
void TCVPaletteDockSlice::AddFrameNewItem(TCVCustomPaletteFrame* frame)
{
    m_Dock->AppendFrame(frame);
    AddToItem(NewItem(), frame);
}

TCVPaletteDockSliceItem* TCVPaletteDockSlice::ItemAtPoint(const QPoint& global) const
{
    QWidget* panel = m_Dock->Panel();
    if (panel == nullptr)
        return nullptr;
    const QPoint origin = panel->mapToGlobal(QPoint(0, 0));
    for (const auto& item : m_Items) {
        if (item->Visible() && item->ItemRect().translated(origin).contains(global))
            return item.get();
    }
    return nullptr;
}

// Covers the full height of the panel, so the free space below the last item belongs to the slice
// as well.
bool TCVPaletteDockSlice::ContainsPoint(const QPoint& global) const
{
    QWidget* panel = m_Dock->Panel();
    if (panel == nullptr)
        return false;
    const QPoint origin = panel->mapToGlobal(QPoint(0, 0));
    return QRect(origin.x() + m_Dock->SliceOffset(m_Position), origin.y(), Width(), panel->height()).contains(global);
}

void TCVPaletteDockSlice::SetPosition(int32_t position)
{
    if (position == m_Position)
        return;
    m_Position = position;
    const int32_t offset = m_Dock->SliceOffset(position);
    for (const auto& item : m_Items)
        item->SetX(offset);
}

// Items of 216 and 100 get the tops 2 and 220. The height is read after SetTop because that may
// shorten the frame.
void TCVPaletteDockSlice::LayoutItems()
{
    int32_t y = 2;
    for (const auto& item : m_Items) {
        if (!item->Visible())
            continue;
        item->SetTop(y);
        y += item->ItemHeight() + 2;
    }
}

void TCVPaletteDockSlice::RemoveFrame(TCVCustomPaletteFrame* frame)
{
    for (const auto& item : m_Items)
        item->RemoveFrame(frame);
    bool removed = false;
    for (;;) {
        // The search starts afresh after each removal, since erase invalidates the iterators.
        const auto empty = std::find_if(m_Items.begin(), m_Items.end(), [](const auto& item) { return item->FrameCount() == 0; });
        if (empty == m_Items.end())
            break;
        // The item leaves the list before disposal, so nothing can find it through the slice while
        // it waits in the queue.
        std::unique_ptr<TCVPaletteDockSliceItem> item = std::move(*empty);
        m_Items.erase(empty);
        m_Dock->Dispose(std::move(item));
        removed = true;
    }
    // The items below a removed one close the gap it leaves.
    if (removed)
        LayoutItems();
}

TCVPaletteDockSliceItem* TCVPaletteDockSlice::ItemOfFrame(const TCVCustomPaletteFrame* frame) const
{
    for (const auto& item : m_Items) {
        if (item->HoldsFrame(frame))
            return item.get();
    }
    return nullptr;
}

// ---- Side dock

TCVPaletteDock::TCVPaletteDock(TCVPaletteManager* manager, TCVDockSite* site, int32_t side)
    : TCVCustomPaletteDock(manager, site), m_Side(side), m_Context(std::make_unique<QObject>())
{
}

TCVPaletteDock::~TCVPaletteDock()
{
    // Qualified because virtual calls in a destructor do not reach further derived classes.
    TCVPaletteDock::Clear();
    // Dropping the context cancels a waiting flush timer and makes the flush below run at once,
    // even during a drop.
    m_Context.reset();
    FlushDisposed();
}

int32_t TCVPaletteDock::IndexOfSlice(const TCVPaletteDockSlice* slice) const
{
    for (size_t i = 0; i < m_Slices.size(); ++i) {
        if (m_Slices[i].get() == slice)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Left edge of a position, counted from the left on both sides. Left slices are stored left to
// right and right ones right to left, so the right dock sums from the end of the list: with widths
// 100, 150 and 200, position 2 is at 250 on the left, and position 1 is at 200 on the right.
int32_t TCVPaletteDock::SliceOffset(int32_t position) const
{
    const int32_t count = SliceCount();
    position = std::clamp(position, 0, count);
    int32_t offset = 0;
    if (m_Side == 0) {
        for (int32_t i = 0; i < position; ++i)
            offset += Slice(i)->Width();
    } else {
        for (int32_t i = count - position; i < count; ++i)
            offset += Slice(i)->Width();
    }
    return offset;
}

int32_t TCVPaletteDock::SlicesWidth() const
{
    int32_t sum = 0;
    for (const auto& slice : m_Slices)
        sum += slice->Width();
    return sum;
}

TCVPaletteDockSlice* TCVPaletteDock::SliceAtPoint(const QPoint& global) const
{
    for (const auto& slice : m_Slices) {
        if (slice->ContainsPoint(global))
            return slice.get();
    }
    return nullptr;
}

TCVPaletteDockSliceItem* TCVPaletteDock::ItemOfFrame(const TCVCustomPaletteFrame* frame) const
{
    for (const auto& slice : m_Slices) {
        if (TCVPaletteDockSliceItem* item = slice->ItemOfFrame(frame))
            return item;
    }
    return nullptr;
}

// A slice added at the end of the list becomes the innermost column on either side, as Relayout
// orders them from the outer edge inwards.
TCVPaletteDockSlice* TCVPaletteDock::NewSlice()
{
    m_Slices.push_back(std::make_unique<TCVPaletteDockSlice>(this));
    return m_Slices.back().get();
}

void TCVPaletteDock::EnsurePanel()
{
    if (m_Panel != nullptr)
        return;
    m_Panel = new TCVPaletteDockPanel(this, m_Site);
    // While a layout loads, the new panel stays hidden and is tagged; ShowPending hands it over to
    // be shown later.
    if (m_Loading) {
        m_Panel->hide();
        m_Panel->setProperty(TagProperty, 1);
    } else {
        // A new panel shows, and the dock's flag says so.
        m_Visible = true;
        m_Panel->show();
    }
    // SetEnabled may have been called before there was a panel, so the stored flag is applied now.
    m_Panel->setEnabled(m_Enabled);
    if (m_Site != nullptr)
        m_Site->AddPanel(m_Panel, m_Side == 0 ? TCVDockSite::alLeft : TCVDockSite::alRight);
}

// Expects the new frame to be the last in m_Frames already. It goes to the item or slice under the
// cursor, or into a new slice if the cursor is over none.
void TCVPaletteDock::FrameAdded()
{
    TCVCustomPaletteFrame* frame = m_Frames.back();
    if (m_Manager != nullptr)
        m_Manager->UpdateToolPaletteLayout(true, frame);
    // A limit of -1 or 0 means none: the frame keeps its width then.
    if (frame->PaletteResizeable() && frame->PaletteMinWidth() > 0)
        frame->resize(frame->PaletteMinWidth(), frame->height());
    EnsurePanel();
    m_Panel->SetLayoutFlag(false);
    const QPoint cursor = QCursor::pos();
    TCVPaletteDockSlice* slice = SliceAtPoint(cursor);
    (slice != nullptr ? slice : NewSlice())->AddFrameAtPoint(cursor, frame);
    if (m_Panel != nullptr)
        m_Panel->SetLayoutFlag(true);
}

// Must be called while m_Frames still holds the frame at this index, because the frame is read
// from there.
void TCVPaletteDock::FrameRemoved(int32_t index)
{
    if (m_Manager != nullptr)
        m_Manager->UpdateToolPaletteLayout(false, m_Frames[static_cast<size_t>(index)]);
}

// The tool properties palette does not dock here, nor does a frame from a window holding more than
// one. Over a slice its kind decides; elsewhere the frame may start a new slice.
bool TCVPaletteDock::CanAccept(TCVCustomPaletteFrame* frame)
{
    if (frame->PaletteID() == PaletteIdToolProperties)
        return false;
    if (auto* window = qobject_cast<TCVCustomPaletteFrameHolder*>(frame->parentWidget());
        window != nullptr && window->FrameCount() > 1)
        return false;
    if (TCVPaletteDockSlice* slice = SliceAtPoint(QCursor::pos()))
        return slice->AcceptsFrame(frame);
    return true;
}

void TCVPaletteDock::SetVisible(bool value)
{
    if (m_Panel != nullptr)
        m_Panel->setVisible(value);
    // Kept even without a panel so that SaveLayout can store it, though a panel created outside
    // loading sets it to true.
    m_Visible = value;
}

void TCVPaletteDock::SetEnabled(bool value)
{
    if (m_Panel != nullptr)
        m_Panel->setEnabled(value);
    m_Enabled = value;
}

void TCVPaletteDock::Clear()
{
    // Slices go while m_Panel is still set, because item destructors compare the frames' parent
    // with it.
    while (!m_Slices.empty()) {
        std::unique_ptr<TCVPaletteDockSlice> slice = std::move(m_Slices.back());
        m_Slices.pop_back();
        Dispose(std::move(slice));
    }
    if (m_Panel != nullptr) {
        // The frames leave the panel before it goes.
        for (TCVCustomPaletteFrame* frame : m_Frames) {
            if (frame->parentWidget() == m_Panel)
                frame->setParent(nullptr);
        }
        TCVPaletteDockPanel* panel = m_Panel;
        // Cleared before the panel is disposed of, so that no method of the dock reaches a panel
        // that is on its way out.
        m_Panel = nullptr;
        if (m_Manager != nullptr)
            m_Manager->DisposeLater(panel);
        else
            delete panel;
    }
    TCVCustomPaletteDock::Clear();
}

// Takes the frame out of its item, then drops emptied items and slices. The base class comes last,
// when no item holds the frame any more. The slices are arranged anew only if one of them went.
void TCVPaletteDock::RemoveFrame(TCVCustomPaletteFrame* frame)
{
    const int32_t before = SliceCount();
    for (const auto& slice : m_Slices)
        slice->RemoveFrame(frame);
    for (;;) {
        const auto empty = std::find_if(m_Slices.begin(), m_Slices.end(), [](const auto& slice) { return slice->ItemCount() == 0; });
        if (empty == m_Slices.end())
            break;
        std::unique_ptr<TCVPaletteDockSlice> slice = std::move(*empty);
        m_Slices.erase(empty);
        Dispose(std::move(slice));
    }
    if (m_Slices.empty()) {
        if (m_Panel != nullptr)
            m_Panel->resize(0, m_Panel->height());
    } else if (SliceCount() != before) {
        Relayout();
    }
    TCVCustomPaletteDock::RemoveFrame(frame);
}

// Sets the panel width, then the slice positions, then the items within each slice. Call it after
// a change to the frames, widths or visibility of a slice.
void TCVPaletteDock::Relayout()
{
    if (m_Panel != nullptr)
        m_Panel->SetLayoutFlag(false);
    const int32_t sum = SlicesWidth();
    // Slices of 202 and 152 give a panel of 356; with none, or with all of them hidden, the panel
    // shrinks to 0.
    const int32_t width = !m_Slices.empty() && sum > 0 ? sum + 2 : 0;
    if (m_Panel != nullptr && m_Panel->width() != width)
        m_Panel->resize(width, m_Panel->height());
    int32_t visible = 0;
    for (const auto& slice : m_Slices)
        visible += slice->IsVisible() ? 1 : 0;
    // The first slice sits at the outer edge. With three visible slices the left dock hands out 0,
    // 1, 2 and the right dock 2, 1, 0; hidden slices are skipped and keep their old position.
    int32_t position = m_Side == 0 ? 0 : visible - 1;
    for (const auto& slice : m_Slices) {
        if (!slice->IsVisible())
            continue;
        slice->SetPosition(position);
        position += m_Side == 0 ? 1 : -1;
    }
    for (const auto& slice : m_Slices)
        slice->LayoutItems();
    // The flag is on after this whatever it was before, so a caller that cleared it cannot count
    // on it staying off past a Relayout.
    if (m_Panel != nullptr)
        m_Panel->SetLayoutFlag(true);
}

// Docks at a given place instead of at the cursor, as loading needs. The frame leaves its window
// first and is put in m_Frames directly, since FrameAdded would place it by the cursor.
void TCVPaletteDock::AddFrameAt(int32_t sliceIndex, int32_t itemIndex, TCVCustomPaletteFrame* frame)
{
    if (m_Manager != nullptr)
        m_Manager->RemoveFrameFromHolders(frame);
    m_Frames.push_back(frame);
    if (m_Manager != nullptr)
        m_Manager->UpdateToolPaletteLayout(true, frame);
    EnsurePanel();
    m_Panel->SetLayoutFlag(false);
    // An index outside the list makes a slice at the end: asking for slice 2 when there is one
    // creates slice 1.
    TCVPaletteDockSlice* slice = sliceIndex >= 0 && sliceIndex < SliceCount() ? Slice(sliceIndex) : NewSlice();
    slice->AddFrameAtItem(itemIndex, frame);
    // Called directly, so the handler runs even if docking left the size as it was.
    if (frame->OnResize)
        frame->OnResize(frame);
    if (m_Panel != nullptr)
        m_Panel->SetLayoutFlag(true);
}

// Frames are numbered through the whole dock, and each stores its slice and item index under that
// number. Active tab and visibility are stored per item under both indexes joined, so slice 1,
// item 0 uses SliceActive10. LoadLayout must build the same keys.
void TCVPaletteDock::SaveLayout(const QString& section, const QString& prefix, TCVCustomPalettePresetStore& store)
{
    store.WriteBool(section, prefix + QStringLiteral("Visible"), m_Visible);
    int32_t n = 0;
    bool customWritten = false;
    for (int32_t s = 0; s < SliceCount(); ++s) {
        TCVPaletteDockSlice* slice = Slice(s);
        for (int32_t t = 0; t < slice->ItemCount(); ++t) {
            TCVPaletteDockSliceItem* item = slice->Item(t);
            if (item->FrameCount() == 0)
                continue;
            for (TCVCustomPaletteFrame* frame : item->Frames()) {
                SaveLayoutFrame(store, section, prefix, n, frame, customWritten, [&] {
                    store.WriteInteger(section, prefix + QStringLiteral("SliceMain") + QString::number(n), s);
                    store.WriteInteger(section, prefix + QStringLiteral("SliceSub") + QString::number(n), t);
                });
                ++n;
            }
            const QString st = QString::number(s) + QString::number(t);
            store.WriteInteger(section, prefix + QStringLiteral("SliceActive") + st, item->ActiveIndex());
            store.WriteBool(section, prefix + QStringLiteral("SliceVisible") + st, item->Visible());
        }
    }
    // Written last because n has reached the number of stored frames only now.
    store.WriteInteger(section, prefix + QStringLiteral("Count"), n);
}

// Places the frames first, then selects tabs, then applies visibility. Frames that are unknown or
// already placed elsewhere are skipped, and the number read is capped.
void TCVPaletteDock::LoadLayout(const QString& section, const QString& prefix, TCVCustomPalettePresetStore& store)
{
    SetLoading(true);
    try {
        SetVisible(store.ReadBool(section, prefix + QStringLiteral("Visible"), true));
        const int32_t count =
            std::min(store.ReadInteger(section, prefix + QStringLiteral("Count"), 0), LayoutMaxListedFrames);
        for (int32_t n = 0; n < count && m_Manager != nullptr; ++n) {
            const QString number = QString::number(n);
            const QString id = store.ReadString(section, prefix + QStringLiteral("Item") + number, QString());
            TCVCustomPaletteFrame* frame = FindLayoutFrame(*m_Manager, id);
            if (frame == nullptr || LayoutFramePlaced(*m_Manager, frame))
                continue;
            LoadLayoutFrame(store, section, prefix, n, frame);
            const int32_t s = store.ReadInteger(section, prefix + QStringLiteral("SliceMain") + number, 0);
            const int32_t t = store.ReadInteger(section, prefix + QStringLiteral("SliceSub") + number, 0);
            // An item shows at most three frames.
            if (s >= 0 && s < SliceCount() && t >= 0 && t < Slice(s)->ItemCount()
                && Slice(s)->Item(t)->FrameCount() >= LayoutFramesPerWindow)
                continue;
            AddFrameAt(s, t, frame);
        }
        // Comes after all frames are in, since each added frame selects its own tab. A missing
        // value reads as -1, which leaves the last added frame selected.
        for (int32_t s = 0; s < SliceCount(); ++s) {
            for (int32_t t = 0; t < Slice(s)->ItemCount(); ++t) {
                const QString st = QString::number(s) + QString::number(t);
                SetActiveTab(s, t, store.ReadInteger(section, prefix + QStringLiteral("SliceActive") + st, -1));
            }
        }
        // Hiding or showing an item acts on its active frame, so the tabs must be settled by now.
        for (int32_t s = 0; s < SliceCount(); ++s) {
            for (int32_t t = 0; t < Slice(s)->ItemCount(); ++t) {
                const QString st = QString::number(s) + QString::number(t);
                Slice(s)->Item(t)->SetVisible(store.ReadBool(section, prefix + QStringLiteral("SliceVisible") + st, true));
            }
        }
    } catch (...) {
        // Loading is switched off on failure too, or later panels would be created hidden.
        SetLoading(false);
        throw;
    }
    SetLoading(false);
    Relayout();
}

void TCVPaletteDock::SetActiveTab(int32_t sliceIndex, int32_t itemIndex, int32_t tabIndex)
{
    if (tabIndex < 0 || sliceIndex < 0 || sliceIndex >= SliceCount())
        return;
    TCVPaletteDockSlice* slice = Slice(sliceIndex);
    if (itemIndex < 0 || itemIndex >= slice->ItemCount())
        return;
    TCVPaletteDockSliceItem* item = slice->Item(itemIndex);
    if (item->TabSet() == nullptr || tabIndex >= item->TabSet()->Tabs().Count())
        return;
    item->TabSet()->SetTabIndex(tabIndex);
}

// Over a slice all counts as a hit except an item with three frames. Otherwise the point must lie
// in a band 10 pixels wide along the inner edge of the slices, which also lets an empty dock take
// its first frame.
bool TCVPaletteDock::HitTest(const QWidget* window, int32_t x, int32_t y)
{
    const QPoint cursor = QCursor::pos();
    if (TCVPaletteDockSlice* slice = SliceAtPoint(cursor)) {
        TCVPaletteDockSliceItem* item = slice->ItemAtPoint(QPoint(x, y));
        if (item == nullptr || item->FrameCount() < 3)
            return true;
    }
    if (m_Site == nullptr)
        return false;
    const int32_t sum = SlicesWidth();
    const int32_t height = m_Site->height();
    if (m_Side == 0) {
        const QPoint start = m_Site->mapToGlobal(QPoint(sum, 0));
        // With slices 202 wide the band covers x 202 to 211 of the site; with none it starts at
        // the site's left edge.
        return QRect(start.x(), start.y(), 10, height).contains(x, y);
    }
    const QPoint end = m_Site->mapToGlobal(QPoint(m_Site->width() - sum, 0));
    int32_t w = 0;
    // On the right a floating window docks by its right edge, so its width is added to x. In a
    // site 1000 wide with slices of 200, that edge must fall within x 790 to 799.
    if (auto* holder = qobject_cast<const TCVCustomPaletteFrameHolder*>(window); holder != nullptr && holder->FrameCount() > 0)
        w = holder->width();
    return QRect(end.x() - 10, end.y(), 10, height).contains(x + w, y);
}

// A null frame asks about the dock itself. Despite being const, the query also lays the dock out
// anew when a frame is given.
bool TCVPaletteDock::IsFrameVisible(const TCVCustomPaletteFrame* frame) const
{
    if (frame == nullptr)
        return m_Visible;
    TCVPaletteDockSliceItem* item = ItemOfFrame(frame);
    const bool visible = item != nullptr && item->Visible();
    const_cast<TCVPaletteDock*>(this)->Relayout();
    return visible;
}

// Visibility belongs to the item: hiding the active frame hides its strip and other tabs too, and
// showing a frame in a hidden item brings the whole item back. A null frame stands for the dock.
void TCVPaletteDock::SetFrameVisible(TCVCustomPaletteFrame* frame, bool visible)
{
    if (frame == nullptr) {
        SetVisible(visible);
        return;
    }
    TCVPaletteDockSliceItem* item = ItemOfFrame(frame);
    if (item == nullptr)
        return;
    if (frame == item->ActiveFrame() || !item->Visible())
        item->SetVisible(visible);
    if (item->Visible()) {
        const auto& frames = item->Frames();
        const auto index = static_cast<int32_t>(std::find(frames.begin(), frames.end(), frame) - frames.begin());
        // The index counts frames, which is also the index of the frame's tab.
        item->SetActiveIndex(index);
    }
    Relayout();
}

void TCVPaletteDock::ShowPending()
{
    ShowPendingPanel(m_Panel);
}

void TCVPaletteDock::RefreshCaptions()
{
    for (const auto& slice : m_Slices) {
        for (int32_t i = 0; i < slice->ItemCount(); ++i)
            slice->Item(i)->RefreshCaptions();
    }
}

bool TCVPaletteDock::IsDockPanel(const QWidget* widget) const
{
    return widget != nullptr && widget == m_Panel;
}

// Outside the slices nothing is refused. Over one, the frame must suit the slice's kind and the
// item under the cursor must have fewer than three frames.
bool TCVPaletteDock::RefusesFrameAtCursor(const TCVCustomPaletteFrame* frame)
{
    const QPoint cursor = QCursor::pos();
    TCVPaletteDockSlice* slice = SliceAtPoint(cursor);
    if (slice == nullptr)
        return false;
    TCVPaletteDockSliceItem* item = slice->ItemAtPoint(cursor);
    return !slice->AcceptsFrame(frame) || (item != nullptr && item->FrameCount() >= 3);
}

// The result tells whether the widget is this dock's panel or one of its strips; accept tells
// whether a frame may be dropped there, which a hidden item's strip does not allow.
bool TCVPaletteDock::AnswersFrameDrag(const QWidget* widget, bool& accept) const
{
    accept = false;
    if (widget == nullptr)
        return false;
    if (widget == m_Panel) {
        accept = true;
        return true;
    }
    for (const auto& slice : m_Slices) {
        for (int32_t i = 0; i < slice->ItemCount(); ++i) {
            if (slice->Item(i)->TabSet() == widget) {
                accept = slice->Item(i)->Visible();
                return true;
            }
        }
    }
    return false;
}

// Pins the width by setting both width limits to the current one and caps the height, then leaves
// the mouse to a sizer that is given the old limits to put back.
void TCVPaletteDock::ResizeDockedFrame(TCVCustomPaletteFrame* frame)
{
    if (frame == nullptr || !frame->PaletteResizeable() || m_Panel == nullptr)
        return;
    const int32_t minWidth = frame->PaletteMinWidth();
    const int32_t maxWidth = frame->PaletteMaxWidth();
    const int32_t maxHeight = frame->PaletteMaxHeight();
    frame->SetPaletteMinWidth(frame->width());
    frame->SetPaletteMaxWidth(frame->width());
    // Space from the frame's top to 2 pixels above the panel's bottom: in a panel of 600 with the
    // frame at y 220 that is 378, or 300 if this is the frame's own maximum. The minimum height
    // wins over a lack of space.
    int32_t limit = std::max(frame->PaletteMinHeight(), m_Panel->height() - frame->y() - 2);
    if (maxHeight > 0 && maxHeight < limit)
        limit = maxHeight;
    frame->SetPaletteMaxHeight(limit);
    // Owned by nobody else: the sizer deletes itself after the button is released.
    new TDockedFrameSizer(this, frame, minWidth, maxWidth, maxHeight);
}

// Limits of 0 or less mean none and leave the caller's values as they were.
void TCVPaletteDock::GetFrameSizeLimits(TCVCustomPaletteFrame* frame, int32_t& minWidth, int32_t& minHeight,
                                        int32_t& maxWidth, int32_t& maxHeight)
{
    if (m_Panel == nullptr || !m_Panel->LayoutFlag() || frame == nullptr || !frame->PaletteResizeable())
        return;
    // Also guards against re-entry: a call that arrives while the slice below is being laid out
    // returns at once.
    m_Panel->SetLayoutFlag(false);
    if (frame->PaletteMinWidth() > 0)
        minWidth = frame->PaletteMinWidth();
    if (frame->PaletteMinHeight() > 0)
        minHeight = frame->PaletteMinHeight();
    if (frame->PaletteMaxWidth() > 0)
        maxWidth = frame->PaletteMaxWidth();
    if (frame->PaletteMaxHeight() > 0)
        maxHeight = frame->PaletteMaxHeight();
    if (TCVPaletteDockSlice* slice = SliceAtPoint(QCursor::pos()))
        slice->LayoutItems();
    m_Panel->SetLayoutFlag(true);
}

void TCVPaletteDock::Dispose(std::unique_ptr<TCVPaletteDockSliceItem> item)
{
    m_DisposedItems.push_back(std::move(item));
    FlushDisposed();
}

void TCVPaletteDock::Dispose(std::unique_ptr<TCVPaletteDockSlice> slice)
{
    m_DisposedSlices.push_back(std::move(slice));
    FlushDisposed();
}

// Destroys what is queued, or tries again on the next pass of the event loop as long as a drop is
// running.
void TCVPaletteDock::FlushDisposed()
{
    if (m_Manager != nullptr && m_Manager->DropRunning() && m_Context != nullptr) {
        // The item whose strip delivers the drop goes once it is handled.
        QTimer::singleShot(0, m_Context.get(), [this] { FlushDisposed(); });
        return;
    }
    // Items go before slices because an item's destructor still asks its slice for the dock, and
    // that slice may be in the second queue.
    m_DisposedItems.clear();
    m_DisposedSlices.clear();
}
