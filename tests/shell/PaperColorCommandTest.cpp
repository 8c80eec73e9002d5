/*
 * Runs the paper colour command through a cancelled dialog, an accepted dialog and event playback,
 * and checks the document's colour and undo history afterwards. The dialog tests give DriveModal
 * two callbacks, one acting on the open modal widget and one running the command that opens it.
 * The playback test swaps global state instead, so it has to put that state back itself.
 */
#include "ShellTestSupport.h"
#include "support/ModalDriver.h"

#include "dialogs/SetPaperColorFormUnit.h"
#include "history/EventManager.h"
#include "history/UndoRedoManager.h"
#include "shell/PaperColorCommand.h"

#include <QComboBox>

namespace {

class PaperColorCommandTest : public ShellFixture
{
protected:
    void TearDown() override
    {
        // Drops the PlaybackActive callback that the playback test installs; left in place, it
        // would make later tests skip the dialog.
        SetPaperColorFormServices = {};
        ShellFixture::TearDown();
    }
};

TEST_F(PaperColorCommandTest, CancelChangesAndRecordsNothing)
{
    TPaintForm* window = NewDocument();
    const int32_t steps = window->UndoManager()->StepCount();
    DriveModal([](QWidget* modal) { SendKey(modal, Qt::Key_Escape); },
               [] {
                   SetPaperColorCommand();
                   return 0;
               });
    EXPECT_EQ(window->PaperColor(), WhitePaperColor);
    EXPECT_EQ(window->UndoManager()->StepCount(), steps);
}

TEST_F(PaperColorCommandTest, OkSetsTheColourAndUndoBringsTheOldOneBack)
{
    TPaintForm* window = NewDocument();
    const int32_t steps = window->UndoManager()->StepCount();
    DriveModal(
        [](QWidget* modal) {
            auto* form = qobject_cast<TSetPaperColorForm*>(modal);
            ASSERT_NE(form, nullptr);
            form->NewColorBox()->setCurrentIndex(2); // black
            form->accept();
        },
        [] {
            SetPaperColorCommand();
            return 0;
        });
    EXPECT_EQ(window->PaperColor(), (TCVPaperColor{0, 0, 0}));
    EXPECT_EQ(window->UndoManager()->StepCount(), steps + 1);
    EXPECT_NE(window->ChangeFlags() & 1, 0);
    TCVChangedArea area;
    ASSERT_TRUE(window->UndoManager()->Undo(area));
    EXPECT_EQ(window->PaperColor(), WhitePaperColor);
}

TEST_F(PaperColorCommandTest, PlaybackSetsTheRecordedColourUnseen)
{
    TPaintForm* window = NewDocument();
    TCVEventManager manager;
    TCVEventManager* saved = EventManager;
    EventManager = &manager;
    TCVPaperColorEvent played;
    played.Color = {10, 20, 30};
    manager.LastEvent = &played;
    SetPaperColorFormServices.PlaybackActive = [] { return true; };
    SetPaperColorCommand();
    EXPECT_EQ(window->PaperColor(), (TCVPaperColor{10, 20, 30}));
    // The event is declared after the manager and so destroyed first; clearing the pointer keeps
    // the manager from holding a dangling address. The global must not outlive the local manager
    // either.
    manager.LastEvent = nullptr;
    EventManager = saved;
}

} // namespace
