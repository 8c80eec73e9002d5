#pragma once
// Printing a document window as one image on one page: the printer's
// measurements (TCVPrinter) and the print job (TCVImagePrinter), which lays
// the image out on the paper (natural size at the document's resolution,
// scaled, fitted, centred or placed in millimetres) and draws the
// background, the image (optionally as a negative), the caption and the cut
// marks through a QPainter on the printer's page.
//
// The job knows no widgets: the printer is reached through TCVPrintDevice
// (a QPrinter, a PDF writer or an image), and the questions a job asks
// (print dialog, the too-large warning) and its progress window are virtual
// operations that the user-interface subclass overrides.

#include "files/CVPrintSettings.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>

class QColor;
class QImage;
class QLine;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class TCVDocumentContext;

// The six device values a printer is measured by, and its orientation.
struct TCVPrinterCaps {
    int32_t DpiX = 0;     // dots per inch across
    int32_t DpiY = 0;     // dots per inch down
    int32_t HorzRes = 0;  // printable width in dots
    int32_t VertRes = 0;  // printable height in dots
    int32_t OffsetX = 0;  // from the sheet's left edge to the printable area, in dots
    int32_t OffsetY = 0;  // from the sheet's top edge to the printable area, in dots
    bool Landscape = false;
};

// The values of a paged device (a QPrinter or a PDF writer): its resolution,
// the size of its paint rectangle and the margins before it.
TCVPrinterCaps ReadPrinterCaps(const QPagedPaintDevice& device);

class TCVPrinter {
public:
    // Reads the device values and works out the paper rectangle:
    // (offset x, offset y, printable width - 2 offset x, printable height -
    // 2 offset y), its width and height from those corners.
    void Measure(const TCVPrinterCaps& caps);

    // Device dots for a length at a resolution: dpi / resolution x length,
    // in single precision.
    float ToDeviceX(float length, float resolution) const;
    float ToDeviceY(float length, float resolution) const;

    int32_t DpiX() const { return FCaps.DpiX; }
    int32_t DpiY() const { return FCaps.DpiY; }
    int32_t PrintableWidth() const { return FCaps.HorzRes; }
    int32_t PrintableHeight() const { return FCaps.VertRes; }
    int32_t OffsetX() const { return FCaps.OffsetX; }
    int32_t OffsetY() const { return FCaps.OffsetY; }
    bool IsLandscape() const { return FCaps.Landscape; }
    // Left, top, right, bottom as measured (right and bottom are corners, not
    // the last dots).
    int32_t PaperLeft() const { return FPaperLeft; }
    int32_t PaperTop() const { return FPaperTop; }
    int32_t PaperRight() const { return FPaperRight; }
    int32_t PaperBottom() const { return FPaperBottom; }
    int32_t PaperWidth() const { return FPaperWidth; }
    int32_t PaperHeight() const { return FPaperHeight; }

private:
    TCVPrinterCaps FCaps;
    int32_t FPaperLeft = 0;
    int32_t FPaperTop = 0;
    int32_t FPaperRight = 0;
    int32_t FPaperBottom = 0;
    int32_t FPaperWidth = 0;
    int32_t FPaperHeight = 0;
};

// The image rectangle on the paper in printer dots for a document of the
// given size and resolution.
QRect ComputePrintImageRect(const TCVPrintSettings& settings, const TCVPrinter& printer, int32_t documentWidth,
                            int32_t documentHeight, int32_t resolution);

// Whether the image lies inside the paper (0, 0, paper width, paper height).
bool PrintImageFitsPaper(const QRect& image, const TCVPrinter& printer);

// The printer a job prints on.
class TCVPrintDevice {
public:
    virtual ~TCVPrintDevice() = default;
    virtual TCVPrinterCaps Caps() const = 0;
    // Starts the job under the title; the device to paint the page on, or
    // nullptr when the job could not start.
    virtual QPaintDevice* BeginJob(const QString& title) = 0;
    // Ends the job begun last (also after a failed or cancelled page).
    virtual void EndJob() = 0;
};

// A job on a paged device: a QPrinter (through its subclass in the user
// interface) or a PDF writer.
class TCVPagedPrintDevice : public TCVPrintDevice {
public:
    explicit TCVPagedPrintDevice(QPagedPaintDevice* device) : FDevice(device) {}
    TCVPrinterCaps Caps() const override;
    QPaintDevice* BeginJob(const QString& title) override;
    void EndJob() override {}

protected:
    // Gives the job its title (the PDF writer's document title by default).
    virtual void SetJobTitle(const QString& title);
    QPagedPaintDevice* FDevice;
};

// A page held in an image: the image is the printable area, and its dots
// per metre are set to the resolution so that fonts in points keep their
// printed size.
class TCVImagePrintDevice : public TCVPrintDevice {
public:
    TCVImagePrintDevice(QImage* image, int32_t dpiX, int32_t dpiY, int32_t offsetX, int32_t offsetY,
                        bool landscape = false);
    TCVPrinterCaps Caps() const override;
    QPaintDevice* BeginJob(const QString& title) override;
    void EndJob() override;
    const QString& JobTitle() const { return FTitle; }
    int32_t JobCount() const { return FJobs; }

private:
    QImage* FImage;
    TCVPrinterCaps FCaps;
    QString FTitle;
    int32_t FJobs = 0;
};

// One print job of a document window.
class TCVImagePrinter {
public:
    // The document (its context stands for the window's view), its file name
    // and its print settings; the device the page is printed on.
    TCVImagePrinter(TCVDocumentContext* document, const QString& fileName, TCVPrintSettings* settings,
                    TCVPrintDevice* device);
    virtual ~TCVImagePrinter();
    TCVImagePrinter(const TCVImagePrinter&) = delete;
    TCVImagePrinter& operator=(const TCVImagePrinter&) = delete;

    // 1 when a page was printed, 0 when the job was refused, cancelled or
    // could not start.
    int32_t Print();

    // The slots of the print job with a progress window.
    virtual void BeginPrinting() {}
    virtual void EndPrinting() {}
    virtual bool IsCancelled() { return false; }

    const TCVPrinter& Printer() const { return *FPrinter; }
    const QRect& ImageRect() const { return FImageRect; }
    const QString& JobTitle() const { return FTitle; }

protected:
    // The print dialog before anything else; false when cancelled. Without
    // a user interface the device is taken as it is.
    virtual bool ExecutePrintDialog() { return true; }
    // The image reaches beyond the paper: true to print it clipped. Without
    // a user interface it is printed clipped.
    virtual bool ConfirmClippedImage() { return true; }

    void ResetSettings();
    void FillBackground(QPainter& painter);
    void DrawImage(QPainter& painter);
    void DrawCaption(QPainter& painter, const QString& text);
    void DrawCutMarks(QPainter& painter);

    TCVDocumentContext* FDocument;
    QString FFileName;
    TCVPrintSettings* FSettings;
    TCVPrintDevice* FDevice;
    QRect FImageRect;
    int32_t FResolution = 0;
    QString FTitle;
    std::unique_ptr<TCVPrinter> FPrinter;
};

// The caption's font name and its size in points for a printer:
// ToDeviceY (1, 72) truncated.
extern const char* const PrintCaptionFontName;
int32_t PrintCaptionFontSize(const TCVPrinter& printer);

// A one-dot line across or down from its first point toward its second,
// which it does not cover (a line of no length draws nothing).
void DrawMarkLine(QPainter& painter, const QLine& line, const QColor& colour);

// Truncation toward zero into 32 bits (saturating; NaN gives 0).
int32_t TruncToInt(double value);

// A file name without its folder (either separator).
QString PrintFileTitle(const QString& fileName);
