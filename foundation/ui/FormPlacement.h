#pragma once

// A window as the options store places it ("Dialogs\" plus the window's
// name), and the dialogs' position helpers over the global options manager.

#include "foundation/PreferencesManager.h"

class QWidget;

class TCVPlacedWidget : public TCVPlacedWindow
{
public:
    explicit TCVPlacedWidget(QWidget* window) : m_Window(window) {}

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
