#pragma once

// Message boxes and one-line questions. Every message is shown in the
// program's own dialog form, TCVMessageForm, built in code and measured in
// dialog units of its font; captions and button texts are German and pass
// through TranslateText. The routines answer with fixed result values.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

// Message kinds.
enum TMsgDlgType : uint8_t {
    mtWarning = 0,
    mtError = 1,
    mtInformation = 2,
    mtConfirmation = 3,
    mtCustom = 4,
};

// Button kinds; a set of them is a bit mask (bit n = kind n).
enum TMsgDlgBtn : uint8_t {
    mbYes = 0,
    mbNo,
    mbOK,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbAppend,
    mbGroup,
    mbGroupAndContent,
    mbCancel,
    mbDoNotShowAgain, // a check box, not a button
};
using TMsgDlgButtons = uint16_t;

constexpr TMsgDlgButtons Btn(TMsgDlgBtn kind)
{
    return TMsgDlgButtons(1u << kind);
}

// Result values.
enum : int32_t {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrAppend = 15,
    mrGroup = 16,
    mrGroupAndContent = 17,
};

// The translated title of a message kind (empty for mtCustom). Raises
// ECVException "Unexpected MsgType in GetMessageCaption." for other kinds.
QString GetMessageCaption(uint8_t kind);
// The translated caption of a button kind. Raises ECVException
// "Unexpected MsgDlgBtn in GetButtonCaption." for other kinds.
QString GetButtonCaption(uint8_t kind);
// The German source caption, the component name and the result value of a button kind.
QString ButtonSourceCaption(uint8_t kind);
QString ButtonComponentName(uint8_t kind);
int32_t ButtonResult(uint8_t kind);

// The default button: OK when shown, else Yes when shown, else Retry.
TMsgDlgBtn DefaultButtonKind(TMsgDlgButtons buttons);
// The button Escape presses: Cancel when shown, else No when shown, else OK.
TMsgDlgBtn CancelButtonKind(TMsgDlgButtons buttons);

// The state of the "Nicht wieder anzeigen" box of the last dialog that offered
// it; false whenever such a dialog is built. Callers read it right after the dialog.
extern bool DoNotShowAgainChecked;

// Opens the help topic of a message (the help viewer sets it). Without it the
// Help button does nothing.
extern std::function<void(const QString& helpFile, int32_t helpContext)> MessageHelpHandler;

class TCVMessageForm : public QDialog
{
    Q_OBJECT

public:
    TCVMessageForm(const QString& text, uint8_t kind, TMsgDlgButtons buttons, QWidget* parent = nullptr);

    QLabel* MessageLabel() const { return m_Message; }
    // The shown buttons in bit order.
    const std::vector<QPushButton*>& Buttons() const { return m_Buttons; }
    QPushButton* DefaultButton() const { return m_Default; }
    QPushButton* CancelButton() const { return m_Cancel; }
    QCheckBox* DoNotShowAgainBox() const { return m_DoNotShowAgain; }

    int32_t HelpContext = 0;
    QString HelpFile;

    // The dialog as text: dashes, title, dashes, message, dashes, the button
    // captions without "&" each followed by three blanks, dashes; CR LF after each.
    QString GetFormText() const;

    // Gives the shown buttons the captions in order, 120 pixels wide, centred
    // again as a group (the form grows when they need more room).
    void SetCustomCaptions(const QStringList& captions);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

public slots:
    // The close box: result 2 (Cancel).
    void reject() override;

private:
    void LayOutButtons(int32_t buttonWidth);

    QLabel* m_Message = nullptr;
    QString m_Text;  // the message as given, for the copied form text
    std::vector<QPushButton*> m_Buttons;
    QPushButton* m_Default = nullptr;
    QPushButton* m_Cancel = nullptr;
    QCheckBox* m_DoNotShowAgain = nullptr;
    int32_t m_ButtonSpacing = 0;
    int32_t m_ButtonTop = 0;
    int32_t m_HorzMargin = 0;
};

// A message form, built and not yet shown; the caller owns it.
TCVMessageForm* CreateMessageDialog(const QString& text, uint8_t kind, TMsgDlgButtons buttons);

int32_t MessageDlg(const QString& text, uint8_t kind, TMsgDlgButtons buttons, int32_t helpContext = 0);
// At (x, y) when not negative; centred on the active window when both are.
// A result of 2 (Escape without a Cancel button, or the close box) becomes 7
// when No is shown, else 3 when Abort is shown, else 9 when NoToAll is shown,
// unless Cancel itself is shown.
int32_t MessageDlgPosHelp(const QString& text, uint8_t kind, TMsgDlgButtons buttons, const QString& helpFile,
                          int32_t x, int32_t y, int32_t helpContext);
// As MessageDlg with the shown buttons captioned from captions (already translated).
int32_t MessageDlgCustomButtons(const QString& text, uint8_t kind, TMsgDlgButtons buttons,
                                const QStringList& captions);

// One line of text; true on OK. Cancel leaves the text as it was.
bool InputQuery(const QString& title, const QString& prompt, QString& text);
// After OK the text is cleaned (RemoveInvalidFileNameChars); true only when
// something is left.
bool InputQueryTrimmed(const QString& title, const QString& prompt, QString& text);
