#pragma once

// The shell's small modal helpers: the crash-report form for every error
// report of the program, the colour dialog for the colour manager and the
// about box of plug-ins. Each window is created with the main window as
// owner, kept in a global reference while it is shown, shown modally and
// freed. None of them catches exceptions.

#include "foundation/ColorConversionLib.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

// What the routines need of the crash-report form.
class TShellErrorReportForm
{
public:
    virtual ~TShellErrorReportForm() = default;
    // 0 the headline, 1 the detail text.
    virtual void SetText(int32_t index, const QString& text) = 0;
    // 0 message only, 1 to 3 the report modes.
    virtual void SetMode(int32_t mode) = 0;
    virtual void CollectReport() = 0;
    virtual int32_t ShowModal() = 0;
};

// What the routines need of the colour dialog.
class TShellColorSelectorForm
{
public:
    virtual ~TShellColorSelectorForm() = default;
    virtual void SetColor(TColor colour) = 0;
    // An empty text keeps the dialog's own label.
    virtual void SetLabelText(const QString& text) = 0;
    virtual void SetAddSwatchVisible(bool visible) = 0;
    // True when the dialog closed with OK.
    virtual bool ShowModal() = 0;
    virtual TColor Color() const = 0;
};

// What the routines need of the plug-in about box.
class TShellPluginAboutForm
{
public:
    virtual ~TShellPluginAboutForm() = default;
    virtual void SetTexts(const QString& text1, const QString& text2, const QString& text3) = 0;
    virtual void ShowModal() = 0;
};

// The forms' makers, each set by the unit that builds the form (the crash
// report, the dialogs, the help unit). Without the crash-report form an
// error report is shown as an error message box; without the colour dialog
// no colour is chosen; without the about box nothing is shown.
extern std::function<std::unique_ptr<TShellErrorReportForm>(QWidget* owner)> CreateErrorReportForm;
extern std::function<std::unique_ptr<TShellColorSelectorForm>(QWidget* owner)> CreateColorSelectorForm;
extern std::function<std::unique_ptr<TShellPluginAboutForm>(QWidget* owner)> CreatePluginAboutForm;

// The forms while they are shown; nullptr otherwise.
extern TShellErrorReportForm* ErrorReportForm;
extern TShellColorSelectorForm* ColorSelectorForm;
extern TShellPluginAboutForm* PluginAboutForm;

void ShowErrorReportForm(const QString& title, int32_t severity, const QString& detail);
// True, with the chosen colour, when the dialog closed with OK; the colour
// stays as it was otherwise.
bool ShowColorSelectorDialog(const QString& labelText, bool showAddSwatch, TColor& colour);
void ShowPluginAboutBox(const QString& text1, const QString& text2, const QString& text3);
