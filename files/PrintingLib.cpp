/*
 * Turns one document into one printed page. Print drives the work: it measures the device,
 * computes the image rectangle in printer dots, asks its questions, then opens a job and paints
 * background, image, caption and cut marks in that order, so that later parts lie on top of
 * earlier ones. FPrinter, FImageRect and FResolution carry the layout from Print to the drawing
 * methods, which rely on Print having filled them first. The device classes supply the
 * measurements and the surface to paint on, and the job neither creates nor deletes the device.
 */
#include "files/PrintingLib.h"

#include "engine/FGE_Buffer.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Types.h"
#include "foundation/LanguageManager.h"
#include "foundation/UnitConversionLib.h"
#include "operations/ImageRenderLib.h"
#include "operations/PaintFormHelper.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

const char* const PrintCaptionFontName = "Tahoma";

namespace {

int32_t ClampToInt(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The background as the class library packs it (red low), inverted for a
// negative.
QColor BackgroundColor(const TCVPrintSettings& settings)
{
    // Red sits in the low byte, so the XOR with 0xFFFFFF turns each channel c into 255 - c: 10,
    // 20, 30 becomes 245, 235, 225.
    uint32_t value = uint32_t(settings.BackgroundRed) | uint32_t(settings.BackgroundGreen) << 8
        | uint32_t(settings.BackgroundBlue) << 16;
    if (settings.Flags & kPrintNegative)
        value ^= 0xFFFFFFu;
    return QColor(int(value & 0xFF), int(value >> 8 & 0xFF), int(value >> 16 & 0xFF));
}

// Flips blue, green and red of every pixel that is not fully transparent.
void InvertOpaqueRows(TFGEBackBuffer& buffer)
{
    // Works in place, one scan line at a time. The mask leaves the top byte alone, so alpha
    // survives, and a second call would restore the colours.
    for (int32_t y = 0; y < buffer.Height(); ++y) {
        uint32_t* row = buffer.ScanLine(y);
        for (int32_t x = 0; x < buffer.Width(); ++x)
            if (row[x] >> 24)
                row[x] ^= 0x00FFFFFFu;
    }
}

} // namespace

int32_t TruncToInt(double value)
{
    // Only NaN differs from itself. It has to be caught here because clamping does not remove it
    // and converting it to an integer is undefined.
    if (!(value == value))
        return 0;
    // The clamp comes before the conversion, since a double outside the 32-bit range may not be
    // cast. -3.7 gives -3, and infinity gives 2147483647.
    return int32_t(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

QString PrintFileTitle(const QString& fileName)
{
    // lastIndexOf gives -1 for a missing separator, so a bare name has a cut of -1 and is returned
    // whole from position 0. With both kinds present the later one counts: "a/b\c.png" gives
    // "c.png".
    const qsizetype cut = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    return fileName.mid(cut + 1);
}

int32_t PrintCaptionFontSize(const TCVPrinter& printer)
{
    // 600 dots per inch give 600 / 72 = 8.33, hence 8. Below 72 the result is 0, which DrawCaption
    // raises to 1.
    return TruncToInt(printer.ToDeviceY(1, 72));
}

// ---- TCVPrinter

TCVPrinterCaps ReadPrinterCaps(const QPagedPaintDevice& device)
{
    TCVPrinterCaps caps;
    caps.DpiX = device.logicalDpiX();
    caps.DpiY = device.logicalDpiY();
    caps.HorzRes = device.width();
    caps.VertRes = device.height();
    const QPageLayout layout = device.pageLayout();
    // paintRectPixels takes a single resolution for both axes, so the left margin is read at DpiX
    // and the top margin at DpiY; one call would misplace one of them on a device whose
    // resolutions differ.
    const QRect paint = layout.paintRectPixels(caps.DpiX);
    caps.OffsetX = paint.left();
    caps.OffsetY = layout.paintRectPixels(caps.DpiY).top();
    caps.Landscape = layout.orientation() == QPageLayout::Landscape;
    return caps;
}

void TCVPrinter::Measure(const TCVPrinterCaps& caps)
{
    // Must run before the conversions and the layout, which read these values. With an offset of
    // 100 and a printable width of 2000, the left corner is 100, the right corner 1800 and the
    // paper width 1700.
    FCaps = caps;
    FPaperLeft = caps.OffsetX;
    FPaperTop = caps.OffsetY;
    FPaperRight = caps.HorzRes - 2 * caps.OffsetX;
    FPaperBottom = caps.VertRes - 2 * caps.OffsetY;
    FPaperWidth = FPaperRight - FPaperLeft;
    FPaperHeight = FPaperBottom - FPaperTop;
}

float TCVPrinter::ToDeviceX(float length, float resolution) const
{
    // A resolution of 0 gives infinity or NaN here, not a trap; TruncToInt then turns that into a
    // saturated value or 0.
    return float(FCaps.DpiX) / resolution * length;
}

float TCVPrinter::ToDeviceY(float length, float resolution) const
{
    return float(FCaps.DpiY) / resolution * length;
}

QRect ComputePrintImageRect(const TCVPrintSettings& settings, const TCVPrinter& printer, int32_t documentWidth,
                            int32_t documentHeight, int32_t resolution)
{
    const float res = float(resolution);
    // The natural size keeps the document's physical size: 3000 pixels at 300 per inch are 10
    // inches, which a 600 dpi printer needs 6000 dots for.
    const int32_t naturalWidth = TruncToInt(printer.ToDeviceX(float(documentWidth), res));
    const int32_t naturalHeight = TruncToInt(printer.ToDeviceY(float(documentHeight), res));
    int32_t width = naturalWidth;
    int32_t height = naturalHeight;
    if (settings.Flags & kPrintCustomScale) {
        // Multiplied in 64 bits before the division, so a large size times the percentage cannot
        // wrap. 6000 dots at a Scale of 50 become 3000.
        width = ClampToInt(int64_t(width) * settings.Scale / 100);
        height = ClampToInt(int64_t(height) * settings.Scale / 100);
    }
    if (settings.Flags & kPrintFitToPaper) {
        // The smaller of the two factors, so that the whole image lands on
        // the paper. An image of no dots keeps its natural size.
        width = naturalWidth;
        // Fitting starts again from the natural size, so it overrides a custom scale when both
        // flags are set. A natural 6000 x 3000 on paper of 4500 x 6600 has the factors 0.75 and
        // 2.2; the smaller gives 4500 x 2250.
        height = naturalHeight;
        if (width > 0 && height > 0) {
            const double factor = std::min(double(printer.PaperWidth()) / width, double(printer.PaperHeight()) / height);
            width = TruncToInt(width * factor);
            height = TruncToInt(height * factor);
        }
    }
    int32_t top;
    int32_t left;
    if (settings.Flags & (kPrintCentered | kPrintFitToPaper)) {
        // Fitting implies centring. An image larger than the paper gets a negative position, (4500
        // - 6000) / 2 = -750, which PrintImageFitsPaper then reports as not fitting.
        top = (printer.PaperHeight() - height) / 2;
        left = (printer.PaperWidth() - width) / 2;
    } else {
        top = ClampToInt(MillimetersToPixels(printer.DpiY(), settings.Top));
        left = ClampToInt(MillimetersToPixels(printer.DpiX(), settings.Left));
    }
    return QRect(left, top, width, height);
}

bool PrintImageFitsPaper(const QRect& image, const TCVPrinter& printer)
{
    // Touching the edge still fits: left 0 and width 4500 on paper 4500 wide. The sums are taken
    // in 64 bits because a saturated size plus a position would overflow 32.
    return image.top() >= 0 && image.left() >= 0 && int64_t(image.top()) + image.height() <= printer.PaperHeight()
        && int64_t(image.left()) + image.width() <= printer.PaperWidth();
}

// ---- devices

TCVPrinterCaps TCVPagedPrintDevice::Caps() const
{
    return ReadPrinterCaps(*FDevice);
}

QPaintDevice* TCVPagedPrintDevice::BeginJob(const QString& title)
{
    // The title is set before the device is handed back, so it is in place when Print starts its
    // painter.
    SetJobTitle(title);
    return FDevice;
}

void TCVPagedPrintDevice::SetJobTitle(const QString& title)
{
    // Any other paged device is left untitled here; a subclass that has its own way to name a job
    // overrides this method.
    if (auto* writer = dynamic_cast<QPdfWriter*>(FDevice))
        writer->setTitle(title);
}

TCVImagePrintDevice::TCVImagePrintDevice(QImage* image, int32_t dpiX, int32_t dpiY, int32_t offsetX,
                                         int32_t offsetY, bool landscape)
    : FImage(image)
{
    // The image is borrowed and dereferenced at once, so it must not be null and has to outlive
    // this object. The caps are fixed here and do not follow later changes to the image.
    FCaps.DpiX = dpiX;
    FCaps.DpiY = dpiY;
    FCaps.HorzRes = image->width();
    FCaps.VertRes = image->height();
    FCaps.OffsetX = offsetX;
    FCaps.OffsetY = offsetY;
    FCaps.Landscape = landscape;
    // An inch is 0.0254 metres, so 300 dots per inch become 11811 per metre.
    FImage->setDotsPerMeterX(int(std::lround(dpiX / 0.0254)));
    FImage->setDotsPerMeterY(int(std::lround(dpiY / 0.0254)));
}

TCVPrinterCaps TCVImagePrintDevice::Caps() const
{
    return FCaps;
}

QPaintDevice* TCVImagePrintDevice::BeginJob(const QString& title)
{
    // Each job paints on the same image without clearing it; only the title is replaced and the
    // count raised.
    FTitle = title;
    ++FJobs;
    return FImage;
}

void TCVImagePrintDevice::EndJob() {}

// ---- TCVImagePrinter

TCVImagePrinter::TCVImagePrinter(TCVDocumentContext* document, const QString& fileName, TCVPrintSettings* settings,
                                 TCVPrintDevice* device)
    : FDocument(document), FFileName(fileName), FSettings(settings), FDevice(device),
      FPrinter(std::make_unique<TCVPrinter>())
{
}

TCVImagePrinter::~TCVImagePrinter() = default;

void TCVImagePrinter::ResetSettings()
{
    InitPrintSettings(*FSettings);
}

int32_t TCVImagePrinter::Print()
{
    if (FDocument == nullptr || FDocument->Document == nullptr || FSettings == nullptr || FDevice == nullptr)
        return 0;
    if (!ExecutePrintDialog())
        return 0;
    if (FSettings->Set == 0)
        ResetSettings();
    // Measured after the dialog, because a choice made there can change the device's resolution
    // and margins. ComputePrintImageRect depends on this call.
    FPrinter->Measure(FDevice->Caps());
    const TFGEDocument* document = FDocument->Document;
    FResolution = document->Resolution();
    FImageRect = ComputePrintImageRect(*FSettings, *FPrinter, document->Width(), document->Height(), FResolution);
    if (!CheckMemoryForCommand(5, 0))
        return 0;
    // The question is asked only when the image reaches past the paper; a refusal ends here with
    // nothing begun on the device.
    if (!PrintImageFitsPaper(FImageRect, *FPrinter) && !ConfirmClippedImage())
        return 0;

    // The earlier returns lie before this call and so owe no EndPrinting. From here the normal
    // path and the exception path each call it once.
    BeginPrinting();
    int32_t result = 0;
    try {
        FTitle = PrintFileTitle(FFileName);
        QPaintDevice* target = FDevice->BeginJob(FTitle);
        QPainter painter;
        // The job is ended whatever happens while the page is drawn.
        struct TJobEnd {
            // Declared after the painter, so it is destroyed first, while the painter is still
            // alive. The painter has to let go of the device before the job ends. EndJob also runs
            // when BeginJob returned null or the painter could not start.
            TCVPrintDevice* Device;
            QPainter& Painter;
            ~TJobEnd()
            {
                if (Painter.isActive())
                    Painter.end();
                Device->EndJob();
            }
        } jobEnd {FDevice, painter};
        if (target != nullptr && painter.begin(target)) {
            // Cancelling is looked at between the steps, so a step under way is finished and the
            // following ones are skipped.
            if (!IsCancelled())
                FillBackground(painter);
            if (!IsCancelled())
                DrawImage(painter);
            if ((FSettings->Flags & kPrintCaption) && !IsCancelled())
                DrawCaption(painter, FTitle);
            if ((FSettings->Flags & kPrintCutMarks) && !IsCancelled())
                DrawCutMarks(painter);
            // Asked once more, so that a cancel during the last step still gives 0.
            result = IsCancelled() ? 0 : 1;
        }
    } catch (...) {
        // The job has already been ended by unwinding when control arrives here, which keeps the
        // same order as the normal path: EndJob, then EndPrinting.
        EndPrinting();
        throw;
    }
    EndPrinting();
    return result;
}

void TCVImagePrinter::FillBackground(QPainter& painter)
{
    // A QRect made from two points includes both, while PaperRight and PaperBottom are corners,
    // hence the - 1. Corners 100 and 1800 fill dots 100 to 1799.
    const QRect paper(QPoint(FPrinter->PaperLeft(), FPrinter->PaperTop()),
                      QPoint(FPrinter->PaperRight() - 1, FPrinter->PaperBottom() - 1));
    painter.fillRect(paper, BackgroundColor(*FSettings));
}

void TCVImagePrinter::DrawImage(QPainter& painter)
{
    const TFGEDocument* document = FDocument->Document;
    TFGEBackBuffer buffer(false);
    // Rendered at the document's own pixel size, starting from opaque white; the stretch to
    // printer dots happens only in drawImage.
    buffer.SetSize(document->Width(), document->Height(), pfRGBA);
    buffer.Clear(0xFFFFFFFFu);
    RenderImageToBackBuffer(FDocument, &buffer, kRenderViewComposite);
    if (FSettings->Flags & kPrintNegative)
        InvertOpaqueRows(buffer);
    // A plain copy of the pixels, stretched without smoothing.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Source mode replaces what FillBackground painted instead of blending with it. The usual mode
    // is put back afterwards for the caption and the cut marks.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(FImageRect, buffer.Image());
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TCVImagePrinter::DrawCaption(QPainter& painter, const QString& text)
{
    QFont font(QString::fromLatin1(PrintCaptionFontName));
    // QFont refuses a point size of 0 or less, so at least 1 is passed.
    font.setPointSize(std::max(1, PrintCaptionFontSize(*FPrinter)));
    painter.setFont(font);
    painter.setPen(FSettings->Flags & kPrintNegative ? Qt::white : Qt::black);
    painter.setBrush(Qt::NoBrush);
    // Measured for the painter's device, since widths taken at screen resolution would put the
    // caption off centre.
    const QFontMetrics metrics(font, painter.device());
    const int32_t x = (FPrinter->PaperWidth() - metrics.horizontalAdvance(text)) / 2 + FPrinter->PaperLeft();
    // The caption's top lies 30 document dots above the image: 60 printer dots for a 300 dpi
    // document at 600 dpi. drawText expects the baseline, so the ascent is added below.
    const int32_t y = FImageRect.top() - TruncToInt(FPrinter->ToDeviceY(30, float(FResolution)));
    painter.drawText(QPoint(x, y + metrics.ascent()), text);
}

void TCVImagePrinter::DrawCutMarks(QPainter& painter)
{
    // For a 300 dpi document at 600 dpi the gaps are 6 x 3 = 18 and 20 x 3 = 60 dots, so a mark
    // starts 18 dots off the image and is 42 long.
    const int32_t nearGap = TruncToInt(FPrinter->ToDeviceY(3, float(FResolution)) * 3);
    const int32_t farGap = TruncToInt(FPrinter->ToDeviceY(10, float(FResolution)) * 3);
    const QColor colour = FSettings->Flags & kPrintNegative ? Qt::white : Qt::black;
    const int32_t x0 = FImageRect.left();
    const int32_t y0 = FImageRect.top();
    // x1 and y1 lie one past the last column and row. Marks that line up with the right or bottom
    // edge therefore use x1 - 1 or y1 - 1.
    const int32_t x1 = x0 + FImageRect.width();
    const int32_t y1 = y0 + FImageRect.height();
    const QLine lines[] = {
        {x0 - nearGap, y0, x0 - farGap, y0},         {x0, y0 - nearGap, x0, y0 - farGap},
        {x1 + nearGap, y0, x1 + farGap, y0},         {x1 - 1, y0 - nearGap, x1 - 1, y0 - farGap},
        {x0 - nearGap, y1 - 1, x0 - farGap, y1 - 1}, {x0, y1 + nearGap, x0, y1 + farGap},
        {x1 + nearGap, y1 - 1, x1 + farGap, y1 - 1}, {x1 - 1, y1 + nearGap, x1 - 1, y1 + farGap},
    };
    for (const QLine& line : lines)
        DrawMarkLine(painter, line, colour);
}

void DrawMarkLine(QPainter& painter, const QLine& line, const QColor& colour)
{
    // Filled as a rectangle so that the mark is exactly one dot thick whatever pen is set. From x
    // 82 toward 40 the last dot is 41, giving 41 to 82, or 42 dots. A slanting line is not drawn.
    QRect dots;
    if (line.y1() == line.y2() && line.x1() != line.x2()) {
        const int32_t last = line.x2() > line.x1() ? line.x2() - 1 : line.x2() + 1;
        dots = QRect(QPoint(std::min(line.x1(), last), line.y1()), QPoint(std::max(line.x1(), last), line.y1()));
    } else if (line.x1() == line.x2() && line.y1() != line.y2()) {
        const int32_t last = line.y2() > line.y1() ? line.y2() - 1 : line.y2() + 1;
        dots = QRect(QPoint(line.x1(), std::min(line.y1(), last)), QPoint(line.x1(), std::max(line.y1(), last)));
    } else {
        return;
    }
    painter.fillRect(dots, colour);
}
