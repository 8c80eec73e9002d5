#pragma once

// The program's own managers and start-up over the factory content of the
// build's program folder, in a private profile, for the shell's tests.

#include "ShellTestSupport.h"

#include "files/CVDWriters.h"
#include "presets/PresetServices.h"
#include "shell/ProcessManagers.h"
#include "shell/ShellWiring.h"
#include "shell/StartupSequence.h"

class FactoryProgram
{
public:
    // The shell's wiring and the process managers, with the start-up's system
    // checks off; the profile lives below profileBase.
    explicit FactoryProgram(const QString& profileBase) : m_Saved(AppEnvironment)
    {
        AppEnvironment.ProfileMode = pmNormal;
        AppEnvironment.ProgramFolder = QStringLiteral(CORVENNA_PROGRAM_FOLDER);
        AppEnvironment.ProfileBaseFolder = profileBase + QLatin1Char('/');
        ShellSeams = TShellSeams {};
        InstallShellWiring();
        CreateProcessManagers();
        TCVPreferences& options = *PreferencesManager->GetPreferences();
        options.CheckScreenResolution = options.CheckScreenDepth = options.CheckTotalRam = false;
        options.CheckSystemFonts = options.CheckDriveFreeSpace = false;
    }
    FactoryProgram(const FactoryProgram&) = delete;
    FactoryProgram& operator=(const FactoryProgram&) = delete;
    ~FactoryProgram() { Finish(); }

    // Shows a main window and runs the start-up steps.
    TMainForm& Start()
    {
        m_Form = std::make_unique<TMainForm>();
        m_Form->show();
        RunStartupSteps(*m_Form);
        return *m_Form;
    }
    // Closes the main window as the user would (the shut-down sequence);
    // whether it closed.
    bool Close()
    {
        const bool closed = m_Form == nullptr || m_Form->close();
        m_Form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closed;
    }
    // Frees the managers and puts the shell's globals back.
    void Finish()
    {
        if (m_Finished)
            return;
        m_Finished = true;
        Close();
        DestroyProcessManagers();
        ShellSeams = TShellSeams {};
        PresetServices = TCVPresetServices {};
        CVDProgress = TCVDProgressHooks {};
        CVDSaveHooks = TCVDSaveHooks {};
        for (TSessionPresetAccess& access : SessionPresets)
            access = TSessionPresetAccess {};
        AppEnvironment = m_Saved;
    }

private:
    TAppEnvironment m_Saved;
    std::unique_ptr<TMainForm> m_Form;
    bool m_Finished = false;
};
