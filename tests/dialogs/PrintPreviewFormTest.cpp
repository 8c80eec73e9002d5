/*
 * Exercises the print preview from the bare preview control up to a finished PDF page. The control
 * tests check how paper and image, given in printer dots, map to control pixels. The form tests
 * check that edits, check boxes and drags change a working copy of the settings, which reaches the
 * document when the form closes through Done or Print. The job tests follow a page through the
 * print device. Printer access runs through the global ImagePrintServices hooks, so a test sets
 * them before it opens a form or prints, and clears those that capture its locals.
 */
#include "dialogs/PrintPreviewFormUnit.h"

#include "files/PrintTestSupport.h"
#include "foundation/ui/MessageDialogs.h"
#include "support/ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A page of 4000 x 3000 dots at 600 dpi stands in for the printer.
class PrintPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The grey fill marks untouched paper: after a cancelled job the test still finds 0x808080
        // where the image would have landed.
        Page = QImage(4000, 3000, QImage::Format_ARGB32);
        Page.fill(QColor(0x80, 0x80, 0x80));
        // The device gets the address of Page, so Page is declared before Device and is destroyed
        // after it.
        Device = std::make_unique<TCVImagePrintDevice>(&Page, 600, 600, 0, 0);
        ImagePrintServices.PrinterReady = [this] { return Ready; };
        // The choice is made at call time, so a test can set ActiveDevice after SetUp and redirect
        // its jobs. The pointer owns nothing; the device behind it has to live until printing has
        // returned.
        ImagePrintServices.PrintDevice = [this] { return ActiveDevice != nullptr ? ActiveDevice : Device.get(); };
        ImagePrintServices.ExecutePrintDialog = [](QPrinter&, QWidget*) { return true; };
        ImagePrintServices.DisableInterface = [this] { ++Disabled; };
        ImagePrintServices.EnableInterface = [this] { ++Enabled; };
    }
    // The hooks capture this. Putting the defaults back before the fixture is destroyed keeps a
    // later test from calling into a dead object.
    void TearDown() override { ImagePrintServices = TImagePrintServices {}; }

    // The result points into doc for form and settings, so doc must outlive it, and assigning
    // doc.Settings later changes what the next form reads through the same document.
    TCVPrintDocument Printed(TPrintTestDocument& doc)
    {
        return TCVPrintDocument {&doc.Form, QStringLiteral("/bilder/Probe.cvd"), &doc.Settings};
    }

    QImage Page;
    std::unique_ptr<TCVImagePrintDevice> Device;
    TCVPrintDevice* ActiveDevice = nullptr;
    bool Ready = true;
    int Disabled = 0;
    int Enabled = 0;
};

// Drags on the preview with the left button.
void Drag(QWidget* preview, QPoint from, QPoint to)
{
    // Positions are in the preview's own coordinates; a distance turns into printer dots when
    // divided by Scale().
    QTest::mousePress(preview, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(preview, to);
    QTest::mouseRelease(preview, Qt::LeftButton, Qt::NoModifier, to);
}

} // namespace

TEST(PrintPreviewControl, PaperScaleRectangleImageFrameAndMarks)
{
    struct Case {
        QSize control, paper;
        float scale;
        QRect paperRect;
    };
    // The control keeps a border of one pixel per side, and the tighter direction sets the scale.
    // First case: 302 - 2 = 300 pixels for 6600 dots of height, so 4800 dots of width become 218
    // pixels, and the left edge is 1 + (300 - 218) / 2 = 42. In the last case the width decides:
    // 118 / 4000 turns 3000 dots into 88.5, cut to 88, and the top is 1 + (300 - 88) / 2 = 107.
    const Case cases[] = {
        {{302, 302}, {4800, 6600}, 300.0f / 6600.0f, QRect(42, 1, 218, 300)},
        {{202, 202}, {4000, 3000}, 0.05f, QRect(1, 26, 200, 150)},
        {{120, 302}, {4000, 3000}, 118.0f / 4000.0f, QRect(1, 107, 118, 88)},
    };
    for (const Case& c : cases) {
        TCVPrintPreview preview;
        preview.resize(c.control);
        preview.OnGetPaperSize = [&] { return c.paper; };
        preview.Redraw();
        EXPECT_FLOAT_EQ(preview.Scale(), c.scale) << c.paper.width();
        EXPECT_EQ(preview.PaperRect(), c.paperRect) << c.paper.width();
    }

    // The image at (600, 400) dots, 1000 x 600 dots, at 0.05: control
    // rectangle (31, 46) to (81, 76).
    TCVPrintPreview preview;
    preview.resize(202, 202);
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255));
    // The callbacks answer in printer dots. 600 and 400 dots at 0.05 are 30 and 20 pixels, added
    // to the paper's corner (1, 26); 1000 x 600 dots become 50 x 30 pixels.
    preview.OnGetPaperSize = [] { return QSize(4000, 3000); };
    preview.OnGetImagePosition = [] { return QPoint(600, 400); };
    preview.OnGetImageSize = [] { return QSize(1000, 600); };
    // The image is returned by pointer and its size through the reference, so image has to stay
    // alive for as long as the preview may redraw.
    preview.OnGetImage = [&](QSize& size) {
        size = image.size();
        return &image;
    };
    preview.SetOptions(ppoFrame | ppoCutMarks);
    preview.Redraw();
    EXPECT_EQ(preview.ImageRect(), QRect(31, 46, 50, 30));
    const QImage& shown = preview.Picture();
    EXPECT_EQ(RgbAt(shown, 50, 60), 0x0000FFu);      // the image, stretched
    // The frame inverts what lies beneath it, so it stands out on any picture: over blue 0x0000FF
    // it shows 0xFFFF00, and over white paper the handles show black.
    EXPECT_EQ(RgbAt(shown, 50, 46), 0xFFFF00u);      // its frame, inverted
    EXPECT_EQ(RgbAt(shown, 80, 60), 0xFFFF00u);
    EXPECT_EQ(RgbAt(shown, 29, 44), 0x000000u);      // a handle's corner, inverted paper
    EXPECT_EQ(RgbAt(shown, 28, 46), 0x000000u);      // cut mark from L - 3 ...
    EXPECT_EQ(RgbAt(shown, 22, 46), 0x000000u);      // ... to L - 9
    EXPECT_EQ(RgbAt(shown, 21, 46), 0xFFFFFFu);
    EXPECT_EQ(RgbAt(shown, 0, 25), 0x000000u);       // the border around the paper
    // The point lies above the paper, whose top is at 26. The mask drops the alpha byte, since the
    // expected colours are plain RGB.
    EXPECT_EQ(RgbAt(shown, 10, 10), preview.palette().color(QPalette::Button).rgb() & 0xFFFFFFu);
    EXPECT_EQ(preview.HitTest(31, 46), kPreviewHitImage);
    // The right edge is exclusive: 31 + 50 = 81 is the first column past the image.
    EXPECT_EQ(preview.HitTest(81, 46), 0);
    preview.SetOptions(ppoCentered);
    EXPECT_EQ(preview.HitTest(40, 50), 0);

    // No paper: the control shows nothing but its face.
    preview.OnGetPaperSize = [] { return QSize(0, 100); };
    preview.Redraw();
    EXPECT_TRUE(preview.PaperRect().isNull());
    EXPECT_EQ(RgbAt(preview.Picture(), 50, 60), preview.palette().color(QPalette::Button).rgb() & 0xFFFFFFu);
}

TEST_F(PrintPreviewTest, UnsetSettingsOpenCentredAndOnlyDoneOrPrintStoreTheCopy)
{
    TPrintTestDocument doc(200, 100, 100);
    // Fresh settings have Set at 0, which makes the form work out its own start values instead of
    // reading stored ones.
    doc.Settings = TCVPrintSettings {};
    const TCVPrintDocument document = Printed(doc);
    {
        TPrintPreviewForm form(nullptr, document);
        EXPECT_TRUE(form.CenterImageBox->isChecked());
        EXPECT_FALSE(form.TopEdit->isEnabled());
        EXPECT_FALSE(form.LeftEdit->isEnabled());
        EXPECT_FALSE(form.ScaleToPaperBox->isChecked());
        // 1200 x 600 dots centred on 4000 x 3000: (1400, 1200) dots, in
        // whole millimetres 59 and 50.
        EXPECT_EQ(form.WorkingSettings().Left, 59);
        EXPECT_EQ(form.WorkingSettings().Top, 50);
        EXPECT_EQ(form.WorkingSettings().Scale, 100);
        EXPECT_EQ(form.TopEdit->Value(), 1181);  // 50 mm at 600 dpi
        form.CancelBtn->click();
    }
    // Checked after the form is gone, so neither Cancel nor the destructor may write the working
    // copy back.
    EXPECT_EQ(doc.Settings.Set, 0);

    struct Case {
        const char* button;
        int result;
    };
    // Done stores the settings yet ends with Rejected; Accepted is kept for Print. A caller must
    // therefore not take Rejected to mean that nothing was changed.
    for (const Case& c : {Case {"DoneBtn", QDialog::Rejected}, Case {"PrintBtn", QDialog::Accepted}}) {
        // The round before has stored Set = 1, so the settings are cleared again to start from the
        // unset state.
        doc.Settings = TCVPrintSettings {};
        TPrintPreviewForm form(nullptr, document);
        QTest::mouseClick(form.CutMarksBox, Qt::LeftButton);
        form.findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
        EXPECT_EQ(form.result(), c.result) << c.button;
        EXPECT_EQ(doc.Settings.Set, 1) << c.button;
        EXPECT_EQ(doc.Settings.Flags, kPrintCentered | kPrintCustomScale | kPrintCutMarks) << c.button;
    }
}

TEST_F(PrintPreviewTest, DraggingTheImageMovesItInWholeMillimetres)
{
    TPrintTestDocument doc(200, 100, 100);
    // Without kPrintCentered the stored position counts, and with kPrintShowFrame the image can be
    // gripped; the drag below needs both.
    doc.Settings.Flags = kPrintCustomScale | kPrintShowFrame;
    TPrintPreviewForm form(nullptr, Printed(doc));
    form.Preview->resize(202, 202);
    form.Redraw();
    ASSERT_FLOAT_EQ(form.Preview->Scale(), 0.05f);
    // 1200 x 600 dots at (0, 0): 60 x 30 control pixels at (1, 26).
    EXPECT_EQ(form.Preview->ImageRect(), QRect(1, 26, 60, 30));
    EXPECT_TRUE(form.LeftEdit->isEnabled());
    Drag(form.Preview, QPoint(10, 30), QPoint(40, 30));
    // 30 pixels at 0.05 are 600 dots, 25.4 mm, stored as 25 mm; the edit
    // shows 25 mm in dots again.
    EXPECT_EQ(form.WorkingSettings().Left, 25);
    EXPECT_EQ(form.WorkingSettings().Top, 0);
    // 25 mm at 600 dpi are 590.55 dots, which the edit rounds to 591. In the preview that is about
    // 29.5 pixels, so the image moves from 1 to 31.
    EXPECT_EQ(form.LeftEdit->Value(), 591);
    EXPECT_EQ(form.Preview->ImageRect().left(), 31);
    EXPECT_FALSE(form.Preview->Dragging());

    // Centred, the image stays where it is.
    QTest::mouseClick(form.CenterImageBox, Qt::LeftButton);
    ASSERT_TRUE(form.CenterImageBox->isChecked());
    EXPECT_FALSE(form.LeftEdit->isEnabled());
    const TCVPrintSettings centred = form.WorkingSettings();
    const QRect rect = form.Preview->ImageRect();
    // The drag starts inside the image, so a miss cannot be the reason that nothing moves.
    Drag(form.Preview, rect.center(), rect.center() + QPoint(30, 10));
    EXPECT_EQ(form.WorkingSettings(), centred);
    EXPECT_EQ(form.Preview->ImageRect(), rect);

    // Without the frame the image cannot be dragged either.
    QTest::mouseClick(form.CenterImageBox, Qt::LeftButton);
    QTest::mouseClick(form.ShowFrameBox, Qt::LeftButton);
    const TCVPrintSettings unframed = form.WorkingSettings();
    Drag(form.Preview, form.Preview->ImageRect().center(), form.Preview->ImageRect().center() + QPoint(30, 0));
    EXPECT_EQ(form.WorkingSettings(), unframed);
}

TEST_F(PrintPreviewTest, FitToPaperLocksTheSizeControlsAndGivesTheScaleBack)
{
    TPrintTestDocument doc(200, 100, 100);
    doc.Settings.Scale = 80;
    TPrintPreviewForm form(nullptr, Printed(doc));
    QTest::mouseClick(form.ScaleToPaperBox, Qt::LeftButton);
    ASSERT_TRUE(form.ScaleToPaperBox->isChecked());
    // 1200 x 600 dots on 4000 x 3000: the width decides, 333 %.
    EXPECT_EQ(form.WorkingSettings().Scale, 333);
    EXPECT_EQ(form.WorkingSettings().Flags & (kPrintCustomScale | kPrintFitToPaper), kPrintFitToPaper);
    for (QWidget* control : {static_cast<QWidget*>(form.ScaleEdit), static_cast<QWidget*>(form.WidthEdit),
                             static_cast<QWidget*>(form.HeightEdit), static_cast<QWidget*>(form.CenterImageBox),
                             static_cast<QWidget*>(form.TopEdit), static_cast<QWidget*>(form.LeftEdit)})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // 200 pixels at 333 % are 666: the locked edits still follow the fitted scale.
    EXPECT_EQ(form.WidthEdit->Value(), 666);

    QTest::mouseClick(form.ScaleToPaperBox, Qt::LeftButton);
    // The 80 % from before the fit comes back, so the form has to remember the custom scale while
    // fit to paper replaces it.
    EXPECT_EQ(form.WorkingSettings().Scale, 80);
    EXPECT_EQ(form.WorkingSettings().Flags & (kPrintCustomScale | kPrintFitToPaper), kPrintCustomScale);
    EXPECT_TRUE(form.ScaleEdit->isEnabled());
    EXPECT_TRUE(form.CenterImageBox->isEnabled());
    EXPECT_EQ(form.ScaleEdit->Value(), 80);
}

TEST_F(PrintPreviewTest, SizeAndScaleEditsSetEachOther)
{
    TPrintTestDocument doc(1000, 600, 100);
    TPrintPreviewForm form(nullptr, Printed(doc));
    form.WidthEdit->setFocus();
    // Selecting the old text lets the typed digits replace it. They arrive singly, so the text
    // passes through 5 and 50 before it reads 500, and the checks look at the final state.
    form.WidthEdit->selectAll();
    QTest::keyClicks(form.WidthEdit, QStringLiteral("500"));
    EXPECT_EQ(form.WorkingSettings().Scale, 50);
    EXPECT_EQ(form.ScaleEdit->Value(), 50);
    EXPECT_EQ(form.HeightEdit->Value(), 300);
    // 6000 x 3600 dots at 50 % are 3000 x 1800.
    const float scale = form.Preview->Scale();
    EXPECT_EQ(form.Preview->ImageRect().size(), QSize(int(3000 * scale), int(1800 * scale)));

    form.ScaleEdit->selectAll();
    QTest::keyClicks(form.ScaleEdit, QStringLiteral("25"));
    EXPECT_EQ(form.WorkingSettings().Scale, 25);
    EXPECT_EQ(form.WidthEdit->Value(), 250);
    EXPECT_EQ(form.HeightEdit->Value(), 150);

    // In millimetres at the document's resolution: 250 pixels at 100 dpi.
    form.WidthFormatBox->setCurrentIndex(3);
    // setCurrentIndex does not emit activated, the signal Qt keeps for choices made by the user,
    // so the handler is called directly.
    form.SizeFormatBoxChange(form.WidthFormatBox);
    EXPECT_EQ(form.HeightFormatBox->currentIndex(), 3);
    // 250 / 100 inches are 63.5 mm, and 150 / 100 inches are 38.1 mm. Changing one unit box takes
    // the other along.
    EXPECT_NEAR(form.WidthEdit->Value(), 63.5, 0.01);
    EXPECT_NEAR(form.HeightEdit->Value(), 38.1, 0.01);
}

TEST_F(PrintPreviewTest, PrintButtonPrintsWithTheStoredCopy)
{
    TPrintTestDocument doc(200, 100, 100);
    doc.Settings.Flags |= kPrintNegative;
    const TCVPrintDocument document = Printed(doc);
    // The first callable acts on the open dialog, the second opens it; its return value is handed
    // back by DriveModal, hence the 0.
    DriveModal([](QWidget* modal) { modal->findChild<QPushButton*>(QStringLiteral("PrintBtn"))->click(); },
               [&] {
                   ShowPrintPreview(document);
                   return 0;
               });
    EXPECT_EQ(Device->JobCount(), 1);
    EXPECT_EQ(Device->JobTitle(), QStringLiteral("Probe.cvd"));
    // The negative: the red half prints cyan, centred at (1400, 1200).
    EXPECT_EQ(RgbAt(Page, 1401, 1201), 0x00FFFFu);
    EXPECT_EQ(Disabled, 1);
    EXPECT_EQ(Enabled, 1);

    // Without a default printer the preview opens all the same and prints
    // (to a PDF file on the program's printer).
    Ready = false;
    DriveModal([](QWidget* modal) { modal->findChild<QPushButton*>(QStringLiteral("PrintBtn"))->click(); },
               [&] {
                   ShowPrintPreview(document);
                   return 0;
               });
    EXPECT_EQ(Device->JobCount(), 2);
    EXPECT_EQ(ProgramPrinter().outputFormat(), QPrinter::PdfFormat);
}

// Without any printer: the preview and the print dialog lead to a PDF file
// that holds the image where and as large as the settings ask. The page is
// rendered and measured.
TEST(PrintWithoutPrinter, ThePreviewPrintsToAPdfFileAtTheChosenPlaceAndSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("druck.pdf"));
    // PrintDevice stays at its default here, so the job runs on the program's printer and not on
    // an image.
    ImagePrintServices = TImagePrintServices {};
    ImagePrintServices.PrinterReady = [] { return false; };
    bool pdfOffered = false;
    ImagePrintServices.ExecutePrintDialog = [&](QPrinter& printer, QWidget*) {
        // What "Print to File (PDF)" does in the dialog.
        pdfOffered = printer.outputFormat() == QPrinter::PdfFormat;
        printer.setOutputFileName(pdf);
        return true;
    };
    // 200 x 100 pixels at 100 dpi, printed at 150 % 20 mm from the left and
    // 10 mm from the top of the printable area.
    TPrintTestDocument doc(200, 100, 100);
    doc.Settings.Flags = kPrintCustomScale;
    doc.Settings.Scale = 150;
    doc.Settings.Left = 20;
    doc.Settings.Top = 10;
    const TCVPrintDocument document {&doc.Form, QStringLiteral("/bilder/Probe.cvd"), &doc.Settings};
    DriveModal([](QWidget* modal) { modal->findChild<QPushButton*>(QStringLiteral("PrintBtn"))->click(); },
               [&] {
                   ShowPrintPreview(document);
                   return 0;
               });
    QPrinter& printer = ProgramPrinter();
    // Read before the file name is cleared, while the printer still has the layout it printed
    // with.
    const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
    const int dpi = printer.resolution();
    printer.setOutputFileName(QString());
    // The print dialog hook refers to locals of this test. It is dropped ahead of the ASSERT
    // checks, which return at once on failure and would leave it dangling.
    ImagePrintServices = TImagePrintServices {};
    EXPECT_TRUE(pdfOffered);
    ASSERT_TRUE(QFileInfo(pdf).isFile());

    // The page at 100 dpi: one rendered pixel is one document pixel at 100 %.
    constexpr int rendered = 100;
    QProcess render;
    // With -singlefile pdftoppm adds no page number to the name, so the result is exactly
    // seite.png.
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(rendered), QStringLiteral("-png"),
                                             QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("seite"))});
    ASSERT_TRUE(render.waitForFinished(30000)) << "pdftoppm (poppler-utils) must be installed";
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const QImage page(dir.filePath(QStringLiteral("seite.png")));
    ASSERT_FALSE(page.isNull());

    // Margin and offset are added in printer dots, then scaled to the rendering: 20 mm are 78.7
    // pixels at 100 dpi, 10 mm are 39.4.
    const double left = (paint.left() + 20.0 * dpi / 25.4) * rendered / dpi;
    const double top = (paint.top() + 10.0 * dpi / 25.4) * rendered / dpi;
    // Where the printed image lies on the middle row and column.
    auto isInk = [&page](int x, int y) { return RgbAt(page, x, y) != 0xFFFFFFu; };
    // Half of the printed height: 100 pixels at 150 % are 150, so the row lies 75 below the top.
    // The column below lies 150 to the right, half of 300.
    const int row = int(top + 75);
    int first = -1, last = -1;
    for (int x = 0; x < page.width(); ++x)
        if (isInk(x, row)) {
            if (first < 0)
                first = x;
            last = x;
        }
    const int column = int(left + 150);
    int firstRow = -1, lastRow = -1;
    for (int y = 0; y < page.height(); ++y)
        if (isInk(column, y)) {
            if (firstRow < 0)
                firstRow = y;
            lastRow = y;
        }
    // The tolerances leave room for edges that fall between two rendered pixels. If no ink is
    // found, first stays -1 and the checks fail.
    EXPECT_NEAR(first, left, 1.5);
    EXPECT_NEAR(last + 1 - first, 300, 2);
    EXPECT_NEAR(firstRow, top, 1.5);
    EXPECT_NEAR(lastRow + 1 - firstRow, 150, 2);
    // Red on the left half, blue on the right (the renderer may round a step).
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2
               && std::abs(qBlue(a) - qBlue(b)) <= 2;
    };
    // The colours change at left + 150; 40 and 260 keep well away from that seam and from the
    // outer edges.
    EXPECT_TRUE(near(page.pixel(int(left + 40), row), qRgb(255, 0, 0))) << std::hex << page.pixel(int(left + 40), row);
    EXPECT_TRUE(near(page.pixel(int(left + 260), row), qRgb(0, 0, 255))) << std::hex << page.pixel(int(left + 260), row);
}

namespace {

// Presses the printing window's Cancel button as soon as the job starts.
class CancellingDevice : public TCVImagePrintDevice {
public:
    using TCVImagePrintDevice::TCVImagePrintDevice;
    QPaintDevice* BeginJob(const QString& title) override
    {
        // The zero timer fires when events are next processed, after BeginJob has returned, so the
        // click reaches the printing window while the job is under way.
        QTimer::singleShot(0, [] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* form = qobject_cast<TPrintingForm*>(window))
                    form->CancelButton->click();
        });
        return TCVImagePrintDevice::BeginJob(title);
    }
    // Counts the calls without passing them on, so the test can tell that a cancelled job is
    // closed exactly once.
    void EndJob() override { ++Ended; }
    int Ended = 0;
};

} // namespace

TEST_F(PrintPreviewTest, CancelInThePrintingWindowEndsTheJob)
{
    TPrintTestDocument doc(200, 100, 100);
    CancellingDevice device(&Page, 600, 600, 0, 0);
    ActiveDevice = &device;
    PrintDocument(Printed(doc));
    EXPECT_EQ(device.JobCount(), 1);
    EXPECT_EQ(device.Ended, 1);
    EXPECT_EQ(RgbAt(Page, 1401, 1201), 0x808080u);  // nothing drawn
    EXPECT_EQ(Disabled, 1);
    EXPECT_EQ(Enabled, 1);
    // topLevelWidgets lists hidden windows as well, so the printing window must be destroyed, not
    // merely hidden.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TPrintingForm*>(window), nullptr);
}

TEST_F(PrintPreviewTest, PrinterInPdfFormatGetsTheA5Page)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("probe.pdf"));
    TPrintTestDocument doc(200, 100, 100);
    {
        // The printer lives in this inner block, so it is destroyed, and the PDF is complete on
        // disk, before the file is read.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setResolution(300);
        printer.setPageSize(QPageSize(QPageSize::A5));
        printer.setPageOrientation(QPageLayout::Landscape);
        TCVPagedPrintDevice device(&printer);
        EXPECT_TRUE(device.Caps().Landscape);
        EXPECT_EQ(device.Caps().DpiY, 300);
        ActiveDevice = &device;
        PrintDocument(Printed(doc));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    const qsizetype box = pdf.indexOf("/MediaBox [");
    ASSERT_GE(box, 0);
    // The search text is 11 characters long, so the slice starts right after the bracket; what
    // stands before the closing bracket are the four corner numbers.
    const QList<QByteArray> corners = pdf.mid(box + 11, 40).split(']').front().simplified().split(' ');
    ASSERT_EQ(corners.size(), 4);
    // A5 across, in whole points.
    EXPECT_NEAR(corners[2].toDouble(), 595.28, 0.6);
    EXPECT_NEAR(corners[3].toDouble(), 419.53, 0.6);
    // The image is embedded with its own 200 x 100 pixels; resampled to 300 dpi it would measure
    // 600 x 300.
    EXPECT_TRUE(pdf.contains("/Width 200"));
    EXPECT_TRUE(pdf.contains("/Height 100"));
}
