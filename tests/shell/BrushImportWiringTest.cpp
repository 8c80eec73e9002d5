/*
 * Checks the wiring that connects perspective grid presets and import messages to the shell, using
 * real document windows and modal dialogs. The fixture saves the process-wide service table and
 * one process manager slot, lets each test install the wiring over them, and puts both back
 * afterwards. The first test takes grid values from the preset manager into a window, back into
 * the manager and on into a second window. The second answers each dialog from a callback and
 * compares what the dialog showed.
 */
#include "ShellTestSupport.h"
#include "support/ModalDriver.h"

#include "dialogs/NotificationDialogFormUnit.h"
#include "foundation/ui/MessageDialogs.h"

#include "engine/viewer/FGE_GridOverlay.h"
#include "presets/BrushImportExport.h"
#include "presets/VanishingGridPresetManager.h"
#include "presets/PresetFileParser.h"
#include "shell/BrushImportWiring.h"
#include "shell/ProcessManagers.h"

#include <QLabel>

#include <cstring>

namespace {

class BrushImportWiringTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_SavedServices = BrushImportServices;
        for (TProcessManagerSlot& slot : ProcessManagerSlots())
            if (std::strcmp(slot.Name, "perspective-grid presets") == 0)
                m_Slot = &slot;
        ASSERT_NE(m_Slot, nullptr);
        // A full copy is taken before a test installs the wiring, because the slot belongs to a
        // table that outlives the test.
        m_SavedSlot = *m_Slot;
    }
    void TearDown() override
    {
        // The manager goes through the slot's current Destroy, so this must come before the saved
        // slot is copied back. The message test never creates a manager and skips the call.
        if (m_Slot != nullptr && PerspectiveGridPresetManager != nullptr)
            m_Slot->Destroy();
        *m_Slot = m_SavedSlot;
        BrushImportServices = m_SavedServices;
        ShellFixture::TearDown();
    }

    TProcessManagerSlot* m_Slot = nullptr;
    TProcessManagerSlot m_SavedSlot;
    TCVBrushImportServices m_SavedServices;
};

// The manager is made with the process managers and loaded at start-up; new
// grid overlays start from its current values and windows store theirs back.
TEST_F(BrushImportWiringTest, PerspectiveGridPresetsServeTheDocumentWindows)
{
    {
        // The preset file has to be on disk before the presets are loaded below. The inner scope
        // ends the parser once it has saved.
        TPresetFileParser parser(AppEnvironment.ProgramFolder + "/Standard/Perspective Grid Presets.xml",
                                 PerspectiveGridPresetsComment, PerspectiveGridPresetsRoot, false);
        parser.WriteString("Eng", "Spacing", "20");
        parser.SaveToFile();
    }
    InstallBrushImportWiring();
    ASSERT_TRUE(m_Slot->Create);
    m_Slot->Create();
    ASSERT_NE(PerspectiveGridPresetManager, nullptr);
    ShellSeams.Presets.LoadPerspectiveGridPresets();
    EXPECT_EQ(PerspectiveGridPresetManager->PresetCount(), 1);

    TPaintForm* window = NewDocument();
    SetPerspectiveGridVisible(window, true, true, true);
    EXPECT_EQ(GetPerspectiveGridHorizontalColor(window), 0x8080FFu);
    EXPECT_EQ(GetPerspectiveGridVerticalColor(window), 0x8000FFu);
    // The density is 100 and not the 20 of the loaded preset: loading adds "Eng" to the list
    // without making it current.
    EXPECT_EQ(GetPerspectiveGridDensity(window), 100);
    EXPECT_EQ(GetVanishingPoint2(window), QPoint(255, 255));

    int32_t changes = 0;
    PerspectiveGridPresetManager->OnChange = [&](TCVPerspectiveGridPresetManager*) { ++changes; };
    // The vertical flag comes first: (false, true) is read back below as ShowVertical false and
    // ShowHorizontal true.
    SetPerspectiveGridLineKinds(window, false, true);
    SetPerspectiveGridHorizontalColor(window, 0x123456);
    // 40 differs from both the initial 100 and the preset's 20, so reading 40 later proves that
    // the stored value was used.
    SetPerspectiveGridDensity(window, 40);
    SetVanishingPoint1(window, QPoint(3, 4));
    StorePerspectiveGridSettings(window);
    const TCVPerspectiveGridPresetManager& m = *PerspectiveGridPresetManager;
    EXPECT_TRUE(m.ShowHorizontal());
    EXPECT_FALSE(m.ShowVertical());
    EXPECT_EQ(m.HorizontalColorValue(), 0x123456u);
    EXPECT_EQ(m.Spacing(), 40);
    EXPECT_EQ(m.Point1(), QPoint(3, 4));
    EXPECT_GT(changes, 0);

    // A second window's overlay starts from the stored values.
    TPaintForm* second = NewDocument();
    SetPerspectiveGridVisible(second, true, false, true);
    EXPECT_EQ(GetPerspectiveGridHorizontalColor(second), 0x123456u);
    EXPECT_EQ(GetPerspectiveGridDensity(second), 40);
    EXPECT_EQ(GetVanishingPoint1(second), QPoint(3, 4));
}

// The questions are message boxes of the program's own form (lines broken
// at "\r"); the import result is the notification dialog without word wrap.
TEST_F(BrushImportWiringTest, ImportMessagesGoThroughTheMessageBoxesAndTheNotificationDialog)
{
    InstallBrushImportWiring();
    QString text;
    QString title;
    uint8_t icon = 255;
    auto answer = [&](int32_t result) {
        // The returned callback runs after this call has ended, so result is captured by value;
        // the captured strings and icon are locals of the test and may be references.
        return [&, result](QWidget* modal) {
            title = modal->windowTitle();
            // If neither cast matches, text keeps the value from the previous dialog.
            if (auto* form = qobject_cast<TCVMessageForm*>(modal))
                text = form->MessageLabel()->text();
            if (auto* form = qobject_cast<TNotificationDialogForm*>(modal)) {
                text = form->MsgLabel->text();
                icon = form->IconKind();
                EXPECT_FALSE(form->WordWrap());
            }
            // Closing the dialog with result ends its modal loop, and Confirm turns that code into
            // its answer: mrYes gives true, mrNo false.
            static_cast<QDialog*>(modal)->done(result);
        };
    };
    EXPECT_TRUE(DriveModal(answer(mrYes), [] { return BrushImportServices.Confirm("Eins\rZwei"); }));
    EXPECT_EQ(text, "Eins\nZwei");
    EXPECT_FALSE(DriveModal(answer(mrNo), [] { return BrushImportServices.Confirm("Frage"); }));
    DriveModal(answer(mrOk), [] {
        ShowImportResult({"A (Satz)", "B"});
        return 0;
    });
    EXPECT_EQ(text, "Es wurden folgende neue Varianten importiert:\n\n - A (Satz)\n - B");
    EXPECT_EQ(title, "Information");
    EXPECT_EQ(icon, TNotificationDialogForm::icInformation);
    DriveModal(answer(mrOk), [] {
        // An empty list still opens the dialog, but with its own sentence and the warning title
        // and icon.
        ShowImportResult({});
        return 0;
    });
    EXPECT_EQ(text, "Es wurden keine neuen Varianten importiert.");
    EXPECT_EQ(title, "Warnung");
    EXPECT_EQ(icon, TNotificationDialogForm::icWarning);
}

} // namespace
