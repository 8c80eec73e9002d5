#pragma once

// The program's general message window: a caption, an optional system icon,
// message lines word-wrapped to a fixed width, an optional check box above or
// below the message, an optional labelled one-line edit (masked for
// passwords) and an OK button. Callers fill it, show it modally and read the
// check box and the edit afterwards. It stores no window position.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The width of the message text in pixels.
inline constexpr int32_t NotificationMessageWidth = 346;

// Wraps one message line at the width: runs of characters narrower than the
// width, broken at their last blank (after the run's first character) and
// trimmed of surrounding blanks; a run without such a blank is broken where
// the width is reached. The lines are joined with one CR. An empty text or
// one that fits stays unchanged. widthOf measures a text in pixels.
QString WrapMessageLine(const QString& text, const std::function<int32_t(const QString&)>& widthOf,
                        int32_t maxWidth = NotificationMessageWidth);

class TNotificationDialogForm : public QDialog
{
    Q_OBJECT

public:
    // Check-box flags: above the message, room for it below the message,
    // initially checked; any non-zero value creates the check box.
    enum : uint8_t { cbAbove = 1, cbRoomBelow = 2, cbChecked = 4 };
    // Edit flags: any non-zero value creates the labelled edit.
    enum : uint8_t { edPassword = 4 };
    // Icon kinds.
    enum : uint8_t { icNone = 0, icInformation = 1, icWarning = 2, icError = 3 };

    explicit TNotificationDialogForm(QWidget* owner = nullptr);

    void SetCaptionAndIcon(const QString& caption, uint8_t kind);
    // Ignored once the form is showing. With WordWrap every CR becomes a blank
    // and every LF is removed.
    void AddMessageLine(const QString& text);
    void SetCheckBox(const QString& text, uint8_t flags);
    void SetLabeledEdit(const QString& label, const QString& text, uint8_t flags);
    bool WordWrap() const { return m_WordWrap; }
    void SetWordWrap(bool value) { m_WordWrap = value; }

    // Lays the form out, shows it modally and answers the modal result (1 for OK).
    int ShowModal();
    // Lays the form out as ShowModal does (ShowModal calls it).
    void LayoutForm();

    bool GetCheckBoxChecked() const;
    QString GetEditText() const;
    uint8_t IconKind() const { return m_IconKind; }
    const QStringList& MessageLines() const { return m_MessageLines; }

    QPushButton* OKBtn;
    QFrame* Bevel;
    QLabel* MsgLabel;
    QLabel* IconImg;
    // Created by the layout when asked for; nullptr until then.
    QCheckBox* CheckBox = nullptr;
    QLabel* EditLabel = nullptr;
    QLineEdit* Edit = nullptr;

private:
    // The message text: every line wrapped, the lines joined by two CRs.
    QString MessageText() const;

    uint8_t m_IconKind = icNone;
    QStringList m_MessageLines;
    bool m_WordWrap = true;
    QString m_CheckBoxText;
    uint8_t m_CheckBoxFlags = 0;
    QString m_EditLabel;
    QString m_EditText;
    uint8_t m_EditFlags = 0;
    QWidget* m_Content;
    QWidget* m_ButtonBar;
};
