/*
 * Checks the message and input boxes, both as finished forms and in use. CreateMessageDialog
 * returns a form that is not yet shown, so its captions, layout and copied text can be read
 * directly. For boxes that wait for an answer, DriveModal runs the opening call and passes the
 * open box to a callback that presses keys or clicks buttons. Texts are German unless the global
 * LanguageManager points to a manager; the tests that load a language file set it to a local one
 * and clear it before that object ends.
 */
#include "foundation/ui/MessageDialogs.h"

#include "foundation/CVExceptions.h"
#include "foundation/FileHelpers.h"
#include "foundation/LanguageManager.h"
#include "support/LanguageFileWriter.h"
#include "support/ModalDriver.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The callback presses the key while MessageDlg is still waiting, and the code that MessageDlg
// then returns comes back through DriveModal. The message text plays no part in the result.
int32_t ShowWithKey(uint8_t kind, TMsgDlgButtons buttons, int key)
{
    return DriveModal([key](QWidget* modal) { SendKey(modal, key); },
                      [&] { return MessageDlg(QStringLiteral("Weiter?"), kind, buttons); });
}

} // namespace

TEST(MessageDialogs, EnterAndEscapeResultsForEveryKind)
{
    struct Case {
        TMsgDlgButtons buttons;
        int32_t enter;
        int32_t escape;
    };
    // Each row gives a button set with the codes expected for Enter and for Escape. Escape prefers
    // Cancel, then No, then OK: Yes with No gives No, but once Cancel is added the answer is
    // Cancel. The last row shows that Escape can return mrCancel although the set has no Cancel
    // button.
    const Case cases[] = {
        {Btn(mbOK), mrOk, mrOk},
        {TMsgDlgButtons(Btn(mbOK) | Btn(mbCancel)), mrOk, mrCancel},
        {TMsgDlgButtons(Btn(mbYes) | Btn(mbNo)), mrYes, mrNo},
        {TMsgDlgButtons(Btn(mbYes) | Btn(mbNo) | Btn(mbCancel)), mrYes, mrCancel},
        // No default button is shown (Retry): Enter presses the first one.
        {TMsgDlgButtons(Btn(mbNo) | Btn(mbCancel)), mrNo, mrCancel},
        // Without Cancel, No or OK, Escape closes with 2, which becomes Abort or NoToAll.
        {TMsgDlgButtons(Btn(mbAbort) | Btn(mbRetry) | Btn(mbIgnore)), mrRetry, mrAbort},
        {TMsgDlgButtons(Btn(mbYes) | Btn(mbYesToAll) | Btn(mbNoToAll)), mrYes, mrNoToAll},
        {TMsgDlgButtons(Btn(mbRetry) | Btn(mbCancel)), mrRetry, mrCancel},
        {TMsgDlgButtons(Btn(mbAppend) | Btn(mbGroup) | Btn(mbGroupAndContent)), mrAppend, mrCancel},
    };
    // Repeats the table for each kind from mtWarning to mtCustom, because the kind must not change
    // what either key returns.
    for (uint8_t kind = mtWarning; kind <= mtCustom; ++kind)
        for (const Case& c : cases) {
            // The cast makes the message show a number; a uint8_t would be printed as a character.
            EXPECT_EQ(ShowWithKey(kind, c.buttons, Qt::Key_Return), c.enter) << int(kind) << " " << c.buttons;
            EXPECT_EQ(ShowWithKey(kind, c.buttons, Qt::Key_Escape), c.escape) << int(kind) << " " << c.buttons;
        }
}

TEST(MessageDialogs, FormIsBuiltFromTheTables)
{
    // The caller owns the returned form, so it is put into a unique_ptr at once.
    std::unique_ptr<TCVMessageForm> form(
        CreateMessageDialog(QStringLiteral("Zeile 1\nZeile 2"), mtConfirmation,
                            TMsgDlgButtons(Btn(mbCancel) | Btn(mbYes) | Btn(mbHelp) | Btn(mbAll))));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Bestätigung"));
    ASSERT_EQ(form->Buttons().size(), 4u);
    QStringList names;
    for (QPushButton* b : form->Buttons())
        names << b->objectName();
    // A button set has no order of its own. The form lays the buttons out in a fixed order,
    // however the flags were combined, and Buttons() returns them in that order.
    EXPECT_EQ(names.join(QLatin1Char(',')), QStringLiteral("Yes,All,Help,Cancel"));
    EXPECT_EQ(form->DefaultButton()->objectName(), QStringLiteral("Yes"));
    EXPECT_EQ(form->CancelButton()->objectName(), QStringLiteral("Cancel"));
    EXPECT_NE(form->findChild<QLabel*>(QStringLiteral("Image")), nullptr);
    EXPECT_EQ(form->MessageLabel()->objectName(), QStringLiteral("Message"));
    // The frame lines end with CR LF, while the message keeps its own line feed. Each caption is
    // followed by three spaces, the last one too.
    EXPECT_EQ(form->GetFormText(), QStringLiteral("---------------------------\r\nBestätigung\r\n"
                                                  "---------------------------\r\nZeile 1\nZeile 2\r\n"
                                                  "---------------------------\r\nJa   Alle   Hilfe   Abbrechen   \r\n"
                                                  "---------------------------\r\n"));
    // Buttons stay inside the form and do not overlap.
    for (size_t i = 0; i < form->Buttons().size(); ++i) {
        EXPECT_TRUE(form->rect().contains(form->Buttons()[i]->geometry()));
        if (i > 0) {
            // Strictly less, since right() is the last pixel inside a button and the next one has
            // to begin after it.
            EXPECT_LT(form->Buttons()[i - 1]->geometry().right(), form->Buttons()[i]->geometry().left());
        }
    }
    std::unique_ptr<TCVMessageForm> custom(CreateMessageDialog(QStringLiteral("x"), mtCustom, Btn(mbOK)));
    // The custom kind comes without an image label.
    EXPECT_EQ(custom->findChild<QLabel*>(QStringLiteral("Image")), nullptr);

    EXPECT_THROW(GetMessageCaption(5), ECVException);
    // A kind with 128 added still finds its caption and does not throw as 5 does.
    EXPECT_EQ(GetMessageCaption(128 + mtError), QStringLiteral("Fehler"));
    EXPECT_THROW(GetButtonCaption(15), ECVException);
    // The result may be a button that is not in the set: No with Cancel gives Retry, so no button
    // on that form is the default.
    EXPECT_EQ(DefaultButtonKind(TMsgDlgButtons(Btn(mbNo) | Btn(mbCancel))), mbRetry);
}

TEST(MessageDialogs, CustomCaptionsGiveWideButtonsInsideTheForm)
{
    const TMsgDlgButtons set = TMsgDlgButtons(Btn(mbYes) | Btn(mbNo) | Btn(mbCancel));
    std::unique_ptr<TCVMessageForm> form(CreateMessageDialog(QStringLiteral("x"), mtWarning, set));
    // The captions are assigned by position to the buttons as laid out, here Yes, No, Cancel.
    form->SetCustomCaptions({QStringLiteral("Speichern"), QStringLiteral("Verwerfen"), QStringLiteral("Zurück")});
    for (size_t i = 0; i < form->Buttons().size(); ++i) {
        // Custom captions give each button the same width of 120. The buttons therefore need new
        // positions and the form enough room, which the checks for bounds and overlap cover again.
        EXPECT_EQ(form->Buttons()[i]->width(), 120);
        EXPECT_TRUE(form->rect().contains(form->Buttons()[i]->geometry()));
        if (i > 0) {
            EXPECT_LT(form->Buttons()[i - 1]->geometry().right(), form->Buttons()[i]->geometry().left());
        }
    }
    EXPECT_EQ(form->Buttons()[1]->text(), QStringLiteral("Verwerfen"));
    // The button is found by its object name, which stays "No" although its caption is now "B".
    // The result follows the kind of button and not the caption.
    const int32_t result = DriveModal([](QWidget* modal) { modal->findChild<QPushButton*>(QStringLiteral("No"))->click(); },
                                      [&] {
                                          return MessageDlgCustomButtons(QStringLiteral("x"), mtWarning, set,
                                                                         {QStringLiteral("A"), QStringLiteral("B"),
                                                                          QStringLiteral("C")});
                                      });
    EXPECT_EQ(result, mrNo);
}

TEST(MessageDialogs, DoNotShowAgainStartsUncheckedEveryTime)
{
    const TMsgDlgButtons set = TMsgDlgButtons(Btn(mbOK) | Btn(mbDoNotShowAgain));
    // Set beforehand, so that the checks inside the box show that opening it clears the flag.
    DoNotShowAgainChecked = true;
    auto tick = [](QWidget* modal) {
        auto* box = modal->findChild<QCheckBox*>(QStringLiteral("DoNotShowAgain"));
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isChecked());
        EXPECT_FALSE(DoNotShowAgainChecked);
        box->click();
        // The tick counts even when the box is left with Escape, which returns mrOk here because
        // OK is the only closing button.
        SendKey(modal, Qt::Key_Escape);
    };
    EXPECT_EQ(DriveModal(tick, [&] { return MessageDlg(QStringLiteral("x"), mtInformation, set); }), mrOk);
    EXPECT_TRUE(DoNotShowAgainChecked);
    // This time nothing is ticked. The flag still holds true from the first call and must be false
    // again afterwards.
    EXPECT_EQ(DriveModal([](QWidget* m) { SendKey(m, Qt::Key_Return); },
                         [&] { return MessageDlg(QStringLiteral("x"), mtInformation, set); }),
              mrOk);
    EXPECT_FALSE(DoNotShowAgainChecked);
}

TEST(MessageDialogs, CarriageReturnsBreakLines)
{
    // The program's texts break lines with CR or CR LF; Qt only with LF.
    const QString message = QStringLiteral("Zeile 1\rZeile 2\r\nZeile 3");
    std::unique_ptr<TCVMessageForm> form(CreateMessageDialog(message, mtError, Btn(mbOK)));
    std::unique_ptr<TCVMessageForm> oneLine(CreateMessageDialog(QStringLiteral("Zeile 1"), mtError, Btn(mbOK)));
    EXPECT_EQ(form->MessageLabel()->text(), QStringLiteral("Zeile 1\nZeile 2\nZeile 3"));
    const int lineHeight = QFontMetrics(form->MessageLabel()->font()).lineSpacing();
    // Two more lines need at least two more line spacings; the 1 allows for a pixel of rounding.
    EXPECT_GE(form->MessageLabel()->height(), oneLine->MessageLabel()->height() + 2 * lineHeight - 1);
    // The copied text keeps the message as given.
    EXPECT_TRUE(form->GetFormText().contains(message));

    QString prompt;
    QString text;
    DriveModal(
        [&](QWidget* modal) {
            for (QLabel* label : modal->findChildren<QLabel*>())
                prompt = label->text();
            SendKey(modal, Qt::Key_Escape);
        },
        [&] { return InputQuery(QStringLiteral("Name"), QStringLiteral("Erste\rZweite"), text); });
    EXPECT_EQ(prompt, QStringLiteral("Erste\nZweite"));
}

TEST(MessageDialogs, InputQueryTrimmed)
{
    struct Case {
        const char* typed;
        int key;
        bool result;
        const char* text;
    };
    // In the first row the colon is removed and the outer spaces are trimmed, which leaves "Mein
    // Name". A lone colon leaves nothing, so the result is false, yet the text is still emptied.
    // Escape leaves the old text "Alt" untouched whatever was typed.
    const Case cases[] = {
        {"  Mein: Name  ", Qt::Key_Return, true, "Mein Name"},
        {":", Qt::Key_Return, false, ""},
        {"Anders", Qt::Key_Escape, false, "Alt"},
    };
    for (const Case& c : cases) {
        QString text = QStringLiteral("Alt");
        const bool result = DriveModal(
            [&](QWidget* modal) {
                auto* edit = modal->findChild<QLineEdit*>();
                ASSERT_NE(edit, nullptr);
                // The old text starts out selected, so that typing replaces it.
                EXPECT_EQ(edit->selectedText(), QStringLiteral("Alt"));
                edit->setText(QString::fromUtf8(c.typed));
                SendKey(modal, c.key);
            },
            [&] { return InputQueryTrimmed(QStringLiteral("Name"), QStringLiteral("Neuer Name:"), text); });
        EXPECT_EQ(result, c.result) << c.typed;
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.typed;
    }
}

TEST(MessageDialogs, InputQueryButtonsAreTranslated)
{
    QTemporaryDir dir;
    const QString languages = JoinPath(dir.path(), QStringLiteral("Languages"));
    ASSERT_TRUE(ForceFoldersChecked(languages));
    // The language file goes into the Languages folder below the folder that the manager receives,
    // so it must be written before the manager is created.
    ASSERT_TRUE(WriteLanguageFile(JoinPath(languages, QStringLiteral("Corvenna_EN.lng")),
                                  MakeLanguageFile(lfkMain, 1036,
                                                   {{QStringLiteral("OK"), 0, QStringLiteral("Valider")},
                                                    {QStringLiteral("Abbrechen"), 0, QStringLiteral("Annuler")}})));
    TCVLanguageManager manager(QString(), dir.path());
    LanguageManager = &manager;
    QStringList captions;
    QString text;
    DriveModal(
        [&](QWidget* modal) {
            for (const QPushButton* button : modal->findChildren<QPushButton*>())
                captions.append(button->text());
            SendKey(modal, Qt::Key_Escape);
        },
        [&] { return InputQuery(QStringLiteral("Name"), QStringLiteral("Name:"), text); });
    // Cleared before the check, so that the global pointer does not outlive the local manager.
    LanguageManager = nullptr;
    EXPECT_EQ(captions, QStringList({QStringLiteral("Valider"), QStringLiteral("Annuler")}));
}

TEST(MessageDialogs, LongCaptionsAreMeasuredWithoutTheirAccelerator)
{
    QTemporaryDir dir;
    const QString languages = JoinPath(dir.path(), QStringLiteral("Languages"));
    ASSERT_TRUE(ForceFoldersChecked(languages));
    const QString caption = QStringLiteral("&Yes, replace every file that is already there");
    // Only "&Ja" has an entry. The No button keeps its short caption and still has to take the
    // width of the long one.
    ASSERT_TRUE(WriteLanguageFile(JoinPath(languages, QStringLiteral("Corvenna_EN.lng")),
                                  MakeLanguageFile(lfkMain, 1033, {{QStringLiteral("&Ja"), 0, caption}})));
    TCVLanguageManager manager(QString(), dir.path());
    LanguageManager = &manager;
    std::unique_ptr<TCVMessageForm> form(
        CreateMessageDialog(QStringLiteral("x"), mtWarning, TMsgDlgButtons(Btn(mbYes) | Btn(mbNo))));
    // The captions were already fetched when the form was built, so the manager is no longer
    // needed for the measurements below.
    LanguageManager = nullptr;
    const QFontMetrics metrics(form->font());
    const int shown = metrics.horizontalAdvance(QStringLiteral("Yes, replace every file that is already there"));
    // The widest caption sets the width for all buttons: its text measured in the form's font plus
    // 8. The "&" only marks the shortcut key and is not drawn, so counting it would make the
    // buttons too wide.
    for (const QPushButton* button : form->Buttons())
        EXPECT_EQ(button->width(), shown + 8) << button->objectName().toStdString();
}
