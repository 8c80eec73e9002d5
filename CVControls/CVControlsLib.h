#pragma once

// What the program's own controls share: the edit-permission event, the
// system colours they paint with, the switch between the style's look and the
// plain drawing, and the glyph bitmaps they load by name.

#include "engine/FGE_Types.h"
#include "engine/viewer/FGE_RangeBars.h"

#include <QColor>
#include <QPixmap>
#include <QString>

#include <functional>
#include <memory>

class QObject;
class QPainter;
class QRect;
class QWidget;

// Asked before a user change is taken: the handler may set allowEdit to false.
using TAllowEditEvent = std::function<void(QObject* sender, bool& allowEdit)>;

// Asks the handler (allowing when there is none).
bool AskAllowEdit(const TAllowEditEvent& handler, QObject* sender);

// System colours in the class-library packing (the index in the low byte),
// besides those of the document view's bars.
inline constexpr TClassColor clActiveCaption = TClassColor(0x80000002u);
inline constexpr TClassColor clWindow = TClassColor(0x80000005u);
inline constexpr TClassColor clWindowText = TClassColor(0x80000008u);
inline constexpr TClassColor clHighlight = TClassColor(0x8000000Du);
inline constexpr TClassColor clHighlightText = TClassColor(0x8000000Eu);
inline constexpr TClassColor clGrayText = TClassColor(0x80000011u);
inline constexpr TClassColor clBtnText = TClassColor(0x80000012u);
inline constexpr TClassColor cl3DDkShadow = TClassColor(0x80000015u);
inline constexpr TClassColor cl3DLight = TClassColor(0x80000016u);
inline constexpr TClassColor clBlack = TClassColor(0x000000);

// The application's exception handler for exceptions a control catches where
// the class library would hand them to the application (a frame's OnDestroy).
// Empty until the shell sets it; meanwhile HandleApplicationException logs the
// message.
extern std::function<void(const QString& message)> ApplicationExceptionHandler;
void HandleApplicationException(const QString& message);

// The colour with system colours resolved.
QColor ClassColorToQColor(TClassColor colour);

// Whether the controls paint with the style's parts (on) or in their plain
// drawing (off). On by default.
bool ThemeServicesEnabled();
void SetThemeServicesEnabled(bool enabled);

// A glyph bitmap of the controls by its resource name ("CVSPINEX"); a null
// pixmap when there is none of that name.
QPixmap LoadControlGlyph(const QString& name);

// The program's badge (its initial in a round badge), size x size pixels on
// a transparent ground: the logo of the tool palette and the windows' icon.
QPixmap ProgramBadgePixmap(int32_t size);

// A filled arrow triangle centred in the area (right and bottom exclusive, as
// the area's width and height give them). direction: 0 left, 1 up, 2 right,
// 3 down.
void DrawArrowTriangle(QPainter& painter, const QRect& area, int32_t direction, const QColor& colour);

// A one-pixel frame: light on the left and top, dark on the right and bottom.
void Draw3DFrame(QPainter& painter, const QRect& rect, const QColor& light, const QColor& dark);
// Marks a small button's face under the mouse (a light tint of the selection
// colour) or held down (a shade), where the style draws no such state.
void DrawButtonStateTint(QPainter& painter, const QRect& face, bool hot, bool pressed);

// Shows a drag image at the pointer (its hot spot at the top-left corner):
// a window that takes no input, shaped to the image's opaque pixels, made on
// the first call and kept in `window`.
void MoveDragImageWindow(std::unique_ptr<QWidget>& window, const QPixmap& image, const QPoint& global);
