/*
 * Shows three modal windows through makers that other units install. Each routine asks its maker
 * for a window owned by the main form, publishes it in a global pointer, fills it, runs it modally
 * and frees it on return. A missing maker, or one that returns null, leads to a message box for
 * errors and to a quiet return for the other two.
 */
#include "shell/ShellHelpers.h"

#include "foundation/PreferencesManager.h"
#include "foundation/ui/MessageDialogs.h"
#include "shell/MainFormUnit.h"

#include <QCoreApplication>

std::function<std::unique_ptr<TShellErrorReportForm>(QWidget* owner)> CreateErrorReportForm;
std::function<std::unique_ptr<TShellColorSelectorForm>(QWidget* owner)> CreateColorSelectorForm;
std::function<std::unique_ptr<TShellPluginAboutForm>(QWidget* owner)> CreatePluginAboutForm;

TShellErrorReportForm* ErrorReportForm = nullptr;
TShellColorSelectorForm* ColorSelectorForm = nullptr;
TShellPluginAboutForm* PluginAboutForm = nullptr;

namespace {

// Clears the global reference when the shown form goes, also on an exception.
template<class T>
struct TGlobalFormScope
{
    // The scope is declared after the owning pointer, so it is destroyed first and the global is
    // null before the form is freed.
    TGlobalFormScope(T*& global, T* form) : Global(global) { Global = form; }
    ~TGlobalFormScope() { Global = nullptr; }
    T*& Global;
};

} // namespace

void ShowErrorReportForm(const QString& title, int32_t severity, const QString& detail)
{
    std::unique_ptr<TShellErrorReportForm> form =
        CreateErrorReportForm ? CreateErrorReportForm(MainForm) : nullptr;
    if (form == nullptr) {
        MessageDlg(severity == 3 && !detail.isEmpty() ? detail : title, mtError, Btn(mbOK));
        return;
    }
    TGlobalFormScope<TShellErrorReportForm> scope(ErrorReportForm, form.get());
    form->SetText(0, title);
    // The headline doubles as the detail unless severity is 3 and a detail was given. With "A" and
    // "B", severity 2 shows "A" twice, while severity 3 shows "A" and then "B".
    form->SetText(1, title);
    if (severity == 3 && !detail.isEmpty())
        form->SetText(1, detail);
    // A severity outside 0 to 3 leaves the form's own mode in place.
    if (severity >= 0 && severity <= 3)
        form->SetMode(severity);
    // Comes after the severity's mode so that switched-off reporting overrides it.
    if (PreferencesManager != nullptr && !PreferencesManager->GetPreferences()->RTErrorReporting)
        form->SetMode(0);
    form->CollectReport();
    QCoreApplication::processEvents();
    form->ShowModal();
}

bool ShowColorSelectorDialog(const QString& labelText, bool showAddSwatch, TColor& colour)
{
    std::unique_ptr<TShellColorSelectorForm> form =
        CreateColorSelectorForm ? CreateColorSelectorForm(MainForm) : nullptr;
    if (form == nullptr)
        return false;
    TGlobalFormScope<TShellColorSelectorForm> scope(ColorSelectorForm, form.get());
    form->SetColor(colour);
    form->SetLabelText(labelText);
    form->SetAddSwatchVisible(showAddSwatch);
    if (!form->ShowModal())
        return false;
    colour = form->Color();
    return true;
}

void ShowPluginAboutBox(const QString& text1, const QString& text2, const QString& text3)
{
    std::unique_ptr<TShellPluginAboutForm> form = CreatePluginAboutForm ? CreatePluginAboutForm(MainForm) : nullptr;
    if (form == nullptr)
        return;
    TGlobalFormScope<TShellPluginAboutForm> scope(PluginAboutForm, form.get());
    form->SetTexts(text1, text2, text3);
    form->ShowModal();
}
