/*
 * Checks the selection dialogs against fake documents, with no main window needed. The fixture
 * replaces the global SelectionDialogServices hooks, through which the dialogs find the open
 * documents, their file names and a name for a new one. A test adds its documents first and then
 * creates a dialog, works its controls and reads the choice back through the getters. The
 * remaining tests cover playback of a recorded name, the rounding of amounts and the preview size
 * pictures, and do without documents.
 */
#include "dialogs/ContractSelectionFormUnit.h"
#include "dialogs/DuplicateSelectionFormUnit.h"
#include "dialogs/ExpandSelectionFormUnit.h"
#include "dialogs/FeatherSelectionFormUnit.h"
#include "dialogs/LoadSelectionFormUnit.h"
#include "dialogs/SaveSelectionFormUnit.h"
#include "dialogs/SelectionDialogsLib.h"
#include "dialogs/SelectionPaletteOptionsUnit.h"
#include "dialogs/SelectionPropertiesFormUnit.h"

#include "history/FakeDocumentWindow.h"

#include "CVControls/CVSpinEdit.h"
#include "engine/FGE_Selection.h"
#include "history/StoredSelectionLib.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Open documents: each a fake window with a file name, some holding saved
// selections; the first is the active one.
struct TDocumentsFixture {
    // The window sits behind a unique_ptr, so the raw pointers handed out by Add and by the hooks
    // stay valid when Docs grows and its entries move.
    struct TDoc {
        std::unique_ptr<TFakeDocumentWindow> Window;
        QString Name;
    };

    // The old hooks are copied before they are replaced and put back by the destructor. The new
    // ones capture this, so the fixture must not be copied or moved.
    TDocumentsFixture() : Saved(SelectionDialogServices)
    {
        SelectionDialogServices = {};
        SelectionDialogServices.ActiveDocument = [this]() -> TCVDocumentWindowAccess* {
            return Docs.empty() ? nullptr : Docs[0].Window.get();
        };
        SelectionDialogServices.DocumentWindows = [this] {
            std::vector<TCVDocumentWindowAccess*> windows;
            for (TDoc& d : Docs)
                windows.push_back(d.Window.get());
            return windows;
        };
        SelectionDialogServices.DocumentFileName = [this](TCVDocumentWindowAccess* window) {
            for (TDoc& d : Docs)
                if (d.Window.get() == window)
                    return d.Name;
            return QString();
        };
        SelectionDialogServices.MakeUntitledName = [] { return QStringLiteral("Unbenannt4"); };
    }
    ~TDocumentsFixture() { SelectionDialogServices = Saved; }

    TFakeDocumentWindow* Add(const QString& name, int32_t width, int32_t height, QStringList saved = {})
    {
        auto window = std::make_unique<TFakeDocumentWindow>(20, width, height);
        // Ids start at 10 in the order of adding: the active document gets 10, the second 11. That
        // keeps an id from being mistaken for a list index.
        window->Id = int32_t(Docs.size()) + 10;
        for (const QString& s : saved)
            AddEmptyStoredSelection(window.get(), s);
        Docs.push_back({std::move(window), name});
        return Docs.back().Window.get();
    }

    static QStringList Entries(const QComboBox* box)
    {
        QStringList entries;
        for (int i = 0; i < box->count(); ++i)
            entries << box->itemText(i);
        return entries;
    }

    TSelectionDialogServices Saved;
    std::vector<TDoc> Docs;
};

} // namespace

// Only documents of the active one's size; the load list only those with
// saved selections; the duplicate list ends with "Neu".
TEST(SelectionDialogs, DocumentListsHoldDocumentsOfTheSameSize)
{
    struct TCase {
        const char* What;
        int32_t Count; // documents opened from the table below
        QStringList Load, Save, Duplicate;
    };
    const TCase cases[] = {
        {"one document", 1, {"a.cvd"}, {"a.cvd"}, {"a.cvd", "Neu"}},
        {"four documents", 4, {"a.cvd", "b.cvd"}, {"a.cvd", "b.cvd", "d.cvd"}, {"a.cvd", "b.cvd", "d.cvd", "Neu"}},
    };
    for (const TCase& c : cases) {
        TDocumentsFixture f;
        f.Add("a.cvd", 64, 48); // active, without saved selections
        if (c.Count > 1) {
            f.Add("b.cvd", 64, 48, {"S1", "S2"});
            // Width and height are swapped, so the pixel count is equal; the document is still
            // left out because both sides have to match.
            f.Add("c.cvd", 48, 64, {"T"}); // other size
            f.Add("d.cvd", 64, 48);         // no saved selection
        }
        TLoadSelectionForm load;
        // The active a.cvd is listed although it has no saved selection, while d.cvd, which has
        // none either, is missing: the active document stays in the list regardless.
        EXPECT_EQ(TDocumentsFixture::Entries(load.FileBox()), c.Load) << c.What;
        TSaveSelectionForm save;
        EXPECT_EQ(TDocumentsFixture::Entries(save.FileBox()), c.Save) << c.What;
        TDuplicateSelectionForm duplicate;
        EXPECT_EQ(TDocumentsFixture::Entries(duplicate.TargetFileBox()), c.Duplicate) << c.What;
        EXPECT_EQ(duplicate.TargetFileBox()->currentIndex(), 0);
        EXPECT_EQ(duplicate.GetTargetDocument(), 10) << "the active document";
    }
}

TEST(SelectionDialogs, LoadListsTheChosenDocumentsSelections)
{
    TDocumentsFixture f;
    f.Add("a.cvd", 64, 48, {"Eigene"});
    f.Add("b.cvd", 64, 48, {"S1", "S2"});
    TLoadSelectionForm form;
    EXPECT_EQ(TDocumentsFixture::Entries(form.SelectionBox()), QStringList{"Eigene"});
    // Choosing b.cvd refills the selection list, so the index set afterwards counts within S1 and
    // S2, not within the first document's entries.
    form.FileBox()->setCurrentIndex(1);
    EXPECT_EQ(TDocumentsFixture::Entries(form.SelectionBox()), (QStringList{"S1", "S2"}));
    form.SelectionBox()->setCurrentIndex(1);
    form.InvertBox()->setChecked(true);
    EXPECT_EQ(form.GetSourceDocument(), 11);
    EXPECT_EQ(form.GetSelectionIndex(), 1);
    EXPECT_TRUE(form.GetInvert());
}

// Without a selection only replace can be chosen when loading; saving into
// "Neu" forces replace.
TEST(SelectionDialogs, CombineModeButtonsFollowTheChoice)
{
    TDocumentsFixture f;
    TFakeDocumentWindow* active = f.Add("a.cvd", 64, 48, {"S1"});
    // Generic, so the load and the save form can share it. Button 0 is replace, the mode that
    // stays enabled in both.
    const auto enabled = [](auto& form) {
        std::vector<bool> states;
        for (int i = 0; i < 4; ++i)
            states.push_back(form.ModeButton(i)->isEnabled());
        return states;
    };
    {
        TLoadSelectionForm form;
        EXPECT_EQ(enabled(form), (std::vector<bool>{true, false, false, false}));
        EXPECT_EQ(form.GetCombineMode(), 0);
    }
    // A 4 x 4 mask filled with 255 gives the active document a selection. The load form is created
    // anew afterwards and now offers the other three modes as well.
    active->View->Sel.SetMaskSize(4, 4, 0, 0);
    active->View->Sel.Mask()->FillGray(255);
    {
        TLoadSelectionForm form;
        EXPECT_EQ(enabled(form), (std::vector<bool>{true, true, true, true}));
        form.ModeButton(3)->setChecked(true);
        EXPECT_EQ(form.GetCombineMode(), 3);
    }
    TSaveSelectionForm form;
    EXPECT_EQ(TDocumentsFixture::Entries(form.SelectionBox()), (QStringList{"S1", "Neu"}));
    EXPECT_EQ(form.GetSelectionIndex(), 0);
    EXPECT_EQ(enabled(form), (std::vector<bool>{true, true, true, true}));
    EXPECT_FALSE(form.NameEdit()->isEnabled());
    // A mode other than replace is chosen first, so the later 0 shows that picking Neu resets the
    // choice and does not just disable the buttons.
    form.ModeButton(2)->setChecked(true);
    EXPECT_EQ(form.GetCombineMode(), 2);
    form.SelectionBox()->setCurrentIndex(1);
    // Neu is no stored selection, so its index is reported as -1 and not as its place 1 in the
    // box.
    EXPECT_EQ(form.GetSelectionIndex(), -1);
    EXPECT_EQ(enabled(form), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(form.GetCombineMode(), 0) << "Neu forces replace";
    EXPECT_TRUE(form.NameEdit()->isEnabled());
    EXPECT_TRUE(form.Label3()->isEnabled());
    form.NameEdit()->setText(QStringLiteral(" a/b:c "));
    // The slash, the colon and the outer blanks are removed when the name is read.
    EXPECT_EQ(form.GetSelectionName(), QStringLiteral("abc"));
}

TEST(SelectionDialogs, DuplicateTakesTheNameOfTheChosenTarget)
{
    TDocumentsFixture f;
    f.Add("a.cvd", 64, 48, {"S1"});
    TDuplicateSelectionForm form;
    form.SetSourceName(QStringLiteral("Maske"));
    EXPECT_EQ(form.OriginalNameLabel()->text(), QStringLiteral("Maske"));
    // The suggestion is the source name plus " Kopie"; the name for a new document comes from the
    // MakeUntitledName hook.
    EXPECT_EQ(form.NewNameEdit()->text(), QStringLiteral("Maske Kopie"));
    EXPECT_EQ(form.TargetNameEdit()->text(), QStringLiteral("Unbenannt4"));
    EXPECT_TRUE(form.NewNameEdit()->isEnabled());
    EXPECT_FALSE(form.TargetNameEdit()->isEnabled());
    EXPECT_EQ(form.GetNewName(), QStringLiteral("Maske Kopie"));

    // The target decides which name counts: with an existing document GetNewName reads
    // NewNameEdit, with Neu it reads TargetNameEdit. The edit that does not count is disabled
    // along with its label.
    form.TargetFileBox()->setCurrentIndex(1); // "Neu"
    EXPECT_FALSE(form.NewNameEdit()->isEnabled());
    EXPECT_FALSE(form.Label(2)->isEnabled());
    EXPECT_TRUE(form.TargetNameEdit()->isEnabled());
    EXPECT_TRUE(form.Label(4)->isEnabled());
    form.TargetNameEdit()->setText(QStringLiteral("Neu*es?"));
    EXPECT_EQ(form.GetNewName(), QStringLiteral("Neues"));
    // As no document exists yet for Neu, -1 stands in for an id.
    EXPECT_EQ(form.GetTargetDocument(), -1);
    EXPECT_FALSE(form.GetInvert());
}

TEST(SelectionDialogs, PropertiesFillThemselvesDuringPlayback)
{
    // The test has EXPECT checks but no ASSERT, so a failed check still reaches the lines at the
    // end that restore the hooks. They refer to the locals playing and played and must not outlive
    // them.
    const TSelectionDialogServices saved = SelectionDialogServices;
    bool playing = true;
    SelectionDialogServices.PlaybackActive = [&] { return playing; };
    TCVSelectionPropertiesEventData played{QStringLiteral("Aus der Aufnahme")};
    PlayedSelectionPropertiesEventHook = [&]() -> const TCVSelectionPropertiesEventData* { return &played; };
    {
        TSelectionPropertiesForm form;
        form.SetSelectionName(QStringLiteral("Alt"));
        // During playback ShowModal answers Accepted without opening a window, and the recorded
        // name takes the place of the one set before.
        EXPECT_EQ(form.ShowModal(), QDialog::Accepted);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.Event().Name, QStringLiteral("Aus der Aufnahme"));
    }
    played.Name.clear();
    {
        TSelectionPropertiesForm form;
        form.SetSelectionName(QStringLiteral("Alt"));
        EXPECT_EQ(form.ShowModal(), QDialog::Accepted);
        EXPECT_EQ(form.Event().Name, QString()) << "an empty name stays empty";
    }
    playing = false;
    {
        TSelectionPropertiesForm form;
        form.SetSelectionName(QStringLiteral(" x|y "));
        // Outside playback the name comes from the edit and is cleaned when the form is accepted:
        // " x|y " becomes "xy".
        form.done(QDialog::Accepted);
        EXPECT_EQ(form.Event().Name, QStringLiteral("xy"));
    }
    PlayedSelectionPropertiesEventHook = nullptr;
    SelectionDialogServices = saved;
}

TEST(SelectionDialogs, AmountFormsRoundWithinTheirRange)
{
    struct TCase {
        std::unique_ptr<TSelectionAmountForm> Form;
        const char* EditName;
        int32_t Minimum, Maximum;
    };
    TCase cases[] = {
        {std::make_unique<TFeatherSelectionForm>(), "FeatherEdit", kFeatherRadiusMin, kFeatherRadiusMax},
        {std::make_unique<TExpandSelectionForm>(), "ExpandEdit", kModifySelectionMin, kModifySelectionMax},
        {std::make_unique<TContractSelectionForm>(), "ContractEdit", kModifySelectionMin, kModifySelectionMax},
    };
    // Taken by reference because the unique_ptr in the case cannot be copied.
    for (TCase& c : cases) {
        TCVSpinEdit* edit = c.Form->AmountEdit();
        EXPECT_EQ(edit->objectName(), QString::fromLatin1(c.EditName));
        EXPECT_EQ(edit->MinValue(), c.Minimum);
        EXPECT_EQ(edit->MaxValue(), c.Maximum);
        // 4.5 and 5.5 together pin the rule down: rounding halves up would give 5 and 6, cutting
        // off would give 4 and 5, and rounding to even gives 4 and 6.
        edit->SetValue(4.5);
        EXPECT_EQ(c.Form->GetAmount(), 4) << c.EditName << ": halves to even";
        edit->SetValue(5.5);
        EXPECT_EQ(c.Form->GetAmount(), 6) << c.EditName;
    }
}

TEST(SelectionDialogs, OptionsPicturesCheckTheirButtons)
{
    TSelectionPaletteOptionsForm form;
    for (int32_t size : {0, 1, 2, 7}) {
        form.SetPreviewSize(size);
        // The value 7, for which there is no button, selects the last size, 2.
        EXPECT_EQ(form.GetPreviewSize(), size == 7 ? 2 : size);
    }
    // The loop has left size 2 selected, so the 1 read below can come only from the click on the
    // picture.
    QTest::mouseClick(form.PrevImg(1), Qt::LeftButton);
    EXPECT_TRUE(form.RadioBtn(1)->isChecked());
    EXPECT_EQ(form.GetPreviewSize(), 1);
}
