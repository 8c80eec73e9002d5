/*
 * Follows the progress bar through complete runs on two open windows, using a manager local to the
 * test and a clock the test sets by hand. A run belongs to the window whose document id was given
 * to BeginProgress, and only that window's status bar changes. The run ends with the outermost
 * command or when its window closes.
 */
#include "ShellTestSupport.h"

#include "foundation/ProgressBarManager.h"
#include "shell/ShellWiring.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>

using ProgressDisplayTest = ShellFixture;

TEST_F(ProgressDisplayTest, TheBarCoversTheStatusBarOfTheWindowOfTheRunUntilTheOutermostCommandEnds)
{
    InstallShellWiring();
    TCVProgressBarManager manager;
    ProgressBarManager = &manager;
    WireProgressBarManager(manager);
    uint32_t now = 0;
    // Time stands still until the test changes the variable, so the display does not depend on the
    // speed of the machine.
    manager.Hooks.TickCount = [&] { return now; };
    TPaintForm* first = NewDocument();
    TPaintForm* second = NewDocument();
    ASSERT_TRUE(first && second);
    QCoreApplication::processEvents();

    // Nothing before the start-up enabled the manager.
    manager.BeginProgress(GetDocumentId(first));
    EXPECT_FALSE(manager.Active());
    ShellSeams.Units.EnableProgress();

    manager.BeginProgress(GetDocumentId(first));
    ASSERT_EQ(manager.Target(), first);
    now = 1000;
    manager.SetPosition(42);
    EXPECT_FALSE(first->ProgressBar()->isHidden());
    EXPECT_EQ(first->ProgressBar()->value(), 42);
    EXPECT_TRUE(first->ZoomEdit()->isHidden());
    EXPECT_TRUE(first->StatusBarInfoPopupBtn()->isHidden());
    // The bar starts 3 pixels down and is 4 shorter than the status bar, which leaves one pixel
    // free at the bottom.
    EXPECT_EQ(first->ProgressBar()->geometry(), QRect(0, 3, first->StatusBar()->width(), first->StatusBar()->height() - 4));
    EXPECT_TRUE(second->ProgressBar()->isHidden());
    EXPECT_TRUE(ShellSeams.Units.ProgressShownIn(first));
    EXPECT_FALSE(ShellSeams.Units.ProgressShownIn(second));

    // An inner command end leaves the bar; the outermost ends the run.
    m_Form->BeginCommand();
    // Two commands are now open, so the first EndCommand only returns to the outer one.
    m_Form->BeginCommand();
    m_Form->EndCommand(false);
    EXPECT_FALSE(first->ProgressBar()->isHidden());
    m_Form->EndCommand(false);
    EXPECT_TRUE(first->ProgressBar()->isHidden());
    EXPECT_EQ(first->ProgressBar()->value(), 0);
    EXPECT_FALSE(first->ZoomEdit()->isHidden());
    EXPECT_FALSE(manager.Active());

    // A window that closes during its run ends it.
    manager.BeginProgress(GetDocumentId(second));
    now = 3000;
    manager.SetPosition(10);
    second->CloseDocument(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(manager.Active());
    first->CloseDocument(true);
    // The global points at a local manager and must be cleared before that goes out of scope.
    ProgressBarManager = nullptr;
}
