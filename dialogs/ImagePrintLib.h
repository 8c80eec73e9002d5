#pragma once
// Printing a document window from the user interface: the default-printer
// checks, the print job with its progress window (TCVPrintGenerator with
// TPrintingForm), and the entry points of the main window's Print and Print
// Preview commands. The printer is the program's one QPrinter, set up by
// the print and page-setup dialogs.

#include "files/PrintingLib.h"
#include "foundation/ColorConversionLib.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPrinter;
class QPushButton;
class TCVDocumentContext;

// What printing needs of a document window.
struct TCVPrintDocument {
    TCVDocumentContext* Context = nullptr;  // stands for the window's view
    QString FileName;
    TCVPrintSettings* Settings = nullptr;
    TRGBTriple PaperColor {255, 255, 255};
};

// The calls of printing into the main window and the platform. An empty
// entry does what is noted beside it.
struct TImagePrintServices {
    // The main window's interface lock and the wait cursor: nothing.
    std::function<void()> DisableInterface;
    std::function<void()> EnableInterface;
    std::function<void()> BeginWaitCursor;
    std::function<void()> EndWaitCursor;
    // The window that owns the dialogs: none.
    std::function<QWidget*()> MainWindow;
    // Whether a default printer is ready: IsDefaultPrinterReady.
    std::function<bool()> PrinterReady;
    // The print and page-setup dialogs on the program's printer; true when
    // confirmed: the platform's dialogs.
    std::function<bool(QPrinter& printer, QWidget* owner)> ExecutePrintDialog;
    std::function<bool(QPrinter& printer, QWidget* owner)> ExecutePageSetupDialog;
    // The device a job prints on: the program's printer.
    std::function<TCVPrintDevice*()> PrintDevice;
    // The move cursor of the preview's image: the size-all cursor.
    std::function<QCursor()> MoveCursor;
};

extern TImagePrintServices ImagePrintServices;

// The program's printer (created on first use).
QPrinter& ProgramPrinter();
// The measurements of the device a job prints on.
TCVPrinterCaps CurrentPrinterCaps();

// The system's default printer's name; empty when there is none.
QString GetDefaultPrinterName();
// True when printers are listed, the default printer has a name and is
// among them (ignoring case); false on any error.
bool IsDefaultPrinterReady();
// Through ImagePrintServices.PrinterReady.
bool PrinterIsReady();

// The progress window of a print job.
class TPrintingForm : public QDialog
{
    Q_OBJECT

public:
    explicit TPrintingForm(QWidget* owner);
    ~TPrintingForm() override;

    void SetFileName(const QString& fileName);
    bool Cancelled() const { return m_Cancelled; }
    void CancelButtonClick() { m_Cancelled = true; }

    QLabel* FilenameLabel;
    QLabel* TextLabel;
    QPushButton* CancelButton;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool m_Cancelled = false;
};

// A print job with the progress window, the main window's print dialog and
// the too-large warning.
class TCVPrintGenerator : public TCVImagePrinter
{
public:
    TCVPrintGenerator(const TCVPrintDocument& document, TCVPrintDevice* device);
    ~TCVPrintGenerator() override;

    void BeginPrinting() override;
    void EndPrinting() override;
    // Handles pending events first, so that the Cancel button is heard.
    bool IsCancelled() override;
    TPrintingForm* PrintingForm() const { return m_Form; }

protected:
    bool ExecutePrintDialog() override;
    bool ConfirmClippedImage() override;

private:
    TPrintingForm* m_Form = nullptr;
};

// Without a ready default printer the program's printer writes PDF files.
void UsePdfWithoutPrinter();
// Prints the window with its settings (nothing without a document); without
// a ready default printer to a PDF file chosen in the print dialog.
void PrintDocument(const TCVPrintDocument& document);
// The print preview, modal; printed when it closes with OK.
void ShowPrintPreview(const TCVPrintDocument& document);
// The main window's page-setup command: the page-setup dialog, on the PDF
// page without a printer; true when confirmed.
bool RunPageSetup();
