#pragma once

// The whole-number entry field of the palettes: an edit holding an integer
// within a range, with a drop-down button at its right edge that opens a small
// pop-up holding a horizontal track bar over the same range. Every user change
// is first offered to the host through OnAllowEdit, and a committed value is
// announced through OnEnterPressed.
//
// Reading Value clamps to MinValue..MaxValue (a text that is no number gives
// MinValue as it is); showing a value clamps only while MinValue and MaxValue
// differ.

#include "CVControls/CVControlsLib.h"
#include "CVControls/CVPopupForm.h"
#include "CVControls/CVTrackBar.h"

#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <cstdint>
#include <functional>

// The drop-down button of the integer spin edit: the arrow button of the
// drop-down controls, whose themed part is drawn one pixel to the right.
class TCVSpinButton : public TCVExpandButton
{
    Q_OBJECT

public:
    explicit TCVSpinButton(QWidget* parent);

protected:
    QRect ThemedArrowRect() const override { return rect().translated(1, 0); }
};

class TCVCustomSpinEditEx : public QLineEdit
{
    Q_OBJECT

public:
    explicit TCVCustomSpinEditEx(QWidget* parent = nullptr);
    ~TCVCustomSpinEditEx() override;

    int32_t Value() const;
    // Asks OnAllowEdit: allowed, shows the value and fires OnEnterPressed;
    // refused, shows the current Value again.
    void SetValue(int32_t value);

    int32_t MinValue() const { return m_MinValue; }
    void SetMinValue(int32_t value) { m_MinValue = value; }
    int32_t MaxValue() const { return m_MaxValue; }
    void SetMaxValue(int32_t value) { m_MaxValue = value; }
    int32_t Increment() const { return m_Increment; }
    void SetIncrement(int32_t value) { m_Increment = value; }
    int32_t BigIncrement() const { return m_BigIncrement; }
    void SetBigIncrement(int32_t value) { m_BigIncrement = value; }
    int32_t DefaultValue() const { return m_DefaultValue; }
    // Stores the default forced into the range and shows the given value.
    void SetDefaultValue(int32_t value);
    bool EditorEnabled() const { return m_EditorEnabled; }
    // Also enables or disables the drop-down button.
    void SetEditorEnabled(bool enabled);
    bool AllowEmpty() const { return m_AllowEmpty; }
    void SetAllowEmpty(bool allow);
    bool Empty() const { return m_Empty; }
    void SetEmpty(bool empty);
    bool AllowPaste() const { return m_AllowPaste; }
    void SetAllowPaste(bool allow) { m_AllowPaste = allow; }
    bool AutoSelect() const { return m_AutoSelect; }
    void SetAutoSelect(bool on) { m_AutoSelect = on; }
    // How many characters the user may type; the values the edit shows are
    // never cut.
    int32_t MaxLength() const { return m_MaxLength; }
    void SetMaxLength(int32_t length) { m_MaxLength = std::max(0, length); }
    void setMaxLength(int) = delete;
    // The pop-up's width.
    int32_t BarWidth() const { return m_BarWidth; }
    void SetBarWidth(int32_t width) { m_BarWidth = width; }
    // The pop-up is kept inside this form's rectangle shrunk by the margin
    // instead of the monitor's work area.
    QWidget* PopupBoundsForm() const { return m_PopupBoundsForm; }
    void SetPopupBoundsForm(QWidget* form) { m_PopupBoundsForm = form; }
    int32_t PopupBoundsMargin() const { return m_PopupBoundsMargin; }
    void SetPopupBoundsMargin(int32_t margin) { m_PopupBoundsMargin = margin; }

    TCVSpinButton* Button() const { return m_Button; }
    bool DroppedDown() const { return m_DroppedDown; }
    // The open pop-up and its track bar; nullptr while closed.
    TPopupForm* Popup() const { return m_Popup; }
    TCVTrackBar* PopupTrackBar() const { return m_TrackBar; }
    void ClosePopup();

    virtual void UpClick();
    virtual void DownClick();
    virtual void BigUpClick();
    virtual void BigDownClick();
    // Digits and control characters other than carriage return; with the
    // editor off only the control characters other than backspace.
    virtual bool IsValidChar(QChar key) const;
    // Closes the pop-up when it is open, else opens it.
    virtual void DropDown();
    virtual void WheelUp();
    virtual void WheelDown();

    TAllowEditEvent OnAllowEdit;
    std::function<void(QObject* sender)> OnEnterPressed;
    // Every text change, typed or shown.
    std::function<void(QObject* sender)> OnChange;
    // Handed to the pop-up's track bar.
    TCVMouseEvent OnTrackBarMouseDown;
    TCVMouseEvent OnTrackBarMouseUp;
    TCVKeyEvent OnTrackBarKeyDown;
    TCVKeyEvent OnTrackBarKeyUp;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool AllowEdit() { return AskAllowEdit(OnAllowEdit, this); }
    // The value clamped to the range (not while MinValue equals MaxValue).
    QString ShownText(int32_t value) const;
    void Step(int32_t delta);
    void ApplyEmpty();
    void OpenPopup();
    void ClosingMessage(const TCVMessage& message);
    void PressOutsidePopup(const QPoint& global, Qt::MouseButton button);
    void TrackBarChanged();
    bool PasteAllowed() const { return m_EditorEnabled && !isReadOnly() && m_AllowPaste; }
    bool CutAllowed() const { return m_EditorEnabled && !isReadOnly(); }

    int32_t m_MinValue = 0;
    int32_t m_MaxValue = 10000;
    int32_t m_Increment = 1;
    int32_t m_BigIncrement = 10;
    int32_t m_DefaultValue = 0;
    bool m_EditorEnabled = true;
    bool m_AllowEmpty = false;
    bool m_Empty = false;
    bool m_AllowPaste = false;
    bool m_AutoSelect = true;
    int32_t m_MaxLength = 9;
    int32_t m_BarWidth = 100;
    QPointer<QWidget> m_PopupBoundsForm;
    int32_t m_PopupBoundsMargin = 0;

    TCVSpinButton* m_Button;
    bool m_DroppedDown = false;
    QPointer<TPopupForm> m_Popup;
    QPointer<TCVTrackBar> m_TrackBar;
    // Set while the edit moves the bar itself.
    bool m_MovingBar = false;
};

class TCVSpinEditEx : public TCVCustomSpinEditEx
{
    Q_OBJECT

public:
    using TCVCustomSpinEditEx::TCVCustomSpinEditEx;
};
