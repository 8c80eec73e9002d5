#pragma once

// The preset commands of the resource pickers (captured tips, image stamps,
// papers, gradients): capture from the selection, open as a new document,
// save, rename, delete and import, and the gradient map. The brushes palette
// and the tools palette run them from their pickers' menus inside the
// command bracket; the replays of the recorded events run the document ones
// without it.

#include "foundation/ui/MessageDialogs.h"

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;
class TCVDocumentContext;
class TCVDocumentWindowAccess;
class TCVGenericPresetLibrary;

// The kinds; 0 to 2 are also the edit-preset kinds of the events.
enum TPresetCommandKind : int32_t {
    pckCaptured = 0,
    pckImageStamp = 1,
    pckPaper = 2,
    pckGradient = 3,
    pckCustomShape = 4,
};

struct TPresetDocument
{
    TCVDocumentWindowAccess* Window = nullptr;
    TCVDocumentContext* Context = nullptr;
    explicit operator bool() const { return Window != nullptr && Context != nullptr; }
};

// What the commands need of the shell and of dialogs built elsewhere. Each
// entry stays empty (neutral answer, nothing done) until the shell sets it;
// the message, name and file entries fall back to the program's own forms.
struct TPresetCommandServices
{
    // The active document window and its layer context (empty: none).
    std::function<TPresetDocument()> ActiveDocument;
    std::function<void()> BeginCommand;
    std::function<void()> EndCommand;
    std::function<void()> BeginWaitCursor;
    std::function<void()> EndWaitCursor;
    // Recorded events are being played back.
    std::function<bool()> PlayingEvents;
    // Lets pending window messages be processed (after a file dialog).
    std::function<void()> ProcessMessages;
    // MessageDlg and InputQueryTrimmed of the program.
    std::function<int32_t(const QString& text, uint8_t kind, TMsgDlgButtons buttons)> MessageDlg;
    std::function<bool(const QString& caption, const QString& prompt, QString& text)> InputQueryTrimmed;
    // The open and save dialogs by their name ("CapturedImportDialog",
    // "BrushExportDialog"...): true with the chosen file.
    std::function<bool(const QString& dialog, QString& fileName)> OpenFileDialog;
    std::function<bool(const QString& dialog, QString& fileName)> SaveFileDialog;
    // A new document window (untitled name, resolution 72, white paper, first
    // step "Neu") of width x height with a background layer in the paper
    // colour, or a transparent layer.
    std::function<TPresetDocument(int32_t width, int32_t height, bool transparentLayer)> CreateDocument;
    std::function<void(TCVDocumentWindowAccess* window)> ClearModified;
    std::function<void(TCVDocumentWindowAccess* window, uint8_t bits)> MarkModified;
    std::function<void(TCVDocumentWindowAccess* window, int32_t mode)> RefreshView;
    std::function<void(TCVDocumentWindowAccess* window, uint8_t flags, uint8_t detail)> UpdatePalettes;

    // Seams for units that are not part of this tree yet; empty until their
    // owners set them:
    // the misc-task event (task, argument) -- nothing is recorded;
    std::function<void(uint8_t task, int32_t argument)> RecordMiscTaskEvent;
    // the preset manager of a kind (1 brushes, 2 papers, 3 image stamps,
    // 4 captured tips, 5 gradients, 7 custom shapes) -- nothing opens;
    std::function<void(int32_t kind)> ShowPresetManagerForm;
    // the brush variant editor, applied to the brush library on OK;
    std::function<void(QWidget* owner)> EditBrushVariant;
    // the add-to-custom-palette dialog in its first mode.
    std::function<void(QWidget* owner)> AddVariantToCustomPalette;
};
extern TPresetCommandServices PresetCommandServices;

// The service calls with their fallbacks.
int32_t PresetMessage(const QString& text, uint8_t kind, TMsgDlgButtons buttons);
void PresetWarning(const QString& text);
void PresetError(const QString& text);
bool PresetAsk(const QString& text);
bool PresetAskName(const QString& caption, QString& name);
// The open (or save) dialog of the name; without the service a plain file dialog.
bool PresetFileDialog(bool save, const QString& dialog, QString& fileName);
TPresetDocument ActivePresetDocument();

// A name typed for a variant, category or preset: not empty, not "." or
// "..", no control characters, at most 255 bytes of UTF-8.
bool IsAcceptableName(const QString& name);
// A name typed for an item of a library file: acceptable as above and short
// enough for the file's name field (254 characters), so it is never cut.
bool IsAcceptablePresetName(const QString& name);

// The library of a kind (nil when it does not exist).
TCVGenericPresetLibrary* PresetLibraryOf(TPresetCommandKind kind);
// Whether the paint core's current category has the key.
bool IsCurrentBrushCategory(const char* key);

// Runs body inside the command bracket; an exception goes to the command
// error dialog.
void RunBracketed(const std::function<void()>& body);
// The same between BeginWaitCursor and EndWaitCursor (no bracket).
void RunWithWaitCursor(const std::function<void()>& body);

// The commands of a kind (Algorithms of the resource pickers). They assume
// the bracket is open.
void CapturePreset(TPresetCommandKind kind);
// Refill runs after a successful rename.
void RenamePreset(TPresetCommandKind kind, int32_t index, const std::function<void()>& refill);
void DeletePreset(TPresetCommandKind kind, int32_t index);
void ImportPreset(TPresetCommandKind kind);
// Gradients and papers.
void SavePreset(TPresetCommandKind kind);
// Captured tips, image stamps and papers; while events play back the
// pixels come from the playback data.
void OpenPresetAsDocument(TPresetCommandKind kind);
// The gradient map of the layer at the index with the active gradient (the
// playback data's while events play back).
void ApplyGradientToLayer(int32_t layerIndex);

class TCVDocumentContext;

// Records a preset-info event naming the active item of the kind (0 captured
// tip, 1 image stamp, 2 paper) and an edit-preset event of the kind.
void RecordEditPresetEvents(int32_t kind);
// False without a selection; false after the too-large warning when its
// bounds are 256 pixels or more wide or high; true otherwise.
bool CheckSelectionForCapture(const TCVDocumentContext* document);
