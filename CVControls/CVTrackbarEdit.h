#pragma once

// A track bar paired with a small numeric edit over one integer value: the
// bar on the left, the edit on the right. Dragging the bar, typing into the
// edit and stepping it all go through SetValue.

#include "CVControls/CVControlsLib.h"
#include "CVControls/CVTrackBar.h"

#include <QLineEdit>

#include <algorithm>
#include <QWidget>

#include <cstdint>
#include <functional>

// The edit of the pair: digits and backspace only; every text change hands
// the number to the owner, the keys and the wheel step the owner's value.
class TCVCustomTBEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TCVCustomTBEdit(QWidget* parent = nullptr);

    // Given by the owner: its current value, and taking a new one.
    std::function<int32_t()> OnGetValue;
    std::function<void(int32_t value)> OnSetValue;

    bool AllowPaste() const { return m_AllowPaste; }
    void SetAllowPaste(bool allow) { m_AllowPaste = allow; }
    // How many characters the user may type; the value shown is never cut.
    int32_t MaxLength() const { return m_MaxLength; }
    void SetMaxLength(int32_t length) { m_MaxLength = std::max(0, length); }
    void setMaxLength(int) = delete;

    virtual void WheelUp();
    virtual void WheelDown();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void TextChanged();
    // The owner's value plus delta to the owner; a read-only edit beeps.
    void Step(int32_t delta);

    bool m_AllowPaste = false;
    int32_t m_MaxLength = 0;
};

class TCVCustomTrackbarEdit : public QWidget
{
    Q_OBJECT

public:
    explicit TCVCustomTrackbarEdit(QWidget* parent = nullptr);

    int32_t MinValue() const { return m_MinValue; }
    // A value not below MaxValue becomes MaxValue - 1; Value is clamped again.
    void SetMinValue(int32_t value);
    int32_t MaxValue() const { return m_MaxValue; }
    // A value not above MinValue becomes MinValue + 1; Value is clamped again
    // and the edit's maximum length follows the new maximum.
    void SetMaxValue(int32_t value);
    int32_t Value() const { return m_Value; }
    // Clamps to the range; a new value moves the bar, shows in the edit and
    // fires OnChange.
    void SetValue(int32_t value);
    int32_t EditWidth() const { return m_EditWidth; }
    // Kept to at least 8.
    void SetEditWidth(int32_t width);
    // The gap between the bar and the edit.
    int32_t BorderSize() const { return m_BorderSize; }
    void SetBorderSize(int32_t size);
    TClassColor Color() const { return m_Color; }
    void SetColor(TClassColor colour);
    int32_t Tag() const { return m_Tag; }
    void SetTag(int32_t tag) { m_Tag = tag; }

    TCVTrackBar* TrackBar() const { return m_Bar; }
    TCVCustomTBEdit* Edit() const { return m_Edit; }

    std::function<void(QObject* sender)> OnChange;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Relayout();
    // The number of digits MaxValue needs, at most 5.
    void UpdateMaxLength();
    // EditWidth, widened where the longest number of the range needs more.
    int32_t ShownEditWidth() const;

    int32_t m_MinValue = 0;
    int32_t m_MaxValue = 100;
    int32_t m_Value = 1;
    int32_t m_EditWidth = 28;
    int32_t m_BorderSize = 2;
    TClassColor m_Color = clBtnFace;
    int32_t m_Tag = 0;
    TCVTrackBar* m_Bar;
    TCVCustomTBEdit* m_Edit;
};

class TCVTrackbarEdit : public TCVCustomTrackbarEdit
{
    Q_OBJECT

public:
    using TCVCustomTrackbarEdit::TCVCustomTrackbarEdit;
};
