#pragma once

// The palette manager: owns every palette frame, the floating palette windows
// and the main window's three docks; shows, hides, enables and disables the
// palettes by ID, keeps the Window menu's palette items and the arrangement.

#include "palettes/CVPaletteFrameHolder.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class TCVCustomPaletteFrame;
class TCVFormCloseButton;

// What the manager needs of a dock of the main window. The docks implement
// it; the manager keeps three: [0] the tool bar dock, [1] left, [2] right.
class TCVPaletteDockAccess
{
public:
    virtual ~TCVPaletteDockAccess() = default;
    // "ToolBar" for the tool bar dock, "Custom" for the side docks.
    virtual QString DockName() const = 0;
    virtual bool DockVisible() const = 0;
    virtual void SetDockVisible(bool value) = 0;
    virtual bool DockEnabled() const = 0;
    virtual void SetDockEnabled(bool value) = 0;
    // Whether the dock holds a frame with the frame's PaletteID (exact).
    virtual bool HoldsFrame(const TCVCustomPaletteFrame* frame) const = 0;
    virtual void RemoveFrame(TCVCustomPaletteFrame* frame) = 0;
    virtual void Clear() = 0;
    virtual bool IsFrameVisible(const TCVCustomPaletteFrame* frame) const = 0;
    virtual void SetFrameVisible(TCVCustomPaletteFrame* frame, bool visible) = 0;
    virtual void ShowPending() = 0;
    virtual void RefreshCaptions() = 0;
    // Whether the widget is one of the dock's panels.
    virtual bool IsDockPanel(const QWidget* widget) const = 0;
    // Sizing of a docked frame by its own size grip, and its size limits.
    virtual void ResizeDockedFrame(TCVCustomPaletteFrame* frame) = 0;
    virtual void GetFrameSizeLimits(TCVCustomPaletteFrame* frame, int32_t& minWidth, int32_t& minHeight,
                                    int32_t& maxWidth, int32_t& maxHeight) = 0;
};

// The tabbed palette window the manager makes: a close button in its
// top-right corner that hides the window while it is enabled.
class TCVPaletteFrameHolderEx : public TCVPaletteFrameHolder
{
    Q_OBJECT

public:
    explicit TCVPaletteFrameHolderEx(QWidget* owner = nullptr);

    TCVFormCloseButton* CloseButton() const { return m_CloseButton; }
    // Accepts exactly while a frame drag runs.
    void DragOver(QObject* sender, QObject* source, int32_t x, int32_t y, bool& accept) override;

protected:
    void ResizeHandler() override;

private:
    TCVFormCloseButton* m_CloseButton = nullptr;
};

class TCVToolPaletteHolderEx : public TCVToolPaletteHolder
{
    Q_OBJECT

public:
    explicit TCVToolPaletteHolderEx(QWidget* owner = nullptr);
};

class TCVPropertiesPaletteHolderEx : public TCVPropertiesPaletteHolder
{
    Q_OBJECT

public:
    explicit TCVPropertiesPaletteHolderEx(QWidget* owner = nullptr);
};

// The hooks through which the manager reaches what other units provide.
// Each stays empty (and its call does nothing) until its owner sets it.
struct TCVPaletteManagerHooks
{
    // The built-in frames, registered in their fixed order.
    std::function<void(class TCVPaletteManager& manager)> CreatePaletteFrames;
    // Clears the program-wide references to the built-in frames.
    std::function<void()> ClearFrameReferences;
    // The three docks.
    std::function<void(class TCVPaletteManager& manager)> CreateDocks;
    // The arrangement in the options section "PalettesWindow" (forceDefault:
    // build the default arrangement instead of reading the stored one).
    std::function<void(class TCVPaletteManager& manager, bool forceDefault)> LoadPaletteArrangement;
    std::function<void(class TCVPaletteManager& manager)> SavePaletteArrangement;
    // The default arrangement in the docks.
    std::function<void(class TCVPaletteManager& manager)> ApplyDefaultDockLayout;
    // The tool palette's button layout (one column docked, two floating).
    std::function<void(bool docked, TCVCustomPaletteFrame* frame)> UpdateToolPaletteLayout;
    // The main window's command bracket.
    std::function<void()> BeginCommand;
    std::function<void()> EndCommand;
    // A menu item that the keyboard-shortcut manager skips (noShortcut) or
    // handles; a plain action when empty.
    std::function<QAction*(QObject* owner, bool noShortcut)> CreateMenuItem;
    std::function<void()> ApplyShortcutsToMainMenu;
};

class TCVPaletteManager
{
public:
    // mainWindow: owner and pop-up parent of every palette window.
    explicit TCVPaletteManager(QWidget* mainWindow = nullptr);
    ~TCVPaletteManager();
    TCVPaletteManager(const TCVPaletteManager&) = delete;
    TCVPaletteManager& operator=(const TCVPaletteManager&) = delete;

    TCVPaletteManagerHooks Hooks;

    QWidget* MainWindow() const { return m_MainWindow; }

    // ---- Life cycle
    // The frames, the docks, the arrangement (stored or default), the Window
    // menu's items and the windows shown.
    void CreatePalettes(bool loadSaved, QMenu* windowMenu = nullptr);
    // Stores the arrangement (when asked and the option allows it), clears
    // the layout and frees every frame.
    void SaveAndFreePalettes(bool save);

    // ---- Frames
    // Ignoring case, -1 when none.
    int32_t IndexOfPalette(const QString& id) const;
    // Throws std::out_of_range outside the list.
    TCVCustomPaletteFrame* GetFrame(int32_t index) const;
    int32_t FrameCount() const { return static_cast<int32_t>(m_Frames.size()); }
    // The manager takes the frame over.
    void RegisterFrame(TCVCustomPaletteFrame* frame);
    // Takes the frame out of its window and dock and off the list; the frame
    // is handed back to the caller, not freed.
    void UnregisterFrame(TCVCustomPaletteFrame* frame);
    void RefreshFrameCaption(TCVCustomPaletteFrame* frame);
    TCVCustomPaletteFrameHolder* FindHolderOfFrame(const TCVCustomPaletteFrame* frame) const;
    TCVPaletteDockAccess* FindDockOfFrame(const TCVCustomPaletteFrame* frame) const;

    // ---- Docks
    void SetDock(int32_t index, std::unique_ptr<TCVPaletteDockAccess> dock);
    TCVPaletteDockAccess* Dock(int32_t index) const { return m_Docks.at(static_cast<size_t>(index)).get(); }

    // ---- Floating windows
    TCVPaletteFrameHolderEx* NewFrameHolder(bool visible);
    TCVToolPaletteHolderEx* NewToolHolder(bool visible);
    TCVPropertiesPaletteHolderEx* NewPropertiesHolder(bool visible);
    int32_t HolderCount() const { return static_cast<int32_t>(m_Holders.size()); }
    TCVCustomPaletteFrameHolder* Holder(int32_t index) const { return m_Holders.at(static_cast<size_t>(index)).data(); }
    int32_t IndexOfHolder(const TCVCustomPaletteFrameHolder* holder) const;
    // Takes every frame out of the window at the index and frees it.
    void FreeHolder(int32_t index);
    // From the newest window to the oldest: removes the frame and frees the
    // windows it leaves empty.
    void RemoveFrameFromHolders(TCVCustomPaletteFrame* frame);

    // ---- Layout
    void ClearLayout();
    // Every frame gets its design size back and is made visible.
    void RestoreFrameSizes();
    void ApplyDefaultDockLayout();
    void ResetLayout();
    void ShowPalettes();

    // ---- Window menu
    void UpdateWindowMenu(QMenu* menu);
    void AddWindowMenuItems(QMenu* menu);
    void RebuildWindowMenu();
    void PaletteMenuItemClick(QAction* sender);
    void ClickPaletteMenuItem(const QString& id);
    int32_t FirstPaletteMenuPosition() const { return m_FirstMenuPosition; }
    QAction* ShowHideAllItem() const { return m_ShowHideAllItem; }
    void SetShowHideAllItem(QAction* item) { m_ShowHideAllItem = item; }

    // ---- Visibility and enabling
    void ToggleAllPalettes();
    bool AllHidden() const { return m_AllHidden; }
    void EnableAllPalettes();
    void DisableAllPalettes();
    // IDs compared exactly: "ToolBar" stands for the tool bar dock, a
    // palette ID for a floating window that holds only that palette.
    void EnablePalettesExcept(const QStringList& ids);
    void DisablePalettesExcept(const QStringList& ids);
    void SetPalettesEnabled(bool value, const QStringList& ids);

    // ---- Frame sizing by the frames' own grips
    void StartFrameResize(TCVCustomPaletteFrame* frame);
    void GetFrameSizeLimits(TCVCustomPaletteFrame* frame, int32_t& minWidth, int32_t& minHeight, int32_t& maxWidth,
                            int32_t& maxHeight);

    // ---- Moving
    // The OnPaletteMove of every floating window; acts on msEnd only.
    void PaletteMoved(QObject* sender, TCVPaletteMoveStatus status);
    // Whether a frame drag runs.
    bool FrameDragRunning() const { return m_DragFrame != nullptr; }

private:
    template <class T>
    T* AddHolder(bool visible, bool acceptsFrames);
    TCVPaletteDockAccess* DockOwningPanel(const QWidget* widget) const;
    void UpdateToolPaletteLayout(bool docked, TCVCustomPaletteFrame* frame);

    QWidget* m_MainWindow;
    std::vector<std::unique_ptr<TCVCustomPaletteFrame>> m_Frames;
    std::array<std::unique_ptr<TCVPaletteDockAccess>, 3> m_Docks;
    // The windows belong to the main window as Qt children; the guards
    // notice one freed with it.
    std::vector<QPointer<TCVCustomPaletteFrameHolder>> m_Holders;
    TCVCustomPaletteFrame* m_DragFrame = nullptr;
    int32_t m_FirstMenuPosition = -1;
    std::vector<bool> m_SavedVisibility;
    bool m_AllHidden = false;
    QAction* m_ShowHideAllItem = nullptr;
    QMenu* m_WindowMenu = nullptr;
};

// The one manager, set while it exists.
extern TCVPaletteManager* PaletteManager;
