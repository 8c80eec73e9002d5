/*
 * Builds the brushes palette and keeps three things in step: the controls, the current record of
 * the brush library, and the paint core with its tip preview. An edit writes the record, and for
 * settings such as size, method or profile the library then applies the brush. A change of variant
 * runs the other way, from the record through LoadFromBrushSettings and SyncEngine into the rows.
 * The lock count marks that second direction, so that handlers which test it skip changes made by
 * code. Widgets, menus and handlers exist before CVPaletteFrameCreate hooks the libraries, and
 * destruction removes the hooks first.
 */
#include "palettes/BrushPaletteFrameUnit.h"

#include "CVControls/CVCustomizeBevel.h"
#include "CVControls/CVGradientSelectorBtn.h"
#include "CVControls/CVInvertBox.h"
#include "CVControls/CVMiniResourceBtn.h"
#include "CVControls/CVResourceBtn.h"
#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVSpinEditEx.h"
#include "CVControls/CVTabSet2.h"
#include "dialogs/GenerateCapturedFormUnit.h"
#include "dialogs/GradientEditorFormUnit.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/FastRoutines.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "palettes/BrushImpastoLightingPanel.h"
#include "palettes/PresetCommandsLib.h"
#include "palettes/ToolPaletteFrameUnit.h"
#include "presets/BrushImportExport.h"
#include "presets/GradientLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PaperLib.h"
#include "engine/FGE_Utils.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "paintcore/PaintCore.h"
#include "CVControls/BrushPaletteFrameHelper.h"
#include "palettes/PaletteManagerUnit.h"
#include "presets/BrushLib.h"
#include "presets/CapturedLib.h"
#include "presets/ColorManager.h"
#include "presets/PresetPreviewCacheLib.h"
#include "presets/PresetServices.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/WinTabCursorManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>

// Optional links to the rest of the program, such as the tool properties and the image lists. An
// empty hook is skipped by Run or tested before the call, so the palette also works while none is
// set.
TBrushPaletteHooks BrushPaletteHooks;
// Set by CreateBrushPaletteFrame, cleared by the destructor or by ClearBrushPaletteFrameReference.
// The shortcut handlers and UnhookPresetLibraries read it and have to expect null.
TBrushPaletteFrame* BrushPaletteFrame = nullptr;

// Gives the masks for the category and method now active in the paint core, not for those named in
// the brush record; SyncEngine brings the two into line. Without a paint core both results come
// from a default TBrushCapabilityMasks.
void CurrentBrushCapabilityMasks(uint32_t& categoryMask, uint32_t& effectiveMask)
{
    const TBrushCapabilityMasks masks =
        PaintCore != nullptr ? BrushCapabilityMasks(PaintCore->Category, PaintCore->Method) : TBrushCapabilityMasks {};
    categoryMask = masks.Category;
    effectiveMask = masks.Effective;
}

namespace {

const QString PalettesWindowSection = QStringLiteral("PalettesWindow");

// Calls a hook if one is set and does nothing otherwise, which spares the callers a test. A result
// is dropped, so hooks whose answer is needed, such as ImageList or ToolPropertiesEdit, are tested
// and called directly.
template<class F, class... Args>
void Run(const F& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

// The controller rows: name, source field, invert field.
struct TControllerField
{
    const char* Name;
    uint8_t TCVBrushSettings::*Source;
    uint8_t TCVBrushSettings::*Invert;
    const char* Caption;
};

// The order fixes the row numbers: ControllerRows is filled from this table by index, and the load
// and the row handlers use the same index to find the record's fields. Row 4 has to stay Impasto,
// because CreateComponents takes BrshImpastoControllerLab from it. Name also goes into the object
// names and is the key for ControllerButton and ControllerInvertBox.
const std::array<TControllerField, 9> ControllerFields = {{
    {"Size", &TCVBrushSettings::SizeController, &TCVBrushSettings::SizeInvert, "Größe:"},
    {"Angle", &TCVBrushSettings::AngleController, &TCVBrushSettings::AngleInvert, "Winkel:"},
    {"Jitter", &TCVBrushSettings::JitterController, &TCVBrushSettings::JitterInvert, "Streuung:"},
    {"Flow", &TCVBrushSettings::FlowController, &TCVBrushSettings::FlowInvert, "Fluss:"},
    {"Impasto", &TCVBrushSettings::ImpastoController, &TCVBrushSettings::ImpastoControllerInvert, "Impasto:"},
    {"Feature", &TCVBrushSettings::FeatureController, &TCVBrushSettings::FeatureInvert, "Merkmal:"},
    {"ImageStamp", &TCVBrushSettings::ImageStampController, &TCVBrushSettings::ImageStampInvert, "Bildstempel:"},
    {"Opacity", &TCVBrushSettings::OpacityController, &TCVBrushSettings::OpacityInvert, "Deckkraft:"},
    {"Grain", &TCVBrushSettings::GrainController, &TCVBrushSettings::GrainInvert, "Körnung:"},
}};

// The 3 px offset lets a caller pass the y of the edit beside the label. In the size row both get
// y 6, and the text starts at 9, closer to the middle of the 21 px edit.
QLabel* MakeLab(QWidget* parent, const QString& name, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(x, y + 3);
    label->adjustSize();
    return label;
}

// The range given here limits the control only. The handlers clamp once more to what the record's
// field can hold before they store a value.
TCVSpinEditEx* MakeEdit(QWidget* parent, const QString& name, int x, int y, int32_t minimum, int32_t maximum)
{
    auto* edit = new TCVSpinEditEx(parent);
    edit->setObjectName(name);
    edit->setGeometry(x, y, 64, 21);
    edit->SetMinValue(minimum);
    edit->SetMaxValue(maximum);
    return edit;
}

QComboBox* MakeCombo(QWidget* parent, const QString& name, const QRect& bounds)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setGeometry(bounds);
    return box;
}

// The small pictures beside the two check boxes: a row of dabs against a
// line, and a stepped against a smooth edge.
QPixmap StrokeImage(bool continuous)
{
    QPixmap pixmap(24, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    if (continuous) {
        painter.drawRect(2, 7, 20, 3);
    } else {
        // Four dabs, at x 2, 8, 14 and 20; the last one ends at the right edge of the 24 px
        // picture.
        for (int x = 2; x < 22; x += 6)
            painter.drawEllipse(x, 6, 4, 4);
    }
    return pixmap;
}

QPixmap EdgeImage()
{
    QPixmap pixmap(24, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(3, 13, 21, 3);
    return pixmap;
}

// An index the box does not have clears the selection instead of leaving the old entry shown: with
// three items, both 3 and -1 give -1. The change signal may fire, so the callers in this palette
// hold the lock.
void SetComboIndex(QComboBox* box, int32_t index)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

} // namespace

// ---- Construction

TBrushPaletteFrame::TBrushPaletteFrame(QWidget* parent) : TCVPaletteFrame(parent)
{
    setObjectName(QStringLiteral("BrushPaletteFrame"));
    SetPaletteID(PaletteIdBrush);
    SetPaletteCaption(QStringLiteral("Pinsel"));
    SetPaletteResizeable(false);
    SetPaletteDragable(true);
    // Widgets first, then menus, then handlers: CreateMenus attaches menus to the pickers, and
    // ConnectHandlers uses the controls. Lists and values are left to CVPaletteFrameCreate, which
    // is only set as OnCreate here and needs all of them to exist.
    CreateComponents();
    CreateMenus();
    ConnectHandlers();
    OnCreate = [this](QObject*) { CVPaletteFrameCreate(); };
}

// The hooks are removed while the frame is still whole and before the reference is cleared. The
// reference is reset only if it names this frame, so that a palette which has taken its place
// keeps its own.
TBrushPaletteFrame::~TBrushPaletteFrame()
{
    CVPaletteFrameDestroy();
    if (BrushPaletteFrame == this)
        BrushPaletteFrame = nullptr;
}

// Lays out the fixed 230 by 452 palette with German source captions, which CVPaletteFrameCreate
// hands to TranslateForm later. Object names matter, because some labels are found again by name
// when they are aligned.
void TBrushPaletteFrame::CreateComponents()
{
    resize(230, 452);
    BrushTypeSelector = new TCVResourceBtn(this);
    BrushTypeSelector->setObjectName(QStringLiteral("BrushTypeSelector"));
    BrushTypeSelector->setGeometry(6, 6, 105, 42);
    BrushVariantSelector = new TCVResourceBtn(this);
    BrushVariantSelector->setObjectName(QStringLiteral("BrushVariantSelector"));
    BrushVariantSelector->setGeometry(115, 6, 109, 42);
    BrushTypeNameLab = new QLabel(this);
    BrushTypeNameLab->setObjectName(QStringLiteral("BrushTypeNameLab"));
    BrushTypeNameLab->setGeometry(6, 50, 105, 16);
    BrushTypeNameLab->setTextFormat(Qt::PlainText);
    BrushVariantNameLab = new QLabel(this);
    BrushVariantNameLab->setObjectName(QStringLiteral("BrushVariantNameLab"));
    BrushVariantNameLab->setGeometry(115, 50, 109, 16);
    BrushVariantNameLab->setTextFormat(Qt::PlainText);
    BrushNameSeperatorPanel = new QFrame(this);
    BrushNameSeperatorPanel->setObjectName(QStringLiteral("BrushNameSeperatorPanel"));
    static_cast<QFrame*>(BrushNameSeperatorPanel)->setFrameShape(QFrame::HLine);
    static_cast<QFrame*>(BrushNameSeperatorPanel)->setFrameShadow(QFrame::Sunken);
    BrushNameSeperatorPanel->setGeometry(6, 68, 218, 2);

    BrushPreviewImage = new QLabel(this);
    BrushPreviewImage->setObjectName(QStringLiteral("BrushPreviewImage"));
    // The tip preview with the category and the method beside it and the
    // submethod in the whole row under them, so that the longest names
    // ("Weich Deckend", "Sättigung verringern") show whole; each settings
    // button at the end of its box's row.
    BrushPreviewImage->setGeometry(6, 74, 42, 42);
    BrushPreviewImage->setAlignment(Qt::AlignCenter);
    // The preview is a plain label without a click signal, so its double click is caught in
    // eventFilter. The two small pictures on the tip page are watched in the same way.
    BrushPreviewImage->installEventFilter(this);

    BrushCategoryBox = MakeCombo(this, QStringLiteral("BrushCategoryBox"), QRect(54, 74, 170, 21));
    BrshMethodBox = MakeCombo(this, QStringLiteral("BrshMethodBox"), QRect(54, 97, 144, 21));
    BrshSubmethodBox = MakeCombo(this, QStringLiteral("BrshSubmethodBox"), QRect(6, 120, 192, 21));
    BrshCloneSettingsBtn = new TCVSpeedButton(this);
    BrshCloneSettingsBtn->setObjectName(QStringLiteral("BrshCloneSettingsBtn"));
    BrshCloneSettingsBtn->setGeometry(202, 97, 22, 21);
    BrshCloneSettingsBtn->setText(QStringLiteral("…"));
    BrshCloneSettingsBtn->setToolTip(QStringLiteral("Kloneinstellungen"));
    BrshPluginSettingsBtn = new TCVSpeedButton(this);
    BrshPluginSettingsBtn->setObjectName(QStringLiteral("BrshPluginSettingsBtn"));
    BrshPluginSettingsBtn->setGeometry(202, 120, 22, 21);
    BrshPluginSettingsBtn->setText(QStringLiteral("…"));
    BrshPluginSettingsBtn->setToolTip(QStringLiteral("Plug-in-Einstellungen"));

    SettingsTabSet = new TCVTabSet2(this);
    SettingsTabSet->setObjectName(QStringLiteral("SettingsTabSet"));
    SettingsTabSet->setGeometry(6, 146, 218, 22);
    SettingsTabSet->SetCloseTab(false);
    SettingsTabSet->SetShowScroller(false);
    SettingsTabSet->SetEdgeWidth(4);
    for (const char* caption : {"Form", "Stift", "Farbe", "Relief"})
        SettingsTabSet->AddTab(QString::fromUtf8(caption), -1, 0);
    SettingsFrame = new TCVCustomizeBevel(this);
    SettingsFrame->setObjectName(QStringLiteral("SettingsFrame"));
    SettingsFrame->setGeometry(6, 168, 218, 278);
    SettingsFrame->SetCustomDraw(true);
    SettingsNotebook = new QStackedWidget(this);
    SettingsNotebook->setObjectName(QStringLiteral("SettingsNotebook"));
    SettingsNotebook->setGeometry(7, 169, 216, 276);
    std::array<QWidget*, 4> pages {};
    // Pages are added in the order of the tab captions above, because SettingsTabSetTabChanged
    // uses the tab index as the page index: tab 2, Farbe, shows pages[2].
    for (size_t i = 0; i < pages.size(); ++i) {
        pages[i] = new QWidget(SettingsNotebook);
        pages[i]->setObjectName(QStringLiteral("SettingsPage%1").arg(i + 1));
        SettingsNotebook->addWidget(pages[i]);
    }

    // The tip page.
    QWidget* page = pages[0];
    MakeLab(page, QStringLiteral("BrshSizeLab"), QStringLiteral("Größe:"), 6, 6);
    BrshSizeEdit = MakeEdit(page, QStringLiteral("BrshSizeEdit"), 130, 6, 1, MaxBrushSize);
    MakeLab(page, QStringLiteral("BrshMinSizeLab"), QStringLiteral("Min. Größe:"), 6, 30);
    BrshMinSizeEdit = MakeEdit(page, QStringLiteral("BrshMinSizeEdit"), 130, 30, 0, 100);
    MakeLab(page, QStringLiteral("BrshSpacingLab"), QStringLiteral("Abstand:"), 6, 54);
    BrshSpacingEdit = MakeEdit(page, QStringLiteral("BrshSpacingEdit"), 130, 54, 1, 100);
    MakeLab(page, QStringLiteral("BrshFeatureLab"), QStringLiteral("Merkmal:"), 6, 78);
    BrshFeatureEdit = MakeEdit(page, QStringLiteral("BrshFeatureEdit"), 130, 78, 1, 100);
    MakeLab(page, QStringLiteral("BrshProfileLab"), QStringLiteral("Profil:"), 6, 104);
    BrshProfileSelector = new TCVMiniResourceBtn(page);
    BrshProfileSelector->setObjectName(QStringLiteral("BrshProfileSelector"));
    BrshProfileSelector->setGeometry(130, 102, 80, 24);
    BrshContinousBox = new QCheckBox(QStringLiteral("Durchgehend"), page);
    BrshContinousBox->setObjectName(QStringLiteral("BrshContinousBox"));
    BrshContinousBox->setGeometry(6, 134, 176, 20);
    BrshContinousImage = new QLabel(page);
    BrshContinousImage->setObjectName(QStringLiteral("BrshContinousImage"));
    BrshContinousImage->setGeometry(186, 136, 24, 16);
    BrshContinousImage->setPixmap(StrokeImage(true));
    BrshContinousImage->installEventFilter(this);
    BrshAntiAliasBox = new QCheckBox(QStringLiteral("Kantenglättung"), page);
    BrshAntiAliasBox->setObjectName(QStringLiteral("BrshAntiAliasBox"));
    BrshAntiAliasBox->setGeometry(6, 158, 176, 20);
    BrshAntiAliasImage = new QLabel(page);
    BrshAntiAliasImage->setObjectName(QStringLiteral("BrshAntiAliasImage"));
    BrshAntiAliasImage->setGeometry(186, 160, 24, 16);
    BrshAntiAliasImage->setPixmap(EdgeImage());
    BrshAntiAliasImage->installEventFilter(this);
    MakeLab(page, QStringLiteral("CapturedSelectorLab"), QStringLiteral("Bildteil:"), 6, 190);
    CapturedSelector = new TCVResourceBtn(page);
    CapturedSelector->setObjectName(QStringLiteral("CapturedSelector"));
    CapturedSelector->setGeometry(130, 186, 80, 40);
    MakeLab(page, QStringLiteral("ImagestampSelectorLab"), QStringLiteral("Bildstempel:"), 6, 234);
    ImagestampSelector = new TCVResourceBtn(page);
    ImagestampSelector->setObjectName(QStringLiteral("ImagestampSelector"));
    ImagestampSelector->setGeometry(130, 230, 80, 40);

    // The input-controller page.
    page = pages[1];
    // Nine rows, 26 px apart from y 6: row 8 starts at 214 and ends at 236, just above the paper
    // picker at 238. Another row would need a new place for that picker.
    for (size_t i = 0; i < ControllerFields.size(); ++i) {
        const QString base = QStringLiteral("Brsh") + QString::fromLatin1(ControllerFields[i].Name) + "Controller";
        const int y = 6 + int(i) * 26;
        TControllerRow& row = ControllerRows[i];
        row.Name = ControllerFields[i].Name;
        row.Label = MakeLab(page, base + "Lab", QString::fromUtf8(ControllerFields[i].Caption), 6, y);
        row.Button = new TCVMiniResourceBtn(page);
        row.Button->setObjectName(base);
        row.Button->setGeometry(114, y, 74, 22);
        row.InvertBox = new TCVInvertBox(page);
        row.InvertBox->setObjectName(base + "InvertBox");
        row.InvertBox->setGeometry(192, y + 3, 18, 16);
    }
    BrshImpastoControllerLab = ControllerRows[4].Label;
    MakeLab(page, QStringLiteral("ChildPaperSelectorLab"), QStringLiteral("Papier:"), 6, 244);
    ChildPaperSelector = new TCVResourceBtn(page);
    ChildPaperSelector->setObjectName(QStringLiteral("ChildPaperSelector"));
    ChildPaperSelector->setGeometry(114, 238, 96, 32);

    // The colour page.
    page = pages[2];
    BrshColorVariationLab = MakeLab(page, QStringLiteral("BrshColorVariationLab"), QStringLiteral("Variation:"), 6, 6);
    BrshColorVariationBox = MakeCombo(page, QStringLiteral("BrshColorVariationBox"), QRect(104, 6, 106, 21));
    // The position is the value stored in ColorVariation. Farbset is 2 and Verlauf is 3, and both
    // are tested by number when the colour option and the gradient picker are switched.
    for (const char* item : {"HSL", "RGB", "Farbset", "Verlauf"})
        BrshColorVariationBox->addItem(QString::fromUtf8(item));
    BrshColorVariationLab2 = MakeLab(page, QStringLiteral("BrshColorVariationLab2"), QString(), 6, 34);
    BrshColorVariationAEdit = MakeEdit(page, QStringLiteral("BrshColorVariationAEdit"), 110, 34, 0, 100);
    BrshColorVariationLab3 = MakeLab(page, QStringLiteral("BrshColorVariationLab3"), QString(), 6, 58);
    BrshColorVariationBEdit = MakeEdit(page, QStringLiteral("BrshColorVariationBEdit"), 110, 58, 0, 100);
    BrshColorVariationLab4 = MakeLab(page, QStringLiteral("BrshColorVariationLab4"), QString(), 6, 82);
    BrshColorVariationCEdit = MakeEdit(page, QStringLiteral("BrshColorVariationCEdit"), 110, 82, 0, 100);
    MakeLab(page, QStringLiteral("GradientSelectorLab"), QStringLiteral("Verlauf:"), 6, 114);
    GradientSelector = new TCVGradientSelectorBtn(page);
    GradientSelector->setObjectName(QStringLiteral("GradientSelector"));
    GradientSelector->setGeometry(104, 110, 106, 32);

    // The impasto page.
    page = pages[3];
    BrshImpastoDrawToLab = MakeLab(page, QStringLiteral("BrshImpastoDrawToLab"), QStringLiteral("Malen mit:"), 6, 6);
    BrshImpastoDrawToBox = MakeCombo(page, QStringLiteral("BrshImpastoDrawToBox"), QRect(84, 6, 126, 21));
    // The position equals ImpastoDrawTo. Entry 0, colour alone, makes UpdateImpastoRowsEnabled
    // grey the rows that only matter for depth.
    for (const char* item : {"Farbe", "Tiefe", "Farbe und Tiefe"})
        BrshImpastoDrawToBox->addItem(QString::fromUtf8(item));
    BrshImpastoMethodLab = MakeLab(page, QStringLiteral("BrshImpastoMethodLab"), QStringLiteral("Methode:"), 6, 32);
    BrshImpastoMethodBox = MakeCombo(page, QStringLiteral("BrshImpastoMethodBox"), QRect(84, 32, 126, 21));
    for (const char* item : {"Einheitlich", "Spitze", "Papier"})
        BrshImpastoMethodBox->addItem(QString::fromUtf8(item));
    BrshImpastoDepthLab = MakeLab(page, QStringLiteral("BrshImpastoDepthLab"), QStringLiteral("Tiefe:"), 6, 58);
    BrshImpastoDepthEdit = MakeEdit(page, QStringLiteral("BrshImpastoDepthEdit"), 84, 58, 0, 100);
    BrshImpastoSmoothLab = MakeLab(page, QStringLiteral("BrshImpastoSmoothLab"), QStringLiteral("Glättung:"), 6, 82);
    BrshImpastoSmoothEdit = MakeEdit(page, QStringLiteral("BrshImpastoSmoothEdit"), 84, 82, 0, 100);
    BrshImpastoInvertBox = new TCVInvertBox(page);
    BrshImpastoInvertBox->setObjectName(QStringLiteral("BrshImpastoInvertBox"));
    BrshImpastoInvertBox->SetCaption(QStringLiteral("Umkehren"));
    BrshImpastoInvertBox->SetAlignment(taRightJustify);
    BrshImpastoInvertBox->setGeometry(84, 108, 126, 18);
    ImpastoLightingPanel = new TBrushImpastoLightingPanel(page);
    ImpastoLightingPanel->setGeometry(0, 130, 216, 124);
    ImpastoLightingPanel->ArrangeControls();
}

// Finds a row by the short name in ControllerFields, such as "Impasto", not by the button's object
// name BrshImpastoController. An unknown name gives nullptr. UpdateImpastoRowsEnabled relies on
// finding "Impasto", so a rename has to be made in both places.
TCVMiniResourceBtn* TBrushPaletteFrame::ControllerButton(const QString& name) const
{
    for (const TControllerRow& row : ControllerRows)
        if (name == QLatin1String(row.Name))
            return row.Button;
    return nullptr;
}

TCVInvertBox* TBrushPaletteFrame::ControllerInvertBox(const QString& name) const
{
    for (const TControllerRow& row : ControllerRows)
        if (name == QLatin1String(row.Name))
            return row.InvertBox;
    return nullptr;
}

// Joins the controls to their handlers. The fixed lists were added in CreateComponents, before
// these connections, and so reach no handler. Lists filled after this point do: the first item put
// into an empty combo box becomes current and raises currentIndexChanged, which is why later fills
// run under the lock.
void TBrushPaletteFrame::ConnectHandlers()
{
    BrushTypeSelector->OnHidePanel = [this](QObject*) { BrushTypeSelectorHidePanel(); };
    BrushVariantSelector->OnHidePanel = [this](QObject*) { BrushVariantSelectorHidePanel(); };
    connect(BrushCategoryBox, &QComboBox::currentIndexChanged, this, [this] { BrushCategoryBoxChange(); });
    connect(BrshMethodBox, &QComboBox::currentIndexChanged, this, [this] { BrshMethodBoxChange(); });
    connect(BrshSubmethodBox, &QComboBox::currentIndexChanged, this, [this] { BrshSubmethodBoxChange(); });
    BrshSizeEdit->OnChange = [this](QObject*) { BrshSizeEditChange(); };
    BrshSizeEdit->OnEnterPressed = [this](QObject*) { BrshSizeEditEnterPressed(); };
    BrshMinSizeEdit->OnChange = [this](QObject*) { BrshMinSizeEditChange(); };
    BrshMinSizeEdit->OnEnterPressed = [this](QObject*) { BrshMinSizeEditEnterPressed(); };
    BrshSpacingEdit->OnChange = [this](QObject*) { BrshSpacingEditChange(); };
    BrshSpacingEdit->OnEnterPressed = [this](QObject*) { BrshSpacingEditEnterPressed(); };
    BrshFeatureEdit->OnChange = [this](QObject*) { BrshFeatureEditChange(); };
    BrshFeatureEdit->OnEnterPressed = [this](QObject*) { BrshFeatureEditEnterPressed(); };
    connect(BrshContinousBox, &QCheckBox::toggled, this, [this] { BrshContinousBoxClick(); });
    connect(BrshAntiAliasBox, &QCheckBox::toggled, this, [this] { BrshAntiAliasBoxClick(); });
    BrshProfileSelector->OnHidePanel = [this](QObject*) { BrshProfileSelectorHidePanel(); };
    for (size_t i = 0; i < ControllerRows.size(); ++i) {
        // The row number is captured by value, since the handler runs long after the loop has
        // ended.
        ControllerRows[i].Button->OnHidePanel = [this, i](QObject*) { ControllerHidePanel(int32_t(i)); };
        ControllerRows[i].InvertBox->OnClick = [this, i](QObject*) { ControllerInvertBoxClick(int32_t(i)); };
    }
    connect(BrshColorVariationBox, &QComboBox::currentIndexChanged, this, [this] { BrshColorVariationBoxChange(); });
    BrshColorVariationAEdit->OnChange = [this](QObject*) { BrshColorVariationEditChange(0); };
    BrshColorVariationBEdit->OnChange = [this](QObject*) { BrshColorVariationEditChange(1); };
    BrshColorVariationCEdit->OnChange = [this](QObject*) { BrshColorVariationEditChange(2); };
    connect(BrshImpastoDrawToBox, &QComboBox::currentIndexChanged, this, [this] { BrshImpastoDrawToBoxChange(); });
    connect(BrshImpastoMethodBox, &QComboBox::currentIndexChanged, this, [this] { BrshImpastoMethodBoxChange(); });
    BrshImpastoDepthEdit->OnChange = [this](QObject*) { BrshImpastoDepthEditChange(); };
    BrshImpastoDepthEdit->OnEnterPressed = [this](QObject*) { BrshImpastoDepthEditEnterPressed(); };
    BrshImpastoSmoothEdit->OnChange = [this](QObject*) { BrshImpastoSmoothEditChange(); };
    BrshImpastoSmoothEdit->OnEnterPressed = [this](QObject*) { BrshImpastoSmoothEditEnterPressed(); };
    BrshImpastoInvertBox->OnClick = [this](QObject*) { BrshImpastoInvertBoxClick(); };
    connect(BrshCloneSettingsBtn, &QToolButton::clicked, this, [this] { BrshCloneSettingsBtnClick(); });
    SettingsTabSet->OnTabChanged = [this](QObject*, int32_t oldIndex, int32_t newIndex) {
        SettingsTabSetTabChanged(oldIndex, newIndex);
    };
    SettingsFrame->OnCustomDraw = [this](QPainter& canvas) {
        // The frame's left, bottom and right edges; the tab strip closes the top.
        const int32_t w = SettingsFrame->width();
        const int32_t h = SettingsFrame->height();
        canvas.setPen(QColor(0x80, 0x80, 0x80));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawLine(0, 0, 0, h - 1);
        canvas.drawLine(0, h - 1, w - 1, h - 1);
        canvas.drawLine(w - 1, h - 1, w - 1, -1);
    };
    // One rule for the pickers and the spin edits: no edit while a tool works or the program
    // closes. The combo boxes are not wired to it, so their handlers ask ToolBusy themselves.
    const TAllowEditEvent allow = [this](QObject* sender, bool& allowEdit) { DefaultAllowEditHandler(sender, allowEdit); };
    for (TCVCustomResourceBtn* picker : std::initializer_list<TCVCustomResourceBtn*> {
             BrushTypeSelector, BrushVariantSelector, BrshProfileSelector, ChildPaperSelector, CapturedSelector,
             ImagestampSelector, GradientSelector})
        picker->OnAllowEdit = allow;
    for (const TControllerRow& row : ControllerRows)
        row.Button->OnAllowEdit = allow;
    for (TCVSpinEditEx* edit : {BrshSizeEdit, BrshMinSizeEdit, BrshSpacingEdit, BrshFeatureEdit,
                                BrshColorVariationAEdit, BrshColorVariationBEdit, BrshColorVariationCEdit,
                                BrshImpastoDepthEdit, BrshImpastoSmoothEdit})
        edit->OnAllowEdit = allow;
}

// Second half of the set-up, run through OnCreate: translates, fills the lists, hooks the
// libraries and shows the current brush. The order counts. Lists are filled under the lock, and
// the lock is released before the record is loaded, because LoadFromBrushSettings does nothing
// while it is held. Controls are aligned near the end, when the labels have their final text.
void TBrushPaletteFrame::CVPaletteFrameCreate()
{
    TranslateForm(this);
    m_Lock = 0;
    m_TipPreview = false;
    m_GradientDrag = false;
    m_GroupCache.Reset();
    // Without a preferences manager the edits wait for Enter, as if ConfirmEdits were on.
    m_ConfirmEdits = PreferencesManager == nullptr || PreferencesManager->GetPreferences()->ConfirmEdits;

    SettingsTabSet->SetTabBorderColor(TClassColor(0x404040));
    SettingsTabSet->SetBaseLineColor(TClassColor(0x808080));
    SettingsTabSet->SetTabIndex(0);

    // Yields nullptr while no hook is set; InitInputControllerButton accepts that.
    auto images = [](const char* name) -> const TCVPresetImageList* {
        return BrushPaletteHooks.ImageList ? BrushPaletteHooks.ImageList(QString::fromLatin1(name)) : nullptr;
    };
    SetupResourcePickers();
    BrshProfileSelector->SetListImageList(images("BrushProfilePreviewList"));
    BrshProfileSelector->SetListViewCursor(Qt::OpenHandCursor);
    QStringList profiles;
    ListBrushProfileNames(profiles);
    BrshProfileSelector->SetItems(profiles);
    BrshProfileSelector->SetActiveItem(0);
    for (const TControllerRow& row : ControllerRows)
        InitInputControllerButton(*row.Button, images("BrushControllerPreviewList"));

    // The first addItem makes entry 0 current. Without the lock BrushCategoryBoxChange would take
    // that for a choice and write category 0 into the current brush record; the method box would
    // do the same with method 0.
    Lock();
    if (PaintCore != nullptr && PaintCore->GetCategoryCount() > 0) {
        for (const TCVPaintCoreGenericCategory* category : PaintCore->Categories)
            BrushCategoryBox->addItem(category->Caption);
        if (const TCVBrushSettings* r = Record())
            SetComboIndex(BrushCategoryBox, r->BrushType);
    }
    if (PaintCore != nullptr && PaintCore->GetMethodCount() > 0) {
        for (const TCVPaintCoreGenericMethod* method : PaintCore->Methods)
            BrshMethodBox->addItem(method->Caption);
        if (const TCVBrushSettings* r = Record())
            SetComboIndex(BrshMethodBox, r->Method);
    }
    Unlock();

    Lock();
    // One slot for each paint method, all starting at submethod 0. Without a paint core the table
    // is empty, and the range tests before each access then fail for any method.
    m_RememberedSubmethods.assign(PaintCore != nullptr ? size_t(PaintCore->GetMethodCount()) : 0, 0);
    BrushTypeSelector->SetListImageList(images("BrushTypePreviewList"));
    BrushVariantSelector->SetListImageList(images("BrushVariantPreviewList"));
    BrushTypeSelector->SetListViewCursor(Qt::OpenHandCursor);
    BrushVariantSelector->SetListViewCursor(Qt::OpenHandCursor);
    if (PreferencesManager != nullptr) {
        BrushTypeSelector->SetPopupHeight(PreferencesManager->ReadInteger(
            PalettesWindowSection, QStringLiteral("BrushTypePopupHeight"), BrushTypeSelector->PopupHeight()));
        BrushVariantSelector->SetPopupHeight(PreferencesManager->ReadInteger(
            PalettesWindowSection, QStringLiteral("BrushVariantPopupHeight"), BrushVariantSelector->PopupHeight()));
    }
    // The handlers are set before the lists are built, but the lock is still held, so ShowVariant
    // below only shows names and neither loads the record nor applies the brush.
    HookLibrary();
    HookPresetLibraries();
    RebuildBrushLists();
    ShowVariant();
    Unlock();
    // The first full load, possible now that the lock is free again. It fills the rows and hands
    // category, method and submethod to the paint core.
    LoadFromBrushSettings();

    // The three range labels were created empty, so they need their text before the edits are
    // placed to the right of them below.
    UpdateColorVariationLabels();
    if (WinTabCursorManager != nullptr) {
        WinTabCursorManager->OnCursorLeave = [this](TCVWinTabCursorItem& item) { StorePenBrush(item); };
        WinTabCursorManager->OnCursorEnter = [this](TCVWinTabCursorItem& item) { RestorePenBrush(item); };
        m_CursorHooked = true;
    }
    // Room for the translated captions.
    AlignLabelsRightTo({findChild<QWidget*>(QStringLiteral("BrshSizeLab")),
                        findChild<QWidget*>(QStringLiteral("BrshMinSizeLab")),
                        findChild<QWidget*>(QStringLiteral("BrshSpacingLab")),
                        findChild<QWidget*>(QStringLiteral("BrshFeatureLab"))},
                       BrshSizeEdit->x());
    PlaceControlRightOfLabel(BrshColorVariationBox, BrshColorVariationLab);
    // The box takes what is left of the 216 px notebook with a 4 px margin, but at least 40 px. At
    // x 104 that is 216 - 4 - 104 = 108.
    BrshColorVariationBox->setFixedWidth(std::max(40, SettingsNotebook->width() - 4 - BrshColorVariationBox->x()));
    PlaceControlRightOfLabel(BrshColorVariationAEdit, BrshColorVariationLab2);
    PlaceControlRightOfLabel(BrshColorVariationBEdit, BrshColorVariationLab3);
    PlaceControlRightOfLabel(BrshColorVariationCEdit, BrshColorVariationLab4);
    SettingsNotebook->setCurrentIndex(0);
    RegisterCommands();
    ArrangeTabOrder(this);
}

// Registers four shortcut commands, 5 and 6 for size, 7 and 8 for opacity; without a command
// registry there is nothing to do. The step functions decide at the key press which edit belongs
// to the active tool, so one command serves brush, eraser and stamp.
void TBrushPaletteFrame::RegisterCommands()
{
    if (!PresetServices.RegisterCustomCommand)
        return;
    // The handlers reach the palette through the program-wide reference, so a
    // shortcut pressed after the palettes are gone does nothing.
    PresetServices.RegisterCustomCommand(5, TranslateText(QStringLiteral("Werkzeugspitzengröße vergrößern")), [] {
        if (BrushPaletteFrame != nullptr)
            BrushPaletteFrame->BrushSizeStep(1);
    });
    PresetServices.RegisterCustomCommand(6, TranslateText(QStringLiteral("Werkzeugspitzengröße verkleinern")), [] {
        if (BrushPaletteFrame != nullptr)
            BrushPaletteFrame->BrushSizeStep(-1);
    });
    PresetServices.RegisterCustomCommand(7, TranslateText(QStringLiteral("Werkzeugspitzendeckkraft erhöhen")), [] {
        if (BrushPaletteFrame != nullptr)
            BrushPaletteFrame->BrushOpacityStep(1);
    });
    PresetServices.RegisterCustomCommand(8, TranslateText(QStringLiteral("Werkzeugspitzendeckkraft verringern")), [] {
        if (BrushPaletteFrame != nullptr)
            BrushPaletteFrame->BrushOpacityStep(-1);
    });
}

// Subscribes to the brush library and the tip generator. The lambdas hold a plain pointer to this
// frame, so UnhookLibrary has to undo whatever is set here before the frame is gone.
// m_HookedLibrary keeps the pointer so that the global library can later be compared with the one
// that got these handlers.
void TBrushPaletteFrame::HookLibrary()
{
    if (BrushLibrary != nullptr) {
        m_HookedLibrary = BrushLibrary;
        BrushLibrary->OnCategoryChange = [this](TCVBrushLibrary*) { ShowCategory(); };
        BrushLibrary->OnVariantChange = [this](TCVBrushLibrary*) { ShowVariant(); };
        BrushLibrary->OnLibraryReload = [this](TCVBrushLibrary*) { RebuildBrushLists(); };
        BrushLibrary->OnBeforeApply = [this](int32_t kind, bool& allow) { BeforeApply(kind, allow); };
    }
    if (PaintCore != nullptr && PaintCore->Generator) {
        // The worker reads the handler: set it only while no build runs
        // (requests come from this thread alone).
        PaintCore->Generator->WaitIdle();
        // The handler may run on the generator's worker, so it touches no widget itself and leaves
        // that to PostTipReady.
        PaintCore->Generator->OnBuildDone = [this](TCVPaintCoreBrushGenerator&, uint8_t) { PostTipReady(); };
        m_GeneratorHooked = true;
    }
}

// Undoes HookLibrary and the pen cursor hooks. A handler is cleared only if this frame set it and
// its owner is still there; the stored library pointer is compared and not followed, as that
// library may have been replaced. A second call finds the marks reset and changes nothing.
void TBrushPaletteFrame::UnhookLibrary()
{
    if (m_HookedLibrary != nullptr && m_HookedLibrary == BrushLibrary) {
        BrushLibrary->OnCategoryChange = nullptr;
        BrushLibrary->OnVariantChange = nullptr;
        BrushLibrary->OnLibraryReload = nullptr;
        BrushLibrary->OnBeforeApply = nullptr;
    }
    m_HookedLibrary = nullptr;
    if (m_GeneratorHooked && PaintCore != nullptr && PaintCore->Generator) {
        // Waits for a running build first, so that no worker is reading the handler while it is
        // cleared and no build reports to a frame that is being destroyed.
        PaintCore->Generator->WaitIdle();
        PaintCore->Generator->OnBuildDone = nullptr;
    }
    m_GeneratorHooked = false;
    if (m_CursorHooked && WinTabCursorManager != nullptr) {
        WinTabCursorManager->OnCursorLeave = nullptr;
        WinTabCursorManager->OnCursorEnter = nullptr;
    }
    m_CursorHooked = false;
}

// Releases the hooks first, so they go even when there is no preferences manager and the method
// returns early. After that the six pop-up heights are saved under the same keys that
// CVPaletteFrameCreate and SetupResourcePickers read.
void TBrushPaletteFrame::CVPaletteFrameDestroy()
{
    UnhookLibrary();
    UnhookPresetLibraries();
    if (PreferencesManager == nullptr)
        return;
    // The destructor calls this method, and an exception leaving a destructor ends the program. A
    // failed write therefore costs only the heights from that picker on.
    try {
        const std::pair<const char*, TCVCustomResourceBtn*> pickers[] = {
            {"BrushTypePopupHeight", BrushTypeSelector},       {"BrushVariantPopupHeight", BrushVariantSelector},
            {"BrushPaperPopupHeight", ChildPaperSelector},     {"BrushImagestampPopupHeight", ImagestampSelector},
            {"BrushCapturedPopupHeight", CapturedSelector},    {"BrushGradientPopupHeight", GradientSelector}};
        for (const auto& [name, picker] : pickers)
            PreferencesManager->WriteInteger(PalettesWindowSection, QString::fromLatin1(name), picker->PopupHeight());
    } catch (...) {
    }
}

// ---- Helpers

bool TBrushPaletteFrame::ToolBusy()
{
    return IsToolBusy();
}

// Handlers fetch the record anew for each event instead of keeping the pointer. A non-null result
// also means that BrushLibrary exists, so they go on to use the library without testing it again.
TCVBrushSettings* TBrushPaletteFrame::Record() const
{
    return BrushLibrary != nullptr ? BrushLibrary->CurrentBrush() : nullptr;
}

// Gives the submethod last stored for a method, or 0 for a method outside the table.
int32_t TBrushPaletteFrame::RememberedSubmethod(int32_t method) const
{
    return method >= 0 && size_t(method) < m_RememberedSubmethods.size() ? m_RememberedSubmethods[size_t(method)] : 0;
}

// The shared answer for OnAllowEdit, asked by MenuEditBrushClick as well. A missing
// ApplicationClosing hook counts as not closing.
void TBrushPaletteFrame::DefaultAllowEditHandler(QObject*, bool& allowEdit)
{
    const bool closing = BrushPaletteHooks.ApplicationClosing && BrushPaletteHooks.ApplicationClosing();
    allowEdit = !ToolBusy() && !closing;
}

// Turns mouse events on the watched labels into actions: releasing the button on one of the two
// pictures acts like a click on the check box beside it, and a double click on the tip preview
// leads to the brush editor. The base class still gets each event afterwards.
bool TBrushPaletteFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == BrshContinousImage)
            BrshContinousImageClick();
        else if (watched == BrshAntiAliasImage)
            BrshAntiAliasImageClick();
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == BrushPreviewImage) {
        BrushPreviewImageDblClick();
    }
    return TCVPaletteFrame::eventFilter(watched, event);
}

// ---- Library events

void TBrushPaletteFrame::RebuildBrushLists()
{
    // Refills the category picker and its child from the library, then the variant list through
    // ShowCategory. The lock and the tool properties' update bracket cover the whole exchange, so
    // that filling is not mistaken for a choice. With no categories the variant side is left as it
    // is.
    Lock();
    Run(BrushPaletteHooks.ToolPropertiesBeginUpdate);
    QStringList names;
    if (BrushLibrary != nullptr)
        for (int32_t i = 0; i < BrushLibrary->GetCategoryCount(); ++i)
            names.append(TCVBrushLibrary::GetCategoryDisplayName(BrushLibrary->GetCategoryName(i)));
    BrushTypeSelector->SetItems(names);
    if (TCVCustomResourceBtn* child = BrushTypeSelector->ChildResourceBtn())
        child->SetItems(names);
    if (!names.isEmpty())
        ShowCategory();
    Run(BrushPaletteHooks.ToolPropertiesEndUpdate);
    Unlock();
}

namespace {

// The category and variant names share the row under the two pickers (6 to
// 224, 4 apart), the category name left of 111 and the variant name from 115
// while both fit there. A longer name takes room from the other label's
// free space, so that both show whole as long as together they fit the row.
void FitNameLabels(QLabel* type, QLabel* variant)
{
    // The shared row is 224 - 6 - 4 = 214 px wide. Needs of 60 and 70 keep the usual split: 105 px
    // for the type, and the variant from 115 with 109 px. Needs of 120 and 80 give clamp(105, 120,
    // 134) = 120, so the variant starts at 130 and has 94 px.
    constexpr int32_t left = 6, right = 224, gap = 4, typeWidth = 105;
    const int32_t row = right - left - gap;
    const int32_t typeNeed = type->sizeHint().width(), variantNeed = variant->sizeHint().width();
    int32_t width;
    // This test also guarantees the lower bound of the clamp does not exceed the upper one. If the
    // names do not fit together, the row is divided in proportion to their needs: 200 and 100 give
    // 214 * 200 / 300 = 142 px for the type and 72 for the variant.
    if (typeNeed + variantNeed <= row)
        width = std::clamp(typeWidth, typeNeed, row - variantNeed);
    else
        width = int32_t(int64_t(row) * typeNeed / std::max(1, typeNeed + variantNeed));
    type->setGeometry(left, type->y(), width, type->height());
    variant->setGeometry(left + width + gap, variant->y(), right - (left + width + gap), variant->height());
}

} // namespace

// Shows the library's active category and lists its variants under their display names, in the
// pickers and in their child buttons. Marking the active variant is left to ShowVariant.
void TBrushPaletteFrame::ShowCategory()
{
    Lock();
    Run(BrushPaletteHooks.ToolPropertiesBeginUpdate);
    if (BrushLibrary != nullptr && BrushLibrary->GetCategoryCount() > 0) {
        // The clamp turns -1, or an index past the end of a shortened list, into an entry that
        // exists.
        const int32_t i = std::clamp(BrushLibrary->CategoryIndex(), 0, BrushLibrary->GetCategoryCount() - 1);
        BrushTypeSelector->SetActiveItem(i);
        BrushTypeSelector->SyncChildButton();
        BrushTypeNameLab->setText(TCVBrushLibrary::GetCategoryDisplayName(BrushLibrary->GetCategoryName(i)));
        FitNameLabels(BrushTypeNameLab, BrushVariantNameLab);
        QStringList variants;
        if (const TCVBrushTypeItem* category = BrushLibrary->GetCategory(i))
            for (const auto& variant : category->Variants)
                variants.append(TCVBrushLibrary::GetVariantDisplayName(variant->Name));
        BrushVariantSelector->SetItems(variants);
        if (TCVCustomResourceBtn* child = BrushVariantSelector->ChildResourceBtn())
            child->SetItems(variants);
    }
    Run(BrushPaletteHooks.ToolPropertiesEndUpdate);
    Unlock();
}

// Shows the active variant in the picker, its child and the label. With the lock free it goes on
// to load the record into the rows and to apply the brush. Under the lock only the names change,
// and the caller has to load the record later, as CVPaletteFrameCreate does.
void TBrushPaletteFrame::ShowVariant()
{
    if (BrushLibrary == nullptr)
        return;
    BrushVariantSelector->SetActiveItem(BrushLibrary->GetActiveVariantIndex());
    BrushVariantSelector->SyncChildButton();
    BrushVariantNameLab->setText(TCVBrushLibrary::GetVariantDisplayName(
        BrushLibrary->GetVariantName(BrushLibrary->CategoryIndex(), BrushLibrary->GetActiveVariantIndex())));
    FitNameLabels(BrushTypeNameLab, BrushVariantNameLab);
    if (m_Lock == 0) {
        LoadFromBrushSettings();
        BrushLibrary->ApplyBrush(0);
    }
}

// The closing pop-up only hands its item to the library. The name, the variant list and the rows
// are brought up to date by the handlers set in HookLibrary, not from here.
void TBrushPaletteFrame::BrushTypeSelectorHidePanel()
{
    if (BrushLibrary != nullptr && BrushLibrary->GetCategoryCount() > 0)
        BrushLibrary->SelectCategory(BrushTypeSelector->ActiveItem());
}

void TBrushPaletteFrame::BrushVariantSelectorHidePanel()
{
    if (BrushLibrary != nullptr && BrushLibrary->GetCategoryCount() > 0)
        BrushLibrary->SelectVariant(BrushVariantSelector->ActiveItem());
}

// The library's question whether a brush may be applied: no while the eraser or the stamp tool is
// active. Without a tool manager the index is -1. The kind plays no part in the answer.
void TBrushPaletteFrame::BeforeApply(int32_t, bool& allow)
{
    const int32_t tool = ToolManager != nullptr ? ToolManager->ActiveIndex() : -1;
    allow = tool != EraserToolIndex && tool != StampToolIndex;
}

// ---- Record to rows

void TBrushPaletteFrame::LoadFromBrushSettings()
{
    // Copies the current record into the rows and then brings the paint core into line through
    // SyncEngine. A held lock means that a load or a fill is already going on, so the call
    // returns; a caller that holds the lock has to release it first.
    if (m_Lock > 0)
        return;
    TCVBrushSettings* r = Record();
    if (r == nullptr)
        return;
    Lock();
    BrshProfileSelector->SetActiveItem(r->Profile);
    BrshSizeEdit->SetValue(r->Size);
    BrshMinSizeEdit->SetValue(r->MinSize);
    BrshSpacingEdit->SetValue(r->Spacing);
    BrshFeatureEdit->SetValue(r->Feature);
    BrshContinousBox->setChecked(r->ContinuousDraw != 0);
    BrshAntiAliasBox->setChecked(r->AntiAlias != 0);
    SetComboIndex(BrushCategoryBox, r->BrushType);
    SetComboIndex(BrshMethodBox, r->Method);
    // Provisional only: the box may still list the submethods of another method. SyncEngine sets
    // the index again after it has refilled the box.
    SetComboIndex(BrshSubmethodBox, r->Submethod);
    SetComboIndex(BrshColorVariationBox, r->ColorVariation <= 3 ? r->ColorVariation : -1);
    BrshColorVariationAEdit->SetValue(r->ColorRange1);
    BrshColorVariationBEdit->SetValue(r->ColorRange2);
    BrshColorVariationCEdit->SetValue(r->ColorRange3);
    for (size_t i = 0; i < ControllerRows.size(); ++i) {
        const uint8_t source = r->*ControllerFields[i].Source;
        // Sources run from 0 to 7; a larger byte is shown as entry 0, Ohne.
        ControllerRows[i].Button->SetActiveItem(source <= 7 ? source : 0);
        ControllerRows[i].InvertBox->SetChecked(r->*ControllerFields[i].Invert != 0);
    }
    SetComboIndex(BrshImpastoDrawToBox, r->ImpastoDrawTo <= 2 ? r->ImpastoDrawTo : -1);
    SetComboIndex(BrshImpastoMethodBox, r->ImpastoMethod <= 2 ? r->ImpastoMethod : -1);
    BrshImpastoDepthEdit->SetValue(r->ImpastoDepth);
    BrshImpastoSmoothEdit->SetValue(r->ImpastoSmoothing);
    BrshImpastoInvertBox->SetChecked(r->ImpastoInvert != 0);
    Run(BrushPaletteHooks.UpdateBrushValues);
    Run(BrushPaletteHooks.UpdateColors);
    // Runs after the boxes are set and still under the lock, so the refill of the submethod box
    // does not write to the record being shown.
    SyncEngine();
    if (CapturedLibrary != nullptr) {
        // The record names its captured tip by id, which is turned into a list index here. An id
        // the library does not know leaves the active tip as it was. When the library reports the
        // change, SyncCapturedPicker writes the same id back, so the record does not change.
        const int32_t index = CapturedLibrary->IndexOfId(uint32_t(r->Captured));
        if (index >= 0)
            CapturedLibrary->SetActiveIndex(index);
    }
    Unlock();
}

// Gives the paint core the record's category, method and submethod and then refreshes what depends
// on them: the submethod list, the greyed rows, the remembered submethod and the colour option.
// UpdateSettingGroups has to follow the calls to the paint core, as it reads the active category
// and method back from there.
void TBrushPaletteFrame::SyncEngine()
{
    TCVBrushSettings* r = Record();
    if (r == nullptr)
        return;
    // Nests inside the lock of LoadFromBrushSettings. Each Lock needs its own Unlock before edits
    // count again.
    Lock();
    if (PaintCore != nullptr) {
        PaintCore->SetCategoryIndex(r->BrushType);
        PaintCore->SetMethodIndex(r->Method);
        PaintCore->SetSubmethodIndex(r->Submethod);
    }
    QStringList submethods;
    if (ListMethodSubmethods(r->Method, &submethods)) {
        // Filling the emptied box makes entry 0 current. Under the lock BrshSubmethodBoxChange
        // ignores that, and the record's own submethod is selected right after.
        BrshSubmethodBox->clear();
        BrshSubmethodBox->addItems(submethods);
    }
    SetComboIndex(BrshSubmethodBox, r->Submethod);
    UpdateSettingGroups();
    Run(BrushPaletteHooks.LayoutBrushOptions);
    if (r->Method >= 0 && size_t(r->Method) < m_RememberedSubmethods.size())
        m_RememberedSubmethods[size_t(r->Method)] = r->Submethod;
    UpdateColorVariationFlag();
    UpdateColorVariationLabels();
    Unlock();
}

// ---- Greying

void TBrushPaletteFrame::UpdateSettingGroups()
{
    // Greys the rows by what the active category and method can do, or by empty masks without a
    // paint core. The group cache goes first, because the later steps refine its result: the
    // impasto rows by ImpastoDrawTo, the two settings buttons by the state of their boxes, the
    // pickers by the cached masks.
    Lock();
    if (PaintCore != nullptr)
        m_GroupCache.Apply(this, BrushCapabilityMasks(PaintCore->Category, PaintCore->Method));
    else
        m_GroupCache.Apply(this, {});
    UpdateImpastoRowsEnabled();
    // Clone colour mode shows the settings button whatever the method's own capabilities say.
    if (ColorManager != nullptr && ColorManager->CloneColorMode())
        BrshCloneSettingsBtn->setVisible(true);
    // isEnabledTo(this) looks at the box and its parents below the palette but not at the palette
    // itself, so a palette that is disabled as a whole at this moment does not leave its button
    // greyed afterwards.
    BrshCloneSettingsBtn->setEnabled(BrshMethodBox->isEnabledTo(this));
    BrshPluginSettingsBtn->setEnabled(BrshSubmethodBox->isEnabledTo(this));
    UpdateChildPickersEnabled();
    Unlock();
}

// Enables each picker by its own condition: paper by the grain bit, image stamp by its own bit,
// captured tip by the category's key, gradient by colour variation 3. It reads the masks left by
// the last call of m_GroupCache.Apply and so belongs after it.
void TBrushPaletteFrame::UpdateChildPickersEnabled()
{
    const bool grain = (m_GroupCache.Masks().Effective & (1u << BrushGroupGrain)) != 0;
    ChildPaperSelector->setEnabled(grain);
    Run(BrushPaletteHooks.SetToolPaperPickerEnabled, grain);
    ImagestampSelector->setEnabled((m_GroupCache.Masks().Effective & (1u << BrushGroupImageStamp)) != 0);
    bool captured = false;
    if (const TCVBrushSettings* r = Record(); r != nullptr && PaintCore != nullptr && r->BrushType >= 0
                                              && r->BrushType < PaintCore->GetCategoryCount()) {
        // The index was range checked above, as the record may name a category this paint core
        // does not have. The key is compared in upper case, so "Captured" and "captured" both
        // match.
        const QString& key = PaintCore->Categories[size_t(r->BrushType)]->Key;
        QString upper = key;
        for (QChar& c : upper)
            c = c.toUpper();
        captured = upper == QLatin1String("CAPTURED");
    }
    CapturedSelector->setEnabled(captured);
    const TCVBrushSettings* r = Record();
    GradientSelector->setEnabled(r != nullptr && r->ColorVariation == 3);
}

// Second stage for the impasto rows. If the draw-to box itself is greyed, the rows stay as the
// group cache left them. Otherwise they are live only when ImpastoDrawTo is not 0, that is for
// depth alone or colour and depth, and this includes the Impasto row on the controller page.
void TBrushPaletteFrame::UpdateImpastoRowsEnabled()
{
    if (!BrshImpastoDrawToBox->isEnabledTo(this))
        return;
    const TCVBrushSettings* r = Record();
    const bool on = r != nullptr && r->ImpastoDrawTo != 0;
    for (QWidget* widget : std::initializer_list<QWidget*> {
             BrshImpastoMethodLab, BrshImpastoMethodBox, BrshImpastoDepthLab, BrshImpastoDepthEdit,
             BrshImpastoSmoothLab, BrshImpastoSmoothEdit, BrshImpastoInvertBox, BrshImpastoControllerLab,
             ControllerButton(QStringLiteral("Impasto")), ControllerInvertBox(QStringLiteral("Impasto"))})
        widget->setEnabled(on);
}

// The button is shown for clone colour mode or for a method with the clone-settings capability.
// The method is asked with the capabilities of the active category; without a category, 0 is
// passed.
void TBrushPaletteFrame::ShowCloneSettingsButton(bool cloneColorMode)
{
    bool visible = cloneColorMode;
    if (!visible && PaintCore != nullptr && PaintCore->Method != nullptr) {
        const uint32_t category = PaintCore->Category != nullptr ? PaintCore->Category->GetCapabilities() : 0;
        visible = (PaintCore->Method->GetCapabilities(category) & (1u << BrushGroupCloneSettings)) != 0;
    }
    BrshCloneSettingsBtn->setVisible(visible);
}

// Tells the colour manager whether the brush varies its colour. Variations 2 and 3 count even with
// all ranges at 0; HSL and RGB need a range that is not 0. Variation 0 with ranges 0, 0, 0 gives
// false, with 0, 5, 0 it gives true.
void TBrushPaletteFrame::UpdateColorVariationFlag()
{
    const TCVBrushSettings* r = Record();
    if (r == nullptr || ColorManager == nullptr)
        return;
    ColorManager->SetOption(r->ColorVariation == 2 || r->ColorVariation == 3 || r->ColorRange1 != 0
                            || r->ColorRange2 != 0 || r->ColorRange3 != 0);
}

// Variation 0, and also a missing record, gives the letters H, S and L; the other variations show
// R, G and B. The gradient picker is switched here too, since it depends on the same value and
// this runs whenever the variation box changes.
void TBrushPaletteFrame::UpdateColorVariationLabels()
{
    const TCVBrushSettings* r = Record();
    const bool hsl = r == nullptr || r->ColorVariation == 0;
    BrshColorVariationLab2->setText(TranslateText(hsl ? QStringLiteral("± H:") : QStringLiteral("± R:")));
    BrshColorVariationLab3->setText(TranslateText(hsl ? QStringLiteral("± S:") : QStringLiteral("± G:")));
    BrshColorVariationLab4->setText(TranslateText(hsl ? QStringLiteral("± L:") : QStringLiteral("± B:")));
    for (QLabel* label : {BrshColorVariationLab2, BrshColorVariationLab3, BrshColorVariationLab4})
        label->adjustSize();
    GradientSelector->setEnabled(r != nullptr && r->ColorVariation == 3);
}

// ---- Category, method, submethod

void TBrushPaletteFrame::BrushCategoryBoxChange()
{
    // Returns when the change came from code, when a tool works, or when the box was cleared and
    // has no entry. After that the paint core gets the category before UpdateSettingGroups, which
    // reads it back to find the masks.
    TCVBrushSettings* r = Record();
    if (m_Lock > 0 || ToolBusy() || r == nullptr || BrushCategoryBox->currentIndex() < 0)
        return;
    r->BrushType = BrushCategoryBox->currentIndex();
    if (PaintCore != nullptr)
        PaintCore->SetCategoryIndex(r->BrushType);
    UpdateSettingGroups();
    Run(BrushPaletteHooks.LayoutBrushOptions);
    BrushLibrary->ApplyBrush(0);
}

void TBrushPaletteFrame::BrshMethodBoxChange()
{
    TCVBrushSettings* r = Record();
    if (m_Lock > 0 || ToolBusy() || r == nullptr || BrshMethodBox->currentIndex() < 0)
        return;
    // The outgoing method's submethod is put away before the new method replaces it. With method 2
    // at submethod 3, choosing method 5 stores 3 in slot 2 and takes the value of slot 5, which is
    // 0 if it was not used yet. Going back to method 2 brings 3 back.
    if (r->Method >= 0 && size_t(r->Method) < m_RememberedSubmethods.size())
        m_RememberedSubmethods[size_t(r->Method)] = r->Submethod;
    r->Method = BrshMethodBox->currentIndex();
    r->Submethod = RememberedSubmethod(r->Method);
    if (PaintCore != nullptr)
        PaintCore->SetMethodIndex(r->Method);
    // Without the lock, refilling the box would make entry 0 current, and BrshSubmethodBoxChange
    // would store 0 over the submethod just taken from the table.
    Lock();
    QStringList submethods;
    if (ListMethodSubmethods(r->Method, &submethods)) {
        BrshSubmethodBox->clear();
        BrshSubmethodBox->addItems(submethods);
    }
    SetComboIndex(BrshSubmethodBox, r->Submethod);
    Unlock();
    UpdateSettingGroups();
    Run(BrushPaletteHooks.UpdateBrushOptionStates);
    BrushLibrary->ApplyBrush(0);
}

void TBrushPaletteFrame::BrshSubmethodBoxChange()
{
    TCVBrushSettings* r = Record();
    const int32_t index = BrshSubmethodBox->currentIndex();
    if (m_Lock > 0 || ToolBusy() || r == nullptr || index < 0)
        return;
    r->Submethod = index;
    if (PaintCore != nullptr)
        PaintCore->SetSubmethodIndex(index);
    // The slot is kept up to date here as well, so that a way through another method and back
    // returns to this choice.
    if (r->Method >= 0 && size_t(r->Method) < m_RememberedSubmethods.size())
        m_RememberedSubmethods[size_t(r->Method)] = index;
    UpdateSettingGroups();
    Run(BrushPaletteHooks.UpdateBrushOptionStates);
    BrushLibrary->ApplyBrush(0);
}

// ---- Value rows

void TBrushPaletteFrame::SetBrushSize(int32_t value, bool updateEdits)
{
    // Stores a size and applies the brush. With updateEdits the value is also shown in this
    // palette and in the tool properties' BrushSizeEdit; the lock and the update bracket are there
    // so that those edits do not answer as if the user had typed. An unchanged value returns at
    // once, which also ends an echo between the two edits.
    TCVBrushSettings* r = Record();
    if (m_Lock > 0 || r == nullptr || value == r->Size)
        return;
    r->Size = uint16_t(std::clamp(value, 0, MaxBrushSize));
    if (updateEdits) {
        Lock();
        BrshSizeEdit->SetValue(value);
        if (BrushPaletteHooks.ToolPropertiesEdit) {
            if (TCVSpinEditEx* edit = BrushPaletteHooks.ToolPropertiesEdit(QStringLiteral("BrushSizeEdit"))) {
                Run(BrushPaletteHooks.ToolPropertiesBeginUpdate);
                edit->SetValue(value);
                Run(BrushPaletteHooks.ToolPropertiesEndUpdate);
            }
        }
        Unlock();
    }
    BrushLibrary->ApplyBrush(0);
}

void TBrushPaletteFrame::TakeSize()
{
    SetBrushSize(BrshSizeEdit->Value(), true);
}

// Change and Enter form a pair: with m_ConfirmEdits off this handler takes the value, with it on
// BrshSizeEditEnterPressed does. The feature edit works in the same way.
void TBrushPaletteFrame::BrshSizeEditChange()
{
    if (!m_ConfirmEdits)
        TakeSize();
}

void TBrushPaletteFrame::BrshSizeEditEnterPressed()
{
    if (m_ConfirmEdits)
        TakeSize();
}

// Minimum size, spacing, impasto depth and impasto smoothing share TakeByteEdit. The last argument
// tells it which of the two events called: false for a change, true for Enter.
void TBrushPaletteFrame::BrshMinSizeEditChange()
{
    TakeByteEdit(BrshMinSizeEdit, &TCVBrushSettings::MinSize, false);
}

void TBrushPaletteFrame::BrshMinSizeEditEnterPressed()
{
    TakeByteEdit(BrshMinSizeEdit, &TCVBrushSettings::MinSize, true);
}

void TBrushPaletteFrame::BrshSpacingEditChange()
{
    TakeByteEdit(BrshSpacingEdit, &TCVBrushSettings::Spacing, false);
}

void TBrushPaletteFrame::BrshSpacingEditEnterPressed()
{
    TakeByteEdit(BrshSpacingEdit, &TCVBrushSettings::Spacing, true);
}

// Writes one spin edit into the byte field named by the member pointer. An event passes if it
// equals the mode, so (Enter, confirm on) and (change, confirm off) store the value and the mixed
// cases return. The clamp stands before the cast, which would turn 256 into 0. The brush is not
// applied from here.
void TBrushPaletteFrame::TakeByteEdit(TCVSpinEditEx* edit, uint8_t TCVBrushSettings::*field, bool enterPressed)
{
    // With ConfirmEdits on only Enter takes the value, else every change.
    if (enterPressed != m_ConfirmEdits)
        return;
    if (TCVBrushSettings* r = Record())
        r->*field = uint8_t(std::clamp(edit->Value(), 0, 255));
}

// Unlike the rows served by TakeByteEdit this one applies the brush. It therefore skips a value
// the record already has, and returns under the lock, while LoadFromBrushSettings is setting the
// edit.
void TBrushPaletteFrame::TakeFeature()
{
    TCVBrushSettings* r = Record();
    const int32_t value = std::clamp(BrshFeatureEdit->Value(), 0, 255);
    if (m_Lock > 0 || r == nullptr || value == r->Feature)
        return;
    r->Feature = uint8_t(value);
    BrushLibrary->ApplyBrush(0);
}

void TBrushPaletteFrame::BrshFeatureEditChange()
{
    if (!m_ConfirmEdits)
        TakeFeature();
}

void TBrushPaletteFrame::BrshFeatureEditEnterPressed()
{
    if (m_ConfirmEdits)
        TakeFeature();
}

// The toggled signal comes from a click, from the picture beside the box and from setChecked
// during a load. In the last case the handler stores the state that was just read from the record,
// as 0 or 1.
void TBrushPaletteFrame::BrshContinousBoxClick()
{
    if (TCVBrushSettings* r = Record())
        r->ContinuousDraw = BrshContinousBox->isChecked() ? 1 : 0;
}

// toggle() raises the box's own signal, so the record is written in BrshContinousBoxClick and not
// here. While the box is greyed, its picture does nothing either.
void TBrushPaletteFrame::BrshContinousImageClick()
{
    if (BrshContinousBox->isEnabled())
        BrshContinousBox->toggle();
}

void TBrushPaletteFrame::BrshAntiAliasBoxClick()
{
    if (TCVBrushSettings* r = Record())
        r->AntiAlias = BrshAntiAliasBox->isChecked() ? 1 : 0;
}

// The test is needed because toggle() called from code also works on a disabled box.
void TBrushPaletteFrame::BrshAntiAliasImageClick()
{
    if (BrshAntiAliasBox->isEnabled())
        BrshAntiAliasBox->toggle();
}

void TBrushPaletteFrame::BrshProfileSelectorHidePanel()
{
    TCVBrushSettings* r = Record();
    if (m_Lock > 0 || r == nullptr)
        return;
    // There are five profiles, 0 to 4. An index outside them, such as -1 with nothing picked, is
    // stored as 4, the last name in ListBrushProfileNames.
    const int32_t index = BrshProfileSelector->ActiveItem();
    r->Profile = uint8_t(index >= 0 && index <= 4 ? index : 4);
    BrushLibrary->ApplyBrush(0);
}

// The row number is valid for ControllerRows and ControllerFields alike. The picker's item number
// is the source itself, so item 1, Druck, is stored as 1. An item outside 0 to 7 leaves the record
// alone.
void TBrushPaletteFrame::ControllerHidePanel(int32_t row)
{
    TCVBrushSettings* r = Record();
    if (m_Lock > 0 || r == nullptr || row < 0 || size_t(row) >= ControllerRows.size())
        return;
    const int32_t index = ControllerRows[size_t(row)].Button->ActiveItem();
    if (index >= 0 && index <= 7)
        r->*ControllerFields[size_t(row)].Source = uint8_t(index);
}

void TBrushPaletteFrame::ControllerInvertBoxClick(int32_t row)
{
    TCVBrushSettings* r = Record();
    if (r == nullptr || row < 0 || size_t(row) >= ControllerRows.size())
        return;
    r->*ControllerFields[size_t(row)].Invert = ControllerRows[size_t(row)].InvertBox->GetChecked() ? 1 : 0;
}

void TBrushPaletteFrame::BrshColorVariationBoxChange()
{
    TCVBrushSettings* r = Record();
    if (m_Lock > 0 || ToolBusy() || r == nullptr)
        return;
    const int32_t index = BrshColorVariationBox->currentIndex();
    // A cleared box, index -1, leaves the stored variation as it is. The labels are refreshed in
    // either case, from the record and not from the box.
    if (index >= 0 && index <= 3) {
        r->ColorVariation = uint8_t(index);
        UpdateColorVariationFlag();
    }
    UpdateColorVariationLabels();
}

// The argument is 0, 1 or 2 for the edits A, B and C and picks both the edit and its field. These
// values are taken on each change, without asking m_ConfirmEdits. The colour option follows at
// once, since a range that goes from 0 to 1 can switch it on.
void TBrushPaletteFrame::BrshColorVariationEditChange(int32_t range)
{
    TCVBrushSettings* r = Record();
    if (r == nullptr)
        return;
    const std::array<TCVSpinEditEx*, 3> edits {BrshColorVariationAEdit, BrshColorVariationBEdit,
                                               BrshColorVariationCEdit};
    const std::array<uint8_t TCVBrushSettings::*, 3> fields {&TCVBrushSettings::ColorRange1,
                                                             &TCVBrushSettings::ColorRange2,
                                                             &TCVBrushSettings::ColorRange3};
    r->*fields[size_t(range)] = uint8_t(std::clamp(edits[size_t(range)]->Value(), 0, 255));
    UpdateColorVariationFlag();
}

void TBrushPaletteFrame::BrshImpastoDrawToBoxChange()
{
    TCVBrushSettings* r = Record();
    if (m_Lock > 0 || ToolBusy() || r == nullptr)
        return;
    const int32_t index = BrshImpastoDrawToBox->currentIndex();
    if (index >= 0 && index <= 2)
        r->ImpastoDrawTo = uint8_t(index);
    // Comes after the record has changed, because the rows are judged by ImpastoDrawTo in the
    // record: entry 0 greys them, entries 1 and 2 bring them back.
    UpdateImpastoRowsEnabled();
}

void TBrushPaletteFrame::BrshImpastoMethodBoxChange()
{
    TCVBrushSettings* r = Record();
    if (m_Lock > 0 || ToolBusy() || r == nullptr)
        return;
    const int32_t index = BrshImpastoMethodBox->currentIndex();
    if (index >= 0 && index <= 2)
        r->ImpastoMethod = uint8_t(index);
}

void TBrushPaletteFrame::BrshImpastoDepthEditChange()
{
    TakeByteEdit(BrshImpastoDepthEdit, &TCVBrushSettings::ImpastoDepth, false);
}

void TBrushPaletteFrame::BrshImpastoDepthEditEnterPressed()
{
    TakeByteEdit(BrshImpastoDepthEdit, &TCVBrushSettings::ImpastoDepth, true);
}

void TBrushPaletteFrame::BrshImpastoSmoothEditChange()
{
    TakeByteEdit(BrshImpastoSmoothEdit, &TCVBrushSettings::ImpastoSmoothing, false);
}

void TBrushPaletteFrame::BrshImpastoSmoothEditEnterPressed()
{
    TakeByteEdit(BrshImpastoSmoothEdit, &TCVBrushSettings::ImpastoSmoothing, true);
}

void TBrushPaletteFrame::BrshImpastoInvertBoxClick()
{
    if (TCVBrushSettings* r = Record())
        r->ImpastoInvert = BrshImpastoInvertBox->GetChecked() ? 1 : 0;
}

// The hook is handed the current record to work on. An error is shown here and not passed on, so
// EndCommand is reached after a failure too and pairs with BeginCommand. The manager is read once,
// so that both calls go to the same one even if the global changes while a dialog is open.
void TBrushPaletteFrame::BrshCloneSettingsBtnClick()
{
    TCVPaletteManager* manager = PaletteManager;
    if (manager != nullptr)
        Run(manager->Hooks.BeginCommand);
    try {
        if (TCVBrushSettings* r = Record(); r != nullptr && BrushPaletteHooks.EditCloneModes)
            BrushPaletteHooks.EditCloneModes(window(), *r);
    } catch (...) {
        PresetShowCommandError();
    }
    if (manager != nullptr)
        Run(manager->Hooks.EndCommand);
}

// Goes the same way as the menu entry and respects its enabled state, which BrushPopupMenuPopup
// sets. MenuEditBrushClick then asks once more whether an edit is allowed.
void TBrushPaletteFrame::BrushPreviewImageDblClick()
{
    if (MenuItem(QStringLiteral("MenuEditBrush"))->isEnabled())
        MenuEditBrushClick();
}

void TBrushPaletteFrame::SettingsTabSetTabChanged(int32_t oldIndex, int32_t newIndex)
{
    if (oldIndex != newIndex && newIndex >= 0 && newIndex < SettingsNotebook->count())
        SettingsNotebook->setCurrentIndex(newIndex);
}

// ---- Tip preview

void TBrushPaletteFrame::PostTipReady()
{
    // On the widget's own thread the preview is drawn at once. From another thread the call is
    // queued, since widgets may be touched only on the GUI thread. As this is the context object,
    // Qt drops the queued call if the frame is destroyed before it runs.
    if (QThread::currentThread() == thread()) {
        TipReadyMessageHandler(TipReadyWParam, TipReadyLParam);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { TipReadyMessageHandler(TipReadyWParam, TipReadyLParam); }, Qt::QueuedConnection);
}

// Draws the current tip into the preview label. Other message values are ignored, and so is a
// finished build during playback. The bitmap is made in the label's size on the first message and
// kept for the following ones.
void TBrushPaletteFrame::TipReadyMessageHandler(uintptr_t wParam, intptr_t lParam)
{
    if (wParam != TipReadyWParam || lParam != TipReadyLParam || IsPlaybackActive())
        return;
    if (!m_TipPreview) {
        m_PreviewBitmap = QImage(BrushPreviewImage->size(), QImage::Format_BGR888);
        m_PreviewBitmap.fill(palette().color(QPalette::Button));
        m_TipPreview = true;
    }
    // A missing paint core and a tip without an image are thrown to the handler below like any
    // other failure, so all of them end with the plain background and not with an old or
    // half-drawn tip.
    try {
        if (PaintCore == nullptr)
            throw std::runtime_error("no paint core");
        // Holding the shared pointer keeps this tip alive while it is drawn, even if a newer one
        // takes its place in the meantime.
        const std::shared_ptr<const TCVBrushTip> tip = PaintCore->SharedTip().Acquire();
        std::vector<uint8_t> coverage;
        TFGETipImage image;
        if (!TipCoverageImage(*tip, coverage, image))
            throw std::runtime_error("no tip");
        PaintImageCentredInBitmap(m_PreviewBitmap, image);
    } catch (...) {
        FillPreviewBackground(m_PreviewBitmap);
    }
    BrushPreviewImage->setPixmap(QPixmap::fromImage(m_PreviewBitmap));
}

// ---- Shortcut commands

void TBrushPaletteFrame::BrushSizeStep(int32_t delta)
{
    // Steps the size edit of the active tool: tool 0 uses this palette's own edit, eraser and
    // stamp use theirs in the tool properties, and other tools are ignored. A greyed edit is
    // treated like a missing one, so the shortcut cannot change a size that the current brush does
    // not offer.
    if (ToolBusy())
        return;
    const int32_t tool = ToolManager != nullptr ? ToolManager->ActiveIndex() : -1;
    TCVSpinEditEx* edit = nullptr;
    if (tool == 0) {
        edit = BrshSizeEdit->isEnabledTo(this) ? BrshSizeEdit : nullptr;
    } else if (tool == EraserToolIndex || tool == StampToolIndex) {
        if (BrushPaletteHooks.ToolPropertiesEdit)
            edit = BrushPaletteHooks.ToolPropertiesEdit(tool == EraserToolIndex ? QStringLiteral("EraserSizeEdit")
                                                                                : QStringLiteral("StampSizeEdit"));
        if (edit != nullptr && !edit->isEnabledTo(edit->window()))
            edit = nullptr;
    } else {
        return;
    }
    if (BrushLibrary != nullptr)
        Run(BrushLibrary->UpdateBrushCursor);
    if (edit != nullptr)
        edit->SetValue(edit->Value() + delta);
}

// Opacity has no value edit in this palette, so the three tools are served by edits in the tool
// properties, and without that hook nothing can be done. The names chosen here are the keys by
// which the hook finds those edits. Other tools are ignored.
void TBrushPaletteFrame::BrushOpacityStep(int32_t delta)
{
    if (ToolBusy() || !BrushPaletteHooks.ToolPropertiesEdit)
        return;
    const int32_t tool = ToolManager != nullptr ? ToolManager->ActiveIndex() : -1;
    QString name;
    if (tool == 0)
        name = QStringLiteral("BrushOpacityEdit");
    else if (tool == EraserToolIndex)
        name = QStringLiteral("EraserOpacityEdit");
    else if (tool == StampToolIndex)
        name = QStringLiteral("StampOpacityEdit");
    else
        return;
    TCVSpinEditEx* edit = BrushPaletteHooks.ToolPropertiesEdit(name);
    if (edit != nullptr && edit->isEnabledTo(edit->window()))
        edit->SetValue(edit->Value() + delta);
}

// ---- Per-pen brush memory

void TBrushPaletteFrame::StorePenBrush(TCVWinTabCursorItem& item)
{
    // Keeps the brush as two list positions in the item of the pen that leaves. RestorePenBrush
    // reads them when that pen comes back.
    if (BrushLibrary == nullptr)
        return;
    item.BrushCategory = BrushLibrary->CategoryIndex();
    item.BrushVariant = BrushLibrary->GetActiveVariantIndex();
}

// Brings back the brush a pen had when it last left. A position below 0 means that nothing was
// kept: a drawing pen then goes on with the present brush, while an eraser goes to
// SelectDefaultBrush. Nothing is switched while a tool works, so a running stroke keeps its brush.
void TBrushPaletteFrame::RestorePenBrush(TCVWinTabCursorItem& item)
{
    if (m_Lock > 0 || ToolBusy() || BrushLibrary == nullptr)
        return;
    Run(BrushLibrary->UpdateBrushCursor);
    const bool remembered = item.BrushCategory >= 0 && item.BrushVariant >= 0;
    if (TCVWinTabCursorManager::IsEraser(item)) {
        if (remembered)
            BrushLibrary->SelectBrush(item.BrushCategory, item.BrushVariant, false);
        else
            BrushLibrary->SelectDefaultBrush(1);
    } else if (remembered) {
        BrushLibrary->SelectBrush(item.BrushCategory, item.BrushVariant, false);
    }
}

// ---- Creation by the palette manager

void CreateBrushPaletteFrame(TCVPaletteManager& manager)
{
    // The global is set before AfterConstruction, so that code run by it can already reach the
    // palette. Until release() the unique_ptr owns the frame: if AfterConstruction throws, the
    // frame is deleted and its destructor clears the global again.
    auto frame = std::make_unique<TBrushPaletteFrame>();
    BrushPaletteFrame = frame.get();
    frame->AfterConstruction();
    manager.RegisterFrame(frame.release());
}

// Only forgets the pointer; the frame itself is not deleted here. The shortcut commands do nothing
// from then on.
void ClearBrushPaletteFrameReference()
{
    BrushPaletteFrame = nullptr;
}

// ---- Menus

namespace {

// One line of a menu table. A null Handler makes a separator, and its Caption is then not used.
struct TMenuItemEntry
{
    const char* Name;
    const char* Caption;
    void (TBrushPaletteFrame::*Handler)();
};

// Builds a menu owned by the frame from its table. The names set here are the keys for MenuItem,
// so a name changed in a table has to be changed in the code that enables the entry too.
QMenu* BuildMenu(TBrushPaletteFrame* frame, const char* name, std::initializer_list<TMenuItemEntry> items)
{
    auto* menu = new QMenu(frame);
    menu->setObjectName(QString::fromLatin1(name));
    for (const TMenuItemEntry& entry : items) {
        QAction* action = nullptr;
        if (entry.Handler == nullptr) {
            action = menu->addSeparator();
        } else {
            action = menu->addAction(QString::fromUtf8(entry.Caption));
            // The handler is copied into the lambda, because the table exists only during this
            // call. The frame is the context object, so the connection ends with it.
            QObject::connect(action, &QAction::triggered, frame, [frame, handler = entry.Handler] { (frame->*handler)(); });
        }
        action->setObjectName(QString::fromLatin1(entry.Name));
    }
    return menu;
}

// The dial of the gradient picker: its centre and ring.
constexpr int32_t DialCentre = 47;
// The ring starts at 39 px from the centre and ends before 47. The knob is drawn at radius 40 and
// therefore sits near its inner edge.
constexpr int32_t DialInnerRadius = 39;
constexpr int32_t DialOuterRadius = 47;

// Compares squared distances, so no root is needed. Point (90, 47) is 43 px from the centre: 1849
// lies between 1521 and 2209, so it is on the ring. Point (86, 47) gives exactly 1521 and still
// counts, (94, 47) gives 2209 and does not.
bool InsideDialRing(int32_t x, int32_t y)
{
    const int32_t d = (x - DialCentre) * (x - DialCentre) + (y - DialCentre) * (y - DialCentre);
    return d < DialOuterRadius * DialOuterRadius && !(d < DialInnerRadius * DialInnerRadius);
}

// A picture that cannot be loaded is replaced by a plain one of the fallback size, so the caller
// has an image to draw in either case. The formats differ: ARGB32 keeps the artwork's
// transparency, the RGB888 replacement is opaque.
QImage LoadArtwork(const QString& path, const QSize& fallback)
{
    QImage image(path);
    if (!image.isNull())
        return image.convertToFormat(QImage::Format_ARGB32);
    image = QImage(fallback, QImage::Format_RGB888);
    FillPreviewBackground(image);
    return image;
}

void FrameBitmap(QImage& bitmap)
{
    QPainter painter(&bitmap);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // Width and height less 1, because a one-pixel pen draws the right and bottom lines at x +
    // width and y + height, which would otherwise fall outside the image.
    painter.drawRect(0, 0, bitmap.width() - 1, bitmap.height() - 1);
}

} // namespace

// The way back from a stored gradient type to its button, by searching GlyphGradientTypes. A type
// without a button gives -1, and SyncGradientKind then leaves the buttons as they are.
int32_t GlyphOfGradientType(uint8_t type)
{
    for (size_t glyph = 0; glyph < GlyphGradientTypes.size(); ++glyph)
        if (GlyphGradientTypes[glyph] == type)
            return int32_t(glyph);
    return -1;
}

// Draws the library's active gradient with a grey frame. Without an active gradient, and after an
// error has been shown, control falls through to the last line, so the buffer is filled in those
// cases as well.
void DrawActiveGradientPreview(QImage& buffer)
{
    try {
        TCVGradientItem* active = GradientLibrary != nullptr ? GradientLibrary->GetActiveItem() : nullptr;
        if (active != nullptr && GradientLibrary->GetCount() > 0) {
            // Type 0 is passed here and not the item's own type; the dial preview passes
            // active->GradientType instead.
            RenderGradientToBitmap(buffer, active, 0, false, false);
            FrameBitmap(buffer);
            return;
        }
    } catch (...) {
        PresetShowCommandError();
    }
    FillPreviewBackground(buffer);
}

// Builds the menus from tables, hands the pickers theirs and connects the enabling code to
// aboutToShow, so that entries are judged at the moment a menu opens. The paper picker gets no
// menu here. Commands that appear in two menus have two names, such as MenuVariantAsCommand and
// MenuVariantAsCommand2, because the name is the look-up key.
void TBrushPaletteFrame::CreateMenus()
{
    using F = TBrushPaletteFrame;
    BrushPopupMenu = BuildMenu(this, "BrushPopupMenu",
                               {{"MenuCaptureBrush", "Bildteil aufnehmen...", &F::MenuCaptureBrushClick},
                                {"MenuSeperator7", "", nullptr},
                                {"MenuSaveBrushVariant", "Variante speichern...", &F::MenuSaveBrushVariantClick},
                                {"MenuSetBrushVariant", "Variante ersetzen", &F::MenuSetBrushVariantClick},
                                {"MenuDeleteBrushVariant", "Variante löschen", &F::MenuDeleteBrushVariantClick},
                                {"MenuSeperator8", "", nullptr},
                                {"MenuRestoreBrushVariant", "Variante wiederherstellen", &F::MenuRestoreBrushVariantClick},
                                {"MenuRestoreAllBrushVariants", "Alle Varianten wiederherstellen",
                                 &F::MenuRestoreAllBrushVariantsClick},
                                {"MenuResetImpasto", "Relief-Beleuchtung zurücksetzen", &F::MenuResetImpastoClick},
                                {"MenuSeperator9", "", nullptr},
                                {"MenuBrushPresetManager", "Vorgaben verwalten...", &F::MenuBrushPresetManagerClick},
                                {"MenuEditBrush", "Variante bearbeiten...", &F::MenuEditBrushClick},
                                {"MenuSeperator10", "", nullptr},
                                {"MenuVariantAsCommand", "Zu eigener Palette hinzufügen...", &F::MenuVariantAsCommandClick}});
    BrushTypeSelectorPopupMenu =
        BuildMenu(this, "BrushTypeSelectorPopupMenu",
                  {{"MenuRenameBrushCategory", "Kategorie umbenennen...", &F::MenuRenameBrushCategoryClick},
                   {"MenuDeleteBrushCategory", "Kategorie löschen", &F::MenuDeleteBrushCategoryClick},
                   {"MenuSeperator15", "", nullptr},
                   {"MenuBrushCategoryPresetManager", "Vorgaben verwalten...", &F::MenuBrushCategoryPresetManagerClick}});
    BrushVariantSelectorPopupMenu =
        BuildMenu(this, "BrushVariantSelectorPopupMenu",
                  {{"MenuSaveBrushVariant2", "Variante speichern...", &F::MenuSaveBrushVariant2Click},
                   {"MenuSeperator16", "", nullptr},
                   {"MenuDeleteBrushVariant2", "Variante löschen", &F::MenuDeleteBrushVariant2Click},
                   {"MenuRenameBrushVariant", "Variante umbenennen...", &F::MenuRenameBrushVariantClick},
                   {"MenuSeperator17", "", nullptr},
                   {"MenuBrushVariantPresetManager", "Vorgaben verwalten...", &F::MenuBrushVariantPresetManagerClick},
                   {"MenuSeperator18", "", nullptr},
                   {"MenuImportBrushVariant", "Importieren...", &F::MenuImportBrushVariantClick},
                   {"MenuExportBrushVariant", "Exportieren...", &F::MenuExportBrushVariantClick},
                   {"MenuVariantAsCommand2", "Zu eigener Palette hinzufügen...", &F::MenuVariantAsCommandClick}});
    CapturedSelectorPopupMenu =
        BuildMenu(this, "CapturedSelectorPopupMenu",
                  {{"MenuCaptureCaptured", "Bildteil aufnehmen...", &F::MenuCaptureCapturedClick},
                   {"MenuEditCaptured", "Als Bild öffnen", &F::MenuEditCapturedClick},
                   {"MenuGenerateCaptured", "Bildteil erzeugen...", &F::MenuGenerateCapturedClick},
                   {"MenuSeperator20", "", nullptr},
                   {"MenuRenameCaptured", "Umbenennen...", &F::MenuRenameCapturedClick},
                   {"MenuDeleteCaptured", "Löschen", &F::MenuDeleteCapturedClick},
                   {"MenuSeperator21", "", nullptr},
                   {"MenuCapturedPresetManager", "Vorgaben verwalten...", &F::MenuCapturedPresetManagerClick},
                   {"MenuImportCaptured", "Importieren...", &F::MenuImportCapturedClick}});
    ImagestampSelectorPopupMenu =
        BuildMenu(this, "ImagestampSelectorPopupMenu",
                  {{"MenuCaptureImagestamp", "Bildstempel aufnehmen...", &F::MenuCaptureImagestampClick},
                   {"MenuEditImagestamp", "Als Bild öffnen", &F::MenuEditImagestampClick},
                   {"MenuSeperator22", "", nullptr},
                   {"MenuRenameImagestamp", "Umbenennen...", &F::MenuRenameImagestampClick},
                   {"MenuDeleteImagestamp", "Löschen", &F::MenuDeleteImagestampClick},
                   {"MenuSeperator23", "", nullptr},
                   {"MenuImagestampPresetManager", "Vorgaben verwalten...", &F::MenuImagestampPresetManagerClick},
                   {"MenuImportImagestamp", "Importieren...", &F::MenuImportImagestampClick}});
    GradientSelectorPopupMenu =
        BuildMenu(this, "GradientSelectorPopupMenu",
                  {{"MenuCaptureGradient", "Verlauf aufnehmen...", &F::MenuCaptureGradientClick},
                   {"MenuMapGradient", "Verlauf anwenden", &F::MenuMapGradientClick},
                   {"MenuEditGradient", "Verlauf bearbeiten...", &F::MenuEditGradientClick},
                   {"MenuSaveGradient", "Verlauf speichern...", &F::MenuSaveGradientClick},
                   {"MenuSeperator24", "", nullptr},
                   {"MenuRenameGradient", "Umbenennen...", &F::MenuRenameGradientClick},
                   {"MenuDeleteGradient", "Löschen", &F::MenuDeleteGradientClick},
                   {"MenuSeperator25", "", nullptr},
                   {"MenuGradientPresetManager", "Vorgaben verwalten...", &F::MenuGradientPresetManagerClick},
                   {"MenuImportGradient", "Importieren...", &F::MenuImportGradientClick}});
    SetPaletteMenu(BrushPopupMenu);
    // Each picker opens its menu from the round button in its pop-up.
    const std::pair<TCVCustomResourceBtn*, QMenu*> pickerMenus[] = {
        {BrushTypeSelector, BrushTypeSelectorPopupMenu},   {BrushVariantSelector, BrushVariantSelectorPopupMenu},
        {CapturedSelector, CapturedSelectorPopupMenu},     {ImagestampSelector, ImagestampSelectorPopupMenu},
        {GradientSelector, GradientSelectorPopupMenu}};
    for (const auto& [picker, menu] : pickerMenus) {
        picker->SetPopupMenu(menu);
        picker->SetMenuButton(true);
    }
    connect(BrushPopupMenu, &QMenu::aboutToShow, this, [this] { BrushPopupMenuPopup(); });
    connect(BrushVariantSelectorPopupMenu, &QMenu::aboutToShow, this, [this] { BrushVariantSelectorPopupMenuPopup(); });
    connect(CapturedSelectorPopupMenu, &QMenu::aboutToShow, this, [this] { CapturedSelectorPopupMenuPopup(); });
    connect(ImagestampSelectorPopupMenu, &QMenu::aboutToShow, this, [this] { ImagestampSelectorPopupMenuPopup(); });
    connect(GradientSelectorPopupMenu, &QMenu::aboutToShow, this, [this] { GradientSelectorPopupMenuPopup(); });
}

// Searches the frame's children at all depths, which includes the actions owned by its menus. An
// unknown name gives nullptr, and the callers use the result directly, so the names have to match
// those in CreateMenus.
QAction* TBrushPaletteFrame::MenuItem(const QString& name) const
{
    return findChild<QAction*>(name);
}

// Closes the pop-up of each picker and of its child button, as either of them may be the one the
// command was started from. Commands call it before they open a dialog.
void TBrushPaletteFrame::ClosePickers(std::initializer_list<TCVCustomResourceBtn*> pickers)
{
    for (TCVCustomResourceBtn* picker : pickers) {
        picker->ClosePopup(this);
        if (TCVCustomResourceBtn* child = picker->ChildResourceBtn())
            child->ClosePopup(this);
    }
}

void TBrushPaletteFrame::CloseBrushPickers()
{
    ClosePickers({BrushTypeSelector, BrushVariantSelector});
}

// ---- Brush variant and category commands

void TBrushPaletteFrame::BrushPopupMenuPopup()
{
    // All entries follow the busy state first; then the capture entry gets its own stricter test,
    // a document with a selection. While a tool works the second test is left out, so it cannot
    // switch the entry on again.
    const bool busy = ToolBusy();
    for (QAction* action : BrushPopupMenu->actions())
        action->setEnabled(!busy);
    if (!busy) {
        const TPresetDocument document = ActivePresetDocument();
        MenuItem(QStringLiteral("MenuCaptureBrush"))->setEnabled(document && HasSelection(document.Context));
    }
}

void TBrushPaletteFrame::BrushVariantSelectorPopupMenuPopup()
{
}

void TBrushPaletteFrame::MenuSaveBrushVariantClick()
{
    MenuSaveBrushVariant2Click();
}

// Asks for a name, refuses one the category already has, and saves the active variant under it.
// Each return leaves the library unchanged. After saving, the library is reloaded first and the
// new variant looked up by name, because its index is not known before that.
void TBrushPaletteFrame::MenuSaveBrushVariant2Click()
{
    RunBracketed([this] {
        CloseBrushPickers();
        if (BrushLibrary == nullptr)
            return;
        QString name = TranslateText(QStringLiteral("Neue Variante"));
        if (!PresetAskName(TranslateText(QStringLiteral("Variante speichern")), name))
            return;
        const int32_t category = BrushLibrary->CategoryIndex();
        if (BrushLibrary->IndexOfVariant(category, name) != -1) {
            PresetWarning(TranslateText(QStringLiteral("Eine Variante mit diesem Namen ist schon vorhanden.\rBitte "
                                                       "wählen Sie einen anderen Namen für diese Variante.")));
            return;
        }
        RunWithWaitCursor([&] {
            // The name is judged first, so SaveVariantAs is not called with one that is not
            // acceptable; both failures end in the same message.
            if (IsAcceptableName(name)
                && BrushLibrary->SaveVariantAs(category, BrushLibrary->GetActiveVariantIndex(), name)) {
                BrushLibrary->Reload(false);
                BrushLibrary->SelectBrush(category, BrushLibrary->IndexOfVariant(category, name), true);
                ShowVariant();
            } else {
                PresetError(FormatMessageText(
                    TranslateText(QStringLiteral("Variante \"%s\" kann nicht erstellt werden.")), {name}));
            }
        });
    });
}

// Overwrites the active variant with its present settings once the user agrees. The lists are not
// rebuilt, since no name or position changes.
void TBrushPaletteFrame::MenuSetBrushVariantClick()
{
    RunBracketed([] {
        if (BrushLibrary == nullptr
            || !PresetAsk(TranslateText(QStringLiteral("Möchten Sie die bestehende Variante ersetzen?"))))
            return;
        RunWithWaitCursor([] {
            if (!BrushLibrary->SaveVariant(BrushLibrary->CategoryIndex(), BrushLibrary->GetActiveVariantIndex()))
                PresetError(TranslateText(QStringLiteral("Die Variante kann nicht erstellt werden.")));
        });
    });
}

void TBrushPaletteFrame::MenuDeleteBrushVariantClick()
{
    MenuDeleteBrushVariant2Click();
}

void TBrushPaletteFrame::MenuDeleteBrushVariant2Click()
{
    CloseBrushPickers();
    if (BrushLibrary != nullptr)
        DeleteBrushVariant(BrushLibrary->CategoryIndex(), BrushLibrary->GetActiveVariantIndex());
}

// Takes the position as arguments, so it does not depend on which variant is active. The question
// comes before the wait cursor, and the list is rebuilt only after the library reports success.
void TBrushPaletteFrame::DeleteBrushVariant(int32_t category, int32_t variant)
{
    RunBracketed([&] {
        const TCVBrushTypeItem* item = BrushLibrary != nullptr ? BrushLibrary->GetCategory(category) : nullptr;
        // The last variant of a category stays, silently.
        if (item == nullptr || item->Variants.size() <= 1)
            return;
        // Read before the deletion, since afterwards the same index names another variant or none.
        const QString name = BrushLibrary->GetVariantName(category, variant);
        if (!PresetAsk(FormatMessageText(TranslateText(QStringLiteral("Möchten Sie die Variante \"%s\" löschen?")),
                                         {TCVBrushLibrary::GetVariantDisplayName(name)})))
            return;
        RunWithWaitCursor([&] {
            if (BrushLibrary->DeleteVariant(category, variant)) {
                RebuildBrushLists();
                // Moves to the variant before the deleted one: after deleting 3 that is 2, after
                // deleting 0 it is the new 0. If another category is active, its choice is left
                // alone.
                if (category == BrushLibrary->CategoryIndex())
                    BrushLibrary->SelectVariant(std::max(variant - 1, 0));
            } else {
                PresetError(FormatMessageText(
                    TranslateText(QStringLiteral("Variante \"%s\" kann nicht gelöscht werden.")), {name}));
            }
        });
    });
}

void TBrushPaletteFrame::MenuRestoreBrushVariantClick()
{
    RunBracketed([this] {
        if (BrushLibrary == nullptr)
            return;
        RunWithWaitCursor([this] {
            // The library renews the record behind the rows, so the rows have to be loaded again
            // and the brush applied here; otherwise the palette would go on showing the discarded
            // values.
            BrushLibrary->ReloadVariant(BrushLibrary->CategoryIndex(), BrushLibrary->GetActiveVariantIndex());
            LoadFromBrushSettings();
            BrushLibrary->ApplyBrush(0);
        });
    });
}

void TBrushPaletteFrame::MenuRestoreAllBrushVariantsClick()
{
    RunBracketed([this] {
        if (BrushLibrary == nullptr
            || !PresetAsk(TranslateText(QStringLiteral("Sollen alle zwischengespeicherten Varianten gelöscht\rwerden und "
                                                       "der Originalzustand der Varianten\rwiederhergestellt werden?"))))
            return;
        RunWithWaitCursor([this] {
            // Concerns all variants, but only the current one has rows to refresh and a brush to
            // apply.
            BrushLibrary->ReloadAllVariants();
            LoadFromBrushSettings();
            BrushLibrary->ApplyBrush(0);
        });
    });
}

void TBrushPaletteFrame::MenuRenameBrushVariantClick()
{
    CloseBrushPickers();
    if (BrushLibrary != nullptr)
        RenameBrushVariant(BrushLibrary->CategoryIndex(), BrushLibrary->GetActiveVariantIndex());
}

// The dialog starts with the display name, and a name the category already has is refused before
// anything is changed. On failure the message reads the name from the library, where the old one
// still stands.
void TBrushPaletteFrame::RenameBrushVariant(int32_t category, int32_t variant)
{
    RunBracketed([&] {
        if (BrushLibrary == nullptr || BrushLibrary->GetVariant(category, variant) == nullptr)
            return;
        QString name = TCVBrushLibrary::GetVariantDisplayName(BrushLibrary->GetVariantName(category, variant));
        if (!PresetAskName(TranslateText(QStringLiteral("Variante umbenennen")), name))
            return;
        // Letter case is ignored: a change of case alone is refused too.
        if (BrushLibrary->IndexOfVariant(category, name) != -1) {
            PresetWarning(TranslateText(QStringLiteral("Eine Variante mit diesem Namen ist schon vorhanden.\rBitte "
                                                       "wählen Sie einen anderen Namen für diese Variante.")));
            return;
        }
        RunWithWaitCursor([&] {
            if (IsAcceptableName(name) && BrushLibrary->RenameVariant(category, variant, name)) {
                RebuildBrushLists();
                // RebuildBrushLists fills the pickers but does not set the variant label, so the
                // label is changed here when the renamed variant's category is the one on show.
                if (category == BrushLibrary->CategoryIndex())
                    BrushVariantNameLab->setText(TCVBrushLibrary::GetVariantDisplayName(name));
            } else {
                PresetError(FormatMessageText(
                    TranslateText(QStringLiteral("Variante \"%s\" kann nicht umbenannt werden.")),
                    {BrushLibrary->GetVariantName(category, variant)}));
            }
        });
    });
}

void TBrushPaletteFrame::MenuRenameBrushCategoryClick()
{
    CloseBrushPickers();
    if (BrushLibrary != nullptr)
        RenameBrushCategory(BrushLibrary->CategoryIndex());
}

void TBrushPaletteFrame::RenameBrushCategory(int32_t category)
{
    RunBracketed([&] {
        if (BrushLibrary == nullptr || BrushLibrary->GetCategory(category) == nullptr)
            return;
        // Both forms of the name are needed: the stored one for the error message, the display
        // form as the text the user edits.
        const QString folder = BrushLibrary->GetCategoryName(category);
        QString name = TCVBrushLibrary::GetCategoryDisplayName(folder);
        if (!PresetAskName(TranslateText(QStringLiteral("Kategorie umbenennen")), name))
            return;
        if (BrushLibrary->IndexOfCategory(name, true) != -1) {
            PresetWarning(TranslateText(QStringLiteral("Eine Kategorie mit diesem Namen ist schon vorhanden.\rBitte "
                                                       "wählen Sie einen anderen Namen für diese Kategorie.")));
            return;
        }
        RunWithWaitCursor([&] {
            if (IsAcceptableName(name) && BrushLibrary->RenameCategory(category, name))
                RebuildBrushLists();
            else
                PresetError(FormatMessageText(
                    TranslateText(QStringLiteral("Kategorie \"%s\" kann nicht umbenannt werden.")), {folder}));
        });
    });
}

void TBrushPaletteFrame::MenuDeleteBrushCategoryClick()
{
    CloseBrushPickers();
    if (BrushLibrary != nullptr)
        DeleteBrushCategory(BrushLibrary->CategoryIndex());
}

// Works like DeleteBrushVariant one level higher. The question is asked before the wait cursor is
// set, and a refusal leaves everything as it was.
void TBrushPaletteFrame::DeleteBrushCategory(int32_t category)
{
    RunBracketed([&] {
        // The last category stays, silently.
        if (BrushLibrary == nullptr || BrushLibrary->GetCategoryCount() <= 1
            || BrushLibrary->GetCategory(category) == nullptr)
            return;
        const QString name = TCVBrushLibrary::GetCategoryDisplayName(BrushLibrary->GetCategoryName(category));
        if (!PresetAsk(FormatMessageText(TranslateText(QStringLiteral("Möchten Sie die Kategorie \"%s\" löschen?")),
                                         {name})))
            return;
        RunWithWaitCursor([&] {
            if (BrushLibrary->DeleteCategory(category)) {
                RebuildBrushLists();
                // Selects without asking which category was active, unlike the variant case:
                // deleting 4 selects 3, deleting 0 selects the new 0.
                BrushLibrary->SelectCategory(std::max(category - 1, 0));
            } else {
                PresetError(FormatMessageText(
                    TranslateText(QStringLiteral("Kategorie \"%s\" kann nicht gelöscht werden.")), {name}));
            }
        });
    });
}

void TBrushPaletteFrame::MenuImportBrushVariantClick()
{
    RunBracketed([this] {
        CloseBrushPickers();
        QString fileName;
        if (BrushLibrary == nullptr || !PresetFileDialog(false, QStringLiteral("BrushImportDialog"), fileName))
            return;
        Run(PresetCommandServices.ProcessMessages);
        QStringList added;
        // A return inside this lambda leaves only the lambda, so ShowImportResult below also runs
        // after a failed import, with whatever the list then holds.
        RunWithWaitCursor([&] {
            if (!ImportBrushFile(fileName, &added))
                return;
            // Names are kept instead of indexes, because a reload with new variants may move both.
            // The indexes are looked up again from the names, so the user stays on the same brush
            // after the import.
            const QString folder = BrushLibrary->GetCategoryName(BrushLibrary->CategoryIndex());
            const QString variant =
                BrushLibrary->GetVariantName(BrushLibrary->CategoryIndex(), BrushLibrary->GetActiveVariantIndex());
            BrushLibrary->Reload(false);
            const int32_t category = BrushLibrary->IndexOfCategory(folder, false);
            BrushLibrary->SelectBrush(category, BrushLibrary->IndexOfVariant(category, variant), true);
            ShowVariant();
            // A package may bring captured tips.
            if (CapturedLibrary != nullptr) {
                const TCVPresetItem* tip = CapturedLibrary->GetActiveItemRecord();
                const QString tipName = tip != nullptr ? tip->Name : QString();
                CapturedLibrary->Reload();
                CapturedLibrary->SetActiveIndex(CapturedLibrary->IndexOfName(tipName));
            }
        });
        ShowImportResult(added);
    });
}

void TBrushPaletteFrame::MenuExportBrushVariantClick()
{
    CloseBrushPickers();
    if (BrushLibrary != nullptr)
        ExportBrushVariants(BrushLibrary->CategoryIndex(), BrushLibrary->GetActiveVariantIndex());
}

void TBrushPaletteFrame::ExportBrushVariants(int32_t category, int32_t variant)
{
    RunBracketed([&] {
        QString fileName;
        if (!PresetFileDialog(true, QStringLiteral("BrushExportDialog"), fileName))
            return;
        // Lets waiting events run after the file dialog, before the export keeps this thread busy
        // under the wait cursor.
        Run(PresetCommandServices.ProcessMessages);
        RunWithWaitCursor([&] { ExportBrushPackage(fileName, category, variant); });
    });
}

void TBrushPaletteFrame::MenuEditBrushClick()
{
    RunBracketed([this] {
        bool allow = true;
        // Asked here and not left to the menu's enabled state, since the command can also be
        // reached by a double click on the preview.
        DefaultAllowEditHandler(this, allow);
        if (allow)
            Run(PresetCommandServices.EditBrushVariant, window());
    });
}

void TBrushPaletteFrame::MenuVariantAsCommandClick()
{
    RunBracketed([this] {
        CloseBrushPickers();
        const bool closing = BrushPaletteHooks.ApplicationClosing && BrushPaletteHooks.ApplicationClosing();
        if (!ToolBusy() && !closing)
            Run(PresetCommandServices.AddVariantToCustomPalette, window());
    });
}

void TBrushPaletteFrame::MenuBrushPresetManagerClick()
{
    ShowPresetManager(1);
}

void TBrushPaletteFrame::MenuBrushCategoryPresetManagerClick()
{
    CloseBrushPickers();
    ShowPresetManager(1);
}

void TBrushPaletteFrame::MenuBrushVariantPresetManagerClick()
{
    CloseBrushPickers();
    ShowPresetManager(1);
}

// The lighting panel does the reset; this menu entry only forwards to it and does nothing while no
// panel exists.
void TBrushPaletteFrame::MenuResetImpastoClick()
{
    if (BrushImpastoLightingPanel != nullptr)
        BrushImpastoLightingPanel->MenuResetImpastoClick();
}

// The number goes to the manager form as it is. The commands here pass 1 for brushes, 3 for image
// stamps, 4 for captured tips and 5 for gradients.
void TBrushPaletteFrame::ShowPresetManager(int32_t kind)
{
    RunBracketed([kind] { Run(PresetCommandServices.ShowPresetManagerForm, kind); });
}

// ---- Resource pickers

void TBrushPaletteFrame::SetupResourcePickers()
{
    struct TPicker
    {
        TCVCustomResourceBtn* Picker;
        const char* Height;
        TCVGenericPresetLibrary* Library;
    };
    // One table for the four pickers whose pictures come straight from a preset library. The
    // library pointers are read when this runs, so a library has to exist by then for its pictures
    // to be used. The key is the one under which CVPaletteFrameDestroy saves the height.
    const TPicker pickers[] = {{ChildPaperSelector, "BrushPaperPopupHeight", PaperLibrary},
                               {CapturedSelector, "BrushCapturedPopupHeight", CapturedLibrary},
                               {ImagestampSelector, "BrushImagestampPopupHeight", ImageStampLibrary},
                               {GradientSelector, "BrushGradientPopupHeight", GradientLibrary}};
    for (const TPicker& p : pickers) {
        p.Picker->SetListViewCursor(Qt::OpenHandCursor);
        if (p.Library != nullptr)
            p.Picker->SetListImageList(&p.Library->PreviewImages());
        if (PreferencesManager != nullptr)
            p.Picker->SetPopupHeight(PreferencesManager->ReadInteger(PalettesWindowSection, QString::fromLatin1(p.Height),
                                                                     p.Picker->PopupHeight()));
    }
    // The paper button shows a tiled piece of the current paper instead of a picture from the
    // list, hence its own drawing code.
    ChildPaperSelector->SetCustomPreviewDraw(true);
    ChildPaperSelector->OnCustomDrawPreview = [this](TCVCustomResourceBtn*, QImage& buffer) {
        ChildPaperSelectorCustomDrawPreview(buffer);
    };
    ChildPaperSelector->OnHidePanel = [this](QObject*) { ChildPaperSelectorHidePanel(); };
    CapturedSelector->OnHidePanel = [this](QObject*) { CapturedSelectorHidePanel(); };
    ImagestampSelector->OnHidePanel = [this](QObject*) { ImagestampSelectorHidePanel(); };
    // The gradient library follows a selection at once and not only when the pop-up closes,
    // because the kind buttons and the dial in the same pop-up work on the library's active
    // gradient.
    GradientSelector->OnSelectItem = [this](QObject*) { GradientSelectorSelectItem(); };
    GradientSelector->OnShowPanel = [this](QObject*) { GradientSelectorShowPanel(); };
    GradientSelector->OnDrawPreview = [this](QObject*, QImage& buffer) { GradientSelectorDrawPreview(buffer); };
    GradientSelector->OnWorkingBtnChange = [this](QObject*, int32_t glyph) { GradientSelectorWorkingBtnChange(glyph); };
    GradientSelector->OnWorkingBigPreviewUpdate = [this](QObject*, QImage& buffer) {
        GradientSelectorWorkingBigPreviewUpdate(buffer);
    };
    GradientSelector->OnWorkingSmallPreviewUpdate = [this](QObject*, QImage& buffer) {
        GradientSelectorWorkingSmallPreviewUpdate(buffer);
    };
    GradientSelector->OnWorkingBigPreviewMouseDown = [this](QObject*, QMouseEvent* event) {
        GradientSelectorWorkingBigPreviewMouseDown(event->position().toPoint().x(), event->position().toPoint().y());
    };
    GradientSelector->OnWorkingBigPreviewMouseMove = [this](QObject*, QMouseEvent* event) {
        GradientSelectorWorkingBigPreviewMouseMove(event->position().toPoint().x(), event->position().toPoint().y());
    };
    GradientSelector->OnWorkingBigPreviewMouseUp = [this](QObject*, QMouseEvent* event) {
        GradientSelectorWorkingBigPreviewMouseUp(event->position().toPoint().x(), event->position().toPoint().y());
    };
}

// Hooks each library that exists and then fills its picker by hand, since a library that is
// already loaded has no reason to report a change. OnChange refills the list; OnActiveItemChange
// only moves the selection.
void TBrushPaletteFrame::HookPresetLibraries()
{
    if (CapturedLibrary != nullptr) {
        CapturedLibrary->OnChange = [this](TCVGenericPresetLibrary*) { FillCapturedList(); };
        CapturedLibrary->OnActiveItemChange = [this](TCVGenericPresetLibrary*) { SyncCapturedPicker(); };
        FillCapturedList();
    }
    if (ImageStampLibrary != nullptr) {
        ImageStampLibrary->OnChange = [this](TCVGenericPresetLibrary*) { FillImagestampList(); };
        ImageStampLibrary->OnActiveItemChange = [this](TCVGenericPresetLibrary*) { SyncImagestampPicker(); };
        FillImagestampList();
    }
    if (GradientLibrary != nullptr) {
        GradientLibrary->OnChange = [this](TCVGenericPresetLibrary*) { FillGradientList(); };
        GradientLibrary->OnActiveItemChange = [this](TCVGenericPresetLibrary*) { SyncGradientPicker(); };
        FillGradientList();
    }
}

// If another frame has become the program-wide palette, the handlers now in the libraries are
// taken to be that frame's and are left in place. A null reference does not stop the clean-up, so
// it also works after ClearBrushPaletteFrameReference.
void TBrushPaletteFrame::UnhookPresetLibraries()
{
    if (BrushPaletteFrame != nullptr && BrushPaletteFrame != this)
        return;
    for (TCVGenericPresetLibrary* library : std::initializer_list<TCVGenericPresetLibrary*> {
             CapturedLibrary, ImageStampLibrary, GradientLibrary}) {
        if (library != nullptr) {
            library->OnChange = nullptr;
            library->OnActiveItemChange = nullptr;
        }
    }
}

namespace {

QStringList PresetNames(const TCVGenericPresetLibrary& library)
{
    QStringList names;
    for (int32_t i = 0; i < library.GetCount(); ++i)
        names.append(library.GetItem(i)->Name);
    return names;
}

void FillPicker(TCVCustomResourceBtn* picker, const TCVGenericPresetLibrary& library)
{
    picker->SetItems(PresetNames(library));
    const int32_t active = library.GetActiveIndex();
    // A library without an active item still shows entry 0 in the picker; the library's own state
    // is not changed.
    picker->SetActiveItem(active >= 0 ? active : 0);
}

} // namespace

void TBrushPaletteFrame::FillCapturedList()
{
    if (CapturedLibrary != nullptr)
        FillPicker(CapturedSelector, *CapturedLibrary);
}

// Follows the library's active tip in the picker and its child, then stores that tip in the brush
// record. As the load also selects a tip through the library, this handler runs in both
// directions.
void TBrushPaletteFrame::SyncCapturedPicker()
{
    if (CapturedLibrary == nullptr)
        return;
    CapturedSelector->SetActiveItem(CapturedLibrary->GetActiveIndex());
    CapturedSelector->SyncChildButton();
    // The brush follows the picked tip.
    if (TCVBrushSettings* r = Record())
        r->Captured = int32_t(CapturedLibrary->GetItemId(CapturedLibrary->GetActiveIndex()));
}

void TBrushPaletteFrame::FillImagestampList()
{
    if (ImageStampLibrary != nullptr)
        FillPicker(ImagestampSelector, *ImageStampLibrary);
}

void TBrushPaletteFrame::SyncImagestampPicker()
{
    if (ImageStampLibrary == nullptr)
        return;
    ImagestampSelector->SetActiveItem(ImageStampLibrary->GetActiveIndex());
    ImagestampSelector->SyncChildButton();
}

// The child button gets the very items and selection the main picker has just received, so the two
// cannot differ. The bracket tells the tool properties that the change is not an edit.
void TBrushPaletteFrame::FillGradientList()
{
    if (GradientLibrary == nullptr)
        return;
    Run(BrushPaletteHooks.ToolPropertiesBeginUpdate);
    FillPicker(GradientSelector, *GradientLibrary);
    if (TCVCustomResourceBtn* child = GradientSelector->ChildResourceBtn()) {
        child->SetItems(GradientSelector->Items());
        child->SetActiveItem(GradientSelector->ActiveItem());
    }
    Run(BrushPaletteHooks.ToolPropertiesEndUpdate);
}

// Brings picker, child, dial angle and kind button into line with the library's active gradient.
// Without an active gradient the angle is shown as 0. It is also called directly after the
// gradient editor has stored its result.
void TBrushPaletteFrame::SyncGradientPicker()
{
    if (GradientLibrary == nullptr)
        return;
    GradientSelector->SetActiveItem(GradientLibrary->GetActiveIndex());
    GradientSelector->SyncChildButton();
    const TCVGradientItem* active = GradientLibrary->GetActiveItem();
    GradientSelector->SetWorkingAngle(active != nullptr ? active->Angle : 0);
    SyncGradientKind();
}

// An empty list or a paper buffer without content means there is nothing to choose from, so the
// library keeps its active paper.
void TBrushPaletteFrame::ChildPaperSelectorHidePanel()
{
    if (PaperLibrary != nullptr && PaperLibrary->GetCount() > 0 && !PaperLibrary->GetPaperBuffer().IsEmpty())
        PaperLibrary->SetActiveIndex(ChildPaperSelector->ActiveItem());
}

// Both a missing paper and an error end at the plain background in the last line, so the button
// does not show leftovers of an earlier drawing.
void TBrushPaletteFrame::ChildPaperSelectorCustomDrawPreview(QImage& buffer)
{
    try {
        if (ToolPaletteFrame != nullptr && PaperLibrary != nullptr && !PaperLibrary->GetPaperBuffer().IsEmpty()) {
            TToolPaletteFrame::DrawPaperTiled(buffer, buffer.rect());
            return;
        }
    } catch (...) {
        PresetShowCommandError();
    }
    FillPreviewBackground(buffer);
}

void TBrushPaletteFrame::CapturedSelectorHidePanel()
{
    if (CapturedLibrary == nullptr || CapturedLibrary->GetCount() == 0)
        return;
    CapturedLibrary->SetActiveIndex(CapturedSelector->ActiveItem());
    // The new tip matters at once only if the current brush is of the Captured category. For other
    // brushes the choice is kept, without applying the brush again.
    if (BrushLibrary != nullptr && IsCurrentBrushCategory("Captured"))
        BrushLibrary->ApplyBrush(0);
}

// Needs items and a loaded sheet before it changes anything. As with captured tips, the brush is
// applied again only when its category uses the stamp.
void TBrushPaletteFrame::ImagestampSelectorHidePanel()
{
    if (ImageStampLibrary == nullptr || ImageStampLibrary->GetCount() == 0
        || ImageStampLibrary->GetSheetBuffer().Pixels.empty())
        return;
    ImageStampLibrary->SetActiveIndex(ImagestampSelector->ActiveItem());
    if (BrushLibrary != nullptr && IsCurrentBrushCategory("ImageStamp"))
        BrushLibrary->ApplyBrush(0);
}

void TBrushPaletteFrame::GradientSelectorSelectItem()
{
    if (GradientLibrary != nullptr && GradientLibrary->GetCount() > 0)
        GradientLibrary->SetActiveIndex(GradientSelector->ActiveItem());
}

// ---- Menu opening

namespace {

// Layer kind 0 is the bitmap layer. The document is tested first, because its context must not be
// used when none is open.
bool ActiveLayerIsBitmap(const TPresetDocument& document)
{
    return document && GetLayerKind(document.Context, GetActiveLayerIndex(document.Context)) == 0;
}

} // namespace

// Capturing needs three things: an open document, a selection and a bitmap layer. The tests are
// joined with && in this order, so the selection is asked only for a document that exists.
void TBrushPaletteFrame::CapturedSelectorPopupMenuPopup()
{
    const TPresetDocument document = ActivePresetDocument();
    MenuItem(QStringLiteral("MenuCaptureCaptured"))
        ->setEnabled(document && HasSelection(document.Context) && ActiveLayerIsBitmap(document));
}

void TBrushPaletteFrame::ImagestampSelectorPopupMenuPopup()
{
    const TPresetDocument document = ActivePresetDocument();
    bool enabled = document && HasSelection(document.Context) && ActiveLayerIsBitmap(document);
    // An image stamp needs more than a captured tip: the layer's bitmap has to be in RGBA format.
    // The layer and its bitmap are tested for null first, and the work is skipped if the general
    // conditions already fail.
    if (enabled) {
        const TCVLayer* layer = GetActiveLayer(document.Context);
        enabled = layer != nullptr && layer->Bitmap() != nullptr && layer->Bitmap()->Format() == pfRGBA;
    }
    MenuItem(QStringLiteral("MenuCaptureImagestamp"))->setEnabled(enabled);
}

// The two document commands differ: capturing a gradient needs a selection, applying one needs
// only an active bitmap layer.
void TBrushPaletteFrame::GradientSelectorPopupMenuPopup()
{
    const TPresetDocument document = ActivePresetDocument();
    MenuItem(QStringLiteral("MenuCaptureGradient"))
        ->setEnabled(document && HasSelection(document.Context) && ActiveLayerIsBitmap(document));
    MenuItem(QStringLiteral("MenuMapGradient"))
        ->setEnabled(document && GetActiveLayer(document.Context) != nullptr && ActiveLayerIsBitmap(document));
    // Without an active gradient there is nothing to edit.
    MenuItem(QStringLiteral("MenuEditGradient"))
        ->setEnabled(GradientLibrary != nullptr && GradientLibrary->GetActiveItem() != nullptr);
}

// ---- Gradient previews, kind and dial

void TBrushPaletteFrame::GradientSelectorDrawPreview(QImage& buffer)
{
    DrawActiveGradientPreview(buffer);
}

void TBrushPaletteFrame::GradientSelectorWorkingSmallPreviewUpdate(QImage& buffer)
{
    GradientSelectorDrawPreview(buffer);
}

// Shows the active gradient's type on the kind buttons of the pop-up and, through the hook, in the
// tool properties. An unknown type changes neither of them. With no gradients at all it returns
// before the previews are touched.
void TBrushPaletteFrame::SyncGradientKind()
{
    if (GradientLibrary == nullptr || GradientLibrary->GetCount() == 0)
        return;
    // The previews are off while the kind is set and are switched on again at the end, so the
    // change does not redraw them from a half-updated state.
    GradientSelector->SetWorkingPreviewsEnabled(false);
    const TCVGradientItem* active = GradientLibrary->GetActiveItem();
    const int32_t glyph = active != nullptr ? GlyphOfGradientType(active->GradientType) : -1;
    if (glyph >= 0) {
        GradientSelector->SetWorkingKind(glyph);
        Run(BrushPaletteHooks.SetGradientKindButton, glyph);
    }
    GradientSelector->SetWorkingPreviewsEnabled(true);
}

// The active gradient may have changed while the pop-up was closed, so its kind is read again each
// time the panel opens.
void TBrushPaletteFrame::GradientSelectorShowPanel()
{
    try {
        SyncGradientKind();
    } catch (...) {
        PresetShowCommandError();
    }
}

// Changes the type directly in the library's active item. The glyph is checked against the table
// first, as it is used as an index into it.
void TBrushPaletteFrame::GradientSelectorWorkingBtnChange(int32_t glyph)
{
    try {
        TCVGradientItem* active = GradientLibrary != nullptr ? GradientLibrary->GetActiveItem() : nullptr;
        if (active == nullptr || glyph < 0 || glyph >= int32_t(GlyphGradientTypes.size()))
            return;
        active->GradientType = GlyphGradientTypes[size_t(glyph)];
        // Writing the field raises no event by itself, so the library's handler is called by hand
        // to let the pickers follow. SyncGradientKind runs afterwards in any case, even if no
        // handler is set.
        Run(GradientLibrary->OnActiveItemChange, GradientLibrary);
        SyncGradientKind();
    } catch (...) {
        PresetShowCommandError();
    }
}

// Draws the dial in layers: button colour, ring artwork, knob at the gradient's angle, and the
// gradient itself in the middle. Without an active gradient the knob stands at angle 0 and the
// middle stays empty. An error leaves a plain background.
void TBrushPaletteFrame::GradientSelectorWorkingBigPreviewUpdate(QImage& buffer)
{
    try {
        const int32_t cx = buffer.width() / 2;
        const int32_t cy = buffer.height() / 2;
        // A new image of the same size in a known format, filled completely, so no knob from an
        // earlier angle remains while the dial is dragged.
        buffer = QImage(buffer.size(), QImage::Format_RGB888);
        buffer.fill(palette().color(QPalette::Button));
        const QImage dial = LoadArtwork(QStringLiteral(":/controls/118.png"), QSize(98, 96));
        DrawBitmapBlended(-1, -1, dial, buffer, 255);
        TCVGradientItem* active = GradientLibrary != nullptr ? GradientLibrary->GetActiveItem() : nullptr;
        const double a = double(active != nullptr ? active->Angle : 0) * std::numbers::pi / 180.0;
        // The knob's centre lies 40 px from the middle of the buffer. Angle 0 gives (cx + 40, cy).
        // Angle 90 gives (cx, cy + 40), which is below the middle because y grows downwards, so
        // angles grow clockwise. The 6 px subtracted below centre the 12 px knob on that point.
        const int32_t x = int32_t(std::nearbyint(40.0 * std::cos(a) + cx));
        const int32_t y = int32_t(std::nearbyint(40.0 * std::sin(a) + cy));
        const QImage knob = LoadArtwork(QStringLiteral(":/controls/117.png"), QSize(12, 12));
        DrawBitmapBlended(x - 6, y - 6, knob, buffer, 255);
        if (active != nullptr) {
            // The 51 by 50 picture at (22, 19) fits inside the ring: its farthest corner pixel,
            // (22, 19), is 25 and 28 px from the dial's centre, and 625 + 784 = 1409 is less than
            // the inner limit of 1521.
            QImage gradient(51, 50, QImage::Format_RGB888);
            RenderGradientToBitmap(gradient, active, active->GradientType, true, false);
            FrameBitmap(gradient);
            QPainter painter(&buffer);
            painter.drawImage(22, 19, gradient);
        }
    } catch (...) {
        FillPreviewBackground(buffer);
        PresetShowCommandError();
    }
}

// A drag starts only with a press on the ring and only when there are gradients. A press elsewhere
// clears the flag, so the moves that follow change nothing.
void TBrushPaletteFrame::GradientSelectorWorkingBigPreviewMouseDown(int32_t x, int32_t y)
{
    m_GradientDrag = GradientLibrary != nullptr && GradientLibrary->GetCount() > 0 && InsideDialRing(x, y);
}

// While dragging, the angle follows the direction from the dial's centre to the pointer, even when
// the pointer has left the ring, because only the flag is tested. The angle is rounded to whole
// degrees and written into the library's active gradient. If no angle can be found, the old one
// stays.
void TBrushPaletteFrame::GradientSelectorWorkingBigPreviewMouseMove(int32_t x, int32_t y)
{
    if (m_GradientDrag) {
        float angle = 0.0f;
        TCVGradientItem* active = GradientLibrary != nullptr ? GradientLibrary->GetActiveItem() : nullptr;
        if (active != nullptr && FastAngleOfVector(x - DialCentre, y - DialCentre, angle)) {
            active->Angle = int32_t(std::nearbyint(angle));
            GradientSelector->UpdateWorkingPreviews(true, false, false);
            GradientSelector->SetWorkingAngle(active->Angle);
        }
    }
    // Done with and without a drag, so the hand cursor shows where the ring can be grabbed.
    if (TCVWorkingImage* big = GradientSelector->PopupBigPreview())
        big->setCursor(InsideDialRing(x, y) ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

// The last position is taken as a final move before the drag ends; the flag has to be cleared
// after it, since the move handler tests it.
void TBrushPaletteFrame::GradientSelectorWorkingBigPreviewMouseUp(int32_t x, int32_t y)
{
    if (m_GradientDrag)
        GradientSelectorWorkingBigPreviewMouseMove(x, y);
    m_GradientDrag = false;
}

// ---- Preset commands

void TBrushPaletteFrame::MenuCaptureBrushClick()
{
    MenuCaptureCapturedClick();
}

// The pattern of the preset commands: close the picker's pop-up, then let the shared routine do
// the work for this kind of preset.
void TBrushPaletteFrame::MenuCaptureCapturedClick()
{
    RunBracketed([this] {
        ClosePickers({CapturedSelector});
        CapturePreset(pckCaptured);
    });
}

void TBrushPaletteFrame::MenuEditCapturedClick()
{
    RunBracketed([this] {
        ClosePickers({CapturedSelector});
        OpenPresetAsDocument(pckCaptured);
    });
}

// Opens the generator form and adds its tip to the library if the user accepts. The new tip is
// selected by the form's name after a reload, because its position in the list is not known
// before. If it cannot be added, the library is neither reloaded nor changed in its selection.
void TBrushPaletteFrame::MenuGenerateCapturedClick()
{
    RunBracketed([this] {
        ClosePickers({CapturedSelector});
        TGenerateCapturedForm form(window());
        if (form.exec() != QDialog::Accepted || CapturedLibrary == nullptr)
            return;
        RunWithWaitCursor([&] {
            QString name;
            form.GetTipName(name);
            if (form.AddToLibrary()) {
                CapturedLibrary->Reload();
                CapturedLibrary->SetActiveIndex(CapturedLibrary->IndexOfName(name));
            } else {
                PresetError(TranslateText(QStringLiteral("Die Vorgabe kann nicht erstellt werden.")));
            }
        });
    });
}

// The menu commands for renaming and deleting act on the active item and only pass its index on;
// RenameCaptured and DeleteCaptured do the rest and accept any index.
void TBrushPaletteFrame::MenuRenameCapturedClick()
{
    if (CapturedLibrary != nullptr)
        RenameCaptured(CapturedLibrary->GetActiveIndex());
}

void TBrushPaletteFrame::MenuDeleteCapturedClick()
{
    if (CapturedLibrary != nullptr)
        DeleteCaptured(CapturedLibrary->GetActiveIndex());
}

void TBrushPaletteFrame::MenuCapturedPresetManagerClick()
{
    ClosePickers({CapturedSelector});
    ShowPresetManager(4);
}

void TBrushPaletteFrame::MenuImportCapturedClick()
{
    RunBracketed([this] {
        ClosePickers({CapturedSelector});
        ImportPreset(pckCaptured);
    });
}

void TBrushPaletteFrame::MenuCaptureImagestampClick()
{
    RunBracketed([this] {
        ClosePickers({ImagestampSelector});
        CapturePreset(pckImageStamp);
    });
}

void TBrushPaletteFrame::MenuEditImagestampClick()
{
    RunBracketed([this] {
        ClosePickers({ImagestampSelector});
        OpenPresetAsDocument(pckImageStamp);
    });
}

void TBrushPaletteFrame::MenuRenameImagestampClick()
{
    if (ImageStampLibrary != nullptr)
        RenameImagestamp(ImageStampLibrary->GetActiveIndex());
}

void TBrushPaletteFrame::MenuDeleteImagestampClick()
{
    if (ImageStampLibrary != nullptr)
        DeleteImagestamp(ImageStampLibrary->GetActiveIndex());
}

void TBrushPaletteFrame::MenuImagestampPresetManagerClick()
{
    ClosePickers({ImagestampSelector});
    ShowPresetManager(3);
}

void TBrushPaletteFrame::MenuImportImagestampClick()
{
    RunBracketed([this] {
        ClosePickers({ImagestampSelector});
        ImportPreset(pckImageStamp);
    });
}

void TBrushPaletteFrame::MenuCaptureGradientClick()
{
    RunBracketed([this] {
        ClosePickers({GradientSelector});
        CapturePreset(pckGradient);
    });
}

// Asks for a free tool and an open document itself, because the menu tests only the document and
// its layer when it opens.
void TBrushPaletteFrame::MenuMapGradientClick()
{
    RunBracketed([this] {
        ClosePickers({GradientSelector});
        const TPresetDocument document = ActivePresetDocument();
        if (ToolBusy() || !document)
            return;
        ApplyGradientToLayer(GetActiveLayerIndex(document.Context));
    });
}

// The form takes its gradient from the library and writes it back only after the user accepts.
// Without a gradient to load the form is not shown, and a cancelled form leaves the library as it
// was.
void TBrushPaletteFrame::MenuEditGradientClick()
{
    RunBracketed([this] {
        ClosePickers({GradientSelector});
        TGradientEditorForm form(window());
        if (!form.LoadFromLibrary())
            return;
        if (form.exec() != QDialog::Accepted)
            return;
        form.StoreToLibrary();
        // Called by hand so that the picker, the angle and the kind button show the stored
        // gradient in any case.
        SyncGradientPicker();
    });
}

void TBrushPaletteFrame::MenuSaveGradientClick()
{
    RunBracketed([this] {
        ClosePickers({GradientSelector});
        SavePreset(pckGradient);
    });
}

void TBrushPaletteFrame::MenuRenameGradientClick()
{
    if (GradientLibrary != nullptr)
        RenameGradient(GradientLibrary->GetActiveIndex());
}

void TBrushPaletteFrame::MenuDeleteGradientClick()
{
    if (GradientLibrary != nullptr)
        DeleteGradient(GradientLibrary->GetActiveIndex());
}

void TBrushPaletteFrame::MenuGradientPresetManagerClick()
{
    ClosePickers({GradientSelector});
    ShowPresetManager(5);
}

void TBrushPaletteFrame::MenuImportGradientClick()
{
    RunBracketed([this] {
        ClosePickers({GradientSelector});
        ImportPreset(pckGradient);
    });
}

// The index is captured by value. The last argument of RenamePreset is the step that lists the
// names again, so the picker shows the new one; the other two kinds pass their own fill method.
void TBrushPaletteFrame::RenameCaptured(int32_t index)
{
    RunBracketed([this, index] {
        ClosePickers({CapturedSelector});
        RenamePreset(pckCaptured, index, [this] { FillCapturedList(); });
    });
}

void TBrushPaletteFrame::RenameImagestamp(int32_t index)
{
    RunBracketed([this, index] {
        ClosePickers({ImagestampSelector});
        RenamePreset(pckImageStamp, index, [this] { FillImagestampList(); });
    });
}

void TBrushPaletteFrame::RenameGradient(int32_t index)
{
    RunBracketed([this, index] {
        ClosePickers({GradientSelector});
        RenamePreset(pckGradient, index, [this] { FillGradientList(); });
    });
}

// Unlike renaming, deleting passes no refill step. The pickers are refreshed through the OnChange
// handler set in HookPresetLibraries when the library reports the change.
void TBrushPaletteFrame::DeleteCaptured(int32_t index)
{
    RunBracketed([this, index] {
        ClosePickers({CapturedSelector});
        DeletePreset(pckCaptured, index);
    });
}

void TBrushPaletteFrame::DeleteImagestamp(int32_t index)
{
    RunBracketed([this, index] {
        ClosePickers({ImagestampSelector});
        DeletePreset(pckImageStamp, index);
    });
}

void TBrushPaletteFrame::DeleteGradient(int32_t index)
{
    RunBracketed([this, index] {
        ClosePickers({GradientSelector});
        DeletePreset(pckGradient, index);
    });
}

// Calls the shared routine for captured tips directly, without closing pickers or using the
// bracket of MenuEditCapturedClick; ReplayNewPresetB does the same for image stamps.
void TBrushPaletteFrame::ReplayNewPresetA()
{
    OpenPresetAsDocument(pckCaptured);
}

void TBrushPaletteFrame::ReplayNewPresetB()
{
    OpenPresetAsDocument(pckImageStamp);
}

// Takes the layer from the caller, where MenuMapGradientClick uses the active layer, and leaves
// out that command's test for a busy tool.
void TBrushPaletteFrame::ReplayApplyGradient(int32_t layerIndex)
{
    ApplyGradientToLayer(layerIndex);
}
