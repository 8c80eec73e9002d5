/*
 * Supplies the option bar pages for three selection tools. Build creates named controls on the
 * page widget and wires them so that a change goes through StoreOption straight into the options
 * struct of the tool. Sync runs the other way and shows the stored values in the controls. The
 * tool is looked up again for each access, so a page keeps pointers to its widgets but none to a
 * tool. Build has to run before Init or Sync, since both use those widget pointers without testing
 * them.
 */
#include "palettes/SelectionToolOptionPages.h"

#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVSpinEditEx.h"
#include "palettes/ToolOptionPages.h"
#include "palettes/ToolOptionRecordControls.h"
#include "palettes/ToolPropertiesPaletteFrameUnit.h"
#include "tools/LassoSelectionTool.h"
#include "tools/MagicWandSelectionTool.h"
#include "tools/ShapeSelectionTool.h"

#include <QCheckBox>
#include <QLabel>

namespace {

// Looks the tool up on each call and returns the address of its live options, or null without a
// tool. The function itself is passed to StoreOption and the control builders, so the tool is
// found when the user changes something and not when the page is built.
TCVShapeSelectionToolEvent* ShapeSelectionOptions()
{
    auto* tool = ToolAt<TCVShapeSelectionTool>(tiShapeSelection);
    return tool != nullptr ? &tool->Options() : nullptr;
}

TCVLassoSelectionToolEvent* LassoOptions()
{
    auto* tool = ToolAt<TCVLassoSelectionTool>(tiLasso);
    return tool != nullptr ? &tool->Options() : nullptr;
}

TCVMagicWandSelectionToolEvent* MagicWandOptions()
{
    auto* tool = ToolAt<TCVMagicWandSelectionTool>(tiMagicWand);
    return tool != nullptr ? &tool->Options() : nullptr;
}

// The four combine-mode buttons of a selection page ("Norm" replace, "Add",
// "Sub" subtract, "Cut" intersect), codes 0 to 3.
template<class Options>
QList<TCVSpeedButton*> CombineModeButtons(QWidget* page, const char* norm, const char* add, const char* sub,
                                          const char* cut, Options* (*options)())
{
    // The entries carry no code of their own: their position is the code that is stored as Mode. A
    // click on the third button, "Sub", stores 2. Sync presses the button by the same code, so
    // reordering the entries would change what a stored Mode means.
    return NewOptionButtonGroup(page,
                                {{norm, "Neue Auswahl", "N"},
                                 {add, "Zur Auswahl hinzufügen", "+"},
                                 {sub, "Von Auswahl abziehen", "-"},
                                 {cut, "Schnittmenge mit Auswahl", "x"}},
                                [options](int32_t code) { StoreOption(options, &Options::Mode, uint8_t(code)); });
}

// ---- Rectangle/ellipse selection

class TShapeSelectionOptionPage : public TToolOptionPage
{
public:
    void Build(TToolPropertiesPaletteFrame& frame, QWidget* page) override
    {
        NewOptionLabel(page, QStringLiteral("ShapeSelLabel1"), QStringLiteral("Modus:"));
        m_Mode = CombineModeButtons(page, "ShapeSelNormBtn", "ShapeSelAddBtn", "ShapeSelSubBtn", "ShapeSelCutBtn",
                                    ShapeSelectionOptions);
        NewOptionBevel(page, QStringLiteral("ShapeSelBevel1"));
        NewOptionLabel(page, QStringLiteral("ShapeSelLabel2"), QStringLiteral("Form:"));
        // As with the combine modes, the position is the code: rectangle is 0 and ellipse is 1.
        m_Shape = NewOptionButtonGroup(page, {{"ShapeSelRectBtn", "Rechteck", "R"}, {"ShapeSelEllipseBtn", "Ellipse", "E"}},
                                       [](int32_t code) {
                                           StoreOption(ShapeSelectionOptions, &TCVShapeSelectionToolEvent::Shape,
                                                       uint8_t(code));
                                       });
        NewOptionBevel(page, QStringLiteral("ShapeSelBevel2"));
        NewOptionLabel(page, QStringLiteral("ShapeSelLabel3"), QStringLiteral("Weiche Kante:"));
        m_Feather = ByteEdit(frame, page, "ShapeSelFeatherEdit", ShapeSelectionOptions, &TCVShapeSelectionToolEvent::Feather);
        NewOptionBevel(page, QStringLiteral("ShapeSelBevel3"));
        m_AntiAlias =
            OptionBox(page, "ShapeSelAntiAliasBox", "Glätten", ShapeSelectionOptions, &TCVShapeSelectionToolEvent::AntiAlias);
        NewOptionBevel(page, QStringLiteral("ShapeSelBevel4"));
        m_Ratio = NewOptionCheckBox(page, QStringLiteral("ShapeSelRatioBox"), QStringLiteral("Seitenverhältnis:"));
        // The lower limit of 1 keeps both sides of the ratio above zero.
        m_RatioX = NewOptionEdit(frame, page, QStringLiteral("ShapeSelXRatioEdit"), 1, 9999);
        m_RatioLabels[0] = NewOptionLabel(page, QStringLiteral("ShapeSelLabel4"), QStringLiteral(":"));
        m_RatioY = NewOptionEdit(frame, page, QStringLiteral("ShapeSelYRatioEdit"), 1, 9999);
        m_RatioLabels[1] = NewOptionLabel(page, QStringLiteral("ShapeSelLabel5"), QStringLiteral("(Breite : Höhe)"));
        NewOptionBevel(page, QStringLiteral("ShapeSelBevel5"));

        // QCheckBox sends toggled for program changes as well as clicks, so a Sync that flips the
        // box also updates the enabled state of the ratio edits. The handler captures the page,
        // which therefore has to live as long as the box can toggle.
        QObject::connect(m_Ratio, &QCheckBox::toggled, m_Ratio, [this](bool on) { ShapeSelRatioBoxClick(on); });
        // Local copies let the two handlers capture the edit itself instead of the page.
        TCVSpinEditEx* x = m_RatioX;
        TCVSpinEditEx* y = m_RatioY;
        x->OnChange = [x](QObject*) { StoreOption(ShapeSelectionOptions, &TCVShapeSelectionToolEvent::RatioX, x->Value()); };
        y->OnChange = [y](QObject*) { StoreOption(ShapeSelectionOptions, &TCVShapeSelectionToolEvent::RatioY, y->Value()); };
    }
    // A box that is already unchecked sends no toggled when Sync unchecks it again. Without this
    // call the ratio edits would stay enabled beside an unchecked box until its first real change.
    void Init(TToolPropertiesPaletteFrame&) override { EnableRatioControls(m_Ratio->isChecked()); }
    void Sync(TToolPropertiesPaletteFrame&) override
    {
        const TCVShapeSelectionToolEvent* o = ShapeSelectionOptions();
        // Without the tool the controls keep what they last showed.
        if (o == nullptr)
            return;
        PressOptionButton(m_Mode, o->Mode);
        PressOptionButton(m_Shape, o->Shape);
        TToolPropertiesPaletteFrame::ShowEditValue(m_Feather, o->Feather);
        m_AntiAlias->setChecked(o->AntiAlias != 0);
        // If this changes the box, ShapeSelRatioBoxClick runs at once and enables or disables the
        // ratio edits before their values are shown below.
        m_Ratio->setChecked(o->Ratio != 0);
        TToolPropertiesPaletteFrame::ShowEditValue(m_RatioX, o->RatioX);
        TToolPropertiesPaletteFrame::ShowEditValue(m_RatioY, o->RatioY);
    }

private:
    // Stores the box and enables the ratio edits and their labels exactly
    // when it is checked.
    void ShapeSelRatioBoxClick(bool on)
    {
        StoreOption(ShapeSelectionOptions, &TCVShapeSelectionToolEvent::Ratio, uint8_t(on ? 1 : 0));
        EnableRatioControls(on);
    }
    void EnableRatioControls(bool on)
    {
        // The casts give the braced list a single element type; the edits and the labels would
        // otherwise differ and the loop would not compile.
        for (QWidget* control : {static_cast<QWidget*>(m_RatioX), static_cast<QWidget*>(m_RatioY), m_RatioLabels[0],
                                 m_RatioLabels[1]})
            control->setEnabled(on);
    }

    QList<TCVSpeedButton*> m_Mode;
    QList<TCVSpeedButton*> m_Shape;
    TCVSpinEditEx* m_Feather = nullptr;
    QCheckBox* m_AntiAlias = nullptr;
    QCheckBox* m_Ratio = nullptr;
    TCVSpinEditEx* m_RatioX = nullptr;
    TCVSpinEditEx* m_RatioY = nullptr;
    // The colon and the "(Breite : Höhe)" text are kept because they are dimmed together with the
    // edits. The other labels stay as built and need no field.
    QWidget* m_RatioLabels[2] = {};
};

// ---- Lasso

class TLassoOptionPage : public TToolOptionPage
{
public:
    void Build(TToolPropertiesPaletteFrame& frame, QWidget* page) override
    {
        NewOptionLabel(page, QStringLiteral("LassoSelLabel1"), QStringLiteral("Modus:"));
        m_Mode = CombineModeButtons(page, "LassoSelNormBtn", "LassoSelAddBtn", "LassoSelSubBtn", "LassoSelCutBtn",
                                    LassoOptions);
        NewOptionBevel(page, QStringLiteral("LassoSelBevel4"));
        NewOptionLabel(page, QStringLiteral("LassoSelLabel2"), QStringLiteral("Art:"));
        // Freehand is stored as 0 and polygon as 1, by position in this list.
        m_Style = NewOptionButtonGroup(
            page, {{"LassoSelFreehandBtn", "Freihand", "F"}, {"LassoSelPolygonBtn", "Polygon", "P"}},
            [](int32_t code) { StoreOption(LassoOptions, &TCVLassoSelectionToolEvent::Style, uint8_t(code)); });
        NewOptionBevel(page, QStringLiteral("LassoSelBevel3"));
        NewOptionLabel(page, QStringLiteral("LassoSelLabel3"), QStringLiteral("Weiche Kante:"));
        m_Feather = ByteEdit(frame, page, "LassoSelFeatherEdit", LassoOptions, &TCVLassoSelectionToolEvent::Feather);
        NewOptionBevel(page, QStringLiteral("LassoSelBevel2"));
        m_AntiAlias = OptionBox(page, "LassoSelAntiAliasBox", "Glätten", LassoOptions, &TCVLassoSelectionToolEvent::AntiAlias);
        NewOptionBevel(page, QStringLiteral("LassoSelBevel1"));
    }
    void Sync(TToolPropertiesPaletteFrame&) override
    {
        // No control of this page depends on another one, so showing the values is enough and the
        // page needs no Init of its own.
        const TCVLassoSelectionToolEvent* o = LassoOptions();
        if (o == nullptr)
            return;
        PressOptionButton(m_Mode, o->Mode);
        PressOptionButton(m_Style, o->Style);
        TToolPropertiesPaletteFrame::ShowEditValue(m_Feather, o->Feather);
        m_AntiAlias->setChecked(o->AntiAlias != 0);
    }

private:
    QList<TCVSpeedButton*> m_Mode;
    QList<TCVSpeedButton*> m_Style;
    TCVSpinEditEx* m_Feather = nullptr;
    QCheckBox* m_AntiAlias = nullptr;
};

// ---- Magic wand

class TMagicWandOptionPage : public TToolOptionPage
{
public:
    void Build(TToolPropertiesPaletteFrame& frame, QWidget* page) override
    {
        using O = TCVMagicWandSelectionToolEvent;
        NewOptionLabel(page, QStringLiteral("MagicWandSelLabel1"), QStringLiteral("Modus:"));
        m_Mode = CombineModeButtons(page, "MagicWandSelNormBtn", "MagicWandSelAddBtn", "MagicWandSelSubBtn",
                                    "MagicWandSelCutBtn", MagicWandOptions);
        NewOptionBevel(page, QStringLiteral("MagicWandSelBevel1"));
        NewOptionLabel(page, QStringLiteral("MagicWandSelLabel2"), QStringLiteral("Toleranz:"));
        m_Tolerance = ByteEdit(frame, page, "MagicWandSelToleranceEdit", MagicWandOptions, &O::Tolerance);
        NewOptionBevel(page, QStringLiteral("MagicWandSelBevel2"));
        m_AntiAlias = OptionBox(page, "MagicWandSelAntiAliasBox", "Glätten", MagicWandOptions, &O::AntiAlias);
        // The object name and the field m_Continous are spelled without the second "u" of the
        // option field Continuous. A lookup by object name has to use this spelling.
        m_Continous = OptionBox(page, "MagicWandSelContinousBox", "Benachbart", MagicWandOptions, &O::Continuous);
        m_AllLayers = OptionBox(page, "MagicWandSelAllLayersBox", "Alle Ebenen", MagicWandOptions, &O::AllLayers);
        NewOptionBevel(page, QStringLiteral("MagicWandSelBevel3"));
    }
    void Sync(TToolPropertiesPaletteFrame&) override
    {
        const TCVMagicWandSelectionToolEvent* o = MagicWandOptions();
        if (o == nullptr)
            return;
        // The boxes treat a nonzero option byte as checked, while the mode is passed on as a code
        // and has to match a button position from 0 to 3.
        PressOptionButton(m_Mode, o->Mode);
        TToolPropertiesPaletteFrame::ShowEditValue(m_Tolerance, o->Tolerance);
        m_AntiAlias->setChecked(o->AntiAlias != 0);
        m_Continous->setChecked(o->Continuous != 0);
        m_AllLayers->setChecked(o->AllLayers != 0);
    }

private:
    QList<TCVSpeedButton*> m_Mode;
    TCVSpinEditEx* m_Tolerance = nullptr;
    QCheckBox* m_AntiAlias = nullptr;
    QCheckBox* m_Continous = nullptr;
    QCheckBox* m_AllLayers = nullptr;
};

} // namespace

// The page classes stay private to this source, so callers get them through the base type. The
// page comes back unbuilt, and its Build must be called before Sync. The header merely declares
// TToolOptionPage, so code that destroys the returned pointer needs the full definition from
// ToolOptionPages.h.
std::unique_ptr<TToolOptionPage> NewShapeSelectionOptionPage()
{
    return std::make_unique<TShapeSelectionOptionPage>();
}

std::unique_ptr<TToolOptionPage> NewLassoOptionPage()
{
    return std::make_unique<TLassoOptionPage>();
}

std::unique_ptr<TToolOptionPage> NewMagicWandOptionPage()
{
    return std::make_unique<TMagicWandOptionPage>();
}
