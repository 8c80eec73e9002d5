#pragma once

// The drop-down mechanism the pickers share: the borderless pop-up window that
// hangs below a control, the arrow button that opens it, the messages on which
// an open pop-up closes, fitting the pop-up into the monitor's work area and
// the pop-up's 3-D frame.
//
// While a pop-up is open its control subscribes one handler to the program's
// message dispatcher for the messages of PopupCloseMessages; the handler closes
// the pop-up unless the cursor is over the pop-up or over the control's arrow
// (PopupKeepsOpen). The pop-up is a Qt popup window: Qt's own closing on a
// press outside and on Esc is switched off, so that this rule alone decides.

#include "foundation/MessageManager.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QPainter;
class TPopupForm;

// The messages besides the mouse and key messages of the dispatcher that close
// a pop-up: presses on window frames, commands, menus and the application
// losing the focus.
enum : uint32_t {
    WM_GETHOTKEY = 0x0033,
    WM_NCLBUTTONDOWN = 0x00A1,
    WM_NCLBUTTONDBLCLK = 0x00A3,
    WM_NCRBUTTONDOWN = 0x00A4,
    WM_NCRBUTTONDBLCLK = 0x00A6,
    WM_NCMBUTTONDOWN = 0x00A7,
    WM_NCMBUTTONDBLCLK = 0x00A9,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
    WM_INITMENUPOPUP = 0x0117,
    CM_DEACTIVATE = 0xB001,
};

inline constexpr std::array<uint32_t, 19> PopupCloseMessages {
    WM_LBUTTONDOWN,     WM_LBUTTONDBLCLK,   WM_RBUTTONDOWN,     WM_RBUTTONDBLCLK, WM_MBUTTONDOWN,
    WM_MBUTTONDBLCLK,   WM_NCLBUTTONDOWN,   WM_NCLBUTTONDBLCLK, WM_NCRBUTTONDOWN, WM_NCRBUTTONDBLCLK,
    WM_NCMBUTTONDOWN,   WM_NCMBUTTONDBLCLK, WM_COMMAND,         WM_GETHOTKEY,     WM_KEYDOWN,
    WM_SYSKEYDOWN,      WM_SYSCOMMAND,      WM_INITMENUPOPUP,   CM_DEACTIVATE,
};

// Ensures the dispatcher and the event filters that feed it: the input events
// of every window, and a menu about to show (WM_INITMENUPOPUP), an action
// triggered by its shortcut (WM_COMMAND) and the application losing the focus
// (CM_DEACTIVATE).
void InstallPopupMessageFilter();

void SubscribePopupMessages(void* object, TCVMessageMethod method);
void UnsubscribePopupMessages(void* object, TCVMessageMethod method);

// The closing rule: whether the cursor (screen coordinates) lies in the pop-up's
// screen rectangle or in the control's arrow area, the strip of ButtonWidth
// pixels ending 4 pixels left of the control's right edge, over its height.
bool PopupKeepsOpen(const QPoint& cursor, const QRect& popupRect, const QWidget* control, int32_t buttonWidth);

// The top-left corner that moves the window into the work area: left edge
// first, then right edge, then top, then bottom (a window larger than the
// work area ends on its right or bottom edge).
QPoint FitRectToWorkArea(const QRect& window, const QRect& workArea);
// Moves the pop-up into the work area of the monitor that holds it.
void FitPopupToMonitor(QWidget* popup);

// Whether the message is a button press that the open pop-up's window took
// (it holds the mouse while open, so presses elsewhere reach it first).
bool PressTakenByPopup(const TCVMessage& message, const QWidget* popup);
// Passes such a press on to the window under the cursor once the pop-up has
// closed: at once, in that window's coordinates, and its release after it.
// Call it while the press is being handled.
void ReplayPress(const TCVMessage& message);

// Hides the pop-up as its owner's closing and frees it once the event being
// handled (often one of its own) is done; an exception here only forgets it.
void FreePopup(TPopupForm* popup);

// The 3-D frame every pop-up paints around its client area.
void DrawPopupFrame(QPainter& painter, int32_t width, int32_t height);

// A borderless pop-up window owned by a control. It forwards painting, mouse
// and size changes to its owner's handlers.
class TPopupForm : public QWidget
{
    Q_OBJECT

public:
    explicit TPopupForm(QWidget* owner);

    // A speed button on the pop-up was pressed: the pop-up closes.
    void ButtonPressed();

    std::function<void(QPainter& painter)> OnPaint;
    std::function<void(QMouseEvent* event)> OnMouseDown;
    std::function<void(QMouseEvent* event)> OnMouseMove;
    std::function<void(QMouseEvent* event)> OnMouseUp;
    std::function<void()> OnResize;
    // A press outside the pop-up (it holds the mouse while open); global position.
    std::function<void(const QPoint& global, Qt::MouseButton button)> OnPressOutside;
    // The window system closed the pop-up on its own.
    std::function<void()> OnClosedBySystem;
    // Escape that no control inside the pop-up took (without it the key goes
    // on to the owner's window).
    std::function<void()> OnEscape;

    // Set by the owner before it closes the pop-up itself.
    void SetClosingByOwner() { m_ClosingByOwner = true; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool m_ClosingByOwner = false;
};

// The arrow button of a drop-down control: normal, hot or pressed; it clicks
// on a release over itself.
class TCVExpandButton : public QWidget
{
    Q_OBJECT

public:
    enum : uint8_t { hsNormal = 0, hsHot = 1, hsPressed = 2 };

    explicit TCVExpandButton(QWidget* parent);

    uint8_t HoverState() const { return m_HoverState; }
    bool MouseInside() const { return m_MouseInside; }

    std::function<void()> OnClick;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Where the style's spin-down part is drawn: the client area grown by one
    // pixel on every side.
    virtual QRect ThemedArrowRect() const { return rect().adjusted(-1, -1, 1, 1); }

private:
    uint8_t m_HoverState = hsNormal;
    bool m_MouseInside = false;
    bool m_Down = false;
};
