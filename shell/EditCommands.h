#pragma once

// The Edit and Image menu commands on the selection and the program's
// clipboard (Crop, Cut, Copy, Copy Merged, Paste, Delete, Clone Image), the
// Layer menu's merge, flatten and impasto-removal commands, and the wiring
// of the clipboard manager into the shell. Each command acts on the active
// document window and does nothing without one; the menu runs it in the
// main window's command bracket, which reports what it raises.

#include <QString>

#include <cstdint>
#include <functional>

class TMainForm;
class TPaintForm;

// Where these commands reach subsystems that are wired later. Each empty
// entry does nothing.
struct TEditCommandServices
{
    // The MiscTask event of a clipboard command (2 crop, 3 copy, 4 cut,
    // 5 delete, 6 copy merged, 7 paste, 8 clone image).
    std::function<void(uint8_t task)> RecordMiscTaskEvent;
    // The layer-task event of a layer command (12 flatten, 13 merge down or
    // merge group with the layer index, 14 merge visible, 18 impasto removal
    // with the layer index and whether it was baked).
    std::function<void(uint8_t task, int32_t arg1, int32_t arg2)> RecordLayerTaskEvent;
    // The colour palette shows the colour manager's colours again.
    std::function<void()> UpdateColorPalette;
};

extern TEditCommandServices EditCommandServices;

// MiscTask numbers.
inline constexpr uint8_t kMiscTaskCrop = 2;
inline constexpr uint8_t kMiscTaskCopy = 3;
inline constexpr uint8_t kMiscTaskCut = 4;
inline constexpr uint8_t kMiscTaskDelete = 5;
inline constexpr uint8_t kMiscTaskCopyMerged = 6;
inline constexpr uint8_t kMiscTaskPaste = 7;
inline constexpr uint8_t kMiscTaskCloneImage = 8;

void CropImageCommand();
void CopyCommand();
void CutCommand();
void ClearCommand();
void CopyMergedCommand();
void PasteCommand();
void CloneImageCommand();

// The routines behind them: the selected pixels of the active layer, or of
// the composite, into the clipboard; a new layer from the clipboard (true
// when one was made).
void CopyLayerSelection(TPaintForm* Form);
void CopyMergedToClipboard(TPaintForm* Form);
bool PasteFromClipboard(TPaintForm* Form);

// The Layer menu's commands on the active document window.
void FlattenImageCommand();
// A group merges its children, any other layer merges into the one below.
void MergeDownCommand(int32_t Index);
void MergeVisibleCommand();
// Removes the relief data of the layer at Index, baking its lighting into
// the colour pixels first with Apply.
void RemoveImpastoCommand(int32_t Index, bool Apply);
// Asks whether the impasto should be applied first, then removes it from
// the active layer.
void RemoveImpastoEffectCommand();
// The purge commands' warning question ("cannot be undone, go on?"); true
// for Yes.
bool ConfirmPurge();
// Empties the program's clipboard after a warning question.
void PurgeClipboardCommand();

// Wires the clipboard manager into the shell's seams.
void InstallEditCommands();
// Connects the menu items to the commands.
void ConnectEditCommands(TMainForm* form);
