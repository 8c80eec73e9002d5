/*
 * Runs the File New command from start to finish in a program started within a temporary folder.
 * The test writes a preset file, installs the command, runs the start-up steps and triggers the
 * menu item while a driver operates the dialog. It then follows the chosen values into the
 * document, the session and the preferences. The process globals are saved at the start and put
 * back at the end, because other tests of the same program share them.
 */
#include "shell/NewDocumentCommand.h"

#include "ShellTestSupport.h"
#include "dialogs/NewImageFormUnit.h"
#include "engine/FGE_Document.h"
#include "presets/ImageSizePresetManager.h"
#include "shell/ProcessManagers.h"
#include "shell/SessionManager.h"
#include "shell/StartupSequence.h"
#include "support/ModalDriver.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

TEST(NewDocumentCommandTest, FileNewCreatesAWindowOfTheChosenSizeAndPaper)
{
    QTemporaryDir home;
    const TAppEnvironment saved = AppEnvironment;
    const QLocale savedLocale;
    // Fixes the number format, so that the texts in the dialog do not depend on the machine's
    // locale.
    QLocale::setDefault(QLocale::c());
    AppEnvironment.ProfileMode = pmNormal;
    AppEnvironment.ProgramFolder = home.filePath(QStringLiteral("program"));
    AppEnvironment.ProfileBaseFolder = home.filePath(QStringLiteral("profile")) + QLatin1Char('/');
    QDir().mkpath(AppEnvironment.ProgramFolder + QStringLiteral("/Standard"));
    PlaceMandatoryLibraryFiles(AppEnvironment.ProgramFolder);
    QFile factory(AppEnvironment.ProgramFolder + QStringLiteral("/Standard/New Document Presets.xml"));
    ASSERT_TRUE(factory.open(QIODevice::WriteOnly));
    factory.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- Corvenna New Document Presets -->\n"
                  "<Corvenna-NewDocument-Presets>\n\t<Postcard\n\t\tWidth=\"320\"\n\t\tHeight=\"240\"\n"
                  "\t\tDPI=\"150\">\n\t</Postcard>\n</Corvenna-NewDocument-Presets>\n");
    factory.close();
    // The hooks are emptied before the command is installed; in the other order the reset would
    // wipe what the installation had set.
    ShellSeams = TShellSeams {};
    NewImageFormServices = TNewImageFormServices {};
    InstallNewDocumentCommand();
    // Stands in for the colour chooser, which would otherwise wait for a user.
    NewImageFormServices.SelectColor = [](const QString&, TRGBTriple& colour) {
        colour = {0x30, 0x20, 0x10}; // blue, green, red
        return true;
    };
    CreateProcessManagers();
    ASSERT_NE(PreferencesManager, nullptr);
    ASSERT_NE(ImageSizePresetManager, nullptr);
    TCVPreferences& options = *PreferencesManager->GetPreferences();
    // Turns the start-up checks off, so that the result does not depend on the screen, memory,
    // fonts and disk of the machine.
    options.CheckScreenResolution = options.CheckScreenDepth = options.CheckTotalRam = false;
    options.CheckSystemFonts = options.CheckDriveFreeSpace = false;
    options.CheckForRequiredFiles = false; // no factory shortcut set in this program folder
    {
        auto form = std::make_unique<TMainForm>();
        form->show();
        RunStartupSteps(*form);
        ASSERT_EQ(ImageSizePresetManager->GetCount(), 2); // loaded by the start-up step
        QAction* item = form->FindMenuItem(QStringLiteral("MenuNew"));
        ASSERT_NE(item, nullptr);
        // Triggering a disabled action does nothing, so the item is enabled by hand.
        item->setEnabled(true);
        // The second function opens the dialog and blocks inside trigger() until it closes; the
        // first one operates it meanwhile.
        DriveModal(
            [](QWidget* modal) {
                auto* dialog = qobject_cast<TNewImageForm*>(modal);
                ASSERT_NE(dialog, nullptr);
                // The preset, then a paper colour of its own.
                dialog->ImgSizePresetBox->setFocus();
                QTest::keyClick(dialog->ImgSizePresetBox, Qt::Key_Down);
                EXPECT_EQ(dialog->ImageWidth(), 320);
                QTest::mouseClick(dialog->PaperColorPanel, Qt::LeftButton);
                // The position is set to a recognisable value; its 123 must turn up later as
                // "Left" in the preferences.
                dialog->move(123, 45);
                QTest::keyClick(dialog->ImgNameEdit, Qt::Key_Return);
            },
            [&] {
                item->trigger();
                return 0;
            });
        ASSERT_EQ(GetDocumentCount(), 1);
        TPaintForm* window = form->DocumentWindows().value(0);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Document()->Width(), 320);
        EXPECT_EQ(window->Document()->Height(), 240);
        EXPECT_EQ(window->Document()->Resolution(), 150);
        // The bytes 0x30, 0x20, 0x10 are blue, green and red, and a colour value has blue on top:
        // 0x302010.
        EXPECT_EQ(static_cast<int32_t>(PaperColorToColor(GetDocumentPaperColor(window))), 0x302010);
        EXPECT_EQ(IsDocumentModified(window), 0);
        // The dialog's settings went to the session.
        EXPECT_EQ(SessionManager->GetNewDocumentSettings()->Width, 320);
        EXPECT_EQ(SessionManager->GetNewDocumentSettings()->Resolution, 150u);
        EXPECT_EQ(PreferencesManager->ReadInteger(QStringLiteral("Dialogs\\NewImageDialog"), QStringLiteral("Left"), -1),
                  123);

        // Cancel creates nothing.
        DriveModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); },
                   [&] {
                       item->trigger();
                       return 0;
                   });
        EXPECT_EQ(GetDocumentCount(), 1);
        EXPECT_TRUE(form->close());
    }
    // Closed windows are deleted later through the event loop. Running those deletions here makes
    // sure they happen while the managers still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DestroyProcessManagers();
    EXPECT_EQ(ImageSizePresetManager, nullptr);
    ShellSeams = TShellSeams {};
    NewImageFormServices = TNewImageFormServices {};
    AppEnvironment = saved;
    QLocale::setDefault(savedLocale);
}

} // namespace
