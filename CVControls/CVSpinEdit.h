#pragma once

// The numeric entry field of the dialogs: a single-line edit holding a number
// within a range, with an up/down button pair that repeats while held, arrow
// keys, Page Up/Down and the wheel for stepping, whole-number or decimal
// display, an optional empty state and filtering of what may be typed.
//
// Reading Value always clamps the typed text to MinValue..MaxValue; writing
// Value clamps only when MinValue and MaxValue differ.

#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <functional>

class QContextMenuEvent;
class QKeyEvent;
class QMouseEvent;
class QTimer;

enum TCVValueFormat : uint8_t { vfInteger, vfFloat };

// The system's default beep; tests replace it.
extern std::function<void()> SpinEditBeep;

// What the spin edits share.
// The character a key press types: the first unit of its text, where Ctrl
// with a letter types that letter's control character; a null character when
// the key types none (Delete included).
QChar TypedChar(const QKeyEvent* event);
// Digits and the control characters other than carriage return; with the
// editor off only the control characters other than backspace; decimals adds
// the locale's decimal separator. No sign.
bool IsSpinEditChar(QChar key, bool editorEnabled, bool decimals);
// Whether the key is a paste or a cut that is not allowed.
bool ClipboardKeyRefused(const QKeyEvent* event, bool pasteAllowed, bool cutAllowed);
// The edit's standard menu with paste and cut switched off where not allowed;
// its paste keeps to the typing limit (0: none).
void ShowEditMenu(QLineEdit* edit, const QContextMenuEvent* event, bool pasteAllowed, bool cutAllowed,
                  int32_t maxLength = 0);

// The typing limit of the program's number edits. QLineEdit's own limit also
// cuts the text the program sets ("-100" becomes "-10" with three), so the
// edits keep the limit themselves and apply it only to what the user types
// or pastes. Whether adding that many characters in place of the selection
// goes beyond the limit (0: no limit).
bool TypedTextTooLong(const QLineEdit* edit, int32_t maxLength, qsizetype added);
// Inserts the text in place of the selection, as much of it as the limit allows.
void PasteWithin(QLineEdit* edit, const QString& text, int32_t maxLength);
// A middle click on X11 pastes the primary selection. Handles that click
// for an edit: with pasteAllowed it pastes within the limit, else nothing;
// true when the event was a middle-button release and was handled.
bool HandleSelectionPaste(QLineEdit* edit, QMouseEvent* event, bool pasteAllowed, int32_t maxLength);
// 4 x the border height + the font's character height + (the smaller of that
// and the system font's) div 4 + extra.
int32_t SpinEditMinimumHeight(const QWidget* edit, int32_t extra);
// The empty state: cleared when it is allowed and on, else an empty text
// becomes the default's text.
void ApplyEmptyState(QLineEdit* edit, bool allowEmpty, bool empty, const QString& defaultText);
// Where a spin edit's button of the given width sits: at the right of the
// client area (inside the 2-pixel edge), over its height.
QRect SpinEditButtonRect(const QWidget* edit, int32_t buttonWidth);

// "0." and up to digits "#": the number with at most that many decimals,
// trailing zeros dropped, the locale's decimal separator and no grouping.
QString FormatFloatDigits(double value, int32_t digits);

// A speed button that clicks on the press and, while held, again after
// 400 ms and then every 100 ms.
class TCVTimedButton : public QWidget
{
    Q_OBJECT

public:
    enum : uint8_t { hsNormal = 0, hsHot = 1, hsPressed = 2 };

    TCVTimedButton(uint8_t direction, QWidget* parent);

    uint8_t HoverState() const { return m_HoverState; }
    bool MouseInside() const { return m_MouseInside; }
    uint8_t Direction() const { return m_Direction; }
    bool Focused() const { return m_Focused; }
    void SetFocused(bool focused);
    bool Repeat() const { return m_Repeat; }
    void SetRepeat(bool repeat) { m_Repeat = repeat; }
    QPixmap Glyph() const { return m_Glyph; }
    void SetGlyph(const QPixmap& glyph);
    int32_t NumGlyphs() const { return m_NumGlyphs; }
    void SetNumGlyphs(int32_t count) { m_NumGlyphs = count; }
    // The repeat timer, made on the first press.
    QTimer* RepeatTimer() const { return m_Timer; }

    void Click();

    std::function<void()> OnClick;
    // Called on a left press before the click (the pair moves the focus).
    std::function<void()> OnPress;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void TimerTick();

    uint8_t m_HoverState = hsNormal;
    bool m_MouseInside = false;
    uint8_t m_Direction;
    bool m_Focused = false;
    bool m_Repeat = true;
    bool m_Down = false;
    QPixmap m_Glyph;
    int32_t m_NumGlyphs = 1;
    QTimer* m_Timer = nullptr;
};

// The up and down button pair of a spin edit.
class TCVDoubleSpinButton : public QWidget
{
    Q_OBJECT

public:
    explicit TCVDoubleSpinButton(QWidget* parent = nullptr);

    TCVTimedButton* UpButton() const { return m_Up; }
    TCVTimedButton* DownButton() const { return m_Down; }
    // The button that has the focus mark (the up button at first).
    TCVTimedButton* FocusedButton() const { return m_FocusedButton; }

    QWidget* FocusControl() const { return m_FocusControl; }
    void SetFocusControl(QWidget* control) { m_FocusControl = control; }
    QPixmap UpGlyph() const { return m_Up->Glyph(); }
    void SetUpGlyph(const QPixmap& glyph);
    QPixmap DownGlyph() const { return m_Down->Glyph(); }
    void SetDownGlyph(const QPixmap& glyph);
    int32_t UpNumGlyphs() const { return m_Up->NumGlyphs(); }
    void SetUpNumGlyphs(int32_t count) { m_Up->SetNumGlyphs(count); }
    int32_t DownNumGlyphs() const { return m_Down->NumGlyphs(); }
    void SetDownNumGlyphs(int32_t count) { m_Down->SetNumGlyphs(count); }

    std::function<void()> OnUpClick;
    std::function<void()> OnDownClick;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void AdjustButtons();
    void ButtonPressed(TCVTimedButton* button);
    void SetFocusedButton(TCVTimedButton* button);

    TCVTimedButton* m_Up;
    TCVTimedButton* m_Down;
    TCVTimedButton* m_FocusedButton;
    QPointer<QWidget> m_FocusControl;
};

// The behaviour of the spin edit; TCVSpinEdit is the class the forms place.
class TCVCustomSpinEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TCVCustomSpinEdit(QWidget* parent = nullptr);

    double Value() const;
    void SetValue(double value);
    void SetIntValue(int64_t value) { SetValue(double(value)); }
    // Value rounded to an integer, halves to even.
    int64_t GetRoundedValue() const;

    double MinValue() const { return m_MinValue; }
    void SetMinValue(double value) { m_MinValue = value; }
    double MaxValue() const { return m_MaxValue; }
    void SetMaxValue(double value) { m_MaxValue = value; }
    double Increment() const { return m_Increment; }
    void SetIncrement(double value) { m_Increment = value; }
    double BigIncrement() const { return m_BigIncrement; }
    void SetBigIncrement(double value) { m_BigIncrement = value; }
    double DefaultValue() const { return m_DefaultValue; }
    // Stores the default forced into the range, then sets Value to the given value.
    void SetDefaultValue(double value);
    TCVValueFormat ValueFormat() const { return m_ValueFormat; }
    // The text takes the new format at the next change of Value.
    void SetValueFormat(TCVValueFormat format) { m_ValueFormat = format; }
    int32_t Digits() const { return m_Digits; }
    // Shows the current value in the new format.
    void SetDigits(int32_t digits);
    QString DisplayFormat() const { return QStringLiteral("0.") + QString(m_Digits, QLatin1Char('#')); }
    bool EditorEnabled() const { return m_EditorEnabled; }
    void SetEditorEnabled(bool enabled) { m_EditorEnabled = enabled; }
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
    TCVDoubleSpinButton* Button() const { return m_Button; }

    // The number as this edit shows it.
    QString FormatValue(double value) const;
    // Whether the character may be typed (control characters are codes below 32).
    virtual bool IsValidChar(QChar key) const;
    virtual void UpClick();
    virtual void DownClick();
    virtual void BigUpClick();
    virtual void BigDownClick();
    virtual void WheelUp();
    virtual void WheelDown();

    // Every text change, typed or from Value.
    std::function<void(TCVCustomSpinEdit* sender)> OnChange;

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
    void Step(double delta);
    void ApplyEmpty();
    void LayoutButton();
    int32_t MinimumEditHeight() const;
    bool PasteAllowed() const { return m_EditorEnabled && !isReadOnly() && m_AllowPaste; }
    bool CutAllowed() const { return m_EditorEnabled && !isReadOnly(); }

    double m_MinValue = 0.0;
    double m_MaxValue = 0.0;
    double m_Increment = 1.0;
    double m_BigIncrement = 10.0;
    double m_DefaultValue = 0.0;
    TCVValueFormat m_ValueFormat = vfInteger;
    int32_t m_Digits = 2;
    bool m_EditorEnabled = true;
    bool m_AllowEmpty = false;
    bool m_Empty = false;
    bool m_AllowPaste = false;
    bool m_AutoSelect = true;
    int32_t m_MaxLength = 9;
    TCVDoubleSpinButton* m_Button;
};

class TCVSpinEdit : public TCVCustomSpinEdit
{
    Q_OBJECT

public:
    using TCVCustomSpinEdit::TCVCustomSpinEdit;
};
