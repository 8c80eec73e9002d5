/*
 * Turns the capability masks of a brush category and its method into shown or enabled states of
 * palette controls, and supplies translated lists and small conversions for the brush editors.
 * BrushCapabilityMasks builds the mask pair; TBrushSettingGroupCache::Apply compares it with the
 * remembered one and, on a change, asks BrushGroupEnabled for each bit and sets the widgets whose
 * object names match. The other functions keep no state of their own.
 */
#include "CVControls/BrushPaletteFrameHelper.h"

#include "CVControls/CVResourceBtn.h"
#include "foundation/LanguageManager.h"
#include "CVControls/CVSpeedButton.h"
#include "engine/FGE_Utils.h"
#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_Types.h"

#include <QWidget>

// The index is the bit number, so the order must agree with the BrushGroup constants: Grain sits
// at 3, Method at 17, CloneSettings at 19. The spelling is matched against widget object names.
const std::array<const char*, BrushSettingGroupCount> BrushSettingGroupNames = {
    "Size",     "MinSize", "Opacity", "Grain",   "Resat",         "Bleed",          "Jitter",
    "Flow",     "Hardness", "Profile", "Shape",  "Angle",         "Feature",        "Look",
    "Spacing",  "Continous", "Impasto", "Method", "Submethod",    "CloneSettings",  "PluginSettings",
    "ColorVariation", "ImageStamp", "AntiAlias", "HairyBrushBristle", "Dryout"};

bool BrushGroupEnabled(int32_t bit, uint32_t categoryMask, uint32_t effectiveMask)
{
    const uint32_t flag = 1u << bit;
    if (bit == BrushGroupCloneSettings)
        return (effectiveMask & flag) != 0;
    // With category mask 0x20008 and effective mask 0x8, bit 3 is on and bit 17 is off.
    return (categoryMask & flag) != 0 && (effectiveMask & flag) != 0;
}

TBrushCapabilityMasks BrushCapabilityMasks(TCVPaintCoreGenericCategory* category, TCVPaintCoreGenericMethod* method)
{
    TBrushCapabilityMasks masks;
    if (category == nullptr)
        return masks;
    masks.Category = category->GetCapabilities();
    masks.Effective = masks.Category;
    // The methods of our paint core derive their mask from the category's,
    // so they are asked with it (asked with 0 they would answer 0 and grey
    // every row).
    if ((masks.Category & (1u << BrushGroupMethod)) != 0)
        masks.Effective = method != nullptr ? method->GetCapabilities(masks.Category) : 0;
    return masks;
}

void TBrushSettingGroupCache::SetWidgetGroupValue(QWidget* widget, bool value)
{
    if (qobject_cast<TCVSpeedButton*>(widget) != nullptr)
        widget->setVisible(value);
    else
        widget->setEnabled(value);
}

// The root is not remembered: the same masks for another root, or for widgets created later, take
// effect only after Reset.
bool TBrushSettingGroupCache::Apply(QWidget* root, const TBrushCapabilityMasks& masks)
{
    // The pair is compared: two categories that both hand over to the same
    // method give the same effective mask but may list different groups.
    if (m_Cached && masks == m_Masks)
        return false;
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (int32_t bit = 0; bit < BrushSettingGroupCount; ++bit) {
        const QString prefix = QStringLiteral("Brsh") + QString::fromLatin1(BrushSettingGroupNames[size_t(bit)]);
        const bool value = BrushGroupEnabled(bit, masks.Category, masks.Effective);
        for (QWidget* widget : widgets)
            if (widget->objectName().startsWith(prefix, Qt::CaseInsensitive))
                SetWidgetGroupValue(widget, value);
    }
    m_Masks = masks;
    m_Cached = true;
    return true;
}

void ListBrushProfileNames(QStringList& list)
{
    list.clear();
    for (const char* name : {"Spitzes Profil", "Mattes Profil", "Lineares Profil", "Aquarellprofil", "1-Pixel-Rand"})
        list.append(TranslateText(QString::fromUtf8(name)));
}

QStringList InputControllerNames()
{
    QStringList list;
    for (const char* name :
         {"Ohne", "Druck", "Zufall", "Richtung", "Sequenz", "Geschwindigkeit", "Steigern", "Schrumpfen"})
        list.append(TranslateText(QString::fromUtf8(name)));
    return list;
}

void InitInputControllerButton(TCVCustomResourceBtn& button, const TCVPresetImageList* images)
{
    button.SetListImageList(images);
    button.SetListViewCursor(Qt::OpenHandCursor);
    button.SetItems(InputControllerNames());
    button.SetActiveItem(0);
}

bool ListMethodSubmethods(int32_t methodIndex, QStringList* list)
{
    // The pointers are tested before GetMethodCount is called, and the list is left untouched on
    // failure.
    if (list == nullptr || PaintCore == nullptr || methodIndex < 0 || methodIndex >= PaintCore->GetMethodCount())
        return false;
    GetSubmethodCaptions(*PaintCore->Methods[static_cast<size_t>(methodIndex)], *list);
    return true;
}

int32_t CloneColorModeToIndex(int32_t value)
{
    return value >= 0 && value <= 2 ? value : 3;
}

bool TipCoverageImage(const TCVBrushTip& tip, std::vector<uint8_t>& storage, TFGETipImage& image)
{
    image = {};
    if (tip.Width <= 0 || tip.Height <= 0)
        return false;
    // Widened before multiplying, so that the product is not formed in 32-bit integers.
    const size_t count = size_t(tip.Width) * size_t(tip.Height);
    if (tip.BytesPerPixel == 1 && tip.Pixels.size() >= count) {
        // The image borrows its pixels: here the tip must outlive it, in the stamp case the
        // storage must.
        image.Pixels = tip.Pixels.data();
    } else if (tip.BytesPerPixel == 4 && tip.Pixels.size() >= count * 4) {
        // A stamp tip shows its coverage.
        storage.resize(count);
        // Alpha is the fourth byte, so pixels 0 and 1 are read from bytes 3 and 7.
        for (size_t i = 0; i < count; ++i)
            storage[i] = tip.Pixels[i * 4 + 3];
        image.Pixels = storage.data();
    } else {
        return false;
    }
    image.Width = tip.Width;
    image.Height = tip.Height;
    image.Valid = true;
    return true;
}
