/*
 * Gives shell tests a fixture that points the home and profile folders into a temporary directory
 * before it builds the main window, and a scoped helper that swaps logging tools in behind the
 * global ToolManager. A test makes the helper as a local, so it lives between SetUp and TearDown.
 */
#pragma once

// A main window in a private profile with every seam empty, for the shell's tests.

#include "foundation/AppEnvironment.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/ShellSeams.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "engine/FGE_MemoryManager.h"
#include "tools/ToolsTestSupport.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// The global tool manager with eighteen tools that log into Log, for the
// length of a test; the main window stays the tools' host.
struct ShellToolSetup
{
    std::vector<std::string> Log;
    std::unique_ptr<TCVToolManager> Manager;

    ShellToolSetup()
    {
        RegisterLoggingTools(&Log);
        Manager = std::make_unique<TCVToolManager>();
        ToolManager = Manager.get();
        Manager->CreateTools();
        Log.clear();
    }
    // The global is cleared before the members are destroyed. Log is declared ahead of Manager and
    // so outlives it, which keeps the vector valid for the tools until they are gone.
    ~ShellToolSetup()
    {
        UnregisterToolClasses();
        ToolManager = nullptr;
    }
    LoggingTool* Tool(int32_t index) { return static_cast<LoggingTool*>(Manager->Tool(index)); }
};

class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        qputenv("HOME", QFile::encodeName(m_Home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Home.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_Home.filePath(QStringLiteral("data"))));
        m_SavedEnvironment = AppEnvironment;
        AppEnvironment.ProfileMode = pmNormal;
        AppEnvironment.ProgramFolder = m_Home.filePath(QStringLiteral("program"));
        AppEnvironment.ProfileBaseFolder = m_Home.filePath(QStringLiteral("profile")) + QLatin1Char('/');
        // Emptied before the window is built, so its constructor meets no hook from outside this
        // fixture.
        ShellSeams = TShellSeams {};
        ResetDocumentCounters();
        m_Form = std::make_unique<TMainForm>();
        m_Form->resize(900, 700);
        m_Form->show();
    }

    void TearDown() override
    {
        // Test lambdas in the seams may refer to locals that are already gone, so they are dropped
        // before the window closes.
        ShellSeams = TShellSeams {};
        m_Form.reset();
        // Lets events left over from the window run while the private profile is still in force.
        QCoreApplication::processEvents();
        AppEnvironment = m_SavedEnvironment;
    }

    TPaintForm* NewDocument(int32_t width = 64, int32_t height = 48)
    {
        return CreateDocumentWindow(m_Form.get(), MakeUntitledName(), width, false, QStringLiteral("Neu"),
                                    WhitePaperColor, 2, 72, height);
    }

    QTemporaryDir m_Home;
    TAppEnvironment m_SavedEnvironment;
    std::unique_ptr<TMainForm> m_Form;
};
