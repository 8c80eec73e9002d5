/*
 * Checks printing on in-memory images and one PDF, where single dots can be compared. The
 * measuring and layout tests feed made-up printer capabilities to TCVPrinter and compare the
 * rectangles computed from them. The job tests put a small document, a page and a print device
 * together, run Print() and then look at the pixels, the image rectangle and the device's job
 * count. PrintedPage does all this in its constructor, while ScriptedJob answers the dialogs and
 * the cancel check itself. Pages whose pixels are compared start out grey, so an untouched dot
 * differs from white paper.
 */
#include "files/PrintingLib.h"

#include "PrintTestSupport.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TCVPrinterCaps Caps(int32_t dpi, int32_t width, int32_t height, int32_t offsetX = 0, int32_t offsetY = 0,
                    bool landscape = false)
{
    return TCVPrinterCaps {dpi, dpi, width, height, offsetX, offsetY, landscape};
}

// The page of the drawing tests: 1000 x 1400 dots at 600 dpi, offsets
// (30, 40), so the paper is (30, 40, 940, 1320), 910 x 1280 dots. The
// 20 x 10 document at 100 dpi becomes 120 x 60 dots, centred at (395, 610).
struct PrintedPage {
    // The extra flags are added to the default ones, so the image stays centred at its natural
    // size in each of these tests. The centred origin is half of what the paper size leaves over:
    // (910 - 120) / 2 = 395 and (1280 - 60) / 2 = 610.
    explicit PrintedPage(uint16_t extraFlags, const QString& fileName = QStringLiteral("/tmp/Bilder/Bild.cvd"))
        : Page(1000, 1400, QImage::Format_ARGB32), Device(&Page, 600, 600, 30, 40)
    {
        Page.fill(QColor(0x80, 0x80, 0x80));
        Doc.Settings.Flags |= extraFlags;
        TCVImagePrinter job(&Doc.Form, fileName, &Doc.Settings, &Device);
        Result = job.Print();
        // The job ends with the constructor, so its result and rectangle are copied out for the
        // tests.
        Rect = job.ImageRect();
    }
    // The bounding box of the pixels other than the paper colour in the rows
    // above the image.
    QRect MarksAbove(uint32_t paper) const
    {
        // A null rectangle joined with another gives the other one, so the box stays null exactly
        // when no differing pixel is found.
        QRect box;
        // The scan keeps to the paper, columns 30 to 939 from row 40 on. The grey border outside
        // it would otherwise count as marks.
        for (int y = 40; y < Rect.top(); ++y)
            for (int x = 30; x < 940; ++x)
                if (RgbAt(Page, x, y) != paper)
                    box |= QRect(x, y, 1, 1);
        return box;
    }
    TPrintTestDocument Doc;
    // Members are built in the order of declaration and destroyed in reverse. Page has to stay
    // before Device, which holds its address.
    QImage Page;
    TCVImagePrintDevice Device;
    int32_t Result = -1;
    QRect Rect;
};

} // namespace

TEST(PrinterMeasure, PaperRectangleFromOffsetsAndCaptionSize)
{
    TCVPrinter printer;
    printer.Measure(Caps(300, 2400, 3300, 50, 60));
    // The offsets count on both sides: right = 2400 - 2 x 50 = 2300, bottom = 3300 - 2 x 60 =
    // 3180. Right and bottom are exclusive, so the width is 2300 - 50 = 2250.
    EXPECT_EQ(QRect(QPoint(printer.PaperLeft(), printer.PaperTop()), QPoint(printer.PaperRight(), printer.PaperBottom())),
              QRect(QPoint(50, 60), QPoint(2300, 3180)));
    EXPECT_EQ(printer.PaperWidth(), 2250);
    EXPECT_EQ(printer.PaperHeight(), 3120);
    // The size follows the resolution, 8 at 600 dpi and 4 at 300. At 72 dpi the proportional value
    // would be below 1, and the size still has to be 1, not 0.
    for (const auto& [dpi, size] : {std::pair{600, 8}, {300, 4}, {72, 1}, {100, 1}}) {
        printer.Measure(Caps(dpi, 100, 100));
        EXPECT_EQ(PrintCaptionFontSize(printer), size) << dpi;
    }
}

TEST(PrintLayout, ImageRectangleByScaleFitAndPosition)
{
    struct Case {
        const char* name;
        TCVPrinterCaps caps;
        int32_t width, height;
        uint16_t flags;
        int32_t scale, topMm, leftMm;
        QRect expected;
        bool fits;
    };
    const uint16_t centred = kPrintCentered | kPrintCustomScale;
    // Dots are pixels x printer dpi / 100, times the scale: 1000 x 500 at 600 dpi gives 6000 x
    // 3000. Millimetres are rounded to the nearest dot: 25 mm at 600 dpi is 590.6, so 591, and -1
    // mm becomes -24. Fitting uses the smaller of the two ratios, ignores scale and millimetres
    // and centres the result: 2250 x 1125 on 3120 rows starts at 997.
    const Case cases[] = {
        {"natural size", Caps(600, 7000, 8000), 1000, 500, centred, 100, 0, 0, QRect(500, 2500, 6000, 3000), true},
        {"half size", Caps(600, 7000, 8000), 1000, 500, centred, 50, 0, 0, QRect(2000, 3250, 3000, 1500), true},
        {"scale ignored without its flag", Caps(600, 7000, 8000), 1000, 500, kPrintCentered, 50, 0, 0,
         QRect(500, 2500, 6000, 3000), true},
        {"placed in millimetres", Caps(600, 7000, 8000), 1000, 500, kPrintCustomScale, 100, 10, 25,
         QRect(591, 236, 6000, 3000), true},
        {"negative millimetres", Caps(600, 7000, 8000), 1000, 500, kPrintCustomScale, 100, -1, 0,
         QRect(0, -24, 6000, 3000), false},
        {"wider than the paper", Caps(300, 2400, 3300, 50, 60), 1000, 500, centred, 100, 0, 0,
         QRect(-375, 810, 3000, 1500), false},
        {"fitted wide image", Caps(300, 2400, 3300, 50, 60), 1000, 500, kPrintFitToPaper, 100, 0, 0,
         QRect(0, 997, 2250, 1125), true},
        // Taller than wide but relatively wider than the paper: the width
        // decides, so the image stays on the paper.
        {"fitted tall image", Caps(300, 2400, 3300, 50, 60), 900, 1000, kPrintFitToPaper | kPrintCustomScale, 50, 5,
         5, QRect(0, 310, 2250, 2500), true},
        {"fitted on landscape paper", Caps(300, 3300, 2400, 60, 50, true), 500, 1000, kPrintFitToPaper, 100, 0, 0,
         QRect(997, 0, 1125, 2250), true},
    };
    for (const Case& c : cases) {
        TCVPrinter printer;
        printer.Measure(c.caps);
        TCVPrintSettings settings;
        // The case overrides four fields, the rest must hold valid defaults.
        InitPrintSettings(settings);
        settings.Flags = c.flags;
        settings.Scale = c.scale;
        settings.Top = c.topMm;
        settings.Left = c.leftMm;
        // The last argument is the document's resolution in dpi, the same for all cases.
        const QRect rect = ComputePrintImageRect(settings, printer, c.width, c.height, 100);
        EXPECT_EQ(rect, c.expected) << c.name;
        EXPECT_EQ(PrintImageFitsPaper(rect, printer), c.fits) << c.name;
    }
}

TEST(PrintJob, PageHoldsBackgroundImageAndTitle)
{
    PrintedPage page(0);
    ASSERT_EQ(page.Result, 1);
    EXPECT_EQ(page.Device.JobTitle(), QStringLiteral("Bild.cvd"));
    EXPECT_EQ(page.Device.JobCount(), 1);
    EXPECT_EQ(page.Rect, QRect(395, 610, 120, 60));
    // The paper rectangle is filled, the printable area around it is not.
    EXPECT_EQ(RgbAt(page.Page, 29, 700), 0x808080u);
    // Columns 30 and 939 are the first and last of the paper; 29 and 940 must still show the grey
    // fill.
    EXPECT_EQ(RgbAt(page.Page, 30, 700), 0xFFFFFFu);
    EXPECT_EQ(RgbAt(page.Page, 939, 1319), 0xFFFFFFu);
    EXPECT_EQ(RgbAt(page.Page, 940, 700), 0x808080u);
    EXPECT_EQ(RgbAt(page.Page, 500, 1320), 0x808080u);
    // The image: red left half, blue right half, nothing beyond.
    EXPECT_EQ(RgbAt(page.Page, 395, 610), 0xFF0000u);
    // The red half is 10 pixels or 60 dots wide, so it covers columns 395 to 454 and blue begins
    // at 455.
    EXPECT_EQ(RgbAt(page.Page, 454, 669), 0xFF0000u);
    EXPECT_EQ(RgbAt(page.Page, 455, 610), 0x0000FFu);
    EXPECT_EQ(RgbAt(page.Page, 514, 669), 0x0000FFu);
    for (const QPoint& p : {QPoint(394, 610), QPoint(515, 610), QPoint(395, 609), QPoint(395, 670)})
        EXPECT_EQ(RgbAt(page.Page, p.x(), p.y()), 0xFFFFFFu) << p.x() << "," << p.y();
    // No caption and no cut marks without their flags.
    EXPECT_TRUE(page.MarksAbove(0xFFFFFF).isNull());
}

TEST(PrintJob, CutMarksRunFromNearToFarGap)
{
    // near = 6 x 3 x 3 = 54 dots, far = 6 x 10 x 3 = 180 dots; the far end is
    // not drawn.
    PrintedPage page(kPrintCutMarks);
    ASSERT_EQ(page.Result, 1);
    struct Mark {
        QPoint nearEnd, step;
    };
    // x0 395, y0 610, x1 515, y1 670.
    const Mark marks[] = {
        {{341, 610}, {-1, 0}}, {{395, 556}, {0, -1}}, {{569, 610}, {1, 0}}, {{514, 556}, {0, -1}},
        {{341, 669}, {-1, 0}}, {{395, 724}, {0, 1}},  {{569, 669}, {1, 0}}, {{514, 724}, {0, 1}},
    };
    // Each mark covers 180 - 54 = 126 dots, steps 0 to 125. For the first one, 395 - 54 = 341 is
    // the near end, 216 the last black dot and 215 is paper again. The marks on the far sides line
    // up with the last column 514 and the last row 669, not with the exclusive edges 515 and 670.
    for (const Mark& m : marks) {
        const QPoint last = m.nearEnd + m.step * 125;
        const QPoint beyond = m.nearEnd + m.step * 126;
        const QPoint before = m.nearEnd - m.step;
        EXPECT_EQ(RgbAt(page.Page, m.nearEnd.x(), m.nearEnd.y()), 0u) << m.nearEnd.x() << "," << m.nearEnd.y();
        EXPECT_EQ(RgbAt(page.Page, last.x(), last.y()), 0u) << last.x() << "," << last.y();
        EXPECT_EQ(RgbAt(page.Page, beyond.x(), beyond.y()), 0xFFFFFFu) << beyond.x() << "," << beyond.y();
        EXPECT_EQ(RgbAt(page.Page, before.x(), before.y()), 0xFFFFFFu) << before.x() << "," << before.y();
    }
}

TEST(PrintJob, CaptionStandsCentredAboveTheImage)
{
    PrintedPage page(kPrintCaption);
    ASSERT_EQ(page.Result, 1);
    // 30 pixels at 100 dpi above the image: 180 dots, so the text cell starts
    // at row 430; centred on the paper (centre 30 + 455).
    const QRect text = page.MarksAbove(0xFFFFFF);
    ASSERT_FALSE(text.isNull());
    // 8 points at 600 dpi are about 67 dots, so 80 rows leave some room. The bounds are loose
    // because the glyph shapes depend on the font in use.
    EXPECT_GE(text.top(), 430);
    EXPECT_LT(text.bottom(), 430 + 80);
    EXPECT_GT(text.height(), 20);  // 8 points at 600 dpi
    EXPECT_NEAR(text.center().x(), 485, 6);
}

TEST(PrintJob, NegativeInvertsImageBackgroundAndMarks)
{
    PrintedPage page(kPrintNegative | kPrintCaption | kPrintCutMarks);
    ASSERT_EQ(page.Result, 1);
    EXPECT_EQ(RgbAt(page.Page, 30, 700), 0x000000u);
    // Each colour channel is inverted: red becomes cyan, and blue in the next line yellow.
    EXPECT_EQ(RgbAt(page.Page, 400, 640), 0x00FFFFu);
    EXPECT_EQ(RgbAt(page.Page, 500, 640), 0xFFFF00u);
    EXPECT_EQ(RgbAt(page.Page, 341, 610), 0xFFFFFFu);
    const QRect text = page.MarksAbove(0x000000);
    ASSERT_FALSE(text.isNull());
    // Caption and the upper cut marks, all in white.
    EXPECT_EQ(text.top(), 431);  // the upper cut marks end just short of 430
    bool whiteCaption = false;
    // The upper right cut mark runs through this area in column 514 and is white too. It has to be
    // left out, or it would pass for the caption.
    for (int x = 420; x < 560 && !whiteCaption; ++x)
        for (int y = 431; y < 500 && !whiteCaption; ++y)
            whiteCaption = x != 395 && x != 514 && RgbAt(page.Page, x, y) == 0xFFFFFFu;
    EXPECT_TRUE(whiteCaption);
}

namespace {

// A job whose print dialog, warning and progress window are scripted.
class ScriptedJob : public TCVImagePrinter {
public:
    using TCVImagePrinter::TCVImagePrinter;
    bool DialogAnswer = true;
    bool ClipAnswer = true;
    // Counted from 0, and -1 means never.
    int CancelAtCheck = -1;  // the IsCancelled call that first answers true
    int Checks = 0;
    int Begun = 0;
    int Ended = 0;
    bool ClipAsked = false;
    void BeginPrinting() override { ++Begun; }
    void EndPrinting() override { ++Ended; }
    // Once true, the answer stays true. With CancelAtCheck = 1 the first call compares 1 > 1 and
    // goes on, the second 2 > 1 and cancels.
    bool IsCancelled() override { return CancelAtCheck >= 0 && ++Checks > CancelAtCheck; }

protected:
    bool ExecutePrintDialog() override { return DialogAnswer; }
    bool ConfirmClippedImage() override
    {
        ClipAsked = true;
        return ClipAnswer;
    }
};

} // namespace

TEST(PrintJob, CancelAndRefusalEndTheJob)
{
    struct Case {
        const char* name;
        bool dialog, clip;
        int32_t scale;
        int cancelAt;
        int32_t result;
        int jobs;
        uint32_t paperPixel, imagePixel;
    };
    const uint32_t grey = 0x808080, white = 0xFFFFFF, red = 0xFF0000;
    // A refused dialog or clip warning ends the job before the device starts one, so the page
    // stays grey. A cancel comes after the start: the job counts, but Print() returns 0. Scale
    // 2000 makes the image 2400 x 1200 dots, far wider than the 910 of the paper.
    const Case cases[] = {
        {"print dialog cancelled", false, true, 100, -1, 0, 0, grey, grey},
        {"cancelled after the background", true, true, 100, 1, 0, 1, white, white},
        {"cancelled at once", true, true, 100, 0, 0, 1, grey, grey},
        {"too large, cancelled", true, false, 2000, -1, 0, 0, grey, grey},
        {"too large, printed clipped", true, true, 2000, -1, 1, 1, white, red},
    };
    for (const Case& c : cases) {
        TPrintTestDocument doc;
        doc.Settings.Scale = c.scale;
        QImage page(1000, 1400, QImage::Format_ARGB32);
        page.fill(QColor(0x80, 0x80, 0x80));
        TCVImagePrintDevice device(&page, 600, 600, 30, 40);
        ScriptedJob job(&doc.Form, QStringLiteral("a.cvd"), &doc.Settings, &device);
        job.DialogAnswer = c.dialog;
        job.ClipAnswer = c.clip;
        job.CancelAtCheck = c.cancelAt;
        EXPECT_EQ(job.Print(), c.result) << c.name;
        EXPECT_EQ(device.JobCount(), c.jobs) << c.name;
        EXPECT_EQ(job.Begun, c.jobs) << c.name;
        // Begin and end must pair up on a cancelled job as well.
        EXPECT_EQ(job.Ended, c.jobs) << c.name;
        EXPECT_EQ(job.ClipAsked, c.scale > 100) << c.name;
        // This dot is bare paper even in the clipped case, where the image covers rows 40 to 1239.
        EXPECT_EQ(RgbAt(page, 31, 1318), c.paperPixel) << c.name;
        const QRect rect = job.ImageRect();
        if (c.dialog) {
            // The clipped image starts at column (910 - 2400) / 2 = -745, so the probe is moved
            // onto the paper, to (31, 41), which lies in the red half.
            EXPECT_EQ(RgbAt(page, std::max(rect.left(), 31), std::max(rect.top(), 41)), c.imagePixel) << c.name;
        }
    }
}

TEST(PrintJob, UnsetSettingsGetTheDefaults)
{
    TPrintTestDocument doc;
    doc.Settings = TCVPrintSettings {};
    QImage page(1000, 1400, QImage::Format_ARGB32);
    TCVImagePrintDevice device(&page, 600, 600, 30, 40);
    TCVImagePrinter job(&doc.Form, QString(), &doc.Settings, &device);
    EXPECT_EQ(job.Print(), 1);
    TCVPrintSettings defaults;
    InitPrintSettings(defaults);
    // Print() writes the defaults into the caller's settings, not into a copy.
    EXPECT_EQ(doc.Settings, defaults);
    EXPECT_EQ(job.ImageRect(), QRect(395, 610, 120, 60));
}

TEST(PrintJob, PdfPageHasThePaperSizeAndTheImage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    TPrintTestDocument doc;
    {
        // The block ends the writer before the file is read, since the PDF is completed only when
        // the writer is destroyed. The device goes first, as it points to the writer.
        QPdfWriter writer(path);
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF(10, 20, 10, 20),
                                         QPageLayout::Millimeter));
        TCVPagedPrintDevice device(&writer);
        const TCVPrinterCaps caps = device.Caps();
        // A5 is 148 x 210 mm: 3496 x 4961 dots at 600 dpi.
        EXPECT_EQ(caps.DpiX, 600);
        // (Qt keeps the margins in whole points.)
        EXPECT_NEAR(caps.OffsetX, 236, 4);
        // 20 mm are 472.4 dots. Rounded to 57 points they become 475, which the tolerance of 4
        // allows.
        EXPECT_NEAR(caps.OffsetY, 472, 4);
        EXPECT_NEAR(caps.HorzRes, 3496 - 2 * caps.OffsetX, 12);
        EXPECT_NEAR(caps.VertRes, 4961 - 2 * caps.OffsetY, 12);
        EXPECT_FALSE(caps.Landscape);
        TCVImagePrinter job(&doc.Form, QStringLiteral("folder/Seite.cvd"), &doc.Settings, &device);
        ASSERT_EQ(job.Print(), 1);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    // One page of A5 in (whole) points, the 20 x 10 image on it.
    EXPECT_EQ(pdf.count("/Type /Page\n"), 1);
    const qsizetype box = pdf.indexOf("/MediaBox [");
    ASSERT_GE(box, 0);
    // 11 is the length of "/MediaBox [". The four numbers up to the bracket are left, bottom,
    // right and top, so the last two give the page size in points.
    const QList<QByteArray> corners = pdf.mid(box + 11, 40).split(']').front().simplified().split(' ');
    ASSERT_EQ(corners.size(), 4);
    EXPECT_NEAR(corners[2].toDouble(), 419.53, 0.6);
    EXPECT_NEAR(corners[3].toDouble(), 595.28, 0.6);
    // The image is embedded with its own 20 x 10 pixels and scaled by the page, not enlarged to
    // 120 x 60 beforehand.
    EXPECT_TRUE(pdf.contains("/Width 20"));
    EXPECT_TRUE(pdf.contains("/Height 10"));
}
