/*
 * Checks that the links made by InstallDialogWiring open the right dialogs and bring their answers
 * back. The fixture installs them over the shell fixture's main window and empties two of the
 * global hooks afterwards. A modal dialog blocks its caller, so those tests use DriveModal: its
 * second function opens the dialog, and its first inspects and closes it.
 */
#include "ShellTestSupport.h"

#include "dialogs/AboutFormUnit.h"
#include "dialogs/NotificationDialogFormUnit.h"
#include "files/CVDWriters.h"
#include "files/plugins/PluginServices.h"
#include "shell/DialogWiring.h"
#include "shell/StartupSequence.h"
#include "support/ModalDriver.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

class DialogWiringTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        InstallDialogWiring();
    }
    void TearDown() override
    {
        PluginServices.ShowNotification = nullptr;
        CVDSaveHooks.AskCompatibility = nullptr;
        ShellFixture::TearDown();
    }
};

TEST_F(DialogWiringTest, TheSplashIsTheAboutFormAndShowsTheStatusTexts)
{
    Splash = SeamCall<QWidget*>(ShellSeams.Dialogs.CreateAboutForm, nullptr, m_Form.get());
    auto* about = qobject_cast<TAboutForm*>(Splash);
    ASSERT_NE(about, nullptr);
    // The same form class serves as splash and about box, and the role tells them apart.
    EXPECT_FALSE(about->AboutMode());
    Splash->show();
    StartupStepCounter = 0;
    ShowSplashStepText(QStringLiteral("Initialisiere Programm"));
    ShowSplashStepText(QStringLiteral("Initialisiere Plugins"));
    // A step text is shown with a dot added and replaces the one before. A status text appears
    // unchanged.
    EXPECT_EQ(about->AboutLab4->text(), QStringLiteral("Initialisiere Plugins."));
    SetSplashStatusText(QStringLiteral("Papier"));
    EXPECT_EQ(about->AboutLab4->text(), QStringLiteral("Papier"));
    // The global is cleared before the form is deleted, so it does not keep a dead pointer.
    Splash = nullptr;
    delete about;
    StartupStepCounter = 0;
}

TEST_F(DialogWiringTest, TheAboutCommandShowsTheAboutRoleModally)
{
    bool shown = false;
    DriveModal(
        [&](QWidget* modal) {
            auto* about = qobject_cast<TAboutForm*>(modal);
            ASSERT_NE(about, nullptr);
            shown = about->AboutMode() && about->parentWidget() == m_Form.get();
            SendKey(about, Qt::Key_Escape);
        },
        [&] {
            m_Form->FindMenuItem(QStringLiteral("MenuAbout"))->trigger();
            return 0;
        });
    EXPECT_TRUE(shown);
    // The closed dialog must not stay behind as a child of the main window.
    EXPECT_TRUE(m_Form->findChildren<TAboutForm*>().isEmpty());
}

TEST_F(DialogWiringTest, PluginMessagesAndTheCompatibilityQuestionUseTheNotificationDialog)
{
    uint8_t kind = 0;
    QString text;
    DriveModal(
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<TNotificationDialogForm*>(modal);
            ASSERT_NE(dialog, nullptr);
            kind = dialog->IconKind();
            text = dialog->MsgLabel->text();
            dialog->OKBtn->click();
        },
        [&] {
            PluginServices.ShowNotification(QStringLiteral("Fehler"), QStringLiteral("kaputt"), 1);
            return 0;
        });
    EXPECT_EQ(kind, TNotificationDialogForm::icError);
    EXPECT_EQ(text, QStringLiteral("kaputt"));

    // The box has to start ticked both times, so unticking it in one run must not carry over. Left
    // ticked the answer is true, unticked it is false.
    for (const bool untick : {false, true}) {
        const bool answer = DriveModal(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<TNotificationDialogForm*>(modal);
                ASSERT_NE(dialog, nullptr);
                ASSERT_NE(dialog->CheckBox, nullptr);
                EXPECT_EQ(dialog->CheckBox->y(), 10);
                EXPECT_TRUE(dialog->CheckBox->isChecked());
                if (untick)
                    dialog->CheckBox->setChecked(false);
                dialog->OKBtn->click();
            },
            [&] { return CVDSaveHooks.AskCompatibility(); });
        EXPECT_EQ(answer, !untick);
    }
}
