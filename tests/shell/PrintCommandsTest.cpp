/*
 * Drives the print entries of the file menu on a document window, with the printer replaced by an
 * image. The fixture installs the commands first and then overrides the printer services, so that
 * jobs are drawn into the image and the system dialogs answer at once. The test follows one
 * document from its untouched print settings through the preview to a real job and the page setup.
 */
#include "shell/PrintCommands.h"

#include "ShellTestSupport.h"
#include "dialogs/ImagePrintLib.h"
#include "support/ModalDriver.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>

namespace {

class PrintCommandsTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        InstallPrintCommands();
        // The page starts black so that white document pixels show up as printed.
        Page = QImage(2000, 2000, QImage::Format_ARGB32);
        Page.fill(Qt::black);
        // The device keeps working on this image through its address. Page is declared before
        // Device and therefore outlives it.
        Device = std::make_unique<TCVImagePrintDevice>(&Page, 300, 300, 0, 0);
        ImagePrintServices.PrinterReady = [] { return true; };
        ImagePrintServices.PrintDevice = [this] { return Device.get(); };
        ImagePrintServices.ExecutePrintDialog = [](QPrinter&, QWidget*) { return true; };
        ImagePrintServices.ExecutePageSetupDialog = [this](QPrinter&, QWidget*) {
            ++PageSetups;
            return true;
        };
    }
    void TearDown() override
    {
        // The replaced services capture the fixture, so they are reset before it goes away.
        ImagePrintServices = TImagePrintServices {};
        ShellFixture::TearDown();
    }

    // The item is used without a check, so the name must belong to an existing menu entry.
    void Trigger(const char* name) { m_Form->FindMenuItem(QString::fromLatin1(name))->trigger(); }

    QImage Page;
    std::unique_ptr<TCVImagePrintDevice> Device;
    int PageSetups = 0;
};

} // namespace

TEST_F(PrintCommandsTest, FileMenuPrintsPreviewsAndSetsUpTheActiveDocument)
{
    TPaintForm* window = NewDocument(64, 48);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->PrintSettings(), nullptr);
    EXPECT_EQ(window->PrintSettings()->Set, 0);

    // The preview's Done stores its copy and prints nothing.
    DriveModal(
        [](QWidget* modal) {
            modal->findChild<QCheckBox*>(QStringLiteral("CaptionBox"))->click();
            modal->findChild<QPushButton*>(QStringLiteral("DoneBtn"))->click();
        },
        [&] {
            Trigger("MenuPrintWithPreview");
            return 0;
        });
    EXPECT_EQ(Device->JobCount(), 0);
    EXPECT_EQ(window->PrintSettings()->Set, 1);
    EXPECT_EQ(window->PrintSettings()->Flags, kPrintCentered | kPrintCustomScale | kPrintCaption);

    // Print: 64 x 48 pixels at 72 dpi on 300 dpi, centred on the page.
    Trigger("MenuPrint");
    EXPECT_EQ(Device->JobCount(), 1);
    EXPECT_EQ(Device->JobTitle(), GetDocumentFileName(window));
    // 64 pixels at 72 dpi take about 267 dots at 300 dpi, and 48 take 200. Centred on 2000 dots
    // the print covers roughly 867 to 1133 across and 900 to 1100 down, so this point lies inside
    // it. The mask ignores alpha.
    EXPECT_EQ(Page.pixel(1000, 1000) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_TRUE(m_Form->InterfaceEnabled());

    Trigger("MenuPageSetup");
    EXPECT_EQ(PageSetups, 1);
}
