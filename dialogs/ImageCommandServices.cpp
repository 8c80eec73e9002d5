/*
 * Carries the whole-image commands' calls to the application through a global table of hooks, and
 * supplies the unit arithmetic and size rows for their dialogs. Calls without a result skip an
 * empty hook, while questions fall back to a fixed answer or a message box. Sizes are held as
 * whole pixels; other units are computed from the resolution for display and turned back into
 * pixels on input.
 */
#include "dialogs/ImageCommandServices.h"

#include "CVControls/CVSpinEdit.h"
#include "dialogs/DialogControls.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/UnitConversionLib.h"
#include "foundation/ui/MessageDialogs.h"
#include "history/DocumentWindowAccess.h"
#include "operations/PaintFormHelper.h"

#include <QComboBox>
#include <QLocale>

#include <algorithm>
#include <climits>
#include <cmath>

TImageCommandServices ImageCommandServices;

namespace image_commands {

namespace {

// Calling an empty std::function throws, so an unset hook is skipped here.
template<class F, class... Args>
void Run(const F& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

const char* const RasterizeQuestion =
    "Alle Textebenen müssen gerastert werden, bevor Sie\rfortfahren. Die Texte der Ebenen können nach dem Rastern "
    "nicht\rmehr bearbeitet werden. Sollen alle Texte gerastert werden?";

// Narrows to 32 bits by pinning instead of wrapping: 3000000000 becomes 2147483647.
int32_t Saturate(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

bool PlaybackActive()
{
    return ImageCommandServices.PlaybackActive && ImageCommandServices.PlaybackActive();
}

bool Confirm(const QString& sourceText)
{
    // A replay must run without a user, so it counts as Yes before any text is translated or
    // shown.
    if (PlaybackActive())
        return true;
    const QString text = TranslateText(sourceText);
    if (ImageCommandServices.AskWarning)
        return ImageCommandServices.AskWarning(text);
    return MessageDlg(text, mtWarning, Btn(mbYes) | Btn(mbNo)) == mrYes;
}

bool ConfirmRasterizeText(TCVDocumentWindowAccess* window)
{
    (void)window;
    TCVDocumentContext* context = ActiveDocumentContextHook ? ActiveDocumentContextHook() : nullptr;
    // Without a context or a text layer there is nothing to rasterise, and the command goes on
    // unasked.
    if (context == nullptr || !HasTextLayer(context))
        return true;
    return Confirm(QString::fromUtf8(RasterizeQuestion));
}

void MarkModified(TCVDocumentWindowAccess* window, uint8_t bits)
{
    Run(ImageCommandServices.MarkDocumentModified, window, bits);
}

void Refresh(TCVDocumentWindowAccess* window, int32_t mode)
{
    Run(ImageCommandServices.RefreshDocumentView, window, mode);
}

void UpdatePalettes(TCVDocumentWindowAccess* window, uint8_t flags, uint8_t detail)
{
    Run(ImageCommandServices.UpdatePalettesForDocument, window, flags, detail);
}

void DocumentResized(TCVDocumentWindowAccess* window)
{
    if (TCVDocumentViewAccess* view = GetDocumentViewer(window))
        view->DocumentResized();
}

int32_t ResampleQuality()
{
    // The hook's answer is forced into 0..2, so 7 gives 2.
    return ImageCommandServices.ResampleQuality ? std::clamp(ImageCommandServices.ResampleQuality(), 0, 2) : 1;
}

TWaitCursor::TWaitCursor()
{
    Run(ImageCommandServices.BeginWaitCursor);
}

// Being a destructor, this also ends the wait cursor when the scope is left by a return or an
// exception.
TWaitCursor::~TWaitCursor()
{
    Run(ImageCommandServices.EndWaitCursor);
}

double PixelsToUnit(int32_t pixels, int32_t resolution, int32_t unit)
{
    switch (unit) {
    case 1: return PixelsToInches(pixels, resolution);
    case 2: return PixelsToCentimeters(pixels, resolution);
    case 3: return PixelsToMillimeters(pixels, resolution);
    default: return pixels;
    }
}

int32_t UnitToPixels(double value, int32_t resolution, int32_t unit)
{
    switch (unit) {
    case 1: return Saturate(InchesToPixels(resolution, value));
    case 2: return Saturate(CentimetersToPixels(resolution, value));
    case 3: return Saturate(MillimetersToPixels(resolution, value));
    // Rounds halves to even in the default rounding mode (2.5 gives 2, 3.5 gives 4). The clamp
    // comes before the cast because converting an out-of-range double to an integer is undefined.
    default: return Saturate(int64_t(std::clamp(std::nearbyint(value), -2147483648.0, 2147483647.0)));
    }
}

QString FormatSizeWithUnit(int32_t pixels, int32_t resolution, int32_t unit)
{
    // The unit indexes the name table, so it is clamped first.
    const int32_t u = std::clamp(unit, 0, 3);
    const QString word = TranslateText(QString::fromUtf8(LengthUnitNames[u]));
    if (u == 0)
        return QString::number(pixels) + QLatin1Char(' ') + word;
    // "0.##": up to two decimals, no trailing zeros.
    QString number = QLocale().toString(PixelsToUnit(pixels, resolution, u), 'f', 2);
    // Zeros are stripped only behind the locale's decimal point: "12,50" becomes "12,5", and
    // "12,00" becomes "12," and then "12".
    const QChar point = QLocale().decimalPoint().at(0);
    if (number.contains(point)) {
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(point))
            number.chop(1);
    }
    return number + QLatin1Char(' ') + word;
}

int32_t DefaultUnitOption()
{
    const int32_t unit = PreferencesManager != nullptr ? PreferencesManager->GetPreferences()->DefaultUnit : 0;
    // A stored value outside 1..3 falls back to pixels.
    return unit > 0 && unit <= 3 ? unit : 0;
}

TSizeRows MakeSizeRows(QWidget* group, const char* widthLabel, const char* heightLabel, int editX)
{
    TSizeRows rows;
    rows.WidthLabel = MakeLabel(group, widthLabel, "Breite:", 12, 28);
    rows.Width = MakeSpinEdit(group, "NewWidthEdit", QRect(editX, 24, 96, 26), 0, kMaxDocumentSide, 1);
    rows.WidthBox = MakeComboBox(group, "NewWidthFormatBox", QRect(editX + 104, 24, 100, 24));
    rows.HeightLabel = MakeLabel(group, heightLabel, "Höhe:", 12, 60);
    rows.Height = MakeSpinEdit(group, "NewHeightEdit", QRect(editX, 56, 96, 26), 0, kMaxDocumentSide, 1);
    rows.HeightBox = MakeComboBox(group, "NewHeightFormatBox", QRect(editX + 104, 56, 100, 24));
    for (QComboBox* box : {rows.WidthBox, rows.HeightBox})
        AddUnitNames(box);
    for (TCVSpinEdit* edit : {rows.Width, rows.Height}) {
        edit->SetValueFormat(vfInteger);
        edit->SetMaxLength(5);
    }
    return rows;
}

void MirrorUnitBoxes(QComboBox* changed, TCVSpinEdit* width, TCVSpinEdit* height, QComboBox* widthBox,
                     QComboBox* heightBox)
{
    // Setting the index in code does not emit activated, so a dialog listening to that signal is
    // not called back for the other box.
    QComboBox* other = changed == widthBox ? heightBox : widthBox;
    other->setCurrentIndex(changed->currentIndex());
    // An index of -1, no selection, counts as pixels.
    const bool pixels = std::max(0, changed->currentIndex()) == 0;
    for (TCVSpinEdit* edit : {width, height}) {
        edit->SetValueFormat(pixels ? vfInteger : vfFloat);
        // Leaves room beyond the decimals: with Digits() at 2 the limit is 8 characters, enough
        // for 24999, a separator and two decimals.
        edit->SetMaxLength(pixels ? 5 : edit->Digits() + 6);
    }
}

} // namespace image_commands
