/*
 * Checks the path from the select menu through the selection palette to the document, its undo
 * history and its event record. The first fixture connects the session seams to the real session
 * manager, so that activating a window reaches the main form and the palette, and then creates the
 * palettes. The second adds an event manager and event holders, so that commands are recorded and
 * can be replayed. Tests look at the selection, the history captions and the step counts to see
 * that a command took effect or was refused.
 */
#include "ShellTestSupport.h"

#include "dialogs/SaveSelectionFormUnit.h"
#include "dialogs/SelectionDialogsLib.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Selection.h"
#include "files/plugins/PluginServices.h"
#include "history/DocumentEventServices.h"
#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "history/EventSelectionTaskEvent.h"
#include "history/SelectionHolder.h"
#include "history/StoredSelectionLib.h"
#include "history/UndoRedoManager.h"
#include "operations/SelectionLib.h"
#include "palettes/SelectionPaletteFrameUnit.h"
#include "shell/EventWiring.h"
#include "shell/PaletteWiring.h"
#include "shell/SelectionPaletteWiring.h"

#include <QAction>
#include <QComboBox>
#include <QToolButton>

namespace {

class SelectionPaletteWiringTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Activation has to make the full round: the seams hand it to the session manager, whose
        // event tells the main form. Without this the palette would not learn which window is
        // active.
        ShellSeams.Session.ActiveDocumentId = [] { return SessionManager->ActiveDocumentId(); };
        ShellSeams.Session.SetActiveDocument = [](int32_t id) { SessionManager->SetActiveDocument(id); };
        SessionManager->OnActiveDocumentChange = [](TCVSessionManager*) { MainForm->ActiveDocumentChanged(); };
        InstallPaletteWiring();
        InstallSelectionPaletteWiring();
        // The palettes are created last, when both wirings have filled their services.
        ShellSeams.Palettes.CreatePalettes(false);
    }
    void TearDown() override
    {
        // The palettes are freed while their services are still set; the services are emptied only
        // afterwards.
        ShellSeams.Palettes.SaveAndFreePalettes(false);
        SelectionPaletteServices = {};
        SelectionDialogServices = {};
        CreateSelectionDocumentHook = nullptr;
        PluginServices.ValidateSelection = nullptr;
        ShellFixture::TearDown();
    }
    void Trigger(const char* name)
    {
        QAction* item = m_Form->FindMenuItem(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        // QAction::trigger does nothing on a disabled action, so the item is enabled whatever
        // state the menu was left in.
        item->setEnabled(true);
        item->trigger();
    }
    // Gives the caption of the step the history currently stands on, or an empty string when there
    // is no such step. After a command this shows which undo step it added.
    static QString LastCaption(TPaintForm* window)
    {
        TCVUndoRedoManager* history = GetDocumentUndoManager(window);
        const TCVHistoryItem* step = history->GetStep(history->CurrentIndex());
        return step != nullptr ? step->Caption : QString();
    }
};

TEST_F(SelectionPaletteWiringTest, TheSelectMenuRunsThroughThePalette)
{
    TPaintForm* window = NewDocument(64, 48);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(SelectionPaletteFrame, nullptr);
    EXPECT_EQ(SelectionPaletteFrame->DocumentWindow(), window);
    Trigger("MenuSelectAll");
    TFGERect bounds;
    GetSelectionBounds(window->Context(), bounds);
    EXPECT_EQ(bounds, (TFGERect{0, 0, 64, 48}));
    EXPECT_EQ(LastCaption(window), QStringLiteral("Alles auswählen"));
    EXPECT_TRUE(SelectionPaletteFrame->SaveSelectionBtn()->isEnabled()) << "the palettes were told";
    Trigger("MenuGrowSelection");
    EXPECT_EQ(LastCaption(window), QStringLiteral("Auswahl vergrößern"));
    Trigger("MenuDeselect2");
    EXPECT_FALSE(HasSelection(window->Context()));
    EXPECT_EQ(LastCaption(window), QStringLiteral("Auswahl aufheben"));
    // The plug-ins' selection check reaches the palette: a mask without
    // selected pixels is dropped (no warning during playback).
    ShellSeams.Session.IsPlayingEvents = [] { return true; };
    // Coverage 0 makes a selection that exists but selects no pixel. HasSelection is still true
    // for it, so only the validation can remove it.
    SetSelectionRect(window->Context(), {2, 2, 6, 6}, 0);
    ASSERT_TRUE(HasSelection(window->Context()));
    ASSERT_TRUE(PluginServices.ValidateSelection);
    PluginServices.ValidateSelection();
    EXPECT_FALSE(HasSelection(window->Context()));
}

TEST_F(SelectionPaletteWiringTest, DuplicatingIntoNeuOpensANewDocumentOfTheMasksSize)
{
    TPaintForm* window = NewDocument(64, 48);
    ASSERT_NE(window, nullptr);
    // The mask is 30 - 10 = 20 wide and 20 - 5 = 15 high. The new document is expected in this
    // size, not in the 64 x 48 of its source.
    SetSelectionRect(window->Context(), {10, 5, 30, 20}, 255);
    SelectionPaletteFrame->SaveSelectionBtnClick();
    ASSERT_EQ(GetStoredSelectionCount(window), 1);
    // Takes the place of the dialog. It receives the name of the stored selection and answers with
    // a new name and the target -1, which leads to a new document instead of an open one.
    SelectionPaletteServices.DuplicateDialog = [](const QString& source, QString& name, bool& invert, int32_t& target) {
        EXPECT_EQ(source, QStringLiteral("Auswahl 1"));
        name = QStringLiteral("Maske");
        invert = false;
        target = -1;
        return true;
    };
    SelectionPaletteFrame->MenuDuplicateSelectionClick();
    ASSERT_EQ(GetDocumentCount(), 2);
    TPaintForm* copy = GetActiveDocumentForm();
    ASSERT_NE(copy, window);
    EXPECT_EQ(copy->FileName(), QStringLiteral("Maske"));
    EXPECT_EQ(copy->Document()->Width(), 20);
    EXPECT_EQ(copy->Document()->Height(), 15);
    // The new document starts with a single history step, so the duplication leaves no trail of
    // separate steps.
    EXPECT_EQ(GetDocumentUndoManager(copy)->StepCount(), 1);
}

TEST_F(SelectionPaletteWiringTest, TheDialogsListTheOpenDocumentsByFileName)
{
    TPaintForm* first = NewDocument(64, 48);
    TPaintForm* other = NewDocument(64, 48);
    // This document differs in size from the active one. The list below holds two of the three
    // open documents, and this is the one left out.
    NewDocument(10, 10);
    ASSERT_NE(first, nullptr);
    // The newest window would otherwise stay active. The events are processed so that the
    // activation has arrived before the dialog reads the active document.
    m_Form->MdiArea()->setActiveSubWindow(first->SubWindow());
    QCoreApplication::processEvents();
    ASSERT_EQ(GetActiveDocumentForm(), first);
    TSaveSelectionForm form;
    ASSERT_EQ(form.FileBox()->count(), 2);
    EXPECT_EQ(form.FileBox()->itemText(0), first->FileName());
    EXPECT_EQ(form.FileBox()->itemText(1), other->FileName());
    form.FileBox()->setCurrentIndex(1);
    EXPECT_EQ(form.GetTargetDocument(), GetDocumentId(other));
}

} // namespace

namespace {

class SelectionEventWiringTest : public SelectionPaletteWiringTest
{
protected:
    void SetUp() override
    {
        SelectionPaletteWiringTest::SetUp();
        // The holder functions must be in place before a test opens a document, because the
        // window's event holder is made through them.
        ShellSeams.History.CreateEventHolder = [] { return new TCVEventHolder(); };
        ShellSeams.History.FreeEventHolder = [](TCVEventHolder* holder) { delete holder; };
        CreateEventManager();
        EventManager->RegisterEventClasses();
    }
    void TearDown() override
    {
        FreeEventManager();
        SelectionEventServices = TCVSelectionEventServices {};
        SelectionPaletteWiringTest::TearDown();
    }
};

TEST_F(SelectionEventWiringTest, PaletteTasksAreRecordedAndReplayedThroughThePalettesChecks)
{
    TPaintForm* window = NewDocument(40, 30);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->EventHolder(), nullptr);
    // Drops whatever opening the document recorded, so the count of 1 below belongs to the menu
    // command alone.
    window->EventHolder()->Clear();
    Trigger("MenuSelectAll");
    ASSERT_EQ(window->EventHolder()->Count(), 1);
    const TCVEventRecordView record = window->EventHolder()->GetRecord(0);
    ASSERT_EQ(record.Kind, ekSelectionTask);
    TCVSelectionTaskEvent read;
    // The stored bytes are read back through the event class, which checks the written form and
    // not just the kind of the record.
    read.ReadData(reinterpret_cast<const uint8_t*>(record.Data.constData()), record.Size());
    EXPECT_EQ(read.Task, stSelectAll);

    // Replayed tasks reach the palette; an amount outside the dialog's range
    // is skipped and leaves the document as it was.
    SelectionEventServices.ReplayDeselect();
    EXPECT_FALSE(HasSelection(window->Context()));
    SelectionEventServices.ReplaySelectAll();
    EXPECT_TRUE(HasSelection(window->Context()));
    TCVUndoRedoManager* history = GetDocumentUndoManager(window);
    const int32_t steps = history->CurrentIndex();
    // The amount -3 is out of range, and no selection has been stored that index 7 could name.
    // Both calls must return without adding a history step.
    SelectionEventServices.ReplayContractSelection(-3);
    SelectionEventServices.ReplaySetActiveSelection(7);
    EXPECT_EQ(history->CurrentIndex(), steps);
    SelectionEventServices.ReplayContractSelection(2);
    TFGERect bounds;
    GetSelectionBounds(window->Context(), bounds);
    // Contracting the full 40 x 30 selection by 2 has to move the edges inwards. The exact bounds
    // are left open; only the direction and the one new history step are fixed.
    EXPECT_GT(bounds.Left, 0);
    EXPECT_LT(bounds.Right, 40);
    EXPECT_EQ(history->CurrentIndex(), steps + 1);
}

} // namespace
