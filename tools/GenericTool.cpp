/*
 * Supplies the neutral behaviour that tools inherit, together with the translation of button and
 * modifier codes between tool input and recorded events. A derived constructor passes its row of
 * the tool table to SetDescription, which replaces the placeholder caption and name and loads the
 * icon. From then on the virtual methods can be overridden one at a time: those left alone do
 * nothing or give a fixed answer, apart from the two that ask about the busy state and free
 * memory.
 */
#include "tools/GenericTool.h"

#include "foundation/LanguageManager.h"
#include "operations/PaintFormHelper.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"

QImage LoadToolIcon(int32_t bitmap)
{
    // The icons are built into the library from resources/toolicons, one XPM
    // file a bitmap number.
    QImage icon(QStringLiteral(":/toolicons/%1.xpm").arg(bitmap), "XPM");
    if (icon.isNull())
        return {};
    return icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Button 0 keeps its code while 1 and 2 trade places, so applying the function twice gives back
// the starting button for 0 to 2.
uint8_t ToolButtonToEventButton(uint8_t button)
{
    switch (button) {
    case 1: return 2;
    case 2: return 1;
    default: return 0;
    }
}

// The swap of middle and right is its own inverse.
uint8_t EventButtonToToolButton(uint8_t button) { return ToolButtonToEventButton(button); }

// Shift and Ctrl trade bit positions and Alt keeps its own: Ctrl+Alt, 4 + 2 = 6, becomes 1 + 2 =
// 3.
uint8_t ShiftToEventModifiers(TCVShiftSet shift)
{
    uint8_t modifiers = 0;
    if (shift & ssCtrl)
        modifiers |= 1;
    if (shift & ssAlt)
        modifiers |= 2;
    if (shift & ssShift)
        modifiers |= 4;
    return modifiers;
}

TCVShiftSet EventModifiersToShift(uint8_t modifiers)
{
    // Built up from 0, so ssLeft is absent from the result; a caller making a pointer sample has
    // to add it, because tests on the shift set compare the whole value.
    TCVShiftSet shift = 0;
    if (modifiers & 1)
        shift |= ssCtrl;
    if (modifiers & 2)
        shift |= ssAlt;
    if (modifiers & 4)
        shift |= ssShift;
    return shift;
}

TCVGenericTool::TCVGenericTool()
    : FCaption(QStringLiteral("Generic-Tool"))
    , FToolName(QStringLiteral("No-ID"))
{
}

TCVGenericTool::~TCVGenericTool() = default;

// Both strings are converted into QString members, so the tool keeps no pointer into the
// description.
void TCVGenericTool::SetDescription(const TCVToolDescription& description)
{
    FCaption = TranslateText(QString::fromUtf8(description.Caption));
    FToolName = QString::fromLatin1(description.ToolName);
    FToolId = description.ToolId;
    FFlags = description.Flags;
    FIcon = LoadToolIcon(description.IconId);
}

void TCVGenericTool::MouseDown(TCVDocumentWindow*, const TCVToolInput&) {}
void TCVGenericTool::MouseMove(TCVDocumentWindow*, const TCVToolInput&) {}
void TCVGenericTool::MouseUp(TCVDocumentWindow*, const TCVToolInput&) {}
void TCVGenericTool::MouseEnter(TCVDocumentWindow*) {}
void TCVGenericTool::MouseLeave(TCVDocumentWindow*) {}
void TCVGenericTool::KeyDown(TCVDocumentWindow*, uint16_t&, TCVShiftSet) {}
void TCVGenericTool::KeyUp(TCVDocumentWindow*, uint16_t&, TCVShiftSet) {}
void TCVGenericTool::KeyPress(TCVDocumentWindow*, QChar&) {}
void TCVGenericTool::Activate(TCVDocumentWindow*) {}
void TCVGenericTool::Deactivate(TCVDocumentWindow*) {}
// Overwrites whatever the caller put in canClose, so an override that refuses must set it to false
// after any call to this version.
void TCVGenericTool::CloseQuery(TCVDocumentWindow*, bool& canClose) { canClose = true; }
void TCVGenericTool::DocumentChanged(TCVDocumentWindow*, TCVDocumentWindow*) {}
void TCVGenericTool::ViewChanged(TCVDocumentWindow*, int32_t) {}
void TCVGenericTool::CommandStateChanged(bool) {}
TCursor TCVGenericTool::GetCursor() { return 0; }
void TCVGenericTool::ResetSettings() {}
bool TCVGenericTool::CanAct() { return false; }

bool TCVGenericTool::CheckMemory()
{
    // Three bytes a pixel of the active document.
    return CheckMemoryForCommand(5, 0);
}

void TCVGenericTool::RecordStrokeStart() {}
void TCVGenericTool::RecordStrokeEnd() {}
bool TCVGenericTool::AllowsWindowChange() { return !IsToolBusy(); }
bool TCVGenericTool::IsTemporaryKey(uint16_t&, TCVShiftSet) { return false; }
void TCVGenericTool::SaveSettings(TGenericXMLParserUTF8&) {}
void TCVGenericTool::LoadSettings(TGenericXMLParserUTF8&) {}
