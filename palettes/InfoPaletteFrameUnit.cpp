/*
 * Shows measurements in four icon groups: pointer position, colour, image size with resolution,
 * and selection size. Callers push pixel values through the Show methods, which hide or fill the
 * value labels. Lengths pass through GetUnit and FormatLength, so they depend on the shared
 * m_Format and on m_Resolution, which ShowImageSize sets. A label keeps its text until its next
 * push, which is why a change of unit asks the document side to send the values again. The format
 * is read from the preferences at construction and written back at destruction.
 */
#include "palettes/InfoPaletteFrameUnit.h"

#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/UnitConversionLib.h"
#include "foundation/ui/ErrorDialogs.h"
#include "palettes/DocumentPaletteHooks.h"
#include "palettes/InfoPaletteOptionsUnit.h"
#include "palettes/PaletteManagerUnit.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPainter>

TInfoPaletteFrame* InfoPaletteFrame = nullptr;

namespace {

// Section and key are used both for the read in the constructor and for the write in the
// destructor; they have to match or the chosen unit is lost between runs.
const QString PalettesSection = QStringLiteral("PalettesWindow");
const QString InfoFormatKey = QStringLiteral("InfoFormat");

// The small picture in front of a group: 0 pointer, 1 colour, 2 image, 3
// selection.
QPixmap GroupIcon(int32_t kind)
{
    // The picture starts transparent so that the palette's background shows around the drawn
    // shape.
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(40, 60, 110), 1.2));
    switch (kind) {
    case 0:
        p.drawLine(QPointF(8, 1), QPointF(8, 15));
        p.drawLine(QPointF(1, 8), QPointF(15, 8));
        p.drawEllipse(QPointF(8, 8), 4, 4);
        break;
    case 1:
        p.setBrush(QColor(220, 40, 40));
        p.drawEllipse(QRectF(1.5, 1.5, 7, 7));
        p.setBrush(QColor(40, 170, 60));
        p.drawEllipse(QRectF(7.5, 1.5, 7, 7));
        p.setBrush(QColor(40, 80, 220));
        p.drawEllipse(QRectF(4.5, 7.5, 7, 7));
        break;
    case 2:
        p.setBrush(QColor(200, 215, 240));
        p.drawRect(QRectF(1.5, 3.5, 13, 10));
        p.drawLine(QPointF(3, 12), QPointF(7, 7));
        p.drawLine(QPointF(7, 7), QPointF(13, 12));
        break;
    default:
        // The dashed pen replaces the solid one set above, so this case looks different from the
        // plain rectangle of case 2.
        p.setPen(QPen(QColor(40, 60, 110), 1.2, Qt::DashLine));
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
        break;
    }
    return image;
}

} // namespace

TInfoPaletteFrame::TInfoPaletteFrame(QWidget* parent) : TCVPaletteFrame(parent)
{
    setObjectName(QStringLiteral("InfoPaletteFrame"));
    SetPaletteID(PaletteIdInfo);
    SetPaletteCaption(TranslateText(QStringLiteral("Info")));
    SetPaletteDragable(true);
    resize(230, 104);

    // Two columns of two groups; each group an icon and its caption and
    // value labels.
    const char* icons[] = {"MousePositionImg", "CursorColorImg", "ImageDimensionImg", "SelectionSizeImg"};
    // Top left corner of each group, indexed by the group number that icons, GroupIcon and
    // Row::group also use; reordering one means reordering all of them.
    const QPoint origins[] = {{4, 4}, {118, 4}, {4, 54}, {118, 54}};
    struct Row
    {
        int group;
        const char* caption;
        const char* name;
        // Address of the member that receives the created label, so the table fills the ten value
        // pointers without a separate assignment for each.
        QLabel** label;
    };
    const Row rows[] = {
        {0, "X:", "PositionXLabel", &m_PositionX},        {0, "Y:", "PositionYLabel", &m_PositionY},
        {1, "R:", "RValueLabel", &m_Red},                 {1, "G:", "GValueLabel", &m_Green},
        {1, "B:", "BValueLabel", &m_Blue},                {2, "B:", "ImgWidthLabel", &m_ImageWidth},
        {2, "H:", "ImgHeightLabel", &m_ImageHeight},      {2, "dpi:", "ImgDpiLabel", &m_ImageDpi},
        {3, "B:", "SelWidthLabel", &m_SelectionWidth},    {3, "H:", "SelHeightLabel", &m_SelectionHeight},
    };
    for (int32_t group = 0; group < 4; ++group) {
        auto* icon = new QLabel(this);
        icon->setObjectName(QString::fromLatin1(icons[group]));
        icon->setPixmap(GroupIcon(group));
        icon->setGeometry(origins[group].x(), origins[group].y(), 16, 16);
    }
    // Counts the lines already placed in each group. The second row of group 3 gets y = 54 + 1 *
    // 15 = 69, and the third row of group 2 gets y = 54 + 2 * 15 = 84.
    int32_t lineOfGroup[4] = {0, 0, 0, 0};
    int32_t captionNumber = 1;
    for (const Row& row : rows) {
        const QPoint origin = origins[row.group];
        const int32_t y = origin.y() + lineOfGroup[row.group]++ * 15;
        auto* caption = new QLabel(TranslateText(QString::fromLatin1(row.caption)), this);
        caption->setObjectName(QStringLiteral("Label%1").arg(captionNumber++));
        caption->setGeometry(origin.x() + 20, y, 28, 15);
        auto* value = new QLabel(this);
        value->setObjectName(QString::fromLatin1(row.name));
        value->setTextFormat(Qt::PlainText);
        value->setGeometry(origin.x() + 48, y, 60, 15);
        // Values start hidden and appear with the first Show call that passes visible; the
        // captions beside them stay on view.
        value->hide();
        *row.label = value;
    }
    for (int32_t i = 1; i <= 3; ++i) {
        auto* line = new QFrame(this);
        line->setObjectName(QStringLiteral("Seperator%1").arg(i));
        line->setFrameShape(i == 2 ? QFrame::HLine : QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        if (i == 1)
            line->setGeometry(112, 4, 2, 44);
        else if (i == 2)
            line->setGeometry(4, 50, 222, 2);
        else
            line->setGeometry(112, 54, 2, 44);
    }

    m_Menu = CreatePaletteOptionsMenu(this, QStringLiteral("InfoPopupMenu"), [this] { MenuPaletteOptionsClick(); });
    SetPaletteMenu(m_Menu);

    // Without a preferences manager the member's initial value 4 stays, which means the default
    // unit.
    if (PreferencesManager != nullptr)
        m_Format = PreferencesManager->ReadInteger(PalettesSection, InfoFormatKey, 4);
    m_Resolution = 72;
    InfoPaletteFrame = this;
    AfterConstruction();
}

TInfoPaletteFrame::~TInfoPaletteFrame()
{
    // The global is cleared only if it still points here, so destroying an older palette does not
    // drop a newer one that has registered itself since.
    if (InfoPaletteFrame == this)
        InfoPaletteFrame = nullptr;
    if (PreferencesManager != nullptr)
        PreferencesManager->WriteInteger(PalettesSection, InfoFormatKey, m_Format);
}

QLabel* TInfoPaletteFrame::ValueLabel(const char* name) const
{
    return findChild<QLabel*>(QString::fromLatin1(name));
}

// Resolves format 4 at each call instead of storing the result, so a changed DefaultUnit takes
// effect with the next value shown. Without preferences the unit falls back to 0, pixels.
int32_t TInfoPaletteFrame::GetUnit() const
{
    if (m_Format != 4)
        return m_Format;
    return PreferencesManager != nullptr ? PreferencesManager->GetPreferences()->DefaultUnit : 0;
}

// Pixels are printed as whole numbers, the other units with two places. At the initial 72 dpi, 144
// pixels are 2 inches; at 144 dpi the same length is 1 inch.
QString TInfoPaletteFrame::FormatLength(int32_t pixels, int32_t unit) const
{
    switch (unit) {
    case 0:
        return QString::number(pixels);
    case 1:
        return FormatFloatTwoPlaces(PixelsToInches(pixels, m_Resolution));
    case 2:
        return FormatFloatTwoPlaces(PixelsToCentimeters(pixels, m_Resolution));
    case 3:
        return FormatFloatTwoPlaces(PixelsToMillimeters(pixels, m_Resolution));
    default:
        return {};
    }
}

void TInfoPaletteFrame::ShowCursorPosition(int32_t x, int32_t y, bool visible)
{
    m_PositionX->setVisible(visible);
    m_PositionY->setVisible(visible);
    // A hidden label keeps its old text, so the coordinates passed along with visible = false are
    // ignored.
    if (!visible)
        return;
    const int32_t unit = GetUnit();
    m_PositionX->setText(FormatLength(x, unit));
    m_PositionY->setText(FormatLength(y, unit));
}

void TInfoPaletteFrame::ShowColorValues(uint8_t red, uint8_t green, uint8_t blue, bool visible)
{
    m_Red->setVisible(visible);
    m_Green->setVisible(visible);
    m_Blue->setVisible(visible);
    if (!visible)
        return;
    m_Red->setText(QString::number(red));
    m_Green->setText(QString::number(green));
    m_Blue->setText(QString::number(blue));
}

// Besides filling its labels this sets the resolution that converts pointer and selection lengths
// too, so for a new image it should run before those values are pushed.
void TInfoPaletteFrame::ShowImageSize(int32_t width, int32_t height, int32_t resolution, bool visible)
{
    m_ImageWidth->setVisible(visible);
    m_ImageHeight->setVisible(visible);
    m_ImageDpi->setVisible(visible);
    if (!visible) {
        // With no image to show, the resolution returns to its initial 72 and does not carry over
        // from the previous image.
        m_Resolution = 72;
        return;
    }
    // Must be stored before the two FormatLength calls below, which read m_Resolution.
    m_Resolution = resolution;
    const int32_t unit = GetUnit();
    m_ImageWidth->setText(FormatLength(width, unit));
    m_ImageHeight->setText(FormatLength(height, unit));
    m_ImageDpi->setText(QString::number(resolution));
}

void TInfoPaletteFrame::ShowSelectionSize(int32_t width, int32_t height, bool visible)
{
    m_SelectionWidth->setVisible(visible);
    m_SelectionHeight->setVisible(visible);
    if (!visible)
        return;
    const int32_t unit = GetUnit();
    m_SelectionWidth->setText(FormatLength(width, unit));
    m_SelectionHeight->setText(FormatLength(height, unit));
}

// Hides the ten values and resets the resolution, the same state the constructor leaves; the
// chosen format is kept.
void TInfoPaletteFrame::ClearInfo()
{
    for (QLabel* label : {m_PositionX, m_PositionY, m_Red, m_Green, m_Blue, m_ImageWidth, m_ImageHeight, m_ImageDpi,
                          m_SelectionWidth, m_SelectionHeight})
        label->hide();
    m_Resolution = 72;
}

// Lets the user pick the unit. The dialog runs between the BeginCommand and EndCommand hooks, and
// the catch ends any exception here so that EndCommand is still reached.
void TInfoPaletteFrame::MenuPaletteOptionsClick()
{
    RunDocumentPaletteHook(DocumentPaletteHooks.BeginCommand);
    try {
        TInfoPaletteOptionsForm dialog(this);
        // The box's item positions are the format numbers 0 to 4, so index and format are
        // exchanged without a conversion.
        dialog.FormatBox()->setCurrentIndex(m_Format);
        if (dialog.exec() == QDialog::Accepted) {
            m_Format = dialog.FormatBox()->currentIndex();
            // The palette keeps no pixel values, so it cannot reformat its labels itself; it asks
            // for an update of the active document's palettes. With no document open the new
            // format simply applies to the next values.
            TCVDocumentWindowAccess* window =
                DocumentPaletteHooks.ActiveDocument ? DocumentPaletteHooks.ActiveDocument() : nullptr;
            if (window != nullptr)
                RunDocumentPaletteHook(DocumentPaletteHooks.UpdatePalettesForDocument, window, uint8_t(12),
                                       uint8_t(0));
        }
    } catch (...) {
        ShowCommandError();
    }
    RunDocumentPaletteHook(DocumentPaletteHooks.EndCommand);
}

void TInfoPaletteFrame::contextMenuEvent(QContextMenuEvent* event)
{
    m_Menu->popup(event->globalPos());
    event->accept();
}
