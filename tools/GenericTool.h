#pragma once

// The base class of every tool, and the input record its pointer operations
// receive. The base implements every operation as an empty action or a
// neutral answer, so a tool overrides only what it needs.

#include "engine/FGE_Layers.h"

#include <QChar>
#include <QImage>
#include <QString>

#include <cstdint>

class QMenu;
class TGenericXMLParserUTF8;
class TCVDocumentWindow;
struct TCVToolDescription;

// A cursor id of the cursor registry (0 the default arrow).
using TCursor = int16_t;

// Tool flag bits.
enum : uint8_t {
    tfResettable = 1,  // the options bar's reset commands apply
    tfShortcut = 2,    // listed in the keyboard-shortcut editor
    tfRotatedView = 4, // the view may stay rotated while the tool is active
};

// Shift set of the tools: ssShift 1, ssAlt 2, ssCtrl 4 (engine/FGE_Layers.h),
// and ssLeft 8, which every pointer sample carries and no key does. Tests on
// it compare the whole value.
using TCVShiftSet = uint16_t;

// One pointer sample as the tools see it. Owned by the input-controller
// manager and reused for every sample: a tool copies what it keeps.
#pragma pack(push, 1)
struct TCVToolInput
{
    int32_t ViewX = 0;  // client pixels of the document view
    int32_t ViewY = 0;
    int32_t ImageX = 0; // image pixels
    int32_t ImageY = 0;
    float Pressure = 0.0f; // calibrated, 0 to 1
    uint8_t Button = 0;    // 0 left or pen tip, 1 right or barrel button, 2 middle
    TCVShiftSet Shift = 0;
};
#pragma pack(pop)
static_assert(sizeof(TCVToolInput) == 23);

// Button and modifier codes differ between the tool input (buttons 0 left,
// 1 right, 2 middle; modifiers 1 Shift, 2 Alt, 4 Ctrl) and the recorded
// pointer and key events (buttons 0 left, 1 middle, 2 right; modifiers 1 Ctrl,
// 2 Alt, 4 Shift). These are the only conversions between the two.
// A tool button other than 0..2 gives 0; an event button other than 1 or 2 gives 0.
uint8_t ToolButtonToEventButton(uint8_t button);
uint8_t EventButtonToToolButton(uint8_t button);
// Only the Shift, Alt and Ctrl bits count; the pointer bit 8 is not carried.
uint8_t ShiftToEventModifiers(TCVShiftSet shift);
TCVShiftSet EventModifiersToShift(uint8_t modifiers);

// Edge length of a tool icon in pixels.
inline constexpr int32_t ToolIconSize = 24;

// The tool icon with the given bitmap number (the icon column of the tool
// table); a null image for a number the program has no icon for.
QImage LoadToolIcon(int32_t bitmap);

class TCVGenericTool
{
public:
    TCVGenericTool();
    virtual ~TCVGenericTool();
    TCVGenericTool(const TCVGenericTool&) = delete;
    TCVGenericTool& operator=(const TCVGenericTool&) = delete;

    // Display name (translated German text) and internal name (never
    // translated: the session section, the "ActiveTool" value and, through
    // its hash, the tool's keyboard shortcut).
    const QString& Caption() const { return FCaption; }
    const QString& ToolName() const { return FToolName; }
    // The icon shown at the left of the options bar.
    const QImage& Icon() const { return FIcon; }
    // Chooses the tool's page of the options bar.
    int32_t ToolId() const { return FToolId; }
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* menu) { FPopupMenu = menu; }
    uint8_t Flags() const { return FFlags; }

    virtual void MouseDown(TCVDocumentWindow* window, const TCVToolInput& input);
    virtual void MouseMove(TCVDocumentWindow* window, const TCVToolInput& input);
    virtual void MouseUp(TCVDocumentWindow* window, const TCVToolInput& input);
    virtual void MouseEnter(TCVDocumentWindow* window);
    virtual void MouseLeave(TCVDocumentWindow* window);
    virtual void KeyDown(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift);
    virtual void KeyUp(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift);
    virtual void KeyPress(TCVDocumentWindow* window, QChar& key);
    virtual void Activate(TCVDocumentWindow* window);
    virtual void Deactivate(TCVDocumentWindow* window);
    // The base lets the window close.
    virtual void CloseQuery(TCVDocumentWindow* window, bool& canClose);
    virtual void DocumentChanged(TCVDocumentWindow* oldWindow, TCVDocumentWindow* newWindow);
    // kind: 0 view resized, 1 zoom changed, 2 document or view changed, 3 scrolled.
    virtual void ViewChanged(TCVDocumentWindow* window, int32_t kind);
    // True when a user command opens at the first level, false when the last closes.
    virtual void CommandStateChanged(bool active);
    virtual TCursor GetCursor();
    virtual void ResetSettings();
    virtual bool CanAct();
    // The active document needs 3 bytes a pixel of free engine memory
    // (CheckMemoryForCommand kind 5); when they are not there the
    // out-of-memory message is shown and false returned.
    virtual bool CheckMemory();
    virtual void RecordStrokeStart();
    virtual void RecordStrokeEnd();
    // False while a tool operation is busy.
    virtual bool AllowsWindowChange();
    virtual bool IsTemporaryKey(uint16_t& key, TCVShiftSet shift);
    virtual void SaveSettings(TGenericXMLParserUTF8& writer);
    virtual void LoadSettings(TGenericXMLParserUTF8& reader);

protected:
    // Takes the caption (translated), internal name, tool id, flags and icon
    // of the tool's row of the tool table.
    void SetDescription(const TCVToolDescription& description);

    QString FCaption;
    QString FToolName;
    QImage FIcon;
    int32_t FToolId = 0;
    QMenu* FPopupMenu = nullptr;
    uint8_t FFlags = tfShortcut;
};
