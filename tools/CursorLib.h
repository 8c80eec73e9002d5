#pragma once

// The program's pointer shapes. The cursor registry installs the program's own
// cursor images under fixed ids, so that tools and controls name a cursor by
// a number; the screen cursor is the one application-wide override cursor; the
// wait cursor is a nesting-counted hourglass on it.

#include "tools/GenericTool.h"

#include <QCursor>

#include <cstdint>
#include <vector>

class QWidget;

inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

// The no-action cursor shown while the active tool cannot act.
inline constexpr TCursor crNoAction = 9994;

struct TCVCursorResource
{
    TCursor Id;
    const char* Name;
};

// The program's cursors in the order of registration (ids 9938 to 9998).
extern const TCVCursorResource CursorResources[61];

// Unit start: clears the registration flag, the list and the wait-cursor count.
void InitCursorLib();
// Marks the registration as done and registers the 61 cursors in order.
void RegisterCursors();
// Loads the cursor image of that name (with its hot spot) from the program's
// resources and installs it under the id. An image that cannot be loaded
// leaves the default cursor under the id.
void RegisterCursor(TCursor id, const char* name);
// When the registration ran: removes every listed cursor and empties the list.
void DestroyRegisteredCursors();
// The ids installed, in order.
const std::vector<TCursor>& RegisteredCursorIds();
// True when an image was loaded for the id (false for a failed load).
bool CursorHasImage(TCursor id);

// The cursor of an id: 0 the default arrow, the platform's standard negative
// ids, a registered id its image; anything else the default arrow.
QCursor CursorById(TCursor id);

// The cursor id of a control (the document view and others), and setting it.
TCursor ControlCursor(const QWidget* control);
void SetControlCursor(QWidget* control, TCursor id);

// The screen cursor: shown over every window of the program while it is not
// crDefault. Setting it processes pending events once when it changed.
TCursor ScreenCursor();
void SetScreenCursor(TCursor id);

// The wait cursor. Calls from other threads than the main thread are ignored.
void BeginWaitCursor();
// Every call restores the default screen cursor, whatever the count (which
// may fall below 0).
void EndWaitCursor();
// The wait cursor for one scope.
struct TCVWaitCursorScope
{
    TCVWaitCursorScope() { BeginWaitCursor(); }
    ~TCVWaitCursorScope() { EndWaitCursor(); }
    TCVWaitCursorScope(const TCVWaitCursorScope&) = delete;
    TCVWaitCursorScope& operator=(const TCVWaitCursorScope&) = delete;
};
// Clears the count; when the active document's view shows the hourglass, it
// gets the active tool's cursor back.
void ResetWaitCursor();
bool IsWaitCursorActive();
int32_t WaitCursorCount();
