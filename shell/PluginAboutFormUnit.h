#pragma once

// The about box a plug-in shows through the host: its title, copyright and a
// third text in three labels. A click anywhere on the box, Enter or Escape
// closes it.

#include "shell/ShellHelpers.h"

#include <QDialog>

class QLabel;

class TPluginAboutForm : public QDialog, public TShellPluginAboutForm
{
public:
    explicit TPluginAboutForm(QWidget* owner = nullptr);

    void SetTexts(const QString& title, const QString& copyright, const QString& other) override;
    void ShowModal() override;

    QLabel* TitleLabel = nullptr;
    QLabel* CopyrightLabel = nullptr;
    QLabel* MiscLabel = nullptr;

    void MainClickHandler();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// Sets the shell's maker of the plug-in about box to this form.
void InstallPluginAboutForm();
