/*
 * Windows that hold palette frames and show one at a time. Activating a frame takes the old one
 * off, makes the new one a child and sizes the window to it; when the window itself is sized,
 * ResizeHandler sizes a resizable frame instead. m_SizeSync is off while the window fits itself to
 * the frame, which keeps the two directions from feeding each other. The tabbed window fills in
 * the hooks for adding, removing and resizing, so that tab i belongs to m_Frames[i].
 */
#include "palettes/CVPaletteFrameHolder.h"

#include <QMenu>

#include "CVControls/CVTabSet2.h"
#include "palettes/CVPaletteFrame.h"

#include <QEvent>
#include <QMenu>

#include <algorithm>

TCVCustomPaletteFrameHolder::TCVCustomPaletteFrameHolder(QWidget* owner) : TCVPaletteForm(owner)
{
    SetClientSize(230, 120);
}

TCVCustomPaletteFrameHolder::~TCVCustomPaletteFrameHolder()
{
    // Qt deletes child widgets with their parent, so the shown frame has to be taken off first.
    // The drag handler captures this window and must not outlive it.
    for (TCVCustomPaletteFrame* frame : m_Frames) {
        if (frame->parentWidget() == this)
            frame->setParent(nullptr);
        frame->OnDragOver = nullptr;
    }
}

void TCVCustomPaletteFrameHolder::AddFrame(TCVCustomPaletteFrame* frame)
{
    m_Frames.push_back(frame);
    // The tabbed window's hook reads m_Frames.back(), so the frame has to be in the list by now.
    FrameAdded();
    frame->setParent(nullptr);
    frame->OnDragOver = [this](QObject* sender, QObject* source, int32_t x, int32_t y, bool& accept) {
        DragOver(sender, source, x, y, accept);
    };
    // A Tag of 1 works once: it is cleared even when Shown is false and nothing appears.
    if (m_Tag == 1) {
        m_Tag = 0;
        ShowIfShown();
    }
}

void TCVCustomPaletteFrameHolder::RemoveFrame(TCVCustomPaletteFrame* frame)
{
    m_SizeSync = false;
    const int32_t index = IndexOfFrame(frame);
    if (index < 0)
        return;
    // The match is by PaletteID, so the held object need not be the one passed in; the held one is
    // released.
    TCVCustomPaletteFrame* held = m_Frames[static_cast<size_t>(index)];
    held->setParent(nullptr);
    held->OnDragOver = nullptr;
    if (held == m_ActiveFrame)
        m_ActiveFrame = nullptr;
    // Runs before the erase, while the index still fits both the list and the tabs.
    FrameRemoving(index);
    m_Frames.erase(m_Frames.begin() + index);
    // With index 2 active, index 1 is shown next; with 0 active it is 0 again.
    if (m_Frames.empty())
        SetShown(false);
    else
        ActivateFrame(std::max(m_ActiveIndex - 1, 0));
}

int32_t TCVCustomPaletteFrameHolder::IndexOfFrame(const TCVCustomPaletteFrame* frame) const
{
    // Frames that share an ID, an empty one included, count as the same frame.
    for (size_t i = 0; i < m_Frames.size(); ++i) {
        if (m_Frames[i]->PaletteID() == frame->PaletteID())
            return static_cast<int32_t>(i);
    }
    return -1;
}

void TCVCustomPaletteFrameHolder::StartSizing()
{
    if (m_ActiveFrame != nullptr && m_ActiveFrame->PaletteResizeable())
        BeginSizing();
}

void TCVCustomPaletteFrameHolder::SetPaletteEnabled(bool value)
{
    TCVPaletteForm::SetPaletteEnabled(value);
    // Frames that are not shown are set too, so a later switch brings them up in the right state.
    for (TCVCustomPaletteFrame* frame : m_Frames) {
        if (frame->isEnabled() != value)
            frame->setEnabled(value);
    }
}

void TCVCustomPaletteFrameHolder::DragOver(QObject*, QObject*, int32_t, int32_t, bool& accept)
{
    accept = false;
}

void TCVCustomPaletteFrameHolder::FrameAdded() {}

void TCVCustomPaletteFrameHolder::FrameRemoving(int32_t) {}

void TCVCustomPaletteFrameHolder::Resized() {}

void TCVCustomPaletteFrameHolder::RefreshCaptions() {}

void TCVCustomPaletteFrameHolder::Activate()
{
    if (!m_Frames.empty() && m_ActiveFrame != nullptr && m_ActiveFrame->OnActivate)
        m_ActiveFrame->OnActivate(this);
}

int32_t TCVCustomPaletteFrameHolder::DetachActiveFrame()
{
    if (m_ActiveFrame == nullptr)
        return -1;
    // The tabbed window may carry this height over to the next frame. m_ActiveIndex keeps its old
    // value.
    const int32_t height = m_ActiveFrame->height();
    m_ActiveFrame->setParent(nullptr);
    m_ActiveFrame = nullptr;
    return height;
}

void TCVCustomPaletteFrameHolder::PlaceActiveFrame(int32_t index, const QPoint& at)
{
    m_ActiveIndex = index;
    m_ActiveFrame = m_Frames[static_cast<size_t>(index)];
    m_ActiveFrame->setParent(this);
    m_ActiveFrame->move(at);
    // setParent hides a widget, so it has to be shown again.
    m_ActiveFrame->show();
}

void TCVCustomPaletteFrameHolder::FitClientToFrame()
{
    const QPoint origin = ContentOrigin();
    m_SizeSync = false;
    // A 210 x 222 frame at (3, 18) with a border of 3 gives a window of 216 x 243. The frame's own
    // y is used because a tab strip may lie above it.
    SetClientSize(m_ActiveFrame->width() + origin.x() + BorderWidth(),
                  m_ActiveFrame->y() + m_ActiveFrame->height() + BorderWidth());
    m_SizeSync = true;
}

void TCVCustomPaletteFrameHolder::ActivateFrame(int32_t index)
{
    // Without frames the upper bound below would be -1, and std::clamp needs bounds in order.
    if (m_Frames.empty())
        return;
    index = std::clamp(index, 0, FrameCount() - 1);
    DetachActiveFrame();
    PlaceActiveFrame(index, ContentOrigin());
    FitClientToFrame();
    update();
}

void TCVCustomPaletteFrameHolder::ConstrainedResize(int32_t& minWidth, int32_t& minHeight, int32_t& maxWidth,
                                                    int32_t& maxHeight)
{
    if (!m_LimitsFlag || m_ActiveFrame == nullptr || !m_ActiveFrame->PaletteResizeable())
        return;
    // The frame's limits are for its own size, so the caption and borders are added: a minimum
    // width of 100 becomes 3 + 3 + 100 = 106.
    const QPoint origin = ContentOrigin();
    const int32_t across = origin.x() + BorderWidth();
    const int32_t down = origin.y() + BorderWidth();
    if (m_ActiveFrame->PaletteMinWidth() > 0)
        minWidth = across + m_ActiveFrame->PaletteMinWidth();
    if (m_ActiveFrame->PaletteMinHeight() > 0)
        minHeight = down + m_ActiveFrame->PaletteMinHeight();
    if (m_ActiveFrame->PaletteMaxWidth() > 0)
        maxWidth = across + m_ActiveFrame->PaletteMaxWidth();
    if (m_ActiveFrame->PaletteMaxHeight() > 0)
        maxHeight = down + m_ActiveFrame->PaletteMaxHeight();
}

void TCVCustomPaletteFrameHolder::ResizeHandler()
{
    Resized();
    // The reverse of FitClientToFrame: the frame fills what the window leaves it. A frame that is
    // not resizable keeps its size.
    if (m_SizeSync && m_ActiveFrame != nullptr && m_ActiveFrame->PaletteResizeable()) {
        m_ActiveFrame->resize(width() - ContentOrigin().x() - BorderWidth(),
                              height() - m_ActiveFrame->y() - BorderWidth());
    }
    TCVPaletteForm::ResizeHandler();
}

// ---- Tabbed window

TCVPaletteFrameHolder::TCVPaletteFrameHolder(QWidget* owner) : TCVCustomPaletteFrameHolder(owner)
{
    m_HolderKind = 1;
    m_TabSet = new TCVTabSet2(this);
    m_TabSet->SetTabHeight(15);
    const QPoint origin = ContentOrigin();
    m_TabSet->setGeometry(origin.x(), origin.y(), width() - origin.x() - BorderWidth(), 16);
    m_TabSet->OnTabChanged = [this](QObject*, int32_t oldIndex, int32_t newIndex) { TabChanged(oldIndex, newIndex); };
    m_TabSet->installEventFilter(this);
}

void TCVPaletteFrameHolder::SetPaletteEnabled(bool value)
{
    TCVCustomPaletteFrameHolder::SetPaletteEnabled(value);
    m_TabSet->setEnabled(value);
}

void TCVPaletteFrameHolder::FrameAdded()
{
    m_TabSet->AddTab(m_Frames.back()->PaletteCaption(), -1, 0);
    if (m_TabSet->Tabs().Count() > 1)
        m_KeepHeight = true;
}

void TCVPaletteFrameHolder::FrameRemoving(int32_t index)
{
    // The strip keeps its index when a tab goes; the activation that follows
    // selects the tab anew.
    m_Activating = true;
    // Deselecting changes the tab index, and m_Activating makes TabChanged ignore it while tabs
    // and frames differ in number.
    m_TabSet->SetTabIndex(-1);
    m_TabSet->Tabs().Delete(index);
    m_Activating = false;
}

void TCVPaletteFrameHolder::Resized()
{
    if (m_TabSet != nullptr)
        m_TabSet->resize(width() - ContentOrigin().x() - BorderWidth(), m_TabSet->height());
}

void TCVPaletteFrameHolder::RefreshCaptions()
{
    const int32_t count = std::min(FrameCount(), m_TabSet->Tabs().Count());
    for (int32_t i = 0; i < count; ++i)
        m_TabSet->Tabs().GetItem(i)->SetCaption(m_Frames[static_cast<size_t>(i)]->PaletteCaption());
}

void TCVPaletteFrameHolder::ActivateFrame(int32_t index)
{
    const int32_t tabCount = m_TabSet->Tabs().Count();
    if (tabCount == 0 || m_Frames.empty())
        return;
    index = std::clamp(index, 0, std::min(tabCount, FrameCount()) - 1);
    const int32_t previousHeight = DetachActiveFrame();
    m_Activating = true;
    m_TabSet->SetTabIndex(index);
    m_Activating = false;
    PlaceActiveFrame(index, QPoint(ContentOrigin().x(), m_TabSet->y() + m_TabSet->height()));
    TCVCustomPaletteFrame* frame = m_ActiveFrame;
    // The width is fitted first with syncing off, so the frame keeps its own width; then the
    // height is set with syncing on, which stretches the frame to it.
    if (m_KeepHeight) {
        m_SizeSync = false;
        SetClientSize(frame->width() + ContentOrigin().x() + BorderWidth(), height());
        m_SizeSync = true;
        // The old frame's height is kept within the new frame's limits: 300 with a maximum of 222
        // gives 222. A fixed frame overrides all of this with its own height.
        int32_t h = previousHeight >= 0 ? previousHeight : frame->height();
        if (frame->PaletteMinHeight() != -1)
            h = std::max(h, frame->PaletteMinHeight());
        // A limit of 0 means "no limit", as everywhere else.
        if (frame->PaletteMaxHeight() > 0)
            h = std::min(h, frame->PaletteMaxHeight());
        if (!frame->PaletteResizeable())
            h = frame->height();
        SetClientSize(width(), h + frame->y() + BorderWidth());
        // SetClientSize runs the handling only when the size changed; the new frame must be sized
        // even when the window stays as it was.
        ResizeHandler();
        m_KeepHeight = false;
    } else {
        FitClientToFrame();
    }
    m_TabSet->SetListMenu(frame->PaletteMenu());
    update();
}

void TCVPaletteFrameHolder::TabChanged(int32_t oldIndex, int32_t newIndex)
{
    if (m_Activating || !m_LimitsFlag || oldIndex == newIndex || newIndex < 0)
        return;
    // Besides stopping a nested call, this suspends ConstrainedResize during the switch;
    // ActivateFrame applies the height limits itself.
    m_LimitsFlag = false;
    ActivateFrame(newIndex);
    m_LimitsFlag = true;
}

bool TCVPaletteFrameHolder::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the press before the strip does, so the flag is set by the time TabChanged
    // runs.
    if (watched == m_TabSet && event->type() == QEvent::MouseButtonPress)
        m_KeepHeight = true;
    return TCVCustomPaletteFrameHolder::eventFilter(watched, event);
}

TCVToolPaletteHolder::TCVToolPaletteHolder(QWidget* owner) : TCVCustomPaletteFrameHolder(owner)
{
    m_HolderKind = 2;
}

TCVPropertiesPaletteHolder::TCVPropertiesPaletteHolder(QWidget* owner) : TCVCustomPaletteFrameHolder(owner)
{
    m_HolderKind = 3;
    SetCaptionOrientation(1);
}
