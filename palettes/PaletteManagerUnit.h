#pragma once

// The palette manager: owns every palette frame, the floating palette windows
// and the main window's three docks; shows, hides, enables and disables the
// palettes by ID, keeps the Window menu's palette items and the arrangement.

#include "palettes/CVPaletteFrameHolder.h"

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QSize>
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
class TCVCustomPaletteManager;
class TCVCustomPalettePresetStore;
class TCVFormCloseButton;
class TCVDockSite;
class TPaletteFrameDragObject;

// The palette IDs of the built-in palettes, in the order of the frame list.
inline const QString PaletteIdToolProperties = QStringLiteral("ToolProperties");
inline const QString PaletteIdTools = QStringLiteral("Tools");
inline const QString PaletteIdPreview = QStringLiteral("Preview");
inline const QString PaletteIdInfo = QStringLiteral("Info");
inline const QString PaletteIdColor = QStringLiteral("Color");
inline const QString PaletteIdColorSet = QStringLiteral("ColorSet");
inline const QString PaletteIdLayer = QStringLiteral("Layer");
inline const QString PaletteIdHistory = QStringLiteral("History");
inline const QString PaletteIdSelection = QStringLiteral("Selection");
inline const QString PaletteIdBrush = QStringLiteral("Brush");

// The options section of the arrangement and the palettes' own values.
inline const QString PaletteLayoutSection = QStringLiteral("PalettesWindow");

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
    // Takes the frame when the dock accepts it (at the mouse cursor).
    virtual void AddFrame(TCVCustomPaletteFrame*) {}
    // Whether a palette window (or, for tab drags, a point) at the screen
    // position lands in the dock.
    virtual bool HitTest(const QWidget*, int32_t, int32_t) { return false; }
    // A side dock with a slice under the mouse cursor that refuses the frame,
    // or whose item under the cursor is full.
    virtual bool RefusesFrameAtCursor(const TCVCustomPaletteFrame*) { return false; }
    // Whether the widget is a part of the dock with a drag-over answer, and
    // that answer for the running frame drag.
    virtual bool AnswersFrameDrag(const QWidget*, bool& accept) const
    {
        accept = false;
        return false;
    }
    // Width and height the dock takes from the main window's free area, and
    // the side it takes them from (0 left, 1 top, 2 right, 3 bottom).
    virtual QSize GetSize() const { return {}; }
    virtual int32_t Edge() const { return 0; }
    // The dock's part of a palette layout, under the section and key prefix
    // ("Dock" + number). Nothing stored for a dock without a layout.
    virtual void SaveLayout(const QString&, const QString&, TCVCustomPalettePresetStore&) {}
    virtual void LoadLayout(const QString&, const QString&, TCVCustomPalettePresetStore&) {}
};

// Watches a control for the drag of a palette frame: a press where CanStart
// allows it begins the drag at once (OnStartDrag); while the button is held
// the drag image and cursor follow the pointer; the release hands the
// control under the pointer that takes the drag (nullptr for none) and the
// point in its coordinates to OnEndDrag.
class TCVFrameDragTracker : public QObject
{
    Q_OBJECT

public:
    explicit TCVFrameDragTracker(QWidget* control);

    std::function<bool(const QPoint& pressed)> CanStart;
    std::function<void()> OnStartDrag;
    std::function<void(QWidget* target, int32_t x, int32_t y)> OnEndDrag;

    // The drop at a screen point, as a release there delivers it.
    void Drop(const QPoint& global);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_Control;
    bool m_Pressed = false;
    QPoint m_PressPos;
    bool m_Dragging = false;
};

// The tabbed palette window the manager makes: a close button in its
// top-right corner that hides the window while it is enabled; its tabs are
// dragged out into other windows and docks.
class TCVPaletteFrameHolderEx : public TCVPaletteFrameHolder
{
    Q_OBJECT

public:
    explicit TCVPaletteFrameHolderEx(QWidget* owner = nullptr);

    TCVFormCloseButton* CloseButton() const { return m_CloseButton; }
    // Accepts exactly while a frame drag runs.
    void DragOver(QObject* sender, QObject* source, int32_t x, int32_t y, bool& accept) override;
    // The tab strip's start-drag and end-drag (target: the control that took
    // the drop, nullptr for none; x, y in its coordinates).
    void TabStartDrag();
    void TabEndDrag(QObject* sender, QWidget* target, int32_t x, int32_t y);
    TCVFrameDragTracker* DragTracker() const { return m_DragTracker; }

protected:
    void ResizeHandler() override;

private:
    // The frame leaves this window: freed when left empty, else its active
    // index is activated again.
    void TakeOutDragFrame(TCVCustomPaletteFrame* frame);
    // Into the window under the cursor, or a new one there, as its last tab.
    void DropIntoWindowAtCursor(TCVCustomPaletteFrame* frame);

    TCVFormCloseButton* m_CloseButton = nullptr;
    TCVFrameDragTracker* m_DragTracker = nullptr;
};

// The dragged frame's outline that follows the pointer (hot spot at its
// top-left corner) with the drag cursor 9992 over any target.
class TPaletteFrameDragObject
{
public:
    // tabSource: the drag came from a tab strip (the outline of a tab
    // standing on the frame); else from the tool bar's grip (the frame's box).
    TPaletteFrameDragObject(QWidget* control, TCVCustomPaletteFrame* frame, bool tabSource);
    ~TPaletteFrameDragObject();

    // Blue (the transparent colour) with a black dotted outline.
    static QImage BuildDragImage(const QSize& frameSize, const QRect& tabRect, bool withTab);
    const QImage& DragImage() const { return m_Image; }
    QWidget* Control() const { return m_Control; }
    void MoveTo(const QPoint& global);
    void Hide();
    QWidget* ImageWindow() const { return m_ImageWindow.get(); }

private:
    QPointer<QWidget> m_Control;
    QImage m_Image;
    QPixmap m_Pixmap;
    std::unique_ptr<QWidget> m_ImageWindow;
    bool m_CursorSet = false;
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
    // The three docks (TCVPaletteManager::CreateDocks on the main window's
    // dock site).
    std::function<void(class TCVPaletteManager& manager)> CreateDocks;
    // In place of the arrangement in the options section "PalettesWindow"
    // (forceDefault: build the default arrangement instead of reading the
    // stored one); the options store is used when empty.
    std::function<void(class TCVPaletteManager& manager, bool forceDefault)> LoadPaletteArrangement;
    std::function<void(class TCVPaletteManager& manager)> SavePaletteArrangement;
    // The tool palette's button layout (one column docked, two floating).
    std::function<void(bool docked, TCVCustomPaletteFrame* frame)> UpdateToolPaletteLayout;
    // Whether a tool's pointer action runs or recorded events are played
    // back (no palette may be dragged then); false when empty.
    std::function<bool()> PalettesBusy;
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
    // The user's own palettes, made and freed with the manager.
    TCVCustomPaletteManager& CustomPalettes() const { return *m_CustomPalettes; }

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
    // The tool bar dock, the left and the right dock on the site.
    void CreateDocks(TCVDockSite* site);
    void SetDock(int32_t index, std::unique_ptr<TCVPaletteDockAccess> dock);
    TCVPaletteDockAccess* Dock(int32_t index) const { return m_Docks.at(static_cast<size_t>(index)).get(); }

    // ---- Floating windows
    TCVPaletteFrameHolderEx* NewFrameHolder(bool visible);
    TCVToolPaletteHolderEx* NewToolHolder(bool visible);
    TCVPropertiesPaletteHolderEx* NewPropertiesHolder(bool visible);
    // The highest visible window under the mouse cursor among those that take
    // frames (any window with anyKind); none while the holder-hit flag is
    // cleared, which it sets again.
    TCVCustomPaletteFrameHolder* HolderAtCursor(bool anyKind);
    void ClearHolderHit() { m_HolderHit = false; }
    bool HolderHit() const { return m_HolderHit; }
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

    // ---- Dragging frames
    // False while a tool's pointer action runs or events are played back.
    bool CanDragPalettes() const;
    // One column of tool buttons docked, two floating; only for "Tools".
    void UpdateToolPaletteLayout(bool docked, TCVCustomPaletteFrame* frame);
    TCVCustomPaletteFrame* DragFrame() const { return m_DragFrame; }
    QWidget* DragSource() const { return m_DragSource; }
    void* DragItem() const { return m_DragItem; }
    // Starts a frame drag from the control (a tab strip, or the tool bar's
    // grip when tabSource is false): the drag object with its image and the
    // drag cursor. item: the dock item for a drag from a dock.
    void BeginFrameDrag(TCVCustomPaletteFrame* frame, QWidget* source, void* item, bool tabSource);
    void ClearDragState();
    TPaletteFrameDragObject* DragObject() const { return m_DragObject.get(); }
    // The control under the screen point that takes the running frame drag
    // (the nearest one of the point's widget and its parents that answers),
    // nullptr when none does.
    QWidget* FindDragTarget(const QPoint& global) const;
    // Whether the widget is the panel of a side dock.
    bool IsDockPanel(const QWidget* widget) const;
    // Frees a window or control now, or after the drop being handled when a
    // drop runs (the control delivering it may be among them).
    void DisposeLater(QWidget* widget);
    bool DropRunning() const { return m_DropDepth > 0; }
    // Brackets the handling of a drop or a move notification.
    void BeginDrop() { ++m_DropDepth; }
    void EndDrop() { --m_DropDepth; }

    // Places a new window with its content origin at the mouse cursor.
    void PlaceAtCursor(TCVCustomPaletteFrameHolder* holder) const;

private:
    template <class T>
    T* AddHolder(bool visible, bool acceptsFrames);
    TCVPaletteDockAccess* DockOwningPanel(const QWidget* widget) const;
    bool AnswersFrameDrag(QWidget* widget, bool& accept) const;

    QWidget* m_MainWindow;
    std::vector<std::unique_ptr<TCVCustomPaletteFrame>> m_Frames;
    std::unique_ptr<TCVCustomPaletteManager> m_CustomPalettes;
    std::array<std::unique_ptr<TCVPaletteDockAccess>, 3> m_Docks;
    // The windows belong to the main window as Qt children; the guards
    // notice one freed with it.
    std::vector<QPointer<TCVCustomPaletteFrameHolder>> m_Holders;
    TCVCustomPaletteFrame* m_DragFrame = nullptr;
    QPointer<QWidget> m_DragSource;
    void* m_DragItem = nullptr;
    std::unique_ptr<TPaletteFrameDragObject> m_DragObject;
    bool m_HolderHit = true;
    int32_t m_DropDepth = 0;
    int32_t m_FirstMenuPosition = -1;
    std::vector<bool> m_SavedVisibility;
    bool m_AllHidden = false;
    QAction* m_ShowHideAllItem = nullptr;
    QMenu* m_WindowMenu = nullptr;
};

// The one manager, set while it exists.
extern TCVPaletteManager* PaletteManager;
