/*
 * Fills the translated choice lists of the brush controls and handles two steps around brush
 * presets: recording an edit in the history and checking a selection before it is captured. The
 * order of each list is a contract, because the palette uses positions in it as stored values. The
 * functions keep no state of their own; submethods and preset names are read from the paint core
 * and the preset libraries at the time of the call.
 */
#include "palettes/BrushPaletteFrameHelper.h"

#include "CVControls/CVResourceBtn.h"
#include "engine/FGE_Types.h"
#include "history/EventEditPresetEvent.h"
#include "history/EventManager.h"
#include "history/EventPresetInfoEvent.h"
#include "operations/SelectionLib.h"
#include "palettes/PresetCommandsLib.h"
#include "presets/GenericPresetLib.h"
#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore.h"

void ListBrushProfileNames(QStringList& list)
{
    list.clear();
    for (const char* name : {"Spitzes Profil", "Mattes Profil", "Lineares Profil", "Aquarellprofil", "1-Pixel-Rand"})
        list.append(TranslateText(QString::fromUtf8(name)));
}

QStringList InputControllerNames()
{
    QStringList list;
    for (const char* name :
         {"Ohne", "Druck", "Zufall", "Richtung", "Sequenz", "Geschwindigkeit", "Steigern", "Schrumpfen"})
        list.append(TranslateText(QString::fromUtf8(name)));
    return list;
}

void InitInputControllerButton(TCVCustomResourceBtn& button, const TCVPresetImageList* images)
{
    button.SetListImageList(images);
    button.SetListViewCursor(Qt::OpenHandCursor);
    button.SetItems(InputControllerNames());
    button.SetActiveItem(0);
}

bool ListMethodSubmethods(int32_t methodIndex, QStringList* list)
{
    if (list == nullptr || PaintCore == nullptr || methodIndex < 0 || methodIndex >= PaintCore->GetMethodCount())
        return false;
    GetSubmethodCaptions(*PaintCore->Methods[static_cast<size_t>(methodIndex)], *list);
    return true;
}

int32_t CloneColorModeToIndex(int32_t value)
{
    return value >= 0 && value <= 2 ? value : 3;
}

void RecordEditPresetEvents(int32_t kind)
{
    // Indexed by kind, so the order must agree with kinds 0 to 2. Kind 1 gives pkImageStamp; kind
    // 5 fails the range test and is recorded as pkNone with an empty name.
    static const uint8_t presetKinds[] = {pkCapturedTip, pkImageStamp, pkPaper};
    const uint8_t presetKind = kind >= 0 && kind <= 2 ? presetKinds[kind] : pkNone;
    const TCVGenericPresetLibrary* library =
        kind >= 0 && kind <= 2 ? PresetLibraryOf(static_cast<TPresetCommandKind>(kind)) : nullptr;
    const TCVPresetItem* item = library != nullptr ? library->GetActiveItemRecord() : nullptr;
    TCVPresetInfoEvent info;
    info.SetPresetName(presetKind, item != nullptr ? item->Name : QString());
    TCVEditPresetEvent edit;
    edit.SetAction(static_cast<uint8_t>(kind));
    // The info event goes first, so the preset's name stands in the history before the edit it
    // belongs to.
    RecordEvent(&info);
    RecordEvent(&edit);
}

bool CheckSelectionForCapture(const TCVDocumentContext* document)
{
    if (document == nullptr || !HasSelection(document))
        return false;
    TFGERect bounds;
    GetSelectionBounds(document, bounds);
    // A side may have at most 255 pixels: Left 10 with Right 265 passes, Right 266 makes 256 and
    // is refused.
    if (bounds.Right - bounds.Left >= 256 || bounds.Bottom - bounds.Top >= 256) {
        PresetWarning(TranslateText(
            QStringLiteral("Der ausgewählte Bereich ist zu groß um als Vorgabe aufgenommen zu werden.")));
        return false;
    }
    return true;
}
