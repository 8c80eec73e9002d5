#include "palettes/PaletteManagerUnit.h"

#include "CVControls/CVFormCloseButton.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "palettes/CVPaletteFrame.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <stdexcept>

TCVPaletteManager* PaletteManager = nullptr;

namespace {

const QString MenuItemPrefix = QStringLiteral("MenuPaletteMgr");
const QString MenuSeparatorName = QStringLiteral("MenuPaletteMgrSeperator");

// Upper-cases one UTF-16 unit at a time.
QString UpperCased(const QString& text)
{
    QString result = text;
    for (QChar& c : result)
        c = c.toUpper();
    return result;
}

} // namespace

// ---- The manager's windows

TCVPaletteFrameHolderEx::TCVPaletteFrameHolderEx(QWidget* owner) : TCVPaletteFrameHolder(owner)
{
    m_CloseButton = new TCVFormCloseButton(this);
    m_CloseButton->OnClick = [this](QObject*) {
        if (PaletteEnabled())
            SetShown(false);
    };
    m_CloseButton->PlaceInCorner();
}

void TCVPaletteFrameHolderEx::DragOver(QObject*, QObject*, int32_t, int32_t, bool& accept)
{
    accept = PaletteManager != nullptr && PaletteManager->FrameDragRunning();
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

TCVPaletteManager::TCVPaletteManager(QWidget* mainWindow) : m_MainWindow(mainWindow) {}

TCVPaletteManager::~TCVPaletteManager()
{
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
    if (Hooks.CreatePaletteFrames)
        Hooks.CreatePaletteFrames(*this);
    if (Hooks.CreateDocks)
        Hooks.CreateDocks(*this);
    if (Hooks.LoadPaletteArrangement)
        Hooks.LoadPaletteArrangement(*this, !loadSaved);
    if (windowMenu != nullptr)
        UpdateWindowMenu(windowMenu);
    ShowPalettes();
}

void TCVPaletteManager::SaveAndFreePalettes(bool save)
{
    const bool allowed = PreferencesManager == nullptr || PreferencesManager->GetPreferences()->SavePalettePosition;
    if (save && allowed && Hooks.SavePaletteArrangement)
        Hooks.SavePaletteArrangement(*this);
    ClearLayout();
    m_Frames.clear();
    if (Hooks.ClearFrameReferences)
        Hooks.ClearFrameReferences();
}

// ---- Frames

int32_t TCVPaletteManager::IndexOfPalette(const QString& id) const
{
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
    m_Frames.emplace_back(frame);
}

void TCVPaletteManager::UnregisterFrame(TCVCustomPaletteFrame* frame)
{
    for (size_t i = 0; i < m_Frames.size(); ++i) {
        TCVCustomPaletteFrame* held = m_Frames[i].get();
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
        for (const auto& frame : m_Frames)
            holder->RemoveFrame(frame.get());
    }
    m_Holders.erase(m_Holders.begin() + index);
    delete holder;
}

void TCVPaletteManager::RemoveFrameFromHolders(TCVCustomPaletteFrame* frame)
{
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
                if (holder->IndexOfFrame(frame.get()) < 0)
                    continue;
                holder->RemoveFrame(frame.get());
                UpdateToolPaletteLayout(false, frame.get());
            }
        }
        delete holder;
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
        frame->setVisible(true);
    }
}

void TCVPaletteManager::ApplyDefaultDockLayout()
{
    if (Hooks.ApplyDefaultDockLayout)
        Hooks.ApplyDefaultDockLayout(*this);
}

void TCVPaletteManager::ResetLayout()
{
    ClearLayout();
    RestoreFrameSizes();
    ApplyDefaultDockLayout();
    ShowPalettes();
    m_AllHidden = false;
}

void TCVPaletteManager::ShowPalettes()
{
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
        bool hidden = frame->parentWidget() == nullptr;
        if (TCVCustomPaletteFrameHolder* holder = FindHolderOfFrame(frame))
            hidden = hidden || !holder->Shown();
        else if (TCVPaletteDockAccess* dock = FindDockOfFrame(frame))
            hidden = hidden || !dock->DockVisible();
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
        menu->insertAction(items.isEmpty() ? nullptr : items.back(), separator);
        items = menu->actions();
    }
    for (int32_t i = 0; i < FrameCount(); ++i) {
        QAction* item = newItem(false);
        item->setObjectName(MenuItemPrefix + m_Frames[static_cast<size_t>(i)]->PaletteID());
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
        TCVCustomPaletteFrame* frame = GetFrame(sender->data().toInt());
        if (TCVCustomPaletteFrameHolder* holder = FindHolderOfFrame(frame)) {
            if (frame->parentWidget() != nullptr && holder->Shown()) {
                holder->SetShown(false);
            } else {
                holder->ActivateFrame(holder->IndexOfFrame(frame));
                holder->SetShown(true);
            }
        } else if (TCVPaletteDockAccess* dock = FindDockOfFrame(frame)) {
            dock->SetFrameVisible(frame, !dock->IsFrameVisible(frame));
        } else {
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
    if (TCVPaletteDockAccess* dock = DockOwningPanel(frame->parentWidget()))
        dock->GetFrameSizeLimits(frame, minWidth, minHeight, maxWidth, maxHeight);
}

// ---- Moving

void TCVPaletteManager::PaletteMoved(QObject* sender, TCVPaletteMoveStatus status)
{
    // Docking a dropped window comes with the docks' hit tests.
    (void)sender;
    if (status != msEnd)
        return;
}
