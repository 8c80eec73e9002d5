#pragma once
// What the selection-tool tests share: the tool window with a layer, the
// warning switched off (or counted), and reading the selection back.

#include "ToolWindowFake.h"
#include "support/ModalDriver.h"

#include "engine/AreaIteratorLib.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Selection.h"
#include "engine/FGE_Utils.h"
#include "foundation/PreferencesManager.h"
#include "history/UndoRedoManager.h"
#include "operations/SelectionLib.h"

#include <QCheckBox>

struct SelectionToolSetup
{
    TCVPreferencesManager Preferences;
    FakeHost Host;
    ToolDocumentWindow Window;
    int Warnings = 0;

    SelectionToolSetup()
    {
        PreferencesManager = &Preferences;
        Preferences.GetPreferences()->HideNoneSelectedWarning = true;
        Host.Window = &Window;
        SetToolHost(&Host);
    }
    ~SelectionToolSetup()
    {
        // The manager saves its preferences when it goes: leave the default behind.
        Preferences.GetPreferences()->HideNoneSelectedWarning = TCVPreferences().HideNoneSelectedWarning;
        SetToolHost(nullptr);
        PreferencesManager = nullptr;
    }

    TFGESelection* Selection() { return &Window.View->Sel; }
    bool Selected() { return Selection()->HasSelection(); }
    TFGERect Bounds() { return RoundedSelectionBounds(Selection()); }
    // The mask value at an image point (0 outside the selection).
    uint8_t At(int32_t x, int32_t y)
    {
        if (!Selected())
            return 0;
        const TFGERect b = Bounds();
        if (x < b.Left || y < b.Top || x >= b.Right || y >= b.Bottom)
            return 0;
        uint8_t value = 0;
        ReadBitmapPixel(x - b.Left, y - b.Top, Selection()->Mask(), &value);
        return value;
    }
    void Select(const TFGERect& rect, uint8_t coverage = 255)
    {
        TCVDocumentContext c = Window.Context();
        SetSelectionRect(&c, rect, coverage);
    }
    int32_t Steps() { return Window.Manager.StepCount(); }
    const TCVHistoryItem* LastStep() { return Window.Manager.GetStep(Steps() - 1); }
    bool Redo()
    {
        TCVChangedArea area;
        return Window.Manager.Redo(area);
    }
    // Runs the action with the warning switched on, counting the warnings shown.
    template <class Action>
    void CountingWarnings(Action action)
    {
        Preferences.GetPreferences()->HideNoneSelectedWarning = false;
        DriveModal(
            [this](QWidget* modal) {
                ++Warnings;
                SendKey(modal, Qt::Key_Return);
            },
            [&] {
                action();
                return 0;
            });
        Preferences.GetPreferences()->HideNoneSelectedWarning = true;
    }
};

inline TCVToolInput ShiftedInput(int32_t x, int32_t y, TCVShiftSet shift)
{
    TCVToolInput input = ImageInput(x, y);
    input.Shift = shift;
    return input;
}

inline uint8_t MaskAt(TFGEBitmap* mask, int32_t x, int32_t y)
{
    uint8_t value = 0;
    ReadBitmapPixel(x, y, mask, &value);
    return value;
}
