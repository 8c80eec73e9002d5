#pragma once
// What the palettes that follow the active document (history, navigator,
// info) need of the main window and the document windows. Each hook stays
// empty (a neutral answer, a call that does nothing) until the shell sets it.

#include "engine/FGE_Types.h"

#include <cstdint>
#include <QString>

#include <functional>

class TCVDocumentContext;
class TCVDocumentWindowAccess;
class TFGERotableImageViewer;

struct TDocumentPaletteHooks
{
    // The window of the session's active document; nil when none.
    std::function<TCVDocumentWindowAccess*()> ActiveDocument;
    // Whether recorded events are being played back.
    std::function<bool()> PlayingEvents;
    // The main window's command bracket.
    std::function<void()> BeginCommand;
    std::function<void()> EndCommand;
    // The document window's view and palette refreshes.
    std::function<void(TCVDocumentWindowAccess* window, int32_t mode)> RefreshDocumentView;
    std::function<void(TCVDocumentWindowAccess* window, const TFGERect& rect, int32_t mode)> RefreshDocumentRect;
    std::function<void(TCVDocumentWindowAccess* window, uint8_t flags, uint8_t detail)> UpdatePalettesForDocument;
    // The window's image view and the operations' document context.
    std::function<TFGERotableImageViewer*(TCVDocumentWindowAccess* window)> Viewer;
    std::function<TCVDocumentContext*(TCVDocumentWindowAccess* window)> Context;
    std::function<void(TCVDocumentWindowAccess* window, bool visible)> SetSelectionOutlineVisible;
    // The zoom of a window: with the zoom tool's resize-window option, or
    // with or without sizing the window to the image.
    std::function<void(TCVDocumentWindowAccess* window, float scale)> ApplyZoomToolScale;
    std::function<void(TCVDocumentWindowAccess* window, bool resizeWindow, float scale)> SetDocumentZoom;
    // The document window's own zoom edit.
    std::function<void(TCVDocumentWindowAccess* window)> UpdateZoomEdit;
    // A maximised or minimised window back to normal, then sized to show the
    // whole image (at scale 1 or the largest scale that fits).
    std::function<void(TCVDocumentWindowAccess* window)> FitDocumentWindow;
    // Whether a tool's pointer action runs.
    std::function<bool()> PointerActionRunning;
    // Whether any document window is open.
    std::function<bool()> HasDocumentWindows;
    // The main window's custom keyboard command of the given number.
    std::function<void(int32_t index, const QString& name, std::function<void()> handler)> RegisterCustomCommand;
};

extern TDocumentPaletteHooks DocumentPaletteHooks;

// Runs the hook when it is set.
template <class F, class... Args>
void RunDocumentPaletteHook(const F& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

class QDialog;
class QKeyEvent;
class QMenu;
class QWidget;

// The pop-up menu of a palette with its one item "MenuPaletteOptions"
// (running options); the items are enabled only while no events play back.
QMenu* CreatePaletteOptionsMenu(QWidget* owner, const QString& name, std::function<void()> options);
// An options dialog closes with OK on Enter and Cancel on Esc; true when the
// key was one of them.
bool CloseDialogOnEnterOrEscape(QDialog* dialog, QKeyEvent* event);

// FormatFloat("0.##", value) with the locale's decimal separator.
QString FormatFloatTwoPlaces(double value);
