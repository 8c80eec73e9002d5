// The event commands' report and file dialogs.

#include "ShellTestSupport.h"

#include "dialogs/NotificationDialogFormUnit.h"
#include "shell/EventDialogWiring.h"
#include "shell/EventWiring.h"
#include "support/ModalDriver.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Runs the event commands' real dialogs. The hooks are a global table, so the fixture puts back
// what it found there.
class EventDialogLinksTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Copied before the wiring fills the table; taken afterwards, the copy would restore the
        // dialogs under test.
        m_Saved = EventCommandHooks;
        InstallEventDialogWiring();
    }
    void TearDown() override
    {
        EventCommandHooks = m_Saved;
        ShellFixture::TearDown();
    }
    TCVEventCommandHooks m_Saved;
};

// The playback report is the notification dialog; a protected file's report
// asks for the password in its masked edit.
TEST_F(EventDialogLinksTest, ThePlaybackReportIsTheNotificationDialog)
{
    ASSERT_TRUE(EventCommandHooks.ShowPlaybackReport);
    // The empty label is the plain report, the other one the report of a protected file. Each
    // expectation below is derived from whether the label is empty.
    for (const QString& label : {QString(), QStringLiteral("Kennwort für Vollzugriff:")}) {
        QStringList lines;
        uint8_t icon = 0;
        bool masked = false;
        // The first function works on the dialog while the second one blocks in it, and the second
        // one's result becomes the answer.
        const QString answer = DriveModal(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<TNotificationDialogForm*>(modal);
                ASSERT_NE(dialog, nullptr);
                EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Information"));
                // Read out while the dialog is open, for the checks made after it has closed.
                lines = dialog->MessageLines();
                icon = dialog->IconKind();
                // The edit exists just when a label was passed, so it must be tested for null
                // before use.
                EXPECT_EQ(dialog->Edit != nullptr, !label.isEmpty());
                if (dialog->Edit != nullptr) {
                    masked = dialog->Edit->echoMode() == QLineEdit::Password;
                    dialog->Edit->setText(QStringLiteral("geheim"));
                }
                dialog->OKBtn->click();
            },
            [&] { return EventCommandHooks.ShowPlaybackReport(QStringLiteral("Information"), QStringLiteral("3 Events"),
                                                              label); });
        EXPECT_EQ(lines, QStringList {QStringLiteral("3 Events")});
        EXPECT_EQ(icon, TNotificationDialogForm::icInformation);
        EXPECT_EQ(masked, !label.isEmpty());
        EXPECT_EQ(answer, label.isEmpty() ? QString() : QStringLiteral("geheim"));
    }
}

// The event-file dialogs offer event files and answer the chosen name.
TEST_F(EventDialogLinksTest, TheEventFileDialogsOfferEventFiles)
{
    // Qt's own dialog is needed: a native one would have no widgets for the test to find and fill
    // in.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    const QString existing = m_Home.filePath(QStringLiteral("Aufnahme.CVE"));
    // The open case needs a file that is really there. Its upper-case ending goes with the second
    // pattern of the open filter.
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct
    {
        std::function<QString()> Run;
        QString Typed;
        QStringList Filters;
        QString Suffix;
    } cases[] = {
        {EventCommandHooks.RunEventOpenDialog, existing, {QStringLiteral("Event-Dateien (*.cve *.CVE)")}, QString()},
        {EventCommandHooks.RunEventSaveDialog, m_Home.filePath(QStringLiteral("neu.cve")),
         {QStringLiteral("Event-Dateien (*.cve)")}, QStringLiteral("cve")},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.Run);
        QStringList filters;
        QString suffix;
        const QString chosen = DriveModal(
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                ASSERT_NE(dialog, nullptr);
                filters = dialog->nameFilters();
                suffix = dialog->defaultSuffix();
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(c.Typed);
                // QFileDialog declares accept as protected, so it is called by name through the
                // meta-object.
                QMetaObject::invokeMethod(dialog, "accept");
            },
            c.Run);
        EXPECT_EQ(filters, c.Filters);
        EXPECT_EQ(suffix, c.Suffix);
        // Compared as absolute paths, so the form in which the dialog returns the name does not
        // matter.
        EXPECT_EQ(QFileInfo(chosen).absoluteFilePath(), QFileInfo(c.Typed).absoluteFilePath());
        // Cancelled: no name.
        EXPECT_TRUE(DriveModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); }, c.Run).isEmpty());
    }
}

} // namespace
