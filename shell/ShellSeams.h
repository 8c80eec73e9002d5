#pragma once

// Calls of the shell into subsystems that are not part of the program yet:
// the tools and input devices, history and event recording, the plug-in host
// and document files, the document operations, presets, palettes, dialogs,
// the paint core, and the shell's own later units (session, shortcut sets,
// single instance, start-up switches, document-window view). Each call is a
// hook named after the routine it stands for; a hook stays empty, and the
// call does nothing (or gives the neutral answer written beside it), until
// the owning subsystem is wired in.

#include "foundation/ColorConversionLib.h"

#include <QString>

#include <cstdint>
#include <functional>

class QMenu;
class QWidget;
class TMainForm;
class TPaintForm;
class TCVUndoRedoManager;
class TCVEventHolder;
class TCVSelectionHolder;
struct TCVPrintSettings;

// A pointer sample as the input devices hand it to a document window (the
// fields of the tools' input record; replaced by it when the tools land).
struct TShellPointerInput
{
    int32_t ViewX = 0;
    int32_t ViewY = 0;
    int32_t ImageX = 0;
    int32_t ImageY = 0;
    float Pressure = 0.0f;
    uint8_t Button = 0; // 0 left, 1 right, 2 middle
    uint16_t Shift = 0;
};

// Tools and input devices (tool manager, active tool, cursors, wait cursor).
struct TShellToolSeams
{
    std::function<bool()> HasActiveTool;                      // false
    std::function<int32_t()> ActiveToolIndex;                 // -1
    std::function<int32_t()> ToolCount;                       // 0
    std::function<uint8_t()> ActiveToolFlags;                 // 0
    std::function<void(bool opening)> CommandStateChanged;
    std::function<void(TPaintForm*, bool& mayClose)> CloseQuery;
    std::function<bool()> IsIdle;                             // true
    std::function<int32_t()> GetCursor;                       // 0
    std::function<bool(int32_t index, uint16_t key, uint16_t shift)> IsTemporaryToolKey; // false
    // Selects the tool; notify false switches the change event off for the call.
    std::function<void(int32_t index, bool notify)> SelectTool;
    std::function<bool()> UpdateCursor;                       // false
    std::function<bool()> CanStartOperation;                  // false
    std::function<void(TPaintForm*, const TShellPointerInput&)> MouseDown;
    std::function<void(TPaintForm*, const TShellPointerInput&)> MouseMove;
    std::function<void(TPaintForm*, const TShellPointerInput&)> MouseUp;
    std::function<void(TPaintForm*)> MouseEnter;
    std::function<void(TPaintForm*)> MouseLeave;
    std::function<void(QWidget* target, uint16_t& key, uint16_t shift)> KeyDown;
    std::function<void(QWidget* target, uint16_t& key, uint16_t shift)> KeyUp;
    std::function<void(QWidget* target, QChar& key)> KeyPress;
    std::function<void(TPaintForm*, int32_t kind)> ViewChanged;
    std::function<void()> ResetViewRotation;                 // the rotate-view tool's SetViewAngle(0)
    std::function<void(TMainForm*)> CreateTools;              // with the context menus
    std::function<void()> CreateDevices;
    std::function<void(TPaintForm*)> SetActiveForm;
    std::function<void()> ClearActiveForm;
    std::function<void()> RegisterCursors;
    std::function<void()> BeginWaitCursor;
    std::function<void()> EndWaitCursor;
    std::function<void()> ResetWaitCursor;
    std::function<void(int16_t cursor)> SetScreenCursor;
    std::function<void(TMainForm*)> InstallToolChangedHandler;
    // Qt key to the platform's virtual-key number; without it no key reaches the tools.
    std::function<uint16_t(int qtKey, bool keypad)> VirtualKeyOf;
};

// History and event recording.
struct TShellHistorySeams
{
    std::function<TCVUndoRedoManager*(TPaintForm* owner)> CreateUndoManager;
    std::function<void(TCVUndoRedoManager*)> FreeUndoManager;
    std::function<void(TCVUndoRedoManager*, const QString& caption)> ResetUndoManager;
    std::function<TCVEventHolder*()> CreateEventHolder;
    std::function<void(TCVEventHolder*)> FreeEventHolder;
    std::function<uint8_t(TCVEventHolder*)> EventProtectionState; // 0
    std::function<TCVSelectionHolder*()> CreateSelectionHolder;
    std::function<void(TCVSelectionHolder*)> FreeSelectionHolder;
    std::function<void()> RegisterEventClasses;
    // Whether the event being played back is a new-image or load-image event.
    std::function<bool()> PlayingNewOrLoadImageEvent;         // false
};

// The session manager: application state, busy flags, active document.
struct TShellSessionSeams
{
    std::function<void(int32_t state)> SetApplicationState;
    std::function<int32_t()> ApplicationState;                 // 0
    std::function<bool()> IsPlayingEvents;                     // false
    std::function<bool()> IsToolOperationBusy;                 // false
    std::function<bool()> IsPointerDragBusy;                   // false
    std::function<void()> ResetBusyState;
    std::function<void(int32_t id)> SetActiveDocument;
    std::function<int32_t()> ActiveDocumentId;                 // -1
    std::function<void(TMainForm*)> InstallActiveDocumentHandler;
    std::function<void()> LoadSession;
    std::function<void()> SaveSession;
    std::function<void()> LoadFileMRU;
};

// Plug-in host, clipboard and document files.
struct TShellFileSeams
{
    std::function<void(TMainForm*)> InitPlugins;
    std::function<void()> UnloadPlugins;
    std::function<void(int32_t command)> BroadcastCommand;
    std::function<void(TMainForm*)> InstallColorSelectorHandler;
    std::function<void()> ClipboardStartViewer;
    std::function<void()> ClipboardStopViewer;
    std::function<void()> ClipboardClear;
    std::function<TCVPrintSettings*()> CreatePrintSettings;
    std::function<void(TCVPrintSettings*)> FreePrintSettings;
    // The main window's Save command on the window; the answer after it is
    // the window's change flags.
    std::function<void(TPaintForm*)> SaveCommand;
};

// Document operations.
struct TShellOperationSeams
{
    std::function<void(TPaintForm*, bool visible)> SetSelectionOutlineVisible;
    std::function<bool(TPaintForm*, const QString& name, TEngineColor colour)> AddBackgroundLayer;
    std::function<bool(TPaintForm*, const QString& name, int32_t width, bool intoActiveGroup, int32_t bitmapFlag,
                       uint32_t labelColour, uint8_t opacity, int32_t position, uint32_t fill, uint8_t format,
                       int32_t height)>
        AddBitmapLayer;
    std::function<QString(TPaintForm*)> GetDefaultLayerName;
    std::function<uint32_t()> TransparentFillValue;            // 0
};

// Presets and resource libraries, the paint core and the brush library.
struct TShellPresetSeams
{
    std::function<void(const QString& file)> PresetImgCacheOpen;
    std::function<void(const QString& file)> PresetImgCacheSave;
    std::function<void()> LoadImageSizePresets;
    std::function<void()> LoadPerspectiveGridPresets;
    std::function<void()> ColorManagerLoadSettings;
    std::function<void()> ColorSetLoadUserSet;
    // library: 0 papers, 1 image stamps, 2 captured tips, 3 gradients, 4 custom shapes
    std::function<void(int32_t library)> LoadPresetLibrary;
    std::function<void()> CreatePaintCore;
    std::function<void()> FreePaintCore;
    std::function<void()> LoadBrushes;
    std::function<void()> BuildStartBrushes;
    std::function<void()> SaveBrushSettingsCache;
};

// Palettes and the palette-window manager.
struct TShellPaletteSeams
{
    std::function<void(bool useStoredLayout)> CreatePalettes;
    std::function<void(bool storeLayout)> SaveAndFreePalettes;
    std::function<void()> EnableAllPalettes;
    std::function<void()> DisableAllPalettes;
    std::function<void()> FormCreated;
    std::function<void()> FormDestroyed;
    std::function<void()> AppActivated;
    std::function<void()> AppDeactivated;
    std::function<void()> RestoreTopMosts;
    std::function<void()> NormalizeTopMosts;
    // The tool palette and the tool-options page of the active tool.
    std::function<void()> SyncToolPalettes;
    std::function<void()> AttachActiveDocument;
    // Detaches layer, history, selection palettes, clears the info palette,
    // detaches the navigator, resets the brush palette's impasto lighting.
    std::function<void()> DetachDocument;
    std::function<uint32_t(int32_t index)> GetLayerColorLabel; // 0
    std::function<void(int32_t kind)> NavigatorViewChanged;
    // The navigator's zoom steps (the main window's Zoom-in and Zoom-out commands).
    std::function<void()> ZoomInCommand;
    std::function<void()> ZoomOutCommand;
};

// Dialogs and the shell's forms of later units.
struct TShellDialogSeams
{
    // The About window used as splash; it shows the status texts in its
    // label "AboutLab4".
    std::function<QWidget*(QWidget* owner)> CreateAboutForm;
    std::function<void(TMainForm*)> NewCommand;
    std::function<void(TMainForm*)> OpenCommand;
};

// The shell's later units: shortcut sets, start-up switches and DDE, single
// instance, progress display, document-window view and status bar.
struct TShellUnitSeams
{
    std::function<void(bool enabled)> SetShortcutsEnabled;
    std::function<void(int32_t index, const QString& name, std::function<void()> handler)> RegisterCustomCommand;
    std::function<void()> LoadShortcuts;
    std::function<void()> ApplyShortcutsToMainMenu;
    std::function<void()> ProcessResetSwitches;
    std::function<void()> ResetProfileIfShiftHeld;
    std::function<void()> EnableFileDrop;
    std::function<void()> DisableFileDrop;
    std::function<void(TMainForm*)> SetDDEReady;
    std::function<void(TMainForm*)> InstallDDEOpenHandler;
    std::function<void(TMainForm*)> InstallSingleInstanceReceiver;
    std::function<void()> ReleaseSingleInstanceMutex;
    std::function<void()> EnableProgress;
    std::function<void()> EndProgress;
    std::function<bool(TPaintForm*)> ProgressShownIn;          // false
    std::function<void(TPaintForm*, bool shrinkToFit)> SizeWindowToImage;
    std::function<void(TPaintForm*)> ApplyViewOptions;
    std::function<void(TPaintForm* previous, TPaintForm* created)> CopyImpastoSettings;
    std::function<void(TPaintForm*)> ShowImpastoSettings;
    std::function<void(TPaintForm*)> ShowPerspectiveGridSettings;
    std::function<void(TPaintForm*)> UpdateDocumentInfoText;
    std::function<void(TPaintForm*, int32_t x, int32_t y)> ShowPointerPosition;
    std::function<void(TPaintForm*, int32_t kind)> RefreshDocumentView;
    std::function<void(TPaintForm*, uint32_t flags, uint32_t bits)> UpdatePalettesForDocument;
};

struct TShellSeams
{
    TShellToolSeams Tools;
    TShellHistorySeams History;
    TShellSessionSeams Session;
    TShellFileSeams Files;
    TShellOperationSeams Operations;
    TShellPresetSeams Presets;
    TShellPaletteSeams Palettes;
    TShellDialogSeams Dialogs;
    TShellUnitSeams Units;
};

// The one set of seams; tests and the wiring fill it.
extern TShellSeams ShellSeams;

// Calls the hook when it is set; otherwise answers the neutral value.
template<class R, class F, class... Args>
R SeamCall(const F& hook, R neutral, Args&&... args)
{
    return hook ? R(hook(std::forward<Args>(args)...)) : neutral;
}

template<class F, class... Args>
void SeamRun(const F& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}
