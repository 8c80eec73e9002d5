/*
 * Runs the plug-in start-up step with the real wiring and checks what ends up registered and how a
 * damaged library is reported. The fixture swaps the file-error report and the start-up failure
 * handler for recorders, so a test reads the outcome from two lists. The plug-in manager and the
 * string buffer manager are process-wide globals, made after the wiring and freed before the
 * services are reset. A test that needs libraries copies the built ones into the program folder
 * before it runs the step.
 */
#include "ShellTestSupport.h"

#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "files/plugins/StringBufferManager.h"
#include "shell/PluginWiring.h"
#include "shell/ProcessManagers.h"
#include "shell/StartupSequence.h"

#include <cstring>

class PluginWiringTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        InstallPluginWiring();
        // The wiring must have supplied a report of its own; this has to be checked before the
        // recorder replaces it.
        EXPECT_TRUE(PluginServices.ShowFileError);
        PluginServices.ShowFileError = [this](int32_t code, const QString& name) {
            m_FileErrors << QStringLiteral("%1 %2").arg(code).arg(name);
        };
        m_SavedHandler = StartupFailureHandler;
        StartupFailureHandler = [this](int32_t number) { m_Failures << number; };
        PluginManager = new TCVPluginManager();
        CreateStringBufferManager();
    }
    void TearDown() override
    {
        // Plug-ins are unloaded while the manager that holds their entries still exists.
        SeamRun(ShellSeams.Files.UnloadPlugins);
        delete PluginManager;
        PluginManager = nullptr;
        FreeStringBufferManager();
        StartupFailureHandler = m_SavedHandler;
        PluginServices = TCVPluginServices {};
        ShellFixture::TearDown();
    }
    // The start-up step that loads the plug-ins, run as the start-up runs it.
    void RunPluginStep()
    {
        // The step is found by its status text. If no step carries this text, nothing runs and no
        // failure is recorded, so a test must also check a positive result.
        for (const TStartupStep& step : StartupSteps())
            if (std::strcmp(step.StatusText, "Initialisiere Plugins") == 0)
                RunGuardedStep(step.ErrorNumber, [&] { step.Work(*m_Form); });
    }
    // A failed ASSERT leaves only this helper, not the calling test. QFile::copy does not
    // overwrite, so the libraries must not be in the folder yet.
    void InstallBuiltLibraries()
    {
        QDir().mkpath(AppEnvironment.ProgramFolder);
        for (const QString& name : {DialogManagerLibraryName, StandardPluginLibraryName})
            ASSERT_TRUE(QFile::copy(QStringLiteral(CORVENNA_PROGRAM_DIR "/") + name,
                                    AppEnvironment.ProgramFolder + QLatin1Char('/') + name));
    }

    QList<int32_t> m_Failures;
    QStringList m_FileErrors;
    std::function<void(int32_t)> m_SavedHandler;
};

TEST_F(PluginWiringTest, TheStringRingAndThePluginHostAreApplicationManagers)
{
    // The fixture has already made both managers, so they are freed first to let
    // CreateProcessManagers start from nothing.
    delete PluginManager;
    PluginManager = nullptr;
    FreeStringBufferManager();
    CreateProcessManagers();
    EXPECT_NE(PluginManager, nullptr);
    EXPECT_NE(StringBufferManager, nullptr);
    DestroyProcessManagers();
    EXPECT_EQ(PluginManager, nullptr);
    EXPECT_EQ(StringBufferManager, nullptr);
}

TEST_F(PluginWiringTest, TheStartUpStepLoadsTheBuiltLibrariesAndClosesRegistration)
{
    InstallBuiltLibraries();
    RunPluginStep();
    EXPECT_TRUE(m_Failures.isEmpty());
    EXPECT_EQ(PluginManager->RegistrationOpen(), 0);
    // The internal entries, the dialog manager and the standard library with
    // its loaders and savers.
    EXPECT_EQ(PluginManager->Plugins().GetItem(2)->Id, QByteArray("VELLUMKIT_DIALOG_MANAGER"));
    EXPECT_EQ(PluginManager->Plugins().GetItem(3)->Id, QByteArray("CORVENNA_STANDARD_LIBRARY"));
    EXPECT_GE(PluginManager->Plugins().IndexOfId("CORVENNA_PNG_SAVER"), 4);
}

TEST_F(PluginWiringTest, ALibraryThatFailsToLoadEndsTheStartWithError20)
{
    InstallBuiltLibraries();
    // The file stays in place under its name but holds only six bytes, so it is found and then
    // fails to load.
    QFile library(AppEnvironment.ProgramFolder + QStringLiteral("/Corvenna.so"));
    ASSERT_TRUE(library.open(QIODevice::WriteOnly | QIODevice::Truncate));
    library.write("broken");
    library.close();
    RunPluginStep();
    EXPECT_EQ(m_Failures, QList<int32_t>({20}));
    EXPECT_EQ(m_FileErrors, QStringList {QStringLiteral("10007 Corvenna.so")});
}
