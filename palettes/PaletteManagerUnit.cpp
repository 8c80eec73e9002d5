/*
 * Owns the palette frames of the main window and moves them between containers: floating windows
 * that hold up to three frames as tabs, and three docks. A frame is registered once, and windows
 * and docks then only place it. A drag runs from a tracker on a tab strip, through the manager's
 * drag state, to the window's end handler, which picks the target by the widget under the pointer.
 * Windows emptied while a drop is handled are deleted later, because their own handlers may still
 * be running. Captions in the window menu follow from where each frame sits and whether that
 * container is shown.
 */
#include "palettes/PaletteManagerUnit.h"

#include "CVControls/CVControlsLib.h"
#include "CVControls/CVFormCloseButton.h"
#include "CVControls/CVTabSet2.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "palettes/CVPaletteFrame.h"
#include "palettes/CustomPaletteManagerUnit.h"
#include "palettes/DockManagerUnit.h"
#include "palettes/PaletteDockManagerUnit.h"
#include "palettes/PalettePresetStoreLib.h"
#include "tools/CursorLib.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <stdexcept>

// The trackers and palette windows reach the manager through this pointer instead of holding one
// of their own. While it is null, a press on a tab begins no drag and a finished one drops
// nothing.
TCVPaletteManager* PaletteManager = nullptr;

namespace {

// A palette's menu item is named by this prefix followed by the palette's id; ClickPaletteMenuItem
// and RebuildWindowMenu find the items by that name.
const QString MenuItemPrefix = QStringLiteral("MenuPaletteMgr");
// This name begins with the item prefix too, so code that looks for palette items by prefix has to
// exclude it explicitly.
const QString MenuSeparatorName = QStringLiteral("MenuPaletteMgrSeperator");

// Upper-cases one UTF-16 unit at a time.
QString UpperCased(const QString& text)
{
    QString result = text;
    // Converting unit by unit keeps the length: QString::toUpper would turn "ß" into "SS", whereas
    // here it stays "ß", so ids of different spelling do not become equal that way.
    for (QChar& c : result)
        c = c.toUpper();
    return result;
}

} // namespace

// ---- Frame drags

// The registered drag cursor of palettes and layers.
constexpr TCursor crPaletteDrag = 9992;

TCVFrameDragTracker::TCVFrameDragTracker(QWidget* control) : QObject(control), m_Control(control)
{
    // The filter sees the control's mouse events before the control does. The tracker is also the
    // control's child, so it goes away with the strip and needs no separate deletion.
    control->installEventFilter(this);
}

bool TCVFrameDragTracker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_Control)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        // The press is just remembered and passed on, so the strip can still select the tab. A
        // press with another button clears the flag, and no drag can follow from it.
        m_Pressed = press->button() == Qt::LeftButton;
        m_PressPos = press->position().toPoint();
        m_Dragging = false;
        break;
    }
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        // The first move with the left button held starts the drag; there is no minimum distance.
        // m_Pressed is cleared right after, so a press gets one attempt, even when CanStart or the
        // start handler declines.
        if (m_Pressed && !m_Dragging && (move->buttons() & Qt::LeftButton)) {
            // The strip handled the press (and selected its tab) by now.
            m_Pressed = false;
            if (CanStart && CanStart(m_PressPos) && OnStartDrag) {
                OnStartDrag();
                // The start handler may decline, for instance for a frame that is not dragable, so
                // the manager is asked whether a drag really runs before moves are treated as part
                // of one.
                m_Dragging = PaletteManager != nullptr && PaletteManager->FrameDragRunning();
            }
        }
        // This also runs for the move that began the drag, so the image appears at once under the
        // pointer. Returning true keeps the strip from seeing moves that belong to the drag.
        if (m_Dragging && PaletteManager != nullptr && PaletteManager->DragObject() != nullptr) {
            PaletteManager->DragObject()->MoveTo(move->globalPosition().toPoint());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        m_Pressed = false;
        // A release without a drag is an ordinary click and goes on to the strip; one that ends a
        // drag is consumed after the drop.
        if (!m_Dragging)
            break;
        Drop(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    }
    default:
        break;
    }
    return false;
}

void TCVFrameDragTracker::Drop(const QPoint& global)
{
    // The flag goes down before the handlers run, so events that arrive while the drop is handled
    // are not taken for further drag moves.
    m_Dragging = false;
    TCVPaletteManager* manager = PaletteManager;
    if (manager == nullptr || !manager->FrameDragRunning())
        return;
    // The handlers read the pointer where the button was let go.
    if (QCursor::pos() != global)
        QCursor::setPos(global);
    // The image follows the pointer and would be the widget found there, so it is hidden before
    // the target is looked up.
    if (manager->DragObject() != nullptr)
        manager->DragObject()->Hide();
    QWidget* target = manager->FindDragTarget(global);
    // Without a target there is no widget to convert for, and the end handler then gets screen
    // coordinates together with a null target.
    const QPoint local = target != nullptr ? target->mapFromGlobal(global) : global;
    manager->BeginDrop();
    try {
        if (OnEndDrag)
            OnEndDrag(target, local.x(), local.y());
    } catch (...) {
        // The drag state is cleared on the failing path as well. It owns the drag object, whose
        // destructor restores the cursor; without this the drag cursor would stay on the whole
        // application after an error.
        manager->EndDrop();
        manager->ClearDragState();
        throw;
    }
    manager->EndDrop();
    manager->ClearDragState();
}

TPaletteFrameDragObject::TPaletteFrameDragObject(QWidget* control, TCVCustomPaletteFrame* frame, bool tabSource)
    : m_Control(control)
{
    // The tab rectangle stays empty unless the drag comes from a tab strip; with an empty one the
    // image has no extra height for a tab.
    QRect tab;
    if (auto* strip = qobject_cast<TCVTabSet2*>(control); strip != nullptr && tabSource)
        tab = strip->GetTabRect(strip->GetActiveTab());
    m_Image = BuildDragImage(frame->size(), tab, tabSource);
    // Override cursors form a stack in Qt, so this push is matched by one restore in the
    // destructor. The object's lifetime is therefore the time the drag cursor is shown.
    QApplication::setOverrideCursor(CursorById(crPaletteDrag));
    m_CursorSet = true;
}

TPaletteFrameDragObject::~TPaletteFrameDragObject()
{
    if (m_CursorSet)
        QApplication::restoreOverrideCursor();
}

QImage TPaletteFrameDragObject::BuildDragImage(const QSize& frameSize, const QRect& tabRect, bool withTab)
{
    // At least one pixel in each direction, because a QImage of zero size is null and could not be
    // painted on.
    const int32_t width = std::max(1, frameSize.width());
    const int32_t t = withTab ? std::max(0, tabRect.height()) : 0;
    const int32_t height = std::max(1, frameSize.height() + t);
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255));
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // The outline is that of a tab sitting on the frame. For a 200 x 150 frame and a tab at left
    // 10, 60 wide and 20 high, the image is 200 x 170 and the line runs (0,20), (10,20), (10,0),
    // (70,0), (70,20), (199,20), (199,169), (0,169) and back to (0,20).
    if (withTab) {
        // The right side is left plus width, since QRect::right() gives one less for historical
        // reasons in Qt.
        const int32_t left = tabRect.left(), right = tabRect.left() + tabRect.width();
        const QPoint outline[] = {{0, t},         {left, t},          {left, 0},           {right, 0},
                                  {right, t},     {width - 1, t},     {width - 1, height - 1},
                                  {0, height - 1}, {0, t}};
        painter.drawPolyline(outline, int(std::size(outline)));
    } else {
        // A rectangle drawn with a one pixel pen covers one pixel more than its width and height,
        // hence the minus one that keeps the right and bottom lines inside the image.
        painter.drawRect(0, 0, width - 1, height - 1);
    }
    painter.end();
    return image;
}

void TPaletteFrameDragObject::MoveTo(const QPoint& global)
{
    if (!m_ImageWindow) {
        // Blue is the transparent colour.
        m_Pixmap = QPixmap::fromImage(m_Image);
        // The fill colour of BuildDragImage and the colour masked here must be the same; otherwise
        // the dotted outline would be dragged around as a solid block.
        m_Pixmap.setMask(m_Pixmap.createMaskFromColor(QColor(0, 0, 255), Qt::MaskInColor));
    }
    MoveDragImageWindow(m_ImageWindow, m_Pixmap, global);
}

void TPaletteFrameDragObject::Hide()
{
    if (m_ImageWindow)
        m_ImageWindow->hide();
}

// ---- The manager's windows

TCVPaletteFrameHolderEx::TCVPaletteFrameHolderEx(QWidget* owner) : TCVPaletteFrameHolder(owner)
{
    m_CloseButton = new TCVFormCloseButton(this);
    // Closing hides the window and leaves its frames in it, so the menu item can bring it back
    // with the same tabs. A disabled palette window ignores the click.
    m_CloseButton->OnClick = [this](QObject*) {
        if (PaletteEnabled())
            SetShown(false);
    };
    m_CloseButton->PlaceInCorner();
    m_DragTracker = new TCVFrameDragTracker(TabSet());
    // A drag begins only on the active tab. The press has selected the tab under the pointer by
    // the time this is asked, so any tab the strip accepted can be dragged in one movement.
    m_DragTracker->CanStart = [this](const QPoint& pressed) {
        return TabSet()->GetTabRect(TabSet()->GetActiveTab()).contains(pressed);
    };
    m_DragTracker->OnStartDrag = [this] { TabStartDrag(); };
    m_DragTracker->OnEndDrag = [this](QWidget* target, int32_t x, int32_t y) { TabEndDrag(TabSet(), target, x, y); };
}

void TCVPaletteFrameHolderEx::DragOver(QObject*, QObject*, int32_t, int32_t, bool& accept)
{
    accept = PaletteManager != nullptr && PaletteManager->FrameDragRunning();
}

void TCVPaletteFrameHolderEx::TabStartDrag()
{
    TCVPaletteManager* manager = PaletteManager;
    if (manager == nullptr)
        return;
    TCVCustomPaletteFrame* frame = ActiveFrame();
    // When dragging is not allowed, the state is cleared rather than left alone, so that no frame
    // from an earlier drag is still taken for the dragged one.
    if (manager->CanDragPalettes() && frame != nullptr && frame->PaletteDragable())
        manager->BeginFrameDrag(frame, TabSet(), nullptr, true);
    else
        manager->ClearDragState();
}

void TCVPaletteFrameHolderEx::TakeOutDragFrame(TCVCustomPaletteFrame* frame)
{
    RemoveFrame(frame);
    // A window that loses its last frame is given back to the manager, which disposes of it.
    // Callers go on using this object afterwards, so this must run between BeginDrop and EndDrop,
    // where the deletion is put off to the event loop. With frames left, the current tab is
    // activated again to show one of them.
    if (FrameCount() == 0) {
        const int32_t index = PaletteManager->IndexOfHolder(this);
        if (index >= 0)
            PaletteManager->FreeHolder(index);
    } else {
        ActivateFrame(ActiveIndex());
    }
}

void TCVPaletteFrameHolderEx::DropIntoWindowAtCursor(TCVCustomPaletteFrame* frame)
{
    TCVPaletteManager* manager = PaletteManager;
    TCVCustomPaletteFrameHolder* window = manager->HolderAtCursor(false);
    // Just windows that accept frames count here; the tools and properties windows are passed
    // over. If none is found, a new window is opened with its content at the pointer.
    if (window == nullptr) {
        window = manager->NewFrameHolder(true);
        manager->PlaceAtCursor(window);
    }
    window->AddFrame(frame);
    window->ActivateFrame(window->FrameCount() - 1);
}

void TCVPaletteFrameHolderEx::TabEndDrag(QObject*, QWidget* target, int32_t, int32_t)
{
    TCVPaletteManager* manager = PaletteManager;
    if (manager == nullptr || !manager->FrameDragRunning())
        return;
    TCVCustomPaletteFrame* frame = manager->DragFrame();
    // Out of this window to the window under the cursor or a new one there;
    // nothing while the cursor is still over this window.
    auto toCursor = [&] {
        if (frameGeometry().contains(QCursor::pos()))
            return;
        TakeOutDragFrame(frame);
        DropIntoWindowAtCursor(frame);
    };
    // Opened before any frame is moved: the branches below may empty this very window, and its
    // deletion has to wait until this method has returned.
    manager->BeginDrop();
    auto* strip = qobject_cast<TCVTabSet2*>(target);
    const bool overPaletteWindow =
        target != nullptr && qobject_cast<TCVCustomPaletteForm*>(target->parentWidget()) != nullptr;
    if (target == nullptr) {
        // No widget under the pointer accepted the frame, which is the usual case for a drop on
        // the work area or outside the main window.
        toCursor();
    } else if (target == TabSet() || target == frame || target == this) {
        // Dropped where it came from.
    } else if ((strip != nullptr && !overPaletteWindow) || manager->IsDockPanel(target)) {
        const QPoint cursor = QCursor::pos();
        // The docks are asked in index order and the first one hit decides, whether it takes the
        // frame or refuses it. If none is hit, the frame stays where it is.
        for (int32_t i = 0; i < 3; ++i) {
            TCVPaletteDockAccess* dock = manager->Dock(i);
            if (dock == nullptr || !dock->HitTest(nullptr, cursor.x(), cursor.y()))
                continue;
            if (dock->RefusesFrameAtCursor(frame)) {
                manager->ClearHolderHit();
                toCursor();
            } else {
                // A plain RemoveFrame, not TakeOutDragFrame: the window must survive even when
                // this was its last frame, because a dock that does not take the frame hands it
                // back here.
                RemoveFrame(frame);
                dock->AddFrame(frame);
                if (!dock->HoldsFrame(frame)) {
                    // The dock refused it: it stays in this window.
                    AddFrame(frame);
                    ActivateFrame(FrameCount() - 1);
                }
            }
            break;
        }
    } else {
        TCVCustomPaletteFrameHolder* window = nullptr;
        // A strip or close button stands for the window it sits on, so its parent is the target;
        // otherwise the widget itself is expected to be the window.
        if ((strip != nullptr || qobject_cast<TCVCustomFormCloseButton*>(target) != nullptr))
            window = qobject_cast<TCVCustomPaletteFrameHolder*>(target->parentWidget());
        else
            window = qobject_cast<TCVCustomPaletteFrameHolder*>(target);
        // A window holds at most three frames. One with two takes the dragged frame as its third
        // tab; with three already in it, the frame goes to a window at the pointer instead.
        if (window == nullptr || window->FrameCount() >= 3) {
            manager->ClearHolderHit();
            toCursor();
        } else if (window != this && window->AcceptsFrames()) {
            TakeOutDragFrame(frame);
            window->AddFrame(frame);
            window->ActivateFrame(window->FrameCount() - 1);
        }
    }
    manager->EndDrop();
    manager->ClearDragState();
}

void TCVPaletteFrameHolderEx::ResizeHandler()
{
    if (m_CloseButton != nullptr)
        m_CloseButton->PlaceInCorner();
    TCVPaletteFrameHolder::ResizeHandler();
}

TCVToolPaletteHolderEx::TCVToolPaletteHolderEx(QWidget* owner) : TCVToolPaletteHolder(owner) {}

TCVPropertiesPaletteHolderEx::TCVPropertiesPaletteHolderEx(QWidget* owner) : TCVPropertiesPaletteHolder(owner) {}

// ---- Life cycle

TCVPaletteManager::TCVPaletteManager(QWidget* mainWindow)
    : m_MainWindow(mainWindow), m_CustomPalettes(std::make_unique<TCVCustomPaletteManager>(this))
{
}

TCVPaletteManager::~TCVPaletteManager()
{
    ClearDragState();
    for (auto& dock : m_Docks)
        dock.reset();
    for (auto& holder : m_Holders)
        delete holder.data();
    m_Holders.clear();
    // Frames not freed through SaveAndFreePalettes go with the manager.
    m_Frames.clear();
}

void TCVPaletteManager::CreatePalettes(bool loadSaved, QMenu* windowMenu)
{
    // The order matters: the arrangement places existing frames into existing docks, and the menu
    // captions depend on where the frames ended up. The set hooks replace or extend single steps;
    // without a load hook the arrangement is read from the registry store.
    if (Hooks.CreatePaletteFrames)
        Hooks.CreatePaletteFrames(*this);
    if (Hooks.CreateDocks)
        Hooks.CreateDocks(*this);
    if (Hooks.LoadPaletteArrangement) {
        Hooks.LoadPaletteArrangement(*this, !loadSaved);
    } else {
        TCVRegistryPalettePresetStore store;
        LoadPaletteArrangement(store, *this, PaletteLayoutSection, !loadSaved);
    }
    if (windowMenu != nullptr)
        UpdateWindowMenu(windowMenu);
    ShowPalettes();
}

void TCVPaletteManager::SaveAndFreePalettes(bool save)
{
    // Both the caller and the user's preference must allow saving; with no preferences manager the
    // caller alone decides.
    const bool allowed = PreferencesManager == nullptr || PreferencesManager->GetPreferences()->SavePalettePosition;
    if (save && allowed) {
        if (Hooks.SavePaletteArrangement) {
            Hooks.SavePaletteArrangement(*this);
        } else {
            TCVRegistryPalettePresetStore store;
            SavePaletteArrangement(store, *this, PaletteLayoutSection);
        }
    }
    // The arrangement is saved first because this empties the windows and docks it is read from.
    // The frames are destroyed after it, when no container refers to them any more, and the hook
    // then drops the references kept elsewhere.
    ClearLayout();
    m_Frames.clear();
    if (Hooks.ClearFrameReferences)
        Hooks.ClearFrameReferences();
}

// ---- Frames

int32_t TCVPaletteManager::IndexOfPalette(const QString& id) const
{
    // Ids are compared without regard to case. If two frames share an id, the one registered first
    // is found.
    const QString wanted = UpperCased(id);
    for (size_t i = 0; i < m_Frames.size(); ++i) {
        if (UpperCased(m_Frames[i]->PaletteID()) == wanted)
            return static_cast<int32_t>(i);
    }
    return -1;
}

TCVCustomPaletteFrame* TCVPaletteManager::GetFrame(int32_t index) const
{
    if (index < 0 || index >= FrameCount())
        throw std::out_of_range("List index out of bounds");
    return m_Frames[static_cast<size_t>(index)].get();
}

void TCVPaletteManager::RegisterFrame(TCVCustomPaletteFrame* frame)
{
    // The manager owns the frame from here on. Its place in the list is also its place among the
    // menu items, so the menu has to be rebuilt after a change of the list.
    m_Frames.emplace_back(frame);
}

void TCVPaletteManager::UnregisterFrame(TCVCustomPaletteFrame* frame)
{
    for (size_t i = 0; i < m_Frames.size(); ++i) {
        TCVCustomPaletteFrame* held = m_Frames[i].get();
        // The frame is matched by its exact id, not by its address. It leaves its window and dock
        // first and is then released without being deleted, so ownership passes back to the
        // caller.
        if (held->PaletteID() != frame->PaletteID())
            continue;
        if (TCVCustomPaletteFrameHolder* holder = FindHolderOfFrame(held))
            holder->RemoveFrame(held);
        if (TCVPaletteDockAccess* dock = FindDockOfFrame(held))
            dock->RemoveFrame(held);
        (void)m_Frames[i].release();
        m_Frames.erase(m_Frames.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

void TCVPaletteManager::RefreshFrameCaption(TCVCustomPaletteFrame* frame)
{
    if (TCVCustomPaletteFrameHolder* holder = FindHolderOfFrame(frame))
        holder->RefreshCaptions();
    else if (TCVPaletteDockAccess* dock = FindDockOfFrame(frame))
        dock->RefreshCaptions();
}

TCVCustomPaletteFrameHolder* TCVPaletteManager::FindHolderOfFrame(const TCVCustomPaletteFrame* frame) const
{
    for (const auto& holder : m_Holders) {
        if (holder != nullptr && holder->IndexOfFrame(frame) >= 0)
            return holder.data();
    }
    return nullptr;
}

TCVPaletteDockAccess* TCVPaletteManager::FindDockOfFrame(const TCVCustomPaletteFrame* frame) const
{
    for (const auto& dock : m_Docks) {
        if (dock != nullptr && dock->HoldsFrame(frame))
            return dock.get();
    }
    return nullptr;
}

void TCVPaletteManager::SetDock(int32_t index, std::unique_ptr<TCVPaletteDockAccess> dock)
{
    m_Docks.at(static_cast<size_t>(index)) = std::move(dock);
}

TCVPaletteDockAccess* TCVPaletteManager::DockOwningPanel(const QWidget* widget) const
{
    if (widget == nullptr)
        return nullptr;
    for (const auto& dock : m_Docks) {
        if (dock != nullptr && dock->IsDockPanel(widget))
            return dock.get();
    }
    return nullptr;
}

// ---- Floating windows

template <class T>
T* TCVPaletteManager::AddHolder(bool visible, bool acceptsFrames)
{
    auto* holder = new T(m_MainWindow);
    holder->setVisible(visible);
    // Windows that do not accept frames are skipped by HolderAtCursor when it looks for a drop
    // target, so nothing is dropped into the tools or properties window.
    holder->SetAcceptsFrames(acceptsFrames);
    holder->OnPaletteMove = [this](QObject* sender, TCVPaletteMoveStatus status) { PaletteMoved(sender, status); };
    m_Holders.emplace_back(holder);
    holder->SetTag(visible ? 1 : 0);
    return holder;
}

TCVPaletteFrameHolderEx* TCVPaletteManager::NewFrameHolder(bool visible)
{
    return AddHolder<TCVPaletteFrameHolderEx>(visible, true);
}

TCVToolPaletteHolderEx* TCVPaletteManager::NewToolHolder(bool visible)
{
    return AddHolder<TCVToolPaletteHolderEx>(visible, false);
}

TCVPropertiesPaletteHolderEx* TCVPaletteManager::NewPropertiesHolder(bool visible)
{
    return AddHolder<TCVPropertiesPaletteHolderEx>(visible, false);
}

int32_t TCVPaletteManager::IndexOfHolder(const TCVCustomPaletteFrameHolder* holder) const
{
    for (size_t i = 0; i < m_Holders.size(); ++i) {
        if (m_Holders[i].data() == holder)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void TCVPaletteManager::FreeHolder(int32_t index)
{
    TCVCustomPaletteFrameHolder* holder = m_Holders.at(static_cast<size_t>(index)).data();
    if (holder != nullptr) {
        // A Qt widget deletes its children, so the manager's frames are taken out before the
        // window is disposed of; they must outlive it.
        for (const auto& frame : m_Frames)
            holder->RemoveFrame(frame.get());
    }
    m_Holders.erase(m_Holders.begin() + index);
    DisposeLater(holder);
}

void TCVPaletteManager::RemoveFrameFromHolders(TCVCustomPaletteFrame* frame)
{
    // Counting down, because FreeHolder erases the entry and the later ones move up; counting up
    // would skip a window. Windows that were already empty are freed as well.
    for (int32_t i = HolderCount() - 1; i >= 0; --i) {
        TCVCustomPaletteFrameHolder* holder = Holder(i);
        if (holder == nullptr)
            continue;
        holder->RemoveFrame(frame);
        if (holder->FrameCount() == 0)
            FreeHolder(i);
    }
}

// ---- Layout

void TCVPaletteManager::UpdateToolPaletteLayout(bool docked, TCVCustomPaletteFrame* frame)
{
    if (frame->PaletteID() == QStringLiteral("Tools") && Hooks.UpdateToolPaletteLayout)
        Hooks.UpdateToolPaletteLayout(docked, frame);
}

void TCVPaletteManager::ClearLayout()
{
    for (int32_t i = HolderCount() - 1; i >= 0; --i) {
        TCVCustomPaletteFrameHolder* holder = Holder(i);
        if (holder != nullptr) {
            for (const auto& frame : m_Frames) {
                // Just the frames this window holds are taken out, so that the tools layout hook
                // is told about undocking by the window that really had them.
                if (holder->IndexOfFrame(frame.get()) < 0)
                    continue;
                holder->RemoveFrame(frame.get());
                UpdateToolPaletteLayout(false, frame.get());
            }
        }
        DisposeLater(holder);
    }
    m_Holders.clear();
    for (const auto& dock : m_Docks) {
        if (dock != nullptr)
            dock->Clear();
    }
}

void TCVPaletteManager::RestoreFrameSizes()
{
    for (const auto& frame : m_Frames) {
        frame->resize(frame->DesignWidth(), frame->DesignHeight());
        // A frame without a parent has no window of its own: shown, it would
        // become one. Its container shows it when it places it.
        if (frame->parentWidget() != nullptr)
            frame->setVisible(true);
    }
}

void TCVPaletteManager::ApplyDefaultDockLayout()
{
    auto frameOf = [this](const QString& id) -> TCVCustomPaletteFrame* {
        const int32_t index = IndexOfPalette(id);
        return index >= 0 ? GetFrame(index) : nullptr;
    };
    // The tool options along the top.
    if (TCVPaletteDockAccess* bar = Dock(0)) {
        if (TCVCustomPaletteFrame* frame = frameOf(PaletteIdToolProperties))
            bar->AddFrame(frame);
        bar->SetDockVisible(true);
    }
    // The tools in a slice of their own on the left.
    if (TCVPaletteDockAccess* left = Dock(1)) {
        if (TCVCustomPaletteFrame* frame = frameOf(PaletteIdTools))
            left->AddFrame(frame);
    }
    // One column on the right: brushes; colour and colour set; layers and
    // history. A palette that does not exist leaves its tab out, and an item
    // none of whose palettes exist is left out.
    auto* right = dynamic_cast<TCVPaletteDock*>(Dock(2));
    // Placing frames by slice and item is offered by TCVPaletteDock, not by the general dock
    // interface, so a dock of another type at index 2 gets no default arrangement.
    if (right == nullptr)
        return;
    const std::vector<std::vector<QString>> items = {{PaletteIdBrush},
                                                     {PaletteIdColor, PaletteIdColorSet},
                                                     {PaletteIdLayer, PaletteIdHistory}};
    int32_t item = 0;
    for (const auto& tabs : items) {
        bool placed = false;
        for (const QString& id : tabs) {
            if (TCVCustomPaletteFrame* frame = frameOf(id)) {
                right->AddFrameAt(0, item, frame);
                placed = true;
            }
        }
        // The item number advances only when something was placed, which keeps the items without
        // gaps. Without the brush palette, colour and colour set become item 0 and layers and
        // history item 1.
        if (!placed)
            continue;
        if (tabs.size() > 1)
            right->SetActiveTab(0, item, 0);
        ++item;
    }
}

void TCVPaletteManager::ResetLayout()
{
    // The frames must be out of their containers before they get their design sizes back, and the
    // sizes must be set before the docks lay the frames out.
    ClearLayout();
    RestoreFrameSizes();
    ApplyDefaultDockLayout();
    ShowPalettes();
    m_AllHidden = false;
}

void TCVPaletteManager::ShowPalettes()
{
    // Shown() is the wanted state and isVisible() the actual one; windows where both agree are
    // left alone, which avoids needless showing and hiding.
    for (const auto& holder : m_Holders) {
        if (holder != nullptr && holder->isVisible() != holder->Shown())
            holder->SetShown(holder->Shown());
    }
    if (!m_Holders.empty())
        QApplication::processEvents();
    bool anyDock = false;
    for (const auto& dock : m_Docks) {
        if (dock == nullptr)
            continue;
        dock->ShowPending();
        anyDock = true;
    }
    if (anyDock)
        QApplication::processEvents();
}

// ---- Window menu

void TCVPaletteManager::UpdateWindowMenu(QMenu* menu)
{
    m_WindowMenu = menu;
    // -1 means the items have not been added yet. Later calls just renew the captions, relying on
    // the items still standing in the order of the frames.
    if (m_FirstMenuPosition == -1) {
        m_FirstMenuPosition = static_cast<int32_t>(menu->actions().size());
        AddWindowMenuItems(menu);
    }
    const QList<QAction*> items = menu->actions();
    for (int32_t i = 0; i < FrameCount(); ++i) {
        const int32_t position = m_FirstMenuPosition + i;
        if (position >= items.size())
            break;
        TCVCustomPaletteFrame* frame = m_Frames[static_cast<size_t>(i)].get();
        // The caption says what a click does: a palette that is not on
        // screen (no window or dock holds it, or its dock item is hidden) is
        // shown by it.
        bool hidden = frame->parentWidget() == nullptr;
        // A frame on a background tab of a shown window counts as on screen, since a click on its
        // item hides the whole window.
        if (TCVCustomPaletteFrameHolder* holder = FindHolderOfFrame(frame))
            hidden = hidden || !holder->Shown();
        else if (TCVPaletteDockAccess* dock = FindDockOfFrame(frame))
            hidden = hidden || !dock->DockVisible() || !dock->IsFrameVisible(frame);
        else
            hidden = true;
        const QString format = hidden ? TranslateText(QStringLiteral("%s einblenden"))
                                      : TranslateText(QStringLiteral("%s ausblenden"));
        QString caption = format;
        caption.replace(QStringLiteral("%s"), frame->PaletteCaption());
        items[position]->setText(caption);
    }
    if (m_ShowHideAllItem != nullptr) {
        m_ShowHideAllItem->setText(m_AllHidden ? TranslateText(QStringLiteral("Alle &Paletten einblenden"))
                                               : TranslateText(QStringLiteral("Alle &Paletten ausblenden")));
    }
}

void TCVPaletteManager::AddWindowMenuItems(QMenu* menu)
{
    auto newItem = [&](bool noShortcut) {
        QAction* item = Hooks.CreateMenuItem ? Hooks.CreateMenuItem(menu, noShortcut) : new QAction(menu);
        return item;
    };
    QList<QAction*> items = menu->actions();
    // The separator goes in once; a rebuild finds it in front of the first
    // palette item.
    bool hasSeparator = false;
    for (QAction* item : items)
        hasSeparator = hasSeparator || item->objectName() == MenuSeparatorName;
    if (!hasSeparator) {
        QAction* separator = newItem(true);
        separator->setObjectName(MenuSeparatorName);
        separator->setSeparator(true);
        // The separator goes in front of the menu's last entry. With four entries the first
        // palette position is 4: the separator takes index 3, the last entry moves to 4, and the
        // palette items are then inserted from 4 on, so that entry stays at the end.
        menu->insertAction(items.isEmpty() ? nullptr : items.back(), separator);
        items = menu->actions();
    }
    for (int32_t i = 0; i < FrameCount(); ++i) {
        QAction* item = newItem(false);
        item->setObjectName(MenuItemPrefix + m_Frames[static_cast<size_t>(i)]->PaletteID());
        // The frame's index is stored, not its address. It is valid for the list as it is now, so
        // registering or unregistering a frame calls for a rebuild.
        item->setData(i);
        QObject::connect(item, &QAction::triggered, item, [this, item] { PaletteMenuItemClick(item); });
        const int32_t position = m_FirstMenuPosition + i;
        items = menu->actions();
        menu->insertAction(position < items.size() ? items[position] : nullptr, item);
    }
}

void TCVPaletteManager::RebuildWindowMenu()
{
    if (m_WindowMenu == nullptr || m_FirstMenuPosition < 0)
        return;
    // Each removal moves the next item to the same position, so the position stays fixed. The five
    // extra passes also clear items of frames that have been unregistered since the last build.
    for (int32_t i = 0; i < FrameCount() + 5; ++i) {
        const QList<QAction*> items = m_WindowMenu->actions();
        if (m_FirstMenuPosition >= items.size())
            break;
        QAction* item = items[m_FirstMenuPosition];
        if (item->objectName().contains(MenuItemPrefix) && item->objectName() != MenuSeparatorName) {
            m_WindowMenu->removeAction(item);
            delete item;
        }
    }
    AddWindowMenuItems(m_WindowMenu);
    if (Hooks.ApplyShortcutsToMainMenu)
        Hooks.ApplyShortcutsToMainMenu();
}

void TCVPaletteManager::PaletteMenuItemClick(QAction* sender)
{
    if (Hooks.BeginCommand)
        Hooks.BeginCommand();
    try {
        // GetFrame throws when the stored index is no longer in the list; the handler below then
        // reports the error, and EndCommand still runs.
        TCVCustomPaletteFrame* frame = GetFrame(sender->data().toInt());
        if (TCVCustomPaletteFrameHolder* holder = FindHolderOfFrame(frame)) {
            // The click acts on the whole window: hiding one tab hides its neighbours too. When
            // showing, the clicked frame's tab is brought to the front first.
            if (frame->parentWidget() != nullptr && holder->Shown()) {
                holder->SetShown(false);
            } else {
                holder->ActivateFrame(holder->IndexOfFrame(frame));
                holder->SetShown(true);
            }
        } else if (TCVPaletteDockAccess* dock = FindDockOfFrame(frame)) {
            dock->SetFrameVisible(frame, !dock->IsFrameVisible(frame));
        } else {
            // A palette that is in no window or dock gets a new window, centred on the main window
            // by the frame's size before the frame is put in.
            TCVPaletteFrameHolderEx* holder = NewFrameHolder(true);
            if (m_MainWindow != nullptr) {
                const QRect main = m_MainWindow->frameGeometry();
                holder->move(main.left() + main.width() / 2 - frame->width() / 2,
                             main.top() + main.height() / 2 - frame->height() / 2);
            }
            holder->AddFrame(frame);
            holder->ActivateFrame(holder->FrameCount() - 1);
        }
        m_AllHidden = false;
    } catch (...) {
        ShowCommandError();
    }
    if (Hooks.EndCommand)
        Hooks.EndCommand();
}

void TCVPaletteManager::ClickPaletteMenuItem(const QString& id)
{
    if (m_WindowMenu == nullptr || m_FirstMenuPosition < 0)
        return;
    const QList<QAction*> items = m_WindowMenu->actions();
    const QString name = MenuItemPrefix + id;
    for (int32_t i = m_FirstMenuPosition; i < m_FirstMenuPosition + FrameCount() && i < items.size(); ++i) {
        if (items[i]->objectName() == name) {
            PaletteMenuItemClick(items[i]);
            return;
        }
    }
}

// ---- Visibility and enabling

void TCVPaletteManager::ToggleAllPalettes()
{
    if (!m_AllHidden) {
        // All states are recorded before anything is hidden. Frames share windows and docks, so
        // hiding in the same pass would record the second tab of a window as hidden, and it would
        // stay so when shown again.
        m_SavedVisibility.assign(m_Frames.size(), false);
        for (size_t i = 0; i < m_Frames.size(); ++i) {
            TCVCustomPaletteFrame* frame = m_Frames[i].get();
            if (TCVCustomPaletteFrameHolder* holder = FindHolderOfFrame(frame))
                m_SavedVisibility[i] = holder->Shown();
            else if (TCVPaletteDockAccess* dock = FindDockOfFrame(frame))
                m_SavedVisibility[i] = dock->DockVisible();
        }
        for (const auto& frame : m_Frames) {
            if (TCVCustomPaletteFrameHolder* holder = FindHolderOfFrame(frame.get()))
                holder->SetShown(false);
            if (TCVPaletteDockAccess* dock = FindDockOfFrame(frame.get()))
                dock->SetDockVisible(false);
        }
        m_AllHidden = true;
        return;
    }
    // States are matched to frames by index, and frames registered since the hiding have no entry
    // and are left as they are.
    for (size_t i = 0; i < m_SavedVisibility.size() && i < m_Frames.size(); ++i) {
        TCVCustomPaletteFrame* frame = m_Frames[i].get();
        if (TCVCustomPaletteFrameHolder* holder = FindHolderOfFrame(frame))
            holder->SetShown(m_SavedVisibility[i]);
        if (TCVPaletteDockAccess* dock = FindDockOfFrame(frame))
            dock->SetDockVisible(m_SavedVisibility[i]);
    }
    m_SavedVisibility.clear();
    m_AllHidden = false;
}

void TCVPaletteManager::EnableAllPalettes()
{
    SetPalettesEnabled(true, {});
}

void TCVPaletteManager::DisableAllPalettes()
{
    SetPalettesEnabled(false, {});
}

void TCVPaletteManager::EnablePalettesExcept(const QStringList& ids)
{
    SetPalettesEnabled(true, ids);
}

void TCVPaletteManager::DisablePalettesExcept(const QStringList& ids)
{
    SetPalettesEnabled(false, ids);
}

void TCVPaletteManager::SetPalettesEnabled(bool value, const QStringList& ids)
{
    for (const auto& dock : m_Docks) {
        if (dock != nullptr && !ids.contains(dock->DockName(), Qt::CaseSensitive) && dock->DockEnabled() != value)
            dock->SetDockEnabled(value);
    }
    for (const auto& holder : m_Holders) {
        if (holder == nullptr)
            continue;
        // A window is excepted only when its single frame is on the list. With two or three tabs
        // it is switched even if one of them is listed, whereas a dock is excepted by its own
        // name.
        const bool excepted = holder->FrameCount() == 1 && ids.contains(holder->Frame(0)->PaletteID(), Qt::CaseSensitive);
        if (!excepted && holder->PaletteEnabled() != value)
            holder->SetPaletteEnabled(value);
    }
}

// ---- Frame sizing

void TCVPaletteManager::StartFrameResize(TCVCustomPaletteFrame* frame)
{
    QWidget* parent = frame->parentWidget();
    if (parent == nullptr)
        return;
    if (auto* holder = qobject_cast<TCVPaletteFrameHolder*>(parent))
        holder->StartSizing();
    else if (TCVPaletteDockAccess* dock = DockOwningPanel(parent))
        dock->ResizeDockedFrame(frame);
}

void TCVPaletteManager::GetFrameSizeLimits(TCVCustomPaletteFrame* frame, int32_t& minWidth, int32_t& minHeight,
                                           int32_t& maxWidth, int32_t& maxHeight)
{
    // For a frame outside the docks the four limits keep the values the caller put in.
    if (TCVPaletteDockAccess* dock = DockOwningPanel(frame->parentWidget()))
        dock->GetFrameSizeLimits(frame, minWidth, minHeight, maxWidth, maxHeight);
}

// ---- Moving

void TCVPaletteManager::PaletteMoved(QObject* sender, TCVPaletteMoveStatus status)
{
    // Docking is decided when the move ends, by the window's top-left corner. The first dock hit
    // gets the active frame; other tabs stay in the window.
    if (status != msEnd)
        return;
    auto* holder = qobject_cast<TCVCustomPaletteFrameHolder*>(sender);
    if (holder == nullptr)
        return;
    const QPoint at = holder->pos();
    for (const auto& dock : m_Docks) {
        if (dock == nullptr || !dock->HitTest(holder, at.x(), at.y()))
            continue;
        if (TCVCustomPaletteFrame* frame = holder->ActiveFrame()) {
            // The window the move leaves empty goes once its notification
            // has been handled.
            BeginDrop();
            dock->AddFrame(frame);
            EndDrop();
        }
        return;
    }
}

// ---- Dragging frames

bool TCVPaletteManager::CanDragPalettes() const
{
    return !(Hooks.PalettesBusy && Hooks.PalettesBusy());
}

void TCVPaletteManager::BeginFrameDrag(TCVCustomPaletteFrame* frame, QWidget* source, void* item, bool tabSource)
{
    // An earlier drag is ended first, so its override cursor is restored before the new drag
    // object sets its own.
    ClearDragState();
    m_DragFrame = frame;
    m_DragSource = source;
    m_DragItem = item;
    m_DragObject = std::make_unique<TPaletteFrameDragObject>(source, frame, tabSource);
}

void TCVPaletteManager::ClearDragState()
{
    m_DragFrame = nullptr;
    m_DragSource = nullptr;
    m_DragItem = nullptr;
    m_DragObject.reset();
}

bool TCVPaletteManager::IsDockPanel(const QWidget* widget) const
{
    return DockOwningPanel(widget) != nullptr;
}

bool TCVPaletteManager::AnswersFrameDrag(QWidget* widget, bool& accept) const
{
    const bool running = FrameDragRunning();
    // The return value says whether the widget has an answer at all, and accept is that answer.
    // False lets FindDragTarget ask the parent. Whatever a frame's handler or a dock says, nothing
    // is accepted while no frame drag runs.
    if (auto* frame = qobject_cast<TCVCustomPaletteFrame*>(widget); frame != nullptr && frame->OnDragOver) {
        accept = false;
        const QPoint at = frame->mapFromGlobal(QCursor::pos());
        frame->OnDragOver(frame, m_DragSource.data(), at.x(), at.y(), accept);
        accept = accept && running;
        return true;
    }
    if (qobject_cast<TCVPaletteFrameHolderEx*>(widget) != nullptr) {
        accept = running;
        return true;
    }
    if ((qobject_cast<TCVTabSet2*>(widget) != nullptr || qobject_cast<TCVCustomFormCloseButton*>(widget) != nullptr)
        && qobject_cast<TCVPaletteFrameHolderEx*>(widget->parentWidget()) != nullptr) {
        accept = running;
        return true;
    }
    for (const auto& dock : m_Docks) {
        if (dock != nullptr && dock->AnswersFrameDrag(widget, accept)) {
            accept = accept && running;
            return true;
        }
    }
    return false;
}

QWidget* TCVPaletteManager::FindDragTarget(const QPoint& global) const
{
    QWidget* hit = QApplication::widgetAt(global);
    if (m_DragObject != nullptr && hit != nullptr && hit->window() == m_DragObject->ImageWindow())
        hit = nullptr;
    // The search climbs from the widget under the pointer to the first one with an answer. A
    // refusal ends it with no target, even if a parent would accept, and it does not go beyond the
    // window.
    for (QWidget* widget = hit; widget != nullptr; widget = widget->parentWidget()) {
        bool accept = false;
        if (AnswersFrameDrag(widget, accept))
            return accept ? widget : nullptr;
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

void TCVPaletteManager::DisposeLater(QWidget* widget)
{
    if (widget == nullptr)
        return;
    // During a drop the widget may be the one whose event is being handled, and deleting it at
    // once would destroy it under its own running code. It disappears now and is deleted by the
    // event loop.
    if (m_DropDepth > 0) {
        widget->hide();
        widget->deleteLater();
    } else {
        delete widget;
    }
}

void TCVPaletteManager::PlaceAtCursor(TCVCustomPaletteFrameHolder* holder) const
{
    // The window's content, not its frame, starts at the pointer: with the pointer at (500, 300)
    // and a content origin of (4, 24), the window goes to (496, 276).
    holder->move(QCursor::pos() - holder->ContentOrigin());
}

TCVCustomPaletteFrameHolder* TCVPaletteManager::HolderAtCursor(bool anyKind)
{
    // While the flag is down, one call finds nothing and just raises it. TabEndDrag relies on this
    // after a full window or a refusing dock: a search could find that same full window again,
    // while a null result opens a new one.
    if (!m_HolderHit) {
        m_HolderHit = true;
        return nullptr;
    }
    const QPoint cursor = QCursor::pos();
    // Windows are searched from the last added to the first, so where two overlap the newer one
    // wins, regardless of which is in front.
    for (auto it = m_Holders.rbegin(); it != m_Holders.rend(); ++it) {
        TCVCustomPaletteFrameHolder* holder = it->data();
        if (holder == nullptr || !holder->isVisible() || !holder->frameGeometry().contains(cursor))
            continue;
        if (anyKind || holder->AcceptsFrames())
            return holder;
    }
    return nullptr;
}

void TCVPaletteManager::CreateDocks(TCVDockSite* site)
{
    // The indexes are fixed: 0 is the bar for the tool options, 1 the left and 2 the right dock.
    // ApplyDefaultDockLayout addresses them by number, and hit tests ask them in this order.
    SetDock(0, std::make_unique<TCVToolBarPaletteDock>(this, site));
    SetDock(1, std::make_unique<TCVPaletteDock>(this, site, 0));
    SetDock(2, std::make_unique<TCVPaletteDock>(this, site, 1));
}
