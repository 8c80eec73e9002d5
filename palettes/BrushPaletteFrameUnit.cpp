#include "palettes/BrushPaletteFrameUnit.h"

#include "CVControls/CVCustomizeBevel.h"
#include "CVControls/CVGradientSelectorBtn.h"
#include "CVControls/CVInvertBox.h"
#include "CVControls/CVMiniResourceBtn.h"
#include "CVControls/CVResourceBtn.h"
#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVSpinEditEx.h"
#include "CVControls/CVTabSet2.h"
#include "engine/FGE_Utils.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "paintcore/PaintCore.h"
#include "palettes/BrushPaletteFrameHelper.h"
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
#include <QPainter>
#include <QStackedWidget>
#include <QThread>

#include <algorithm>
#include <memory>
#include <stdexcept>

const std::array<const char*, BrushSettingGroupCount> BrushSettingGroupNames = {
    "Size",     "MinSize", "Opacity", "Grain",   "Resat",         "Bleed",          "Jitter",
    "Flow",     "Hardness", "Profile", "Shape",  "Angle",         "Feature",        "Look",
    "Spacing",  "Continous", "Impasto", "Method", "Submethod",    "CloneSettings",  "PluginSettings",
    "ColorVariation", "ImageStamp", "AntiAlias", "HairyBrushBristle", "Dryout"};

TBrushPaletteHooks BrushPaletteHooks;
TBrushPaletteFrame* BrushPaletteFrame = nullptr;

bool BrushGroupEnabled(int32_t bit, uint32_t categoryMask, uint32_t effectiveMask)
{
    const uint32_t flag = 1u << bit;
    if (bit == BrushGroupCloneSettings)
        return (effectiveMask & flag) != 0;
    return (categoryMask & flag) != 0 && (effectiveMask & flag) != 0;
}

void CurrentBrushCapabilityMasks(uint32_t& categoryMask, uint32_t& effectiveMask)
{
    categoryMask = 0;
    effectiveMask = 0;
    if (PaintCore == nullptr || PaintCore->Category == nullptr)
        return;
    categoryMask = PaintCore->Category->GetCapabilities();
    effectiveMask = categoryMask;
    // The methods of our paint core derive their mask from the category's,
    // so they are asked with it (asked with 0 they would answer 0 and grey
    // every row).
    if ((categoryMask & (1u << BrushGroupMethod)) != 0)
        effectiveMask = PaintCore->Method != nullptr ? PaintCore->Method->GetCapabilities(categoryMask) : 0;
}

namespace {

const QString PalettesWindowSection = QStringLiteral("PalettesWindow");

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

QLabel* MakeLab(QWidget* parent, const QString& name, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(x, y + 3);
    label->adjustSize();
    return label;
}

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
    CreateComponents();
    ConnectHandlers();
    OnCreate = [this](QObject*) { CVPaletteFrameCreate(); };
}

TBrushPaletteFrame::~TBrushPaletteFrame()
{
    CVPaletteFrameDestroy();
    if (BrushPaletteFrame == this)
        BrushPaletteFrame = nullptr;
}

void TBrushPaletteFrame::CreateComponents()
{
    resize(200, 452);
    BrushTypeSelector = new TCVResourceBtn(this);
    BrushTypeSelector->setObjectName(QStringLiteral("BrushTypeSelector"));
    BrushTypeSelector->setGeometry(6, 6, 90, 42);
    BrushVariantSelector = new TCVResourceBtn(this);
    BrushVariantSelector->setObjectName(QStringLiteral("BrushVariantSelector"));
    BrushVariantSelector->setGeometry(100, 6, 94, 42);
    BrushTypeNameLab = new QLabel(this);
    BrushTypeNameLab->setObjectName(QStringLiteral("BrushTypeNameLab"));
    BrushTypeNameLab->setGeometry(6, 50, 90, 16);
    BrushTypeNameLab->setTextFormat(Qt::PlainText);
    BrushVariantNameLab = new QLabel(this);
    BrushVariantNameLab->setObjectName(QStringLiteral("BrushVariantNameLab"));
    BrushVariantNameLab->setGeometry(100, 50, 94, 16);
    BrushVariantNameLab->setTextFormat(Qt::PlainText);
    BrushNameSeperatorPanel = new QFrame(this);
    BrushNameSeperatorPanel->setObjectName(QStringLiteral("BrushNameSeperatorPanel"));
    static_cast<QFrame*>(BrushNameSeperatorPanel)->setFrameShape(QFrame::HLine);
    static_cast<QFrame*>(BrushNameSeperatorPanel)->setFrameShadow(QFrame::Sunken);
    BrushNameSeperatorPanel->setGeometry(6, 68, 188, 2);

    BrushPreviewImage = new QLabel(this);
    BrushPreviewImage->setObjectName(QStringLiteral("BrushPreviewImage"));
    BrushPreviewImage->setGeometry(6, 74, 66, 66);
    BrushPreviewImage->setAlignment(Qt::AlignCenter);
    BrushPreviewImage->installEventFilter(this);

    BrushCategoryBox = MakeCombo(this, QStringLiteral("BrushCategoryBox"), QRect(78, 74, 116, 21));
    BrshMethodBox = MakeCombo(this, QStringLiteral("BrshMethodBox"), QRect(78, 97, 90, 21));
    BrshSubmethodBox = MakeCombo(this, QStringLiteral("BrshSubmethodBox"), QRect(78, 120, 90, 21));
    BrshCloneSettingsBtn = new TCVSpeedButton(this);
    BrshCloneSettingsBtn->setObjectName(QStringLiteral("BrshCloneSettingsBtn"));
    BrshCloneSettingsBtn->setGeometry(172, 97, 22, 21);
    BrshCloneSettingsBtn->setText(QStringLiteral("…"));
    BrshCloneSettingsBtn->setToolTip(QStringLiteral("Kloneinstellungen"));
    BrshPluginSettingsBtn = new TCVSpeedButton(this);
    BrshPluginSettingsBtn->setObjectName(QStringLiteral("BrshPluginSettingsBtn"));
    BrshPluginSettingsBtn->setGeometry(172, 120, 22, 21);
    BrshPluginSettingsBtn->setText(QStringLiteral("…"));
    BrshPluginSettingsBtn->setToolTip(QStringLiteral("Plug-in-Einstellungen"));

    SettingsTabSet = new TCVTabSet2(this);
    SettingsTabSet->setObjectName(QStringLiteral("SettingsTabSet"));
    SettingsTabSet->setGeometry(6, 146, 188, 22);
    SettingsTabSet->SetCloseTab(false);
    SettingsTabSet->SetShowScroller(false);
    SettingsTabSet->SetEdgeWidth(4);
    for (const char* caption : {"Form", "Stift", "Farbe", "Relief"})
        SettingsTabSet->AddTab(QString::fromUtf8(caption), -1, 0);
    SettingsFrame = new TCVCustomizeBevel(this);
    SettingsFrame->setObjectName(QStringLiteral("SettingsFrame"));
    SettingsFrame->setGeometry(6, 168, 188, 278);
    SettingsFrame->SetCustomDraw(true);
    SettingsNotebook = new QStackedWidget(this);
    SettingsNotebook->setObjectName(QStringLiteral("SettingsNotebook"));
    SettingsNotebook->setGeometry(7, 169, 186, 276);
    std::array<QWidget*, 4> pages {};
    for (size_t i = 0; i < pages.size(); ++i) {
        pages[i] = new QWidget(SettingsNotebook);
        pages[i]->setObjectName(QStringLiteral("SettingsPage%1").arg(i + 1));
        SettingsNotebook->addWidget(pages[i]);
    }

    // The tip page.
    QWidget* page = pages[0];
    MakeLab(page, QStringLiteral("BrshSizeLab"), QStringLiteral("Größe:"), 6, 6);
    BrshSizeEdit = MakeEdit(page, QStringLiteral("BrshSizeEdit"), 100, 6, 1, MaxBrushSize);
    MakeLab(page, QStringLiteral("BrshMinSizeLab"), QStringLiteral("Min. Größe:"), 6, 30);
    BrshMinSizeEdit = MakeEdit(page, QStringLiteral("BrshMinSizeEdit"), 100, 30, 0, 100);
    MakeLab(page, QStringLiteral("BrshSpacingLab"), QStringLiteral("Abstand:"), 6, 54);
    BrshSpacingEdit = MakeEdit(page, QStringLiteral("BrshSpacingEdit"), 100, 54, 1, 100);
    MakeLab(page, QStringLiteral("BrshFeatureLab"), QStringLiteral("Merkmal:"), 6, 78);
    BrshFeatureEdit = MakeEdit(page, QStringLiteral("BrshFeatureEdit"), 100, 78, 1, 100);
    MakeLab(page, QStringLiteral("BrshProfileLab"), QStringLiteral("Profil:"), 6, 104);
    BrshProfileSelector = new TCVMiniResourceBtn(page);
    BrshProfileSelector->setObjectName(QStringLiteral("BrshProfileSelector"));
    BrshProfileSelector->setGeometry(100, 102, 80, 24);
    BrshContinousBox = new QCheckBox(QStringLiteral("Durchgehend"), page);
    BrshContinousBox->setObjectName(QStringLiteral("BrshContinousBox"));
    BrshContinousBox->setGeometry(6, 134, 146, 20);
    BrshContinousImage = new QLabel(page);
    BrshContinousImage->setObjectName(QStringLiteral("BrshContinousImage"));
    BrshContinousImage->setGeometry(156, 136, 24, 16);
    BrshContinousImage->setPixmap(StrokeImage(true));
    BrshContinousImage->installEventFilter(this);
    BrshAntiAliasBox = new QCheckBox(QStringLiteral("Kantenglättung"), page);
    BrshAntiAliasBox->setObjectName(QStringLiteral("BrshAntiAliasBox"));
    BrshAntiAliasBox->setGeometry(6, 158, 146, 20);
    BrshAntiAliasImage = new QLabel(page);
    BrshAntiAliasImage->setObjectName(QStringLiteral("BrshAntiAliasImage"));
    BrshAntiAliasImage->setGeometry(156, 160, 24, 16);
    BrshAntiAliasImage->setPixmap(EdgeImage());
    BrshAntiAliasImage->installEventFilter(this);
    MakeLab(page, QStringLiteral("CapturedSelectorLab"), QStringLiteral("Bildteil:"), 6, 190);
    CapturedSelector = new TCVResourceBtn(page);
    CapturedSelector->setObjectName(QStringLiteral("CapturedSelector"));
    CapturedSelector->setGeometry(100, 186, 80, 40);
    MakeLab(page, QStringLiteral("ImagestampSelectorLab"), QStringLiteral("Bildstempel:"), 6, 234);
    ImagestampSelector = new TCVResourceBtn(page);
    ImagestampSelector->setObjectName(QStringLiteral("ImagestampSelector"));
    ImagestampSelector->setGeometry(100, 230, 80, 40);

    // The input-controller page.
    page = pages[1];
    for (size_t i = 0; i < ControllerFields.size(); ++i) {
        const QString base = QStringLiteral("Brsh") + QString::fromLatin1(ControllerFields[i].Name) + "Controller";
        const int y = 6 + int(i) * 26;
        TControllerRow& row = ControllerRows[i];
        row.Name = ControllerFields[i].Name;
        row.Label = MakeLab(page, base + "Lab", QString::fromUtf8(ControllerFields[i].Caption), 6, y);
        row.Button = new TCVMiniResourceBtn(page);
        row.Button->setObjectName(base);
        row.Button->setGeometry(84, y, 74, 22);
        row.InvertBox = new TCVInvertBox(page);
        row.InvertBox->setObjectName(base + "InvertBox");
        row.InvertBox->setGeometry(162, y + 3, 18, 16);
    }
    BrshImpastoControllerLab = ControllerRows[4].Label;
    MakeLab(page, QStringLiteral("ChildPaperSelectorLab"), QStringLiteral("Papier:"), 6, 244);
    ChildPaperSelector = new TCVResourceBtn(page);
    ChildPaperSelector->setObjectName(QStringLiteral("ChildPaperSelector"));
    ChildPaperSelector->setGeometry(84, 238, 96, 32);

    // The colour page.
    page = pages[2];
    BrshColorVariationLab = MakeLab(page, QStringLiteral("BrshColorVariationLab"), QStringLiteral("Variation:"), 6, 6);
    BrshColorVariationBox = MakeCombo(page, QStringLiteral("BrshColorVariationBox"), QRect(74, 6, 106, 21));
    for (const char* item : {"HSL", "RGB", "Farbset", "Verlauf"})
        BrshColorVariationBox->addItem(QString::fromUtf8(item));
    BrshColorVariationLab2 = MakeLab(page, QStringLiteral("BrshColorVariationLab2"), QString(), 6, 34);
    BrshColorVariationAEdit = MakeEdit(page, QStringLiteral("BrshColorVariationAEdit"), 80, 34, 0, 100);
    BrshColorVariationLab3 = MakeLab(page, QStringLiteral("BrshColorVariationLab3"), QString(), 6, 58);
    BrshColorVariationBEdit = MakeEdit(page, QStringLiteral("BrshColorVariationBEdit"), 80, 58, 0, 100);
    BrshColorVariationLab4 = MakeLab(page, QStringLiteral("BrshColorVariationLab4"), QString(), 6, 82);
    BrshColorVariationCEdit = MakeEdit(page, QStringLiteral("BrshColorVariationCEdit"), 80, 82, 0, 100);
    MakeLab(page, QStringLiteral("GradientSelectorLab"), QStringLiteral("Verlauf:"), 6, 114);
    GradientSelector = new TCVGradientSelectorBtn(page);
    GradientSelector->setObjectName(QStringLiteral("GradientSelector"));
    GradientSelector->setGeometry(74, 110, 106, 32);

    // The impasto page.
    page = pages[3];
    BrshImpastoDrawToLab = MakeLab(page, QStringLiteral("BrshImpastoDrawToLab"), QStringLiteral("Malen mit:"), 6, 6);
    BrshImpastoDrawToBox = MakeCombo(page, QStringLiteral("BrshImpastoDrawToBox"), QRect(84, 6, 96, 21));
    for (const char* item : {"Farbe", "Tiefe", "Farbe und Tiefe"})
        BrshImpastoDrawToBox->addItem(QString::fromUtf8(item));
    BrshImpastoMethodLab = MakeLab(page, QStringLiteral("BrshImpastoMethodLab"), QStringLiteral("Methode:"), 6, 32);
    BrshImpastoMethodBox = MakeCombo(page, QStringLiteral("BrshImpastoMethodBox"), QRect(84, 32, 96, 21));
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
    BrshImpastoInvertBox->setGeometry(84, 108, 96, 18);
}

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

void TBrushPaletteFrame::CVPaletteFrameCreate()
{
    TranslateForm(this);
    m_Lock = 0;
    m_TipPreview = false;
    m_GradientDrag = false;
    m_MaskCached = false;
    m_CachedCategoryMask = 0;
    m_CachedMask = 0;
    m_ConfirmEdits = PreferencesManager == nullptr || PreferencesManager->GetPreferences()->ConfirmEdits;

    SettingsTabSet->SetTabBorderColor(TClassColor(0x404040));
    SettingsTabSet->SetBaseLineColor(TClassColor(0x808080));
    SettingsTabSet->SetTabIndex(0);

    auto images = [](const char* name) -> const TCVPresetImageList* {
        return BrushPaletteHooks.ImageList ? BrushPaletteHooks.ImageList(QString::fromLatin1(name)) : nullptr;
    };
    Run(BrushPaletteHooks.SetupChildPickers, *this);
    BrshProfileSelector->SetListImageList(images("BrushProfilePreviewList"));
    BrshProfileSelector->SetListViewCursor(Qt::OpenHandCursor);
    QStringList profiles;
    ListBrushProfileNames(profiles);
    BrshProfileSelector->SetItems(profiles);
    BrshProfileSelector->SetActiveItem(0);
    for (const TControllerRow& row : ControllerRows)
        InitInputControllerButton(*row.Button, images("BrushControllerPreviewList"));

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
    HookLibrary();
    RebuildBrushLists();
    ShowVariant();
    Unlock();
    LoadFromBrushSettings();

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
    BrshColorVariationBox->setFixedWidth(std::max(40, SettingsNotebook->width() - 4 - BrshColorVariationBox->x()));
    PlaceControlRightOfLabel(BrshColorVariationAEdit, BrshColorVariationLab2);
    PlaceControlRightOfLabel(BrshColorVariationBEdit, BrshColorVariationLab3);
    PlaceControlRightOfLabel(BrshColorVariationCEdit, BrshColorVariationLab4);
    SettingsNotebook->setCurrentIndex(0);
    RegisterCommands();
    ArrangeTabOrder(this);
}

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
        PaintCore->Generator->OnBuildDone = [this](TCVPaintCoreBrushGenerator&, uint8_t) { PostTipReady(); };
        m_GeneratorHooked = true;
    }
}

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

void TBrushPaletteFrame::CVPaletteFrameDestroy()
{
    UnhookLibrary();
    if (PreferencesManager == nullptr)
        return;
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

TCVBrushSettings* TBrushPaletteFrame::Record() const
{
    return BrushLibrary != nullptr ? BrushLibrary->CurrentBrush() : nullptr;
}

int32_t TBrushPaletteFrame::RememberedSubmethod(int32_t method) const
{
    return method >= 0 && size_t(method) < m_RememberedSubmethods.size() ? m_RememberedSubmethods[size_t(method)] : 0;
}

void TBrushPaletteFrame::DefaultAllowEditHandler(QObject*, bool& allowEdit)
{
    const bool closing = BrushPaletteHooks.ApplicationClosing && BrushPaletteHooks.ApplicationClosing();
    allowEdit = !ToolBusy() && !closing;
}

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

void TBrushPaletteFrame::ShowCategory()
{
    Lock();
    Run(BrushPaletteHooks.ToolPropertiesBeginUpdate);
    if (BrushLibrary != nullptr && BrushLibrary->GetCategoryCount() > 0) {
        const int32_t i = std::clamp(BrushLibrary->CategoryIndex(), 0, BrushLibrary->GetCategoryCount() - 1);
        BrushTypeSelector->SetActiveItem(i);
        BrushTypeSelector->SyncChildButton();
        BrushTypeNameLab->setText(TCVBrushLibrary::GetCategoryDisplayName(BrushLibrary->GetCategoryName(i)));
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

void TBrushPaletteFrame::ShowVariant()
{
    if (BrushLibrary == nullptr)
        return;
    BrushVariantSelector->SetActiveItem(BrushLibrary->GetActiveVariantIndex());
    BrushVariantSelector->SyncChildButton();
    BrushVariantNameLab->setText(TCVBrushLibrary::GetVariantDisplayName(
        BrushLibrary->GetVariantName(BrushLibrary->CategoryIndex(), BrushLibrary->GetActiveVariantIndex())));
    if (m_Lock == 0) {
        LoadFromBrushSettings();
        BrushLibrary->ApplyBrush(0);
    }
}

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

void TBrushPaletteFrame::BeforeApply(int32_t, bool& allow)
{
    const int32_t tool = ToolManager != nullptr ? ToolManager->ActiveIndex() : -1;
    allow = tool != EraserToolIndex && tool != StampToolIndex;
}

// ---- Record to rows

void TBrushPaletteFrame::LoadFromBrushSettings()
{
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
    SetComboIndex(BrshSubmethodBox, r->Submethod);
    SetComboIndex(BrshColorVariationBox, r->ColorVariation <= 3 ? r->ColorVariation : -1);
    BrshColorVariationAEdit->SetValue(r->ColorRange1);
    BrshColorVariationBEdit->SetValue(r->ColorRange2);
    BrshColorVariationCEdit->SetValue(r->ColorRange3);
    for (size_t i = 0; i < ControllerRows.size(); ++i) {
        const uint8_t source = r->*ControllerFields[i].Source;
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
    SyncEngine();
    if (CapturedLibrary != nullptr) {
        const int32_t index = CapturedLibrary->IndexOfId(uint32_t(r->Captured));
        if (index >= 0)
            CapturedLibrary->SetActiveIndex(index);
    }
    Unlock();
}

void TBrushPaletteFrame::SyncEngine()
{
    TCVBrushSettings* r = Record();
    if (r == nullptr)
        return;
    Lock();
    if (PaintCore != nullptr) {
        PaintCore->SetCategoryIndex(r->BrushType);
        PaintCore->SetMethodIndex(r->Method);
        PaintCore->SetSubmethodIndex(r->Submethod);
    }
    QStringList submethods;
    if (ListMethodSubmethods(r->Method, &submethods)) {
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

void TBrushPaletteFrame::SetWidgetGroupValue(QWidget* widget, bool value)
{
    if (qobject_cast<TCVSpeedButton*>(widget) != nullptr)
        widget->setVisible(value);
    else
        widget->setEnabled(value);
}

void TBrushPaletteFrame::UpdateSettingGroups()
{
    Lock();
    uint32_t a = 0;
    uint32_t d = 0;
    CurrentBrushCapabilityMasks(a, d);
    // The pair is compared: two categories that both hand over to the same
    // method give the same effective mask but may list different groups.
    if (!m_MaskCached || a != m_CachedCategoryMask || d != m_CachedMask) {
        const QList<QWidget*> widgets = findChildren<QWidget*>();
        for (int32_t bit = 0; bit < BrushSettingGroupCount; ++bit) {
            const QString prefix = QStringLiteral("Brsh") + QString::fromLatin1(BrushSettingGroupNames[size_t(bit)]);
            const bool value = BrushGroupEnabled(bit, a, d);
            for (QWidget* widget : widgets)
                if (widget->objectName().startsWith(prefix, Qt::CaseInsensitive))
                    SetWidgetGroupValue(widget, value);
        }
        m_CachedCategoryMask = a;
        m_CachedMask = d;
        m_MaskCached = true;
    }
    UpdateImpastoRowsEnabled();
    if (ColorManager != nullptr && ColorManager->CloneColorMode())
        BrshCloneSettingsBtn->setVisible(true);
    BrshCloneSettingsBtn->setEnabled(BrshMethodBox->isEnabledTo(this));
    BrshPluginSettingsBtn->setEnabled(BrshSubmethodBox->isEnabledTo(this));
    UpdateChildPickersEnabled();
    Unlock();
}

void TBrushPaletteFrame::UpdateChildPickersEnabled()
{
    const bool grain = (m_CachedMask & (1u << BrushGroupGrain)) != 0;
    ChildPaperSelector->setEnabled(grain);
    Run(BrushPaletteHooks.SetToolPaperPickerEnabled, grain);
    ImagestampSelector->setEnabled((m_CachedMask & (1u << BrushGroupImageStamp)) != 0);
    bool captured = false;
    if (const TCVBrushSettings* r = Record(); r != nullptr && PaintCore != nullptr && r->BrushType >= 0
                                              && r->BrushType < PaintCore->GetCategoryCount()) {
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

void TBrushPaletteFrame::ShowCloneSettingsButton(bool cloneColorMode)
{
    bool visible = cloneColorMode;
    if (!visible && PaintCore != nullptr && PaintCore->Method != nullptr) {
        const uint32_t category = PaintCore->Category != nullptr ? PaintCore->Category->GetCapabilities() : 0;
        visible = (PaintCore->Method->GetCapabilities(category) & (1u << BrushGroupCloneSettings)) != 0;
    }
    BrshCloneSettingsBtn->setVisible(visible);
}

void TBrushPaletteFrame::UpdateColorVariationFlag()
{
    const TCVBrushSettings* r = Record();
    if (r == nullptr || ColorManager == nullptr)
        return;
    ColorManager->SetOption(r->ColorVariation == 2 || r->ColorVariation == 3 || r->ColorRange1 != 0
                            || r->ColorRange2 != 0 || r->ColorRange3 != 0);
}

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
    if (r->Method >= 0 && size_t(r->Method) < m_RememberedSubmethods.size())
        m_RememberedSubmethods[size_t(r->Method)] = r->Submethod;
    r->Method = BrshMethodBox->currentIndex();
    r->Submethod = RememberedSubmethod(r->Method);
    if (PaintCore != nullptr)
        PaintCore->SetMethodIndex(r->Method);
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
    if (r->Method >= 0 && size_t(r->Method) < m_RememberedSubmethods.size())
        m_RememberedSubmethods[size_t(r->Method)] = index;
    UpdateSettingGroups();
    Run(BrushPaletteHooks.UpdateBrushOptionStates);
    BrushLibrary->ApplyBrush(0);
}

// ---- Value rows

void TBrushPaletteFrame::SetBrushSize(int32_t value, bool updateEdits)
{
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

void TBrushPaletteFrame::TakeByteEdit(TCVSpinEditEx* edit, uint8_t TCVBrushSettings::*field, bool enterPressed)
{
    // With ConfirmEdits on only Enter takes the value, else every change.
    if (enterPressed != m_ConfirmEdits)
        return;
    if (TCVBrushSettings* r = Record())
        r->*field = uint8_t(std::clamp(edit->Value(), 0, 255));
}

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

void TBrushPaletteFrame::BrshContinousBoxClick()
{
    if (TCVBrushSettings* r = Record())
        r->ContinuousDraw = BrshContinousBox->isChecked() ? 1 : 0;
}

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
    const int32_t index = BrshProfileSelector->ActiveItem();
    r->Profile = uint8_t(index >= 0 && index <= 4 ? index : 4);
    BrushLibrary->ApplyBrush(0);
}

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
    if (index >= 0 && index <= 3) {
        r->ColorVariation = uint8_t(index);
        UpdateColorVariationFlag();
    }
    UpdateColorVariationLabels();
}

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

void TBrushPaletteFrame::BrushPreviewImageDblClick()
{
    Run(BrushPaletteHooks.EditBrushCommand);
}

void TBrushPaletteFrame::SettingsTabSetTabChanged(int32_t oldIndex, int32_t newIndex)
{
    if (oldIndex != newIndex && newIndex >= 0 && newIndex < SettingsNotebook->count())
        SettingsNotebook->setCurrentIndex(newIndex);
}

// ---- Tip preview

void TBrushPaletteFrame::PostTipReady()
{
    if (QThread::currentThread() == thread()) {
        TipReadyMessageHandler(TipReadyWParam, TipReadyLParam);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { TipReadyMessageHandler(TipReadyWParam, TipReadyLParam); }, Qt::QueuedConnection);
}

void TBrushPaletteFrame::TipReadyMessageHandler(uintptr_t wParam, intptr_t lParam)
{
    if (wParam != TipReadyWParam || lParam != TipReadyLParam || IsPlaybackActive())
        return;
    if (!m_TipPreview) {
        m_PreviewBitmap = QImage(BrushPreviewImage->size(), QImage::Format_BGR888);
        m_PreviewBitmap.fill(palette().color(QPalette::Button));
        m_TipPreview = true;
    }
    try {
        if (PaintCore == nullptr)
            throw std::runtime_error("no paint core");
        const std::shared_ptr<const TCVBrushTip> tip = PaintCore->SharedTip().Acquire();
        std::vector<uint8_t> coverage;
        TFGETipImage image;
        image.Width = tip->Width;
        image.Height = tip->Height;
        const size_t count = size_t(std::max(0, tip->Width)) * size_t(std::max(0, tip->Height));
        if (tip->BytesPerPixel == 1 && tip->Pixels.size() >= count) {
            image.Pixels = tip->Pixels.data();
        } else if (tip->BytesPerPixel == 4 && tip->Pixels.size() >= count * 4) {
            // A stamp tip shows its coverage.
            coverage.resize(count);
            for (size_t i = 0; i < count; ++i)
                coverage[i] = tip->Pixels[i * 4 + 3];
            image.Pixels = coverage.data();
        } else {
            throw std::runtime_error("no tip");
        }
        image.Valid = count > 0;
        PaintImageCentredInBitmap(m_PreviewBitmap, image);
    } catch (...) {
        FillPreviewBackground(m_PreviewBitmap);
    }
    BrushPreviewImage->setPixmap(QPixmap::fromImage(m_PreviewBitmap));
}

// ---- Shortcut commands

void TBrushPaletteFrame::BrushSizeStep(int32_t delta)
{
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
    if (BrushLibrary == nullptr)
        return;
    item.BrushCategory = BrushLibrary->CategoryIndex();
    item.BrushVariant = BrushLibrary->GetActiveVariantIndex();
}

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
    auto frame = std::make_unique<TBrushPaletteFrame>();
    BrushPaletteFrame = frame.get();
    frame->AfterConstruction();
    manager.RegisterFrame(frame.release());
}

void ClearBrushPaletteFrameReference()
{
    BrushPaletteFrame = nullptr;
}
