/*
 * Runs print jobs, the preview and the page setup on one shared QPrinter, which is switched to PDF
 * output when no printer is ready. A print job is a TCVPrintGenerator on the stack: BeginPrinting
 * locks the main window and shows the progress window, IsCancelled pumps events and reads that
 * window's flag, and EndPrinting undoes the set-up. Hooks in ImagePrintServices can replace the
 * dialogs, the device and the readiness test. The entry points choose the output format before
 * they open a dialog or start a job.
 */
#include "dialogs/ImagePrintLib.h"

#include "dialogs/PrintPreviewFormUnit.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/MessageDialogs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

#include <memory>

TImagePrintServices ImagePrintServices;

namespace {

const QString PrintingDialogName = QStringLiteral("PrintingDialog");

QWidget* MainWindow()
{
    return ImagePrintServices.MainWindow ? ImagePrintServices.MainWindow() : nullptr;
}

void Run(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

// A job on the program's printer, titled by the printer's document name.
class TQtPrinterDevice : public TCVPagedPrintDevice
{
public:
    // The printer is handed to the base class and also kept here, unowned, for its document name.
    explicit TQtPrinterDevice(QPrinter* printer) : TCVPagedPrintDevice(printer), m_Printer(printer) {}

protected:
    void SetJobTitle(const QString& title) override { m_Printer->setDocName(title); }

private:
    QPrinter* m_Printer;
};

TCVPrintDevice* PrintDevice()
{
    if (ImagePrintServices.PrintDevice)
        return ImagePrintServices.PrintDevice();
    // Built the first time no hook supplies a device. ProgramPrinter() finishes its own static
    // first, so at program exit the device is destroyed before the printer it points to.
    static TQtPrinterDevice device(&ProgramPrinter());
    return &device;
}

} // namespace

QPrinter& ProgramPrinter()
{
    // A function-local static delays construction until the first call, which must come after the
    // application object exists, as QPrinter needs it.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

TCVPrinterCaps CurrentPrinterCaps()
{
    return PrintDevice()->Caps();
}

QString GetDefaultPrinterName()
{
    return QPrinterInfo::defaultPrinterName();
}

bool IsDefaultPrinterReady()
{
    try {
        const QStringList printers = QPrinterInfo::availablePrinterNames();
        const QString name = GetDefaultPrinterName();
        // A default name can be set while no such printer is installed; the lookup then yields a
        // null info and the answer is false.
        if (printers.isEmpty() || name.isEmpty() || QPrinterInfo::printerInfo(name).isNull())
            return false;
        return printers.contains(name, Qt::CaseInsensitive);
    } catch (...) {
        return false;
    }
}

bool PrinterIsReady()
{
    return ImagePrintServices.PrinterReady ? ImagePrintServices.PrinterReady() : IsDefaultPrinterReady();
}

// ---- TPrintingForm

TPrintingForm::TPrintingForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("PrintingForm"));
    setWindowTitle(QStringLiteral("Corvenna Studio"));
    setFixedSize(320, 110);
    TextLabel = new QLabel(QStringLiteral("Drucke:"), this);
    TextLabel->setObjectName(QStringLiteral("TextLabel"));
    TextLabel->setGeometry(12, 12, 296, 20);
    FilenameLabel = new QLabel(this);
    FilenameLabel->setObjectName(QStringLiteral("FilenameLabel"));
    // Plain text keeps a file name containing markup, such as "<b>", from being rendered as rich
    // text.
    FilenameLabel->setTextFormat(Qt::PlainText);
    FilenameLabel->setGeometry(12, 36, 296, 20);
    CancelButton = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(118, 70, 84, 28);
    // The button just sets the flag; the window stays open until the job deletes it.
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
    TranslateForm(this);
    LoadDialogPosition(this, PrintingDialogName);
}

TPrintingForm::~TPrintingForm()
{
    SaveDialogPosition(this, PrintingDialogName);
}

void TPrintingForm::SetFileName(const QString& fileName)
{
    FilenameLabel->setText(PrintFileTitle(fileName));
}

// The window stays until the job ends; closing it asks for a cancel.
void TPrintingForm::closeEvent(QCloseEvent* event)
{
    m_Cancelled = true;
    event->ignore();
}

// Escape arrives here. The base method is not called, since it would hide the window while the job
// is still running.
void TPrintingForm::reject()
{
    m_Cancelled = true;
}

// ---- TCVPrintGenerator

TCVPrintGenerator::TCVPrintGenerator(const TCVPrintDocument& document, TCVPrintDevice* device)
    : TCVImagePrinter(document.Context, document.FileName, document.Settings, device)
{
}

TCVPrintGenerator::~TCVPrintGenerator()
{
    // Covers a job destroyed without EndPrinting; after EndPrinting the pointer is null and the
    // delete does nothing.
    delete m_Form;
}

void TCVPrintGenerator::BeginPrinting()
{
    Run(ImagePrintServices.DisableInterface);
    m_Form = new TPrintingForm(MainWindow());
    m_Form->SetFileName(FFileName);
    m_Form->show();
    Run(ImagePrintServices.BeginWaitCursor);
    // Lets the progress window appear before the job occupies the thread.
    QCoreApplication::processEvents();
}

void TCVPrintGenerator::EndPrinting()
{
    delete m_Form;
    // Cleared so that IsCancelled answers false from now on and the destructor does not delete the
    // window twice.
    m_Form = nullptr;
    Run(ImagePrintServices.EndWaitCursor);
    Run(ImagePrintServices.EnableInterface);
    QCoreApplication::processEvents();
}

bool TCVPrintGenerator::IsCancelled()
{
    if (m_Form == nullptr)
        return false;
    QCoreApplication::processEvents();
    // The pointer is tested again in case an event handled just above ended the job.
    return m_Form != nullptr && m_Form->Cancelled();
}

bool TCVPrintGenerator::ExecutePrintDialog()
{
    if (ImagePrintServices.ExecutePrintDialog)
        return ImagePrintServices.ExecutePrintDialog(ProgramPrinter(), MainWindow());
    QPrintDialog dialog(&ProgramPrinter(), MainWindow());
    return dialog.exec() == QDialog::Accepted;
}

bool TCVPrintGenerator::ConfirmClippedImage()
{
    const QString text = TranslateText(
        QStringLiteral("Das Bild ist größer als der Druckbereich des Papiers.\rDas Bild wird teilweise beschnitten."));
    const QStringList captions {TranslateText(QStringLiteral("&Ignorieren")), TranslateText(QStringLiteral("Abbrechen"))};
    // Any result other than mrOk, such as closing the box, counts as declining the clipped print.
    return MessageDlgCustomButtons(text, mtWarning, Btn(mbOK) | Btn(mbCancel), captions) == mrOk;
}

// ---- entry points

// Without a system printer the program's printer writes a PDF file: the
// print dialog then offers printing to a file, the page set-up works on the
// PDF page, and the preview shows that page.
void UsePdfWithoutPrinter()
{
    if (PrinterIsReady())
        return;
    QPrinter& printer = ProgramPrinter();
    // A printer already set to PDF is left untouched, so repeated calls do not set the format
    // again.
    if (printer.outputFormat() != QPrinter::PdfFormat)
        printer.setOutputFormat(QPrinter::PdfFormat);
}

void PrintDocument(const TCVPrintDocument& document)
{
    if (document.Context == nullptr || document.Settings == nullptr)
        return;
    UsePdfWithoutPrinter();
    TCVPrintGenerator job(document, PrintDevice());
    job.Print();
}

void ShowPrintPreview(const TCVPrintDocument& document)
{
    if (document.Context == nullptr || document.Settings == nullptr)
        return;
    UsePdfWithoutPrinter();
    bool print = false;
    {
        // The inner block destroys the preview before the job begins, so that its window is gone
        // when the progress window opens.
        TPrintPreviewForm form(MainWindow(), document);
        print = form.exec() == QDialog::Accepted;
    }
    if (print) {
        // Lets the windows behind the closed preview repaint before printing starts.
        QCoreApplication::processEvents();
        PrintDocument(document);
    }
}

bool RunPageSetup()
{
    UsePdfWithoutPrinter();
    // The hook gets the printer after the PDF switch, as the platform dialog does.
    if (ImagePrintServices.ExecutePageSetupDialog)
        return ImagePrintServices.ExecutePageSetupDialog(ProgramPrinter(), MainWindow());
    QPageSetupDialog dialog(&ProgramPrinter(), MainWindow());
    return dialog.exec() == QDialog::Accepted;
}
