/*
 * Drives the preset manager dialog and the dialog for moving a brush variant against small
 * libraries built in memory or read from a temporary profile. The fixture publishes its libraries
 * through global pointers and replaces the dialog's services with functions that log their
 * arguments, so a test can see which action was started, for which kind and which item. Tests
 * choose a kind with SetKind, pick an item, call the button handlers and then check the log, the
 * library or the form's own state. Messages that block are answered through DriveModal.
 */
#include "dialogs/BrushVariantMoveFormUnit.h"
#include "dialogs/PresetManagerFormUnit.h"

#include "CVControls/CVPresetSelector.h"
#include "CVControls/CVResourceBtn.h"
#include "foundation/AppEnvironment.h"
#include "foundation/FileHelpers.h"
#include "foundation/LanguageManager.h"
#include "presets/BrushLib.h"
#include "presets/BrushXMLFileLib.h"
#include "presets/ColorSetLib.h"
#include "support/ModalDriver.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A brush library of two categories (the second selected, its remembered
// variant the second), a colour set and action services that log each call.
class PresetManager : public ::testing::Test
{
protected:
    // The libraries, the selection and the services are in place before the form is built at the
    // end. Variants are named after their category and a letter, such as "InksB" for category 1,
    // variant 1.
    void SetUp() override
    {
        Library = std::make_unique<TCVBrushLibrary>();
        BrushLibrary = Library.get();
        for (const char* category : {"!Pencils!", "Inks"}) {
            TCVBrushTypeItem* item = Library->AddCategory(QString::fromLatin1(category));
            for (const char* name : {"A", "B", "C"}) {
                TCVBrushVariantItem* variant = Library->AddVariant(item);
                variant->Name = QString::fromLatin1(category) + QString::fromLatin1(name);
                InitBrushSettings(variant->Settings);
            }
        }
        Library->GetCategory(1)->VariantIndex = 1;
        Library->SetSelection(1, 1);
        Colors = std::make_unique<TCVColorSetLibrary>();
        ColorSetLibrary = Colors.get();
        PresetManagerServices = {};
        // The lambda reads the member at the time of the call, so a test can make the palettes
        // vanish after the form exists.
        PresetManagerServices.ActionPalettesExist = [this] { return PalettesExist; };
        PresetManagerServices.ToolOptionsPaletteExists = [this] { return ToolOptionsExist; };
        // Import works on a kind as a whole, so category and index are logged as -1.
        PresetManagerServices.Import = [this](int32_t kind) { Calls.push_back({"import", kind, -1, -1}); };
        PresetManagerServices.Export = [this](int32_t kind, int32_t category, int32_t index) {
            Calls.push_back({"export", kind, category, index});
        };
        PresetManagerServices.Rename = [this](int32_t kind, int32_t category, int32_t index) {
            Calls.push_back({"rename", kind, category, index});
        };
        PresetManagerServices.Delete = [this](int32_t kind, int32_t category, int32_t index) {
            Calls.push_back({"delete", kind, category, index});
        };
        Form = std::make_unique<TPresetManagerForm>();
    }

    void TearDown() override
    {
        // The form goes first, while the libraries it uses are still published. Clearing the
        // services then drops the lambdas that hold this fixture's address.
        Form.reset();
        PresetManagerServices = {};
        ColorSetLibrary = nullptr;
        BrushLibrary = nullptr;
    }

    // One logged service call; -1 marks a category or index the service does not receive.
    struct TCall
    {
        std::string What;
        int32_t Kind, Category, Index;
    };

    std::unique_ptr<TCVBrushLibrary> Library;
    std::unique_ptr<TCVColorSetLibrary> Colors;
    std::unique_ptr<TPresetManagerForm> Form;
    std::vector<TCall> Calls;
    bool PalettesExist = true;
    bool ToolOptionsExist = true;
};

// Switches between two kinds and back to show that each keeps its own index: 2 for the brush
// variants and 1 for the colour set.
TEST_F(PresetManager, EachKindRemembersItsSelection)
{
    Colors->AddColor(1, 2, 3);
    Colors->AddColor(200, 100, 50);
    Colors->AddColor(0, 0, 0);
    // The brush variants start at the shown category's remembered variant.
    Form->SetKind(pmkBrushVariants);
    EXPECT_EQ(Form->ShownCategory(), 1);
    EXPECT_EQ(Form->RememberedIndex(pmkBrushVariants), 1);
    EXPECT_EQ(Form->ItemCaptions(), (QStringList {"InksA", "InksB", "InksC"}));
    Form->SelectItem(2);
    // The colour set starts at its first colour.
    Form->SetKind(pmkColorSet);
    EXPECT_EQ(Form->RememberedIndex(pmkColorSet), 0);
    EXPECT_EQ(Form->ItemCaptions().first(), QStringLiteral("R: 1 G: 2 B: 3"));
    // The box follows SetKind too; the colour set is its sixth entry.
    EXPECT_EQ(Form->PresetBox->currentIndex(), 5);
    Form->SelectItem(1);
    Form->SetKind(pmkBrushVariants);
    EXPECT_EQ(Form->RememberedIndex(pmkBrushVariants), 2);
    Form->SetKind(pmkColorSet);
    EXPECT_EQ(Form->RememberedIndex(pmkColorSet), 1);
    // A remembered index beyond the list is limited to it.
    Colors->DeleteColor(2);
    Colors->DeleteColor(1);
    Form->SetKind(pmkColorSet);
    EXPECT_EQ(Form->RememberedIndex(pmkColorSet), 0);
}

// With no colours the remembered index still is 0 and not -1, so it must not be used as an item
// without a look at the list.
TEST_F(PresetManager, EmptyColourSetShowsAnEmptyList)
{
    Form->SetKind(pmkColorSet);
    EXPECT_TRUE(Form->ItemCaptions().isEmpty());
    EXPECT_EQ(Form->RememberedIndex(pmkColorSet), 0);
}

TEST_F(PresetManager, ButtonsFollowTheKind)
{
    struct TRow
    {
        int32_t Kind;
        bool Export, Move, Picker;
    };
    // Only kinds 1 and 6 can be exported, and only kind 1 has categories, hence the move button
    // and the category picker.
    const TRow rows[] = {{1, true, true, true},    {2, false, false, false}, {3, false, false, false},
                         {4, false, false, false}, {5, false, false, false}, {6, true, false, false},
                         {7, false, false, false}};
    for (const TRow& row : rows) {
        Form->SetKind(row.Kind);
        EXPECT_EQ(Form->Kind(), row.Kind);
        EXPECT_EQ(Form->ExportBtn->isEnabled(), row.Export) << row.Kind;
        EXPECT_EQ(Form->MoveBtn->isEnabled(), row.Move) << row.Kind;
        // The form is not shown in this test, so isVisible would be false throughout. isVisibleTo
        // tells whether the widget would appear if the form did.
        EXPECT_EQ(Form->BrushTypeSelector->isVisibleTo(Form.get()), row.Picker) << row.Kind;
        EXPECT_EQ(Form->BrushMenuBtn->isVisibleTo(Form.get()), row.Picker) << row.Kind;
        EXPECT_TRUE(Form->ImportBtn->isEnabled() && Form->RenameBtn->isEnabled() && Form->DeleteBtn->isEnabled());
    }
    // The list's items are the kind's: a paper list without a library is empty.
    Form->SetKind(pmkPapers);
    EXPECT_TRUE(Form->ItemCaptions().isEmpty());
}

// Import and rename need both the action palettes and the tool options palette, while export needs
// just the action palettes. A handler whose palette is absent does nothing and logs nothing.
TEST_F(PresetManager, ActionsNeedTheirPalettes)
{
    Form->SetKind(pmkBrushVariants);
    Form->SelectItem(2);
    PalettesExist = false;
    Form->ImportBtnClick();
    Form->ExportBtnClick();
    Form->RenameBtnClick();
    EXPECT_TRUE(Calls.empty());
    PalettesExist = true;
    ToolOptionsExist = false;
    Form->ImportBtnClick();
    Form->RenameBtnClick();
    Form->DeleteBtnClick();
    Form->ExportBtnClick();
    // Of the four handlers called without the tool options palette only the export got through.
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0].What, "export");
    ToolOptionsExist = true;
    Form->RenameBtnClick();
    Form->DeleteBtnClick();
    ASSERT_EQ(Calls.size(), 3u);
    EXPECT_EQ(Calls[1].What, "rename");
    EXPECT_EQ(Calls[1].Kind, 1);
    // The service receives the shown category and the selected item, here Inks and its third
    // variant.
    EXPECT_EQ(Calls[1].Category, 1);
    EXPECT_EQ(Calls[1].Index, 2);
    EXPECT_EQ(Calls[2].What, "delete");

    // The colour set's load and save are the colour-set palette's; its
    // delete is the library's own.
    PresetManagerServices.LoadColorSet = [this] { Calls.push_back({"load", 6, -1, -1}); };
    PresetManagerServices.SaveColorSet = [this] { Calls.push_back({"save", 6, -1, -1}); };
    Colors->AddColor(1, 1, 1);
    Colors->AddColor(2, 2, 2);
    Form->SetKind(pmkColorSet);
    Form->SelectItem(1);
    Form->DeleteBtnClick();
    EXPECT_EQ(Colors->GetCount(), 1);
    Form->ImportBtnClick();
    Form->ExportBtnClick();
    // Load and save add two calls to the former three. Deleting the colour added none, because it
    // went straight to the library.
    ASSERT_EQ(Calls.size(), 5u);
    EXPECT_EQ(Calls[3].What, "load");
    EXPECT_EQ(Calls[4].What, "save");
}

TEST_F(PresetManager, DeletingTheShownCategoryShowsTheSelectedOne)
{
    // Stands in for the program's own deletion: it removes the category and selects the first one.
    // The form still shows index 1, which no longer exists, and has to take over the library's
    // selection.
    PresetManagerServices.DeleteBrushCategory = [this](int32_t category) {
        Library->DeleteCategory(category);
        Library->SetSelection(0, 0);
    };
    Form->SetKind(pmkBrushVariants);
    Form->SetShownCategory(1);
    Form->MenuDeleteBrushTypeClick();
    EXPECT_EQ(Form->ShownCategory(), Library->CategoryIndex());
}

// The fixture's shown category is 1 with variant 1 remembered, so a move to category 1 has the
// same source and target. It must return false and leave "InksB" in place.
TEST_F(PresetManager, MovingIntoItsOwnCategoryFailsWithTheMessage)
{
    Form->SetKind(pmkBrushVariants);
    QString message;
    // DriveModal passes on the result of MoveVariant once the message is closed. The texts of all
    // labels are joined, so it does not matter which label holds the message.
    const bool moved = DriveModal(
        [&](QWidget* modal) {
            for (QLabel* label : modal->findChildren<QLabel*>())
                message += label->text();
            qobject_cast<QDialog*>(modal)->done(1);
        },
        [&] { return Form->MoveVariant(1, QString()); });
    EXPECT_FALSE(moved);
    EXPECT_TRUE(message.contains(QStringLiteral("Variante \"InksB\" kann nicht verschoben werden."))) << message.toStdString();
    EXPECT_EQ(Library->GetVariantName(1, 1), QStringLiteral("InksB"));
}

TEST_F(PresetManager, AMovedVariantLeavesTheSelectionWhereItWas)
{
    // The library read from a profile: two categories of three variant files.
    QTemporaryDir folders;
    // The whole environment is copied because two of its folders change; the copy is put back at
    // the end of the test.
    const TAppEnvironment saved = AppEnvironment;
    AppEnvironment.ProgramFolder = folders.filePath(QStringLiteral("program"));
    AppEnvironment.ProfileBaseFolder = folders.filePath(QStringLiteral("profile")) + QLatin1Char('/');
    // Asked for only after the environment points to the temporary folders, as the path is derived
    // from it.
    const QString root = TCVBrushLibrary::UserBrushFolder();
    ASSERT_TRUE(QDir().mkpath(root));
    // A category is a picture beside a folder of the same name, and the variants are XML files in
    // that folder: Inks holds I1 to I3 and Pencils P1 to P3.
    for (const char* category : {"Inks", "Pencils"}) {
        ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(JoinPath(root, QString::fromLatin1(category) + ".jpg"), "JPG"));
        for (int i = 1; i <= 3; ++i) {
            const QString name = QString::fromLatin1(category).left(1) + QString::number(i);
            ASSERT_TRUE(WriteBrushVariantXml(JoinPath(JoinPath(root, QString::fromLatin1(category)), name + ".xml"), name,
                                             Library->GetVariant(0, 0)->Settings));
        }
    }
    // The form is taken down before Reload replaces the categories it was showing, and a new one
    // is built on the new content.
    Form.reset();
    Library->Reload(false);
    ASSERT_EQ(Library->GetCategoryCount(), 2);
    Library->SelectBrush(1, 2, false); // Pencils, P3
    Form = std::make_unique<TPresetManagerForm>();
    Form->SetKind(pmkBrushVariants);
    // The third inks variant is the one shown for moving.
    Form->SetShownCategory(0);
    ASSERT_EQ(Form->RememberedIndex(pmkBrushVariants), 2);

    // Target 1 is Pencils. The empty name is fine here, since no new category is to be created.
    EXPECT_TRUE(Form->MoveVariant(1, QString()));
    EXPECT_TRUE(QFileInfo::exists(JoinPath(root, QStringLiteral("Pencils/I3.xml"))));
    EXPECT_FALSE(QFileInfo::exists(JoinPath(root, QStringLiteral("Inks/I3.xml"))));
    // Read again, with the brush that was selected still selected.
    EXPECT_EQ(Library->GetCategory(0)->Variants.size(), 2u);
    EXPECT_EQ(Library->GetCategory(1)->Variants.size(), 4u);
    EXPECT_EQ(Library->CategoryIndex(), 1);
    EXPECT_EQ(Library->GetActiveVariantIndex(), 2);
    EXPECT_NE(Library->CurrentBrush(), nullptr);
    Form.reset();
    AppEnvironment = saved;
}

TEST_F(PresetManager, WidthIsFixedAndHeightHasAFloor)
{
    // Qt holds back resize events for a hidden widget, so the form is shown before its size is
    // tested.
    Form->show();
    Form->resize(800, 100);
    EXPECT_EQ(Form->width(), TPresetManagerForm::FixedWidth);
    EXPECT_EQ(Form->height(), TPresetManagerForm::MinimumHeight);
    Form->resize(300, 500);
    EXPECT_EQ(Form->width(), TPresetManagerForm::FixedWidth);
    EXPECT_EQ(Form->height(), 500);
    // The list follows the height.
    EXPECT_EQ(Form->SelectorFrame->height(), 500 - 43);
    EXPECT_EQ(Form->PresetSelector->height(), 500 - 43 - 16);
}

// Entry 0 of the target box creates a new category and the library's categories follow, so
// GetTarget is the entry index minus one: -1 for a new category, 1 for entry 2. The name field can
// be used only with entry 0.
TEST(BrushVariantMove, TargetsAndNewCategoryName)
{
    TCVBrushLibrary library;
    // Points to a local library, so it is cleared before the test ends. The form is declared later
    // and therefore destroyed before the library.
    BrushLibrary = &library;
    for (const char* category : {"!Pencils!", "Inks"}) {
        TCVBrushVariantItem* variant = library.AddVariant(library.AddCategory(QString::fromLatin1(category)));
        variant->Name = QStringLiteral("Fine");
    }
    TBrushVariantMoveForm form;
    form.Setup(1, 0);
    ASSERT_EQ(form.TargetBox->count(), 3);
    EXPECT_EQ(form.TargetBox->itemText(0), QStringLiteral("Neue Kategorie erstellen"));
    EXPECT_EQ(form.TargetBox->itemText(2), QStringLiteral("Inks"));
    EXPECT_EQ(form.SourceLabel->text(), QStringLiteral("Fine von Inks"));
    EXPECT_EQ(form.GetTarget(), -1);
    EXPECT_TRUE(form.NewCategoryEdit->isEnabled());
    form.NewCategoryEdit->setText(QStringLiteral("  My/Brushes?  "));
    // The raw text with blanks and special characters goes through SanitizeBrushName. The next
    // check pins down that no slash is left, which would split the name into two folders.
    EXPECT_EQ(form.GetNewCategoryName(), SanitizeBrushName(QStringLiteral("  My/Brushes?  ")));
    EXPECT_FALSE(form.GetNewCategoryName().contains(u'/'));
    form.TargetBox->setCurrentIndex(2);
    EXPECT_EQ(form.GetTarget(), 1);
    EXPECT_FALSE(form.NewCategoryEdit->isEnabled());
    EXPECT_FALSE(form.Label4->isEnabled());
    BrushLibrary = nullptr;
}

} // namespace
