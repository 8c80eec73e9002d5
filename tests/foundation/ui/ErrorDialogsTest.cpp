/*
 * Checks the German texts that belong to file error codes and the boxes that show them. Capture
 * runs a reporting call under DriveModal, copies title and text out of the open box and closes it,
 * so each check can compare plain strings afterwards. The last test ends a process on purpose and
 * therefore runs as a death test.
 */
#include "foundation/ui/ErrorDialogs.h"

#include "foundation/FileHelpers.h"
#include "support/ModalDriver.h"

#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The message and title of the error box that the call shows; empty when none opens.
struct Shown
{
    QString Title;
    QString Text;
};

template<class F>
Shown Capture(F call)
{
    Shown shown;
    DriveModal(
        [&](QWidget* modal) {
            shown.Title = modal->windowTitle();
            // Relies on the box holding a QLabel with the object name "Message"; findChild returns
            // null when there is none.
            shown.Text = modal->findChild<QLabel*>(QStringLiteral("Message"))->text();
            // The box must be closed here, or call() would stay in its modal loop.
            SendKey(modal, Qt::Key_Return);
        },
        [&] {
            call();
            return 0;
        });
    return shown;
}

} // namespace

TEST(ErrorDialogs, FileErrorTexts)
{
    const QString a = QStringLiteral("a.png");
    const QString b = QStringLiteral("b.png");
    struct Case {
        int32_t code;
        const char* text;
    };
    // Only 10003 uses the second name, as the target of the renaming. 10000 and 10010 lie just
    // outside the codes with a text and give an empty string.
    const Case cases[] = {
        {10001, "Datei \"a.png\" kann nicht erstellt oder geändert werden."},
        {10002, "Datei \"a.png\" kann nicht gelöscht werden."},
        {10003, "Datei \"a.png\" kann nicht nach \"b.png\" umbenannt werden."},
        {10004, "Verzeichnis \"a.png\" kann nicht erstellt oder geändert werden."},
        {10005, "Verzeichnis \"a.png\" kann nicht gelöscht werden."},
        {10006, "Die Version der Datei \"a.png\" wird nicht unterstützt."},
        {10007, "Plugin \"a.png\" kann nicht geladen oder ausgeführt werden."},
        {10008, "Datei \"a.png\" kann nicht gelesen werden."},
        {10009, "Datei \"a.png\" kann nicht gefunden werden."},
        {10000, ""},
        {10010, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileErrorText(c.code, a, b), QString::fromUtf8(c.text)) << c.code;
}

TEST(ErrorDialogs, ReportsShowAnErrorBoxUnlessTheCodeIsUnknown)
{
    const Shown rename = Capture([] { ShowFileError(10003, QStringLiteral("alt.txt"), QStringLiteral("neu.txt")); });
    EXPECT_EQ(rename.Title, QStringLiteral("Fehler"));
    EXPECT_EQ(rename.Text, QStringLiteral("Datei \"alt.txt\" kann nicht nach \"neu.txt\" umbenannt werden."));
    EXPECT_TRUE(Capture([] { ShowFileError(42, QStringLiteral("x"), QString()); }).Text.isEmpty());
    EXPECT_TRUE(Capture([] { ReportCallbackError(QStringLiteral("x")); }).Text.isEmpty());
    EXPECT_EQ(Capture([] { ShowUnknownError(false, 17); }).Text,
              QStringLiteral("Es ist ein unbekannter Fehler aufgetreten.\n (Fehlernummer: 17)"));  // CR shown as a break
    EXPECT_EQ(Capture([] { ShowUnknownFileError(false, 3, QStringLiteral("f.cvd")); }).Text,
              QStringLiteral("Es ist ein unbekannter Fehler in Datei \"f.cvd\" aufgetreten.\n (Fehlernummer: 3)"));
    EXPECT_EQ(Capture([] { ShowCommandError(); }).Text,
              QStringLiteral("Beim Ausführen des Befehls ist ein unbekannter Fehler aufgetreten."));

    QTemporaryDir dir;
    // The file is never created, so deleting it has to fail. The expected text names only the
    // file, without its folder.
    const QString missing = JoinPath(dir.path(), QStringLiteral("fehlt.txt"));
    // Starts as true, so that the final check proves the call returned false and did not merely
    // leave the variable alone.
    bool ok = true;
    EXPECT_EQ(Capture([&] { ok = DeleteFileOrReport(missing); }).Text,
              QStringLiteral("Datei \"fehlt.txt\" kann nicht gelöscht werden."));
    EXPECT_FALSE(ok);
}

TEST(ErrorDialogsDeathTest, TerminateOwnProcessEndsWithAFailureCode)
{
    // The threadsafe style starts the test program anew for the death test instead of continuing
    // in a plain fork, which is unreliable once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(TerminateOwnProcess(), ::testing::ExitedWithCode(TerminatedExitCode), "");
}
