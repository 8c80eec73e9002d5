/*
 * Keeps an internal clipboard of a colour image, an optional relief and a placement, and mirrors
 * it with the system clipboard in both directions. Content set by the program is copied in and
 * then exported, while a change signal from the system clipboard, once the viewer is started,
 * decodes the foreign image and stores it by the same route. A counter shared by both directions
 * stops one from setting off the other, and a token sent with each export identifies data that
 * came from here.
 */
#include "files/ClipboardManager.h"

#include "engine/FGE_Bitmap.h"
#include "files/VCLBitmap.h"
#include "foundation/PreferencesManager.h"
#include "history/DocumentWindowAccess.h"
#include "operations/PaintFormHelper.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUuid>

#include <exception>

TCVClipboardManager* ClipboardManager = nullptr;

namespace {

QClipboard* SystemClipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr ? QGuiApplication::clipboard()
                                                                                   : nullptr;
}

bool ExportEnabled()
{
    return PreferencesManager == nullptr || PreferencesManager->GetPreferences()->ExportClipboard;
}

int64_t MaxExportSize()
{
    // Without preferences the limit is 20971520 bytes: 2560 x 2730 pixels (20966400 bytes) still
    // go out, one row more (20974080) does not.
    return PreferencesManager != nullptr ? int64_t(PreferencesManager->GetPreferences()->MaxExportClipboardSize)
                                         : int64_t(20971520);
}

// Counts the program's own change of a clipboard for one scope.
class TReentry {
public:
    explicit TReentry(int32_t& counter) : FCounter(counter) { ++FCounter; }
    // Runs during exception unwinding too, so a failed transfer cannot leave the counter raised
    // and block later ones.
    ~TReentry() { --FCounter; }
    TReentry(const TReentry&) = delete;
    TReentry& operator=(const TReentry&) = delete;

private:
    int32_t& FCounter;
};

// The encoded image formats offered, preferred first.
QByteArray EncodedImageFormat(const QMimeData* mime, QByteArray& subtype)
{
    static const char* const preferred[] = {"image/png", "image/bmp", "image/x-bmp", "image/jpeg", "image/gif"};
    const QStringList formats = mime->formats();
    for (const char* name : preferred)
        if (formats.contains(QLatin1String(name))) {
            subtype = QByteArray(name).mid(6);
            return name;
        }
    for (const QString& format : formats)
        if (format.startsWith(QLatin1String("image/"))) {
            subtype = format.mid(6).toLatin1();
            return format.toLatin1();
        }
    return {};
}

}  // namespace

TCVClipboardPlacement MakeClipboardPlacement(int32_t Left, int32_t Top, int32_t Width, int32_t Height)
{
    return {Left, Top, Width, Height};
}

int64_t ClipboardExportBytes(int32_t Width, int32_t Height)
{
    // Widened before multiplying, since 40000 x 30000 x 3 is 3600000000, past the signed 32-bit
    // range.
    return int64_t(Width) * int64_t(Height) * 3;
}

TCVClipboardManager::TCVClipboardManager()
    : FColorBitmap(std::make_unique<TFGEBitmap>()),
      FReliefBitmap(std::make_unique<TFGEBitmap>()),
      FToken(QUuid::createUuid().toByteArray(QUuid::WithoutBraces))
{
}

TCVClipboardManager::~TCVClipboardManager()
{
    Clear();
    // The connected handler holds a bare this, so it must be cut off before the manager is gone.
    StopViewer();
}

void TCVClipboardManager::SetContent(const TCVClipboardPlacement& Placement, TFGEBitmap* Colour, TFGEBitmap* Relief)
{
    if (Colour == nullptr || Colour->IsEmpty())
        return;
    // Drops the old relief, which would otherwise stay beside a new colour image that has none.
    // The arguments must not be the manager's own bitmaps, as this empties them.
    Clear();
    // Both flags go up even without a relief; its presence is told by whether the bitmap is empty.
    FPresent[0] = FPresent[1] = 1;
    FPlacement = Placement;
    FColorBitmap->Assign(Colour);
    if (Relief != nullptr)
        FReliefBitmap->Assign(Relief);
    ContentChanged();
}

bool TCVClipboardManager::GetContent(TCVClipboardPlacement& Placement, TFGEBitmap* Colour, TFGEBitmap* Relief) const
{
    if (!HasContent())
        return false;
    Placement = FPlacement;
    if (Colour != nullptr)
        Colour->Assign(FColorBitmap.get());
    // Without a stored relief the caller's bitmap is left untouched, so hand in an empty one to
    // tell the difference.
    if (Relief != nullptr && !FReliefBitmap->IsEmpty())
        Relief->Assign(FReliefBitmap.get());
    return true;
}

// Does not call ContentChanged, so the system clipboard keeps its data.
void TCVClipboardManager::Clear()
{
    FPresent[0] = FPresent[1] = 0;
    FPlacement = {};
    FColorBitmap->SetSize(0, 0, 0);
    FReliefBitmap->SetSize(0, 0, 0);
}

void TCVClipboardManager::StartViewer()
{
    QClipboard* clipboard = SystemClipboard();
    if (clipboard == nullptr || ViewerJoined())
        return;
    FViewer = QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [this] { ClipboardChanged(); });
}

void TCVClipboardManager::StopViewer()
{
    if (ViewerJoined())
        QObject::disconnect(FViewer);
    FViewer = {};
}

void TCVClipboardManager::ContentChanged()
{
    // Nonzero while an import is storing its image; exporting that would overwrite the other
    // program's clipboard data.
    if (FReentry != 0)
        return;
    const TReentry guard(FReentry);
    ExportIfEnabled();
}

void TCVClipboardManager::ExportIfEnabled()
{
    if (!ExportEnabled() || !HasContent())
        return;
    TCVPaperColor background;
    if (TCVDocumentWindowAccess* window = GetActiveDocumentAccess())
        background = window->PaperColor();
    try {
        // A false result is ignored, so an image over the size limit stays internal and the system
        // clipboard keeps what it had; an exception clears it instead.
        ExportBitmap(background);
    } catch (const std::exception&) {
        if (QClipboard* clipboard = SystemClipboard())
            clipboard->clear();
    }
}

bool TCVClipboardManager::ExportBitmap(const TCVPaperColor& Background)
{
    QClipboard* clipboard = SystemClipboard();
    if (clipboard == nullptr || FColorBitmap->IsEmpty())
        return false;
    if (ClipboardExportBytes(FColorBitmap->Width(), FColorBitmap->Height()) > MaxExportSize())
        return false;
    TCVVCLBitmap bitmap;
    if (!bitmap.FromEngineBitmap(FColorBitmap.get(), Background))
        return false;
    if (!FReliefBitmap->IsEmpty()) {
        TCVDocumentContext* context = ActiveDocumentContextHook ? ActiveDocumentContextHook() : nullptr;
        bitmap.ApplyRelief(FReliefBitmap.get(), context != nullptr ? context->Impasto : nullptr);
    }
    if (bitmap.IsEmpty())
        return false;
    // The clipboard takes ownership in setMimeData, so the object is not deleted here.
    auto* mime = new QMimeData;
    mime->setImageData(bitmap.Image());
    mime->setData(QString::fromLatin1(ExportMarkerFormat), FToken);
    clipboard->setMimeData(mime);
    return true;
}

bool TCVClipboardManager::SystemHoldsOwnExport() const
{
    QClipboard* clipboard = SystemClipboard();
    if (clipboard == nullptr)
        return false;
    if (clipboard->ownsClipboard())
        return true;
    const QMimeData* mime = clipboard->mimeData();
    // The token is compared by value: another running instance sends the same format with a
    // different token, and its image counts as foreign.
    return mime != nullptr && mime->hasFormat(QString::fromLatin1(ExportMarkerFormat)) &&
           mime->data(QString::fromLatin1(ExportMarkerFormat)) == FToken;
}

void TCVClipboardManager::ClipboardChanged()
{
    if (FReentry != 0)
        return;
    const TReentry guard(FReentry);
    ImportIfEnabled();
}

void TCVClipboardManager::ImportIfEnabled()
{
    // The one preference governs both directions. Reading back an own export would replace the
    // content with a copy lacking relief and placement.
    if (!ExportEnabled() || SystemHoldsOwnExport())
        return;
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* mime = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    QByteArray subtype;
    if (mime == nullptr || (!mime->hasImage() && EncodedImageFormat(mime, subtype).isEmpty()))
        return;
    try {
        PasteFromSystem();
    } catch (const std::exception&) {
        Clear();
    }
}

bool TCVClipboardManager::PasteFromSystem()
{
    QClipboard* clipboard = SystemClipboard();
    const QMimeData* mime = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (mime == nullptr)
        return false;
    TCVVCLBitmap bitmap;
    QByteArray subtype;
    const QByteArray format = EncodedImageFormat(mime, subtype);
    if (!format.isEmpty()) {
        // Another program's encoded image: its size is checked before any
        // pixel is decoded.
        if (DecodeClipboardImage(mime->data(QString::fromLatin1(format)), subtype, bitmap) !=
            TCVClipboardImageResult::Ok)
            return false;
    } else if (mime->hasImage()) {
        // An image handed over already decoded (from within this process).
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        // Budgets four bytes a pixel, so 10000 x 10000 asks for 400000000 bytes.
        if (image.isNull() || image.width() > kMaxDocumentSide || image.height() > kMaxDocumentSide ||
            !HasMemoryForCommand(2, int64_t(image.width()) * int64_t(image.height()) * 4))
            return false;
        bitmap.SetImage(image);
        bitmap.MakeTwentyFourBit();
    }
    if (bitmap.IsEmpty())
        return false;
    TFGEBitmap colour;
    if (!bitmap.ToEngineBitmap(&colour))
        return false;
    // A foreign image brings neither position nor relief. Under ClipboardChanged the raised
    // counter keeps this call from exporting it again.
    SetContent(TCVClipboardPlacement{}, &colour, nullptr);
    return true;
}
