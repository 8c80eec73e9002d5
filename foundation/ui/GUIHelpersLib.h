#pragma once

// Window and control helpers of the user interface: the monitor list and moving
// a window to a monitor, the automatic tab order of dialogs, and placing labels
// and fields beside each other.

#include "foundation/PreferencesManager.h"

#include <QList>
#include <QRect>
#include <QString>

#include <cstdint>

class QComboBox;
class QLabel;
class QScreen;
class QWidget;

// ---- Monitors

struct TCVMonitorInfo
{
    QScreen* Screen = nullptr;
    QRect Rect;
};

// The monitors as they were when first asked for (the list is not refreshed).
const QList<TCVMonitorInfo>& MonitorList();

// The system's count of display monitors.
int32_t GetMonitorCount();
// Index in the monitor list of the monitor nearest to the window; 0 when it is not in the list.
int32_t GetMonitorIndexOfWindow(const QWidget* window);
int32_t GetWindowMonitorIndex(const QWidget* window);
// Nothing when the index is not below the list length or the window is already
// on that monitor. With fill the window covers the monitor; otherwise it keeps
// its size and its offset from the monitor's top-left corner.
void MoveWindowToMonitor(QWidget* window, int32_t index, bool fill);
// The rectangle of all monitors together.
QRect GetVirtualScreenRect();

// A window as the options store places it: Top and Left are the outer
// window's position, the width and height are the client size, and the
// monitor moves go through MoveWindowToMonitor.
class TCVWidgetPlacedWindow : public TCVPlacedWindow
{
public:
    explicit TCVWidgetPlacedWindow(QWidget* window) : m_Window(window) {}

    int32_t Top() const override;
    int32_t Left() const override;
    int32_t ClientWidth() const override;
    int32_t ClientHeight() const override;
    // A value equal to the current one leaves the window where the window
    // system would put it.
    void SetTop(int32_t value) override;
    void SetLeft(int32_t value) override;
    void SetClientWidth(int32_t value) override;
    void SetClientHeight(int32_t value) override;
    bool IsMaximized() const override;
    void SetMaximized() override;
    int32_t MonitorCount() const override;
    int32_t MonitorIndex() const override;
    void MoveToMonitor(int32_t index) override;

private:
    QWidget* m_Window;
};

// Top and Left of the window from, and to, "Dialogs\" plus the name; nothing
// without the options manager.
void LoadDialogPosition(QWidget* window, const QString& name);
void SaveDialogPosition(QWidget* window, const QString& name);

// ---- Texts

// The program's texts break lines with CR (and some with CR LF); Qt breaks
// lines only at LF. Every text with line breaks that reaches a Qt widget goes
// through this.
QString WithQtLineBreaks(const QString& text);

// ---- Tab order

// Orders the tab stops of the container's child widgets by position (top first,
// then left; equal positions keep their order), each child's own children
// likewise right after it.
void SetTabOrderByPosition(QWidget* container);
void ArrangeTabOrder(QWidget* formOrFrame);

// ---- Placing controls (gaps of 4 pixels)

// When the control is a label, its left becomes x - text width - 4.
void AlignLabelRightTo(QWidget* control, int32_t x);
void AlignLabelsRightTo(const QList<QWidget*>& controls, int32_t x);
// control left = label left + label text width + 4.
void PlaceControlRightOfLabel(QWidget* control, const QLabel* label);
void ShiftControls(const QList<QWidget*>& controls, int32_t dx);
// Shifts the controls so that the first stands 4 pixels right of the label's text.
void PlaceControlsRightOfLabel(const QList<QWidget*>& controls, const QLabel* label);
// The label with the widest text (the first on ties); nullptr for an empty list.
QLabel* FindWidestLabel(const QList<QLabel*>& labels);
// When the box reaches beyond x, its width becomes x - its left - 4.
void LimitComboBoxWidth(QComboBox* comboBox, int32_t x);

// Width of a label's text in its font.
int32_t LabelTextWidth(const QLabel* label);
