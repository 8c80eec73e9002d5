#pragma once

// Calls of the shell into other subsystems: the tools and input devices,
// history and event recording, the plug-in host and document files, the
// document operations, presets, palettes, dialogs, the paint core, and the
// shell's own later units (session, shortcut sets, single instance, start-up
// switches, document-window view). Each call is a hook named after the
// routine it stands for; a hook stays empty, and the call does nothing (or
// gives the neutral answer written beside it), until the owning subsystem is
// wired in. InstallShellWiring (ShellWiring.h) fills the hooks of the
// subsystems the program has; the document window reaches the tool manager,
// the history and the layer operations directly.

#include "foundation/ColorConversionLib.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QAction;
class QMenu;
class QWidget;
class TMainForm;
class TPaintForm;
class TCVUndoRedoManager;
class TCVEventHolder;
class TCVSelectionHolder;
struct TCVPrintSettings;
struct TFGEPerspectiveGridValues;

// Tools and input devices (tool manager, active tool, cursors, wait cursor).
struct TShellToolSeams
{
    std::function<bool()> HasActiveTool;                      // false
    std::function<int32_t()> ActiveToolIndex;                 // -1
    std::function<uint8_t()> ActiveToolFlags;                 // 0
    std::function<void(bool opening)> CommandStateChanged;
    std::function<void(TPaintForm*, bool& mayClose)> CloseQuery;
    std::function<bool()> IsIdle;                             // true
    std::function<int32_t()> GetCursor;                       // 0
    std::function<bool()> UpdateCursor;                       // false
    std::function<void(TPaintForm*)> MouseEnter;
    std::function<void(TPaintForm*)> MouseLeave;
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
    // The composite colour under an image point (false when none was read).
    std::function<bool(TPaintForm*, int32_t x, int32_t y, uint8_t& red, uint8_t& green, uint8_t& blue)>
        PickCompositeColor;
};

// History and event recording.
struct TShellHistorySeams
{
    std::function<TCVEventHolder*()> CreateEventHolder;
    std::function<void(TCVEventHolder*)> FreeEventHolder;
    std::function<uint8_t(TCVEventHolder*)> EventProtectionState; // 0
    std::function<void()> RegisterEventClasses;
    // Whether the event being played back is a new-image or load-image event.
    std::function<bool()> PlayingNewOrLoadImageEvent;         // false
    // Plays an event file that came from outside (command line, second
    // start, dropped); playback asks the user first. Empty until the event
    // player is wired: such files are then not played.
    std::function<void(const QString& fileName)> PlayEventFile;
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
    // The main window's Save command on the window; the answer after it is
    // the window's change flags.
    std::function<void(TPaintForm*)> SaveCommand;
    // Document files through the plug-in host: true when done.
    std::function<bool(const QString& fileName)> OpenImageFile;              // false
    std::function<bool(TPaintForm*, const QString& fileName)> SaveImageFile; // false
    // The document save dialog's filter ("description|*.a;*.b|..."), filled
    // by the plug-in host.
    std::function<QString()> SaveDialogFilter;                               // empty
    // The document open dialog's filter, the all-formats entry first.
    std::function<QString()> OpenDialogFilter;                               // empty
    // Runs the document open dialog in the start folder; false when cancelled.
    std::function<bool(QStringList& fileNames, const QString& folder)> RunOpenDialog;
    // Runs the document save dialog with the name, filter index and start
    // folder; false when cancelled (a file dialog of the platform by default).
    std::function<bool(QString& fileName, int32_t filterIndex, const QString& folder)> RunSaveDialog;
};

// Document operations.
struct TShellOperationSeams
{
    std::function<void(TPaintForm*, bool visible)> SetSelectionOutlineVisible;
    std::function<uint32_t()> TransparentFillValue;            // 0
};

// Presets and resource libraries, the paint core and the brush library.
struct TShellPresetSeams
{
    std::function<void(const QString& file)> PresetImgCacheOpen;
    std::function<void(const QString& file)> PresetImgCacheSave;
    std::function<void()> LoadImageSizePresets;
    std::function<void()> LoadPerspectiveGridPresets;
    // The perspective-grid presets' current values (a new grid overlay's own
    // values when empty) and their storing.
    std::function<TFGEPerspectiveGridValues()> PerspectiveGridValues;
    std::function<void(const TFGEPerspectiveGridValues& values)> StorePerspectiveGridValues;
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
    // The tool-options bar after the tools read their session settings.
    std::function<void()> SyncToolPropertiesPalette;
    std::function<void()> AttachActiveDocument;
    // Detaches layer, history, selection palettes, clears the info palette,
    // detaches the navigator, resets the brush palette's impasto lighting.
    std::function<void()> DetachDocument;
    std::function<uint32_t(int32_t index)> GetLayerColorLabel; // 0
    std::function<void(int32_t kind)> NavigatorViewChanged;
    // The brush palette's impasto lighting: the two light values and
    // coefficients 1, 2 and 3 of a document's relief lighting.
    std::function<void(float light0, float light1, float coefficient1, float coefficient2, float coefficient3)>
        SetImpastoLighting;
    // The visible palette docks move the edges of the main window's free
    // client area (left, top, right, bottom); nothing when empty.
    std::function<void(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom)> ApplyDockOffsets;
    // The navigator's zoom steps (the main window's Zoom-in and Zoom-out commands).
    std::function<void()> ZoomInCommand;
    std::function<void()> ZoomOutCommand;
    // The navigator's fit-to-window, 100 % and print-size buttons.
    std::function<void()> FitToWindow;
    std::function<void()> ActualPixels;
    std::function<void()> ZoomToPrintSize;
    // The history palette's one-step-back and one-step-forward buttons.
    std::function<void()> HistoryStepBack;
    std::function<void()> HistoryStepForward;
    // What a document change tells the palettes (rebuild: rebuild the list).
    std::function<void(bool rebuild)> LayerPaletteDocumentChanged;
    std::function<void(bool rebuild)> HistoryPaletteDocumentChanged;
    std::function<void(bool rebuild)> SelectionPaletteDocumentChanged;
    std::function<void()> NavigatorRebuildPreview;
    // The info palette's image size, pointer position and colour under it.
    std::function<void(int32_t width, int32_t height, bool known, int32_t resolution)> InfoShowImageSize;
    std::function<void(int32_t x, int32_t y, bool inside)> InfoShowCursorPosition;
    std::function<void(uint8_t red, uint8_t green, uint8_t blue, bool read)> InfoShowColorValues;
    // The dropper menu's items (MenuDropperPixelItemClick): the tool-options
    // bar's dropper mode box gets the item (0 one pixel, 1 3 x 3, 2 5 x 5) and
    // its change handler runs; nothing without the bar.
    std::function<void(int32_t item)> DropperModeItemClick;
};

// Dialogs and the shell's forms of later units.
struct TShellDialogSeams
{
    // The About window used as splash; it shows the status texts in its
    // label "AboutLab4".
    std::function<QWidget*(QWidget* owner)> CreateAboutForm;
    // The Help menu's About command: the About window, modal.
    std::function<void(TMainForm*)> AboutCommand;
    std::function<void(TMainForm*)> NewCommand;
    std::function<void(TMainForm*)> OpenCommand;
    // The add-guide dialog: false when cancelled (and when empty); on OK the
    // guide's position in image pixels and its kind.
    std::function<bool(TMainForm*, int32_t& position, uint8_t& kind)> AddGuideDialog;
    // The Edit menu's Preferences command (the dialog, applied after OK) and
    // preset manager command (the manager on the brush variants).
    std::function<void(TMainForm*)> PreferencesCommand;
    std::function<void(TMainForm*)> PresetManagerCommand;
};

// The shell's later units: shortcut sets, start-up switches and DDE, single
// instance, progress display, document-window view and status bar.
struct TShellUnitSeams
{
    std::function<void(bool enabled)> SetShortcutsEnabled;
    std::function<void(int32_t index, const QString& name, std::function<void()> handler)> RegisterCustomCommand;
    std::function<void()> LoadShortcuts;
    std::function<void()> ApplyShortcutsToMainMenu;
    // The Edit menu's keyboard-shortcut editor command.
    std::function<void(TMainForm*)> ShortcutEditorCommand;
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
    std::function<void(TPaintForm* previous, TPaintForm* created)> CopyImpastoSettings;
    std::function<void(TPaintForm*)> ShowImpastoSettings;
    std::function<void(TPaintForm*)> ShowPerspectiveGridSettings;
    // The help file's contents and index pages.
    std::function<void(const QString& file)> ShowHelpContents;
    std::function<void(const QString& file)> ShowHelpIndex;
};

// What the menus ask of other subsystems when they open (menu state rules).
struct TShellMenuStateSeams
{
    // TCVEventManager.ActiveEventsLocked and .HasSavableEvents for the active document.
    std::function<bool()> ActiveEventsLocked;                 // false
    std::function<bool()> HasSavableEvents;                   // false
    // The internal clipboard holds content.
    std::function<bool()> ClipboardHasContent;                // false
    // The palette manager's entries of the Window menu.
    std::function<void(QAction* windowMenu)> UpdateWindowMenu;
    // The clone source's window (the active document window when none).
    std::function<TPaintForm*()> CloneSourceForm;             // the active window
    std::function<void(TPaintForm*)> SetCloneSourceForm;
    // The tool-options palette: whether the button of the shape (0 line ..
    // 5 custom) is down, -1 without the palette; the dropper mode box's item,
    // -1 without the palette.
    std::function<int32_t(int32_t shape)> ShapeButtonDown;    // -1
    std::function<int32_t()> DropperModeIndex;                // -1
    // The brush library's current category: variant names, the active one,
    // and choosing one (MenuBrushToolPopupClick).
    std::function<QStringList()> BrushVariantNames;           // empty
    std::function<int32_t()> ActiveBrushVariant;              // -1
    std::function<void(int32_t index)> SelectBrushVariant;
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
    TShellMenuStateSeams MenuState;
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
