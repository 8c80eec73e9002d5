/*
 * Checks what the open and save dialogs pass to Qt's file dialog and what they take back from it.
 * Run starts Execute through DriveModal, whose first function works on the open window: it copies
 * folder, name, filters and mode into m_Shown, then cancels or types a name and accepts. The test
 * afterwards reads both m_Shown and the dialog object, whose file name, file list and filter index
 * carry the result. The rules for names and extensions are also tested as plain functions, and two
 * further tests cover translated titles, filters and column headings.
 */
#include "dialogs/CVFileDialogs.h"

#include "foundation/ui/FormTranslation.h"
#include "support/LoadedLanguage.h"
#include "support/ModalDriver.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// What the dialog showed when it opened.
struct TShown
{
    QString Folder;
    QString Name;
    QStringList Filters;
    QString SelectedFilter;
    QFileDialog::AcceptMode Mode = QFileDialog::AcceptOpen;
};

// Each test gets two sibling folders in a temporary directory that is deleted with the fixture.
// The second one supplies paths that do not belong to the start folder.
class CVFileDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Forces Qt's own dialog. A dialog of the platform would have no child widgets to look up
        // by name and fill in. The attribute holds for the whole application and stays set after
        // the test.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        ASSERT_TRUE(m_Dir.isValid());
        m_Start = m_Dir.filePath(QStringLiteral("start"));
        m_Other = m_Dir.filePath(QStringLiteral("other"));
        QDir().mkpath(m_Start);
        QDir().mkpath(m_Other);
    }

    // Runs the dialog, notes what it shows, then types the name (when given)
    // and accepts, or cancels.
    bool Run(TCVFileDialog& dialog, const QString& typed = QString())
    {
        return DriveModal(
            [&](QWidget* modal) {
                auto* file = qobject_cast<QFileDialog*>(modal);
                ASSERT_NE(file, nullptr);
                // The canonical path resolves symbolic links, as the temporary directory may be
                // reached through one; the tests compare it with a path treated the same way.
                m_Shown.Folder = QDir(file->directory()).canonicalPath();
                auto* edit = file->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(edit, nullptr);
                m_Shown.Name = edit->text();
                m_Shown.Filters = file->nameFilters();
                m_Shown.SelectedFilter = file->selectedNameFilter();
                m_Shown.Mode = file->acceptMode();
                // An empty string stands for cancelling, so Run cannot be used to accept an empty
                // name.
                if (typed.isEmpty()) {
                    file->reject();
                } else {
                    edit->setText(typed);
                    // accept() is protected in QFileDialog, but it is a slot and can be called by
                    // name through the meta-object.
                    QMetaObject::invokeMethod(file, "accept");
                }
            },
            [&] { return dialog.Execute(); });
    }

    QTemporaryDir m_Dir;
    QString m_Start;
    QString m_Other;
    TShown m_Shown;
};

} // namespace

TEST_F(CVFileDialogsTest, AFullPathOfAnotherFolderProposesOnlyTheNameInTheStartFolder)
{
    TCVSaveDialog dialog;
    dialog.SetInitialDir(m_Start);
    dialog.SetFileName(m_Other + QStringLiteral("/Bild 1.cvd"));
    // The string alternates description and masks, separated by bars. For Qt each pair becomes one
    // filter, with the semicolons turned into spaces and the masks put in brackets.
    dialog.SetFilter(QStringLiteral("Corvenna Dokument|*.cvd|JPEG|*.jpg;*.jpeg"));
    // The index counts from 1, so 2 is the JPEG pair.
    dialog.SetFilterIndex(2);
    EXPECT_FALSE(Run(dialog));
    EXPECT_EQ(m_Shown.Folder, QDir(m_Start).canonicalPath());
    EXPECT_EQ(m_Shown.Name, QStringLiteral("Bild 1.cvd"));
    EXPECT_EQ(m_Shown.Mode, QFileDialog::AcceptSave);
    EXPECT_EQ(m_Shown.Filters,
              (QStringList {QStringLiteral("Corvenna Dokument (*.cvd)"), QStringLiteral("JPEG (*.jpg *.jpeg)")}));
    EXPECT_EQ(m_Shown.SelectedFilter, QStringLiteral("JPEG (*.jpg *.jpeg)"));
    // After cancelling, the dialog keeps the bare name it proposed; the folder given with it is
    // gone.
    EXPECT_EQ(dialog.FileName(), QStringLiteral("Bild 1.cvd"));

    // Accepted: the full name in the start folder and the chosen filter.
    EXPECT_TRUE(Run(dialog, QStringLiteral("neu.jpg")));
    EXPECT_EQ(QDir(QFileInfo(dialog.FileName()).absolutePath()).canonicalPath(), QDir(m_Start).canonicalPath());
    EXPECT_EQ(QFileInfo(dialog.FileName()).fileName(), QStringLiteral("neu.jpg"));
    EXPECT_EQ(dialog.FilterIndex(), 2);
}

TEST_F(CVFileDialogsTest, ANameTypedWithoutExtensionGetsTheChosenFormats)
{
    TCVSaveDialog dialog;
    dialog.SetInitialDir(m_Start);
    dialog.SetFilter(QStringLiteral("Corvenna Dokument|*.cvd|JPEG|*.jpg;*.jpeg|PNG|*.png"));
    // Entry 3 is PNG, so "Bild" has to come back as "Bild.png", in FileName() and in Files()
    // alike.
    dialog.SetFilterIndex(3);
    ASSERT_TRUE(Run(dialog, QStringLiteral("Bild")));
    EXPECT_EQ(QFileInfo(dialog.FileName()).fileName(), QStringLiteral("Bild.png"));
    EXPECT_EQ(dialog.Files(), QStringList {dialog.FileName()});
    // JPEG lists two masks, and the extension is taken from the first of them, .jpg.
    dialog.SetFilterIndex(2);
    ASSERT_TRUE(Run(dialog, QStringLiteral("Skizze")));
    EXPECT_EQ(QFileInfo(dialog.FileName()).fileName(), QStringLiteral("Skizze.jpg"));
    // A typed extension is the painter's choice.
    ASSERT_TRUE(Run(dialog, QStringLiteral("Skizze.cvd")));
    EXPECT_EQ(QFileInfo(dialog.FileName()).fileName(), QStringLiteral("Skizze.cvd"));
}

TEST(CVFileDialogNames, WithFilterExtension)
{
    // Four entries with one peculiarity each: a mask for everything, a plain one, two masks with a
    // space in front of the first, and no mask at all.
    const QString filter = QStringLiteral("Alle|*.*|PNG|*.png|TIFF| *.tif;*.tiff|Nichts|");
    // A dot at the end is filled up, not doubled, and a dot in a folder name does not count as an
    // extension. The name comes back unchanged for *.*, for the entry without a mask, for the
    // indexes 0 and 5 outside the list, and when it is empty.
    const struct
    {
        const char* Name;
        int32_t Index;
        const char* Expected;
    } cases[] = {
        {"/a/Bild", 2, "/a/Bild.png"},       {"/a/Bild.", 2, "/a/Bild.png"},
        {"/a/Bild", 3, "/a/Bild.tif"},       {"/a/Bild.jpg", 2, "/a/Bild.jpg"},
        {"/a.b/Bild", 2, "/a.b/Bild.png"},   {"/a/Bild", 1, "/a/Bild"},
        {"/a/Bild", 4, "/a/Bild"},           {"/a/Bild", 5, "/a/Bild"},
        {"/a/Bild", 0, "/a/Bild"},           {"", 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithFilterExtension(QString::fromUtf8(c.Name), filter, c.Index), QString::fromUtf8(c.Expected))
            << c.Name << " " << c.Index;
}

TEST_F(CVFileDialogsTest, AnEmptyNameStaysEmptyAndTheOpenDialogGivesItsFiles)
{
    // The open dialog is accepted with this name further down, so the file has to exist by then.
    QFile file(m_Start + QStringLiteral("/a.cvd"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TCVOpenDialog dialog;
    dialog.SetInitialDir(m_Start);
    dialog.SetFilter(QStringLiteral("Alle Formate|*.cvd"));
    EXPECT_FALSE(Run(dialog));
    EXPECT_EQ(m_Shown.Folder, QDir(m_Start).canonicalPath());
    EXPECT_TRUE(m_Shown.Name.isEmpty());
    EXPECT_EQ(m_Shown.Mode, QFileDialog::AcceptOpen);
    EXPECT_TRUE(dialog.FileName().isEmpty());

    dialog.SetMultiSelect(true);
    EXPECT_TRUE(Run(dialog, QStringLiteral("a.cvd")));
    ASSERT_EQ(dialog.Files().size(), 1);
    // Both sides are made canonical, so the comparison does not depend on how the temporary
    // directory is spelled.
    EXPECT_EQ(QFileInfo(dialog.Files().first()).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
}

TEST(CVFileDialogNames, ExtractFileName)
{
    // The name is what follows the last slash, so a path ending in a slash gives an empty name.
    EXPECT_EQ(ExtractFileName(QStringLiteral("/a/b/c.cvd")), QStringLiteral("c.cvd"));
    EXPECT_EQ(ExtractFileName(QStringLiteral("c.cvd")), QStringLiteral("c.cvd"));
    EXPECT_EQ(ExtractFileName(QStringLiteral("/a/b/")), QString());
}

TEST(CVFileDialogTranslation, TheOwningFormTranslatesTitleAndDescriptions)
{
    // The entry for *.aco is a trap: if the masks were translated along with the descriptions,
    // "wrong" would turn up in the filter. "Alle" has no entry and has to stay as it is.
    const TLoadedLanguage language({{QStringLiteral("Farbfelder laden"), 0, QStringLiteral("Load swatches")},
                                    {QStringLiteral("Farbfelder"), 0, QStringLiteral("Swatches")},
                                    {QStringLiteral("*.aco"), 0, QStringLiteral("wrong")}});
    QDialog form;
    form.setObjectName(QStringLiteral("SwatchForm"));
    // The dialog is a child of the form. That is how TranslateForm, which is given the form alone,
    // gets to it, and the form also deletes it.
    auto* dialog = new TCVOpenDialog(&form);
    dialog->setObjectName(QStringLiteral("OpenDialog"));
    dialog->SetTitle(QStringLiteral("Farbfelder laden"));
    dialog->SetFilter(QStringLiteral("Farbfelder|*.aco|Alle|*.*"));
    TranslateForm(&form);
    EXPECT_EQ(dialog->Title(), QStringLiteral("Load swatches"));
    EXPECT_EQ(dialog->Filter(), QStringLiteral("Swatches|*.aco|Alle|*.*"));
}

// The open dialog in German: the size, type and date columns show their
// texts whole once the folder is read, the name column keeps the room left
// beside them (nothing hides behind a horizontal scroll), and the dialog
// lies inside the screen.
TEST_F(CVFileDialogsTest, TheDetailColumnsShowTheirTextsWholeInGerman)
{
    QTranslator german;
    ASSERT_TRUE(german.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    // Installed before the dialog opens, so its headings are created in German, and removed at the
    // end so that later tests see the untranslated texts.
    QCoreApplication::installTranslator(&german);
    QDir().mkpath(m_Start + QStringLiteral("/Unterordner mit Skizzen"));
    QFile picture(m_Start + QStringLiteral("/Bild.png"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    // The file's content does not matter; its 80000 bytes give the size column a text of some
    // length.
    picture.write(QByteArray(80000, 'x'));
    picture.close();

    TCVOpenDialog dialog;
    dialog.SetInitialDir(m_Start);
    dialog.SetFilter(QStringLiteral("Alle Dateien|*.*"));
    // A failed ASSERT inside the lambda leaves the lambda and not the test. The flag shows that
    // the checks were reached to the end.
    bool checked = false;
    DriveModal(
        [&](QWidget* modal) {
            auto* file = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(file, nullptr);
            QAbstractItemView* view = file->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(view, nullptr);
            ASSERT_TRUE(view->isVisible());
            const QModelIndex root = view->rootIndex();
            // The folder is read in the background, so the rows arrive late. The loop waits at
            // most 200 times 10 ms for the subfolder and the picture; the extra 50 ms leave time
            // for the column widths to follow.
            for (int i = 0; i < 200 && view->model()->rowCount(root) < 2; ++i)
                QTest::qWait(10);
            QTest::qWait(50);
            ASSERT_EQ(view->model()->rowCount(root), 2);
            QHeaderView* header = static_cast<QTreeView*>(view)->header();
            // Column 2 holds the type. The German heading proves that the translation is in force,
            // without which the widths below would say little.
            EXPECT_TRUE(header->model()->headerData(2, Qt::Horizontal).toString() == QStringLiteral("Typ"));
            int sum = 0;
            for (int column = 0; column < header->count(); ++column) {
                if (header->isSectionHidden(column))
                    continue;
                sum += header->sectionSize(column);
                if (column == 0)
                    continue;
                // The first hint covers the cells of the column, the second its heading; the wider
                // of the two has to fit.
                EXPECT_GE(header->sectionSize(column), view->sizeHintForColumn(column)) << column;
                EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
            }
            // The visible columns, the name included, fit into the viewport, so there is nothing
            // to scroll to sideways.
            EXPECT_LE(sum, view->viewport()->width());
            EXPECT_GE(header->sectionSize(0), view->sizeHintForColumn(0));
            const QRect screen = file->screen()->availableGeometry();
            // frameGeometry includes the window's border and title bar, so these have to lie on
            // the screen too.
            EXPECT_TRUE(screen.contains(file->frameGeometry())) << file->frameGeometry().width() << "x"
                                                                 << file->frameGeometry().height();
            checked = true;
            file->reject();
        },
        [&] { return dialog.Execute(); });
    QCoreApplication::removeTranslator(&german);
    EXPECT_TRUE(checked);
}
