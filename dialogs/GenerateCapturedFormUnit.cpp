/*
 * Turns four slider values into a brush tip, previews it and stores it on request. A change of a
 * bar ends in CountBarChange, which builds a fresh tip through BuildTip and paints it into
 * m_Preview, the image shown by the Preview label. AddToLibrary does not reuse the previewed tip;
 * it reads the bars again and builds its own. PreparePreviewFrame has to run before the first
 * DrawPreview, because it creates the image and its frame, and later draws repaint just the
 * interior.
 */
#include "dialogs/GenerateCapturedFormUnit.h"

#include "CVControls/CVTrackbarEdit.h"
#include "dialogs/DialogControls.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "paintcore/PaintCore_BristleMaskBuilder.h"
#include "paintcore/PaintCore_Types.h"
#include "presets/CapturedLib.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

const QString DialogSectionName = QStringLiteral("GenerateCapturedDialog");
constexpr int32_t PreviewArea = 200;

TCVTrackbarEdit* MakeBar(QWidget* parent, const char* name, int y, int32_t minimum, int32_t maximum, int32_t value)
{
    auto* bar = new TCVTrackbarEdit(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setGeometry(100, y, 170, 24);
    bar->SetMinValue(minimum);
    bar->SetMaxValue(maximum);
    bar->SetValue(value);
    return bar;
}

// Keeps the low 16 bits. The bars end at 7000 or below, so their values pass unchanged; a value
// such as 65537 would wrap to 1.
uint16_t Low16(int32_t value)
{
    return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
}

} // namespace

void BuildGeneratedTip(TCVBrushTip& tip, uint16_t size, uint16_t count, uint16_t bristleSize, uint16_t clumpiness)
{
    // All the numbers are plain integers, so two swapped arguments would still compile. The order
    // here differs from this function's own parameter list.
    GenerateCapturedTip(tip, size, 1, 1, clumpiness, bristleSize, count);
}

void DrawGeneratedTipPreview(QImage& preview, const TCVBrushTip& tip)
{
    const int32_t w = preview.width();
    const int32_t h = preview.height();
    // Below three pixels there is no interior inside the frame, and the std::clamp calls further
    // down would get a lower bound above the upper one, which is undefined: a height of 2 gives
    // the range 1 to 0.
    if (w < 3 || h < 3)
        return;
    // Wipes the previous tip. Row and column 0 and the last row and column are left out, so the
    // frame survives each redraw.
    for (int32_t y = 1; y <= h - 2; ++y)
        std::fill_n(preview.scanLine(y) + 1, w - 2, uint8_t(255));
    // A tip without pixels, with another pixel format or with too short a buffer leaves the white
    // interior. The product is formed in 64 bits so that it cannot overflow before the comparison.
    if (!tip.HasPixels() || tip.BytesPerPixel != 1
        || int64_t(tip.Pixels.size()) < int64_t(tip.Width) * int64_t(tip.Height))
        return;
    // The added 1 steps over the frame. A tip 100 high gives (200 - 100) / 2 + 1 = 51 as its first
    // row.
    const int32_t top = int32_t(std::nearbyint((PreviewArea - tip.Height) / 2.0)) + 1;
    const int32_t left = int32_t(std::nearbyint((PreviewArea - tip.Width) / 2.0)) + 1;
    for (int32_t r = 0; r < tip.Height; ++r) {
        // Clamping keeps each write inside the frame. Rows or columns of an oversized tip land on
        // the outermost interior line, where later ones overwrite earlier ones.
        uint8_t* row = preview.scanLine(std::clamp(r + top, 1, h - 2));
        const uint8_t* source = tip.Pixels.data() + size_t(r) * size_t(tip.Width);
        // Inverts the coverage: 255 in the tip becomes 0, and 0 stays white at 255.
        for (int32_t c = 0; c < tip.Width; ++c)
            row[std::clamp(c + left, 1, w - 2)] = uint8_t(255 - source[c]);
    }
}

TGenerateCapturedForm::TGenerateCapturedForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("GenerateCapturedForm"));
    setWindowTitle(QStringLiteral("Bildteil erzeugen"));
    resize(500, 270);
    MakeLabel(this, "Label1", "Name:", 10, 14);
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setGeometry(100, 10, 170, 22);
    NameEdit->setMaxLength(254);
    GroupBox = MakeGroupBox(this, "GroupBox", "Einstellungen", QRect(6, 40, 280, 180));
    MakeLabel(GroupBox, "Label2", "Größe:", 10, 28);
    NewSizeBar = MakeBar(GroupBox, "NewSizeBar", 24, 1, 200, 100);
    MakeLabel(GroupBox, "Label3", "Anzahl:", 10, 64);
    CountBar = MakeBar(GroupBox, "CountBar", 60, 1, 7000, 1000);
    MakeLabel(GroupBox, "Label4", "Borstengröße:", 10, 100);
    SizeBar = MakeBar(GroupBox, "SizeBar", 96, 1, 100, 10);
    MakeLabel(GroupBox, "Label5", "Verklumpung:", 10, 136);
    ClumpinessBar = MakeBar(GroupBox, "ClumpinessBar", 132, 0, 100, 50);
    Preview = new QLabel(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    // Two pixels more than the drawing area, one for the frame on each side, so the label and its
    // image are 202 x 202.
    Preview->setGeometry(292, 10, PreviewArea + 2, PreviewArea + 2);
    OKBtn = MakeButton(this, "OKBtn", "OK", QRect(332, 236, 75, 25));
    CancelBtn = MakeButton(this, "CancelBtn", "Abbrechen", QRect(415, 236, 75, 25));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Every bar redraws the preview.
    for (TCVTrackbarEdit* bar : {NewSizeBar, CountBar, SizeBar, ClumpinessBar})
        bar->OnChange = [this](QObject*) { CountBarChange(); };

    TranslateForm(this);
    LoadDialogPosition(this, DialogSectionName);
    // While the count is above zero CountBarChange returns at once, so a bar notification during
    // this first build cannot cause a second draw.
    m_UpdateCount = 1;
    PreparePreviewFrame();
    DrawPreview();
    m_UpdateCount = 0;
    ArrangeTabOrder(this);
}

TGenerateCapturedForm::~TGenerateCapturedForm() = default;

// Accept and reject both end here, so the window position is saved whichever way the dialog
// closes.
void TGenerateCapturedForm::done(int result)
{
    SaveDialogPosition(this, DialogSectionName);
    QDialog::done(result);
}

void TGenerateCapturedForm::PreparePreviewFrame()
{
    // One byte per pixel, which is what lets the drawing code write grey values straight into the
    // scan lines.
    m_Preview = QImage(Preview->size(), QImage::Format_Indexed8);
    m_Preview.setColorTable(CreateGrayscalePalette());
    m_Preview.fill(255);
    // The frame in grey 129.
    for (int32_t x = 0; x < m_Preview.width(); ++x) {
        m_Preview.scanLine(0)[x] = 129;
        m_Preview.scanLine(m_Preview.height() - 1)[x] = 129;
    }
    for (int32_t y = 0; y < m_Preview.height(); ++y) {
        m_Preview.scanLine(y)[0] = 129;
        m_Preview.scanLine(y)[m_Preview.width() - 1] = 129;
    }
}

void TGenerateCapturedForm::BuildTip(TCVBrushTip& tip) const
{
    BuildGeneratedTip(tip, Low16(NewSizeBar->Value()), Low16(CountBar->Value()), Low16(SizeBar->Value()),
                      Low16(ClumpinessBar->Value()));
}

void TGenerateCapturedForm::DrawPreview()
{
    TCVBrushTip tip;
    BuildTip(tip);
    DrawGeneratedTipPreview(m_Preview, tip);
    ++m_DrawCount;
    Preview->setPixmap(QPixmap::fromImage(m_Preview));
}

void TGenerateCapturedForm::CountBarChange()
{
    if (m_UpdateCount > 0)
        return;
    // Blocks re-entry: a bar change raised while the tip is being drawn is dropped instead of
    // starting a nested draw.
    ++m_UpdateCount;
    DrawPreview();
    Preview->update();
    --m_UpdateCount;
}

void TGenerateCapturedForm::GetTipName(QString& name) const
{
    QString base = RemoveInvalidFileNameChars(NameEdit->text()).trimmed();
    if (base.isEmpty())
        base = TranslateText(QStringLiteral("Neuer Bildteil"));
    name = base;
    if (CapturedLibrary == nullptr)
        return;
    const QString format = TranslateText(QStringLiteral("%s (Kopie-%d)"));
    // Each try is formed from base, not from the last name, so suffixes do not pile up. If "Blatt"
    // and "Blatt (Kopie-1)" are taken, the untranslated format yields "Blatt (Kopie-2)".
    for (int32_t n = 1; CapturedLibrary->IndexOfName(name) != -1; ++n)
        name = FormatMessageText(format, {base, QString::number(n)});
}

bool TGenerateCapturedForm::AddToLibrary()
{
    // Returns false without touching the library when there is none or when the generated tip
    // holds no pixels; otherwise the result is that of AddItem.
    if (CapturedLibrary == nullptr)
        return false;
    QString name;
    GetTipName(name);
    TCVBrushTip tip;
    BuildTip(tip);
    if (!tip.HasPixels())
        return false;
    return CapturedLibrary->AddItem(TCVCapturedLibrary::CreateItem(name, tip.Width, tip.Height), tip.Pixels.data());
}
