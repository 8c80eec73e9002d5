/*
 * Supplies the option bar pages of the shape tool and the text tool, with free functions that
 * other code can call with the frame. Controls are found by object name through the frame, so the
 * pages hold almost no state. On the shape page a change goes into LiveOptions of the tool, and a
 * new shape or fill state also runs LayoutShapeOptions, which shows the groups that fit. On the
 * text page a change goes into the tool's fields and then through ApplyFormat to the text layer.
 * The frame's update bracket stops that second step while values are being shown, and a property
 * on the frame decides whether a size change records an undo step.
 */
#include "palettes/ShapeTextToolOptionPages.h"

#include "CVControls/CVCustomizeBevel.h"
#include "CVControls/CVFontComboBox.h"
#include "CVControls/CVLayerPaletteTables.h"
#include "CVControls/CVResourceBtn.h"
#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVSpinEditEx.h"
#include "dialogs/TextEditorFormUnit.h"
#include "engine/CVLayers.h"
#include "foundation/AppEnvironment.h"
#include "foundation/ColorConversionLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "palettes/PresetCommandsLib.h"
#include "palettes/ToolOptionPages.h"
#include "palettes/ToolPropertiesPaletteFrameUnit.h"
#include "presets/ColorManager.h"
#include "presets/CustomShapeLib.h"
#include "tools/ShapeTool.h"
#include "tools/TextTool.h"
#include "tools/ToolManager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>

#include <algorithm>

// The hooks may be empty, so they are tested before each call here.
TShapeTextPageHooks ShapeTextPageHooks;

namespace {

// Object names are plain ASCII, for which Latin-1 is enough. Captions and hints contain umlauts
// and symbols and go through fromUtf8 instead.
QString Name(const char* name)
{
    return QString::fromLatin1(name);
}

TCVShapeTool* ShapeTool()
{
    return ToolAt<TCVShapeTool>(tiShape);
}

TCVTextTool* TextTool()
{
    return ToolAt<TCVTextTool>(tiText);
}

TCVCustomResourceBtn* CustomShapePicker(const TToolPropertiesPaletteFrame& frame)
{
    return frame.Control<TCVCustomResourceBtn>(QStringLiteral("ShapeCustomSelector"));
}

// The picker and its child close their drop-down panels.
void CloseCustomShapePickers(TToolPropertiesPaletteFrame& frame)
{
    if (TCVCustomResourceBtn* picker = CustomShapePicker(frame)) {
        picker->ClosePopup(&frame);
        // The child button may be missing, so it is tested separately from the picker.
        if (TCVCustomResourceBtn* child = picker->ChildResourceBtn())
            child->ClosePopup(&frame);
    }
}

// A byte edit stores its value into a field of the shape tool.
void StoreShapeByte(TCVSpinEditEx* edit, uint8_t TCVShapeToolOptions::*field)
{
    // The clamp comes before the cast because a cast alone would wrap: 300 would be stored as 44,
    // but is stored as 255. The field is a member pointer, so one helper serves Roundness, Points
    // and Width.
    edit->OnChange = [edit, field](QObject*) {
        if (TCVShapeTool* tool = ShapeTool())
            tool->LiveOptions.*field = uint8_t(std::clamp(edit->Value(), 0, 255));
    };
}

// Red sits in the lowest byte, then green, then blue; the top byte is dropped. 0xFF8000 gives red
// 0, green 128 and blue 255, the reverse of the usual RRGGBB reading.
QColor ColorOfClass(uint32_t colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// ---- Shape page

class TShapeOptionPage : public TToolOptionPage
{
public:
    void Build(TToolPropertiesPaletteFrame& frame, QWidget* page) override
    {
        NewOptionLabel(page, QStringLiteral("ShapeLabel1"), QStringLiteral("Form:"));
        const char* hints[] = {"Linie", "Rechteck", "Abgerundetes Rechteck", "Ellipse", "Vieleck", "Eigene Form"};
        const char* glyphs[] = {"/", "□", "▢", "○", "△", "★"};
        // The shape code indexes ShapeButtonNames, hints and glyphs alike, so the three tables
        // have to keep the same order: code 3 is the ellipse in each. The handler holds the frame
        // by reference, so the frame has to outlive the buttons.
        for (int32_t shape = 0; shape < 6; ++shape) {
            TCVSpeedButton* button =
                NewOptionButton(page, Name(ShapeButtonNames[shape]), QString::fromUtf8(hints[shape]), 24, true);
            button->setText(QString::fromUtf8(glyphs[shape]));
            // QToolButton sends clicked for user clicks but not for setChecked. ShapeButtonClick
            // relies on this and calls ShapeButtonClicked itself after pressing a button.
            QObject::connect(button, &QToolButton::clicked, button,
                             [&frame, shape] { ShapeButtonClicked(frame, shape); });
        }
        // Gives the page a pressed shape before the first Sync, so that LayoutShapeOptions has a
        // choice to work from when Init calls it.
        frame.Control<TCVSpeedButton>(Name(ShapeButtonNames[0]))->setChecked(true);
        NewOptionBevel(page, QStringLiteral("ShapeBevel1"));
        NewOptionLabel(page, QStringLiteral("ShapeLabel2"), QStringLiteral("Deckkraft:"));
        TCVSpinEditEx* opacity = NewOptionEdit(frame, page, QStringLiteral("ShapeOpacityEdit"), 0, 100);
        NewOptionBevel(page, QStringLiteral("ShapeBevel2"));
        QCheckBox* antiAlias = NewOptionCheckBox(page, QStringLiteral("ShapeAntiAliasBox"), QStringLiteral("Glätten"));
        QCheckBox* filled = NewOptionCheckBox(page, QStringLiteral("ShapeFilledBox"), QStringLiteral("Gefüllt"));
        NewOptionBevel(page, QStringLiteral("ShapeBevel3"));

        // The groups laid out by LayoutShapeOptions.
        NewOptionLabel(page, QStringLiteral("ShapeLabel4"), QStringLiteral("Radius:"));
        TCVSpinEditEx* radius = NewOptionEdit(frame, page, QStringLiteral("ShapeRadiusEdit"), 0, 255);
        NewOptionBevel(page, QStringLiteral("ShapeBevel5"));
        NewOptionLabel(page, QStringLiteral("ShapeLabel3"), QStringLiteral("Ecken:"));
        // A polygon needs at least three corners, hence the lower limit.
        TCVSpinEditEx* points = NewOptionEdit(frame, page, QStringLiteral("ShapePointsEdit"), 3, 255);
        NewOptionBevel(page, QStringLiteral("ShapeBevel4"));
        NewOptionLabel(page, QStringLiteral("ShapeLabel5"), QStringLiteral("Breite:"));
        TCVSpinEditEx* width = NewOptionEdit(frame, page, QStringLiteral("ShapeWidthEdit"), 1, 255);
        NewOptionBevel(page, QStringLiteral("ShapeBevel7"));
        auto* picker = new TCVResourceBtn(page);
        picker->setObjectName(QStringLiteral("ShapeCustomSelector"));
        picker->setGeometry(0, 2, 42, 26);
        picker->OnAllowEdit = [&frame](QObject* sender, bool& allow) { frame.DefaultAllowEditHandler(sender, allow); };
        // Closing the panel carries the picked item into the library. Nothing is carried over
        // while the bar is being updated, or when the library is empty and has no item to
        // activate.
        picker->OnHidePanel = [&frame](QObject*) {
            TCVCustomResourceBtn* p = CustomShapePicker(frame);
            if (frame.Updating() || p == nullptr || CustomShapeLibrary == nullptr)
                return;
            if (CustomShapeLibrary->GetCount() > 0)
                CustomShapeLibrary->SetActiveIndex(p->ActiveItem());
        };
        NewOptionBevel(page, QStringLiteral("ShapeBevel6"));
        BuildCustomShapeMenu(frame, picker);

        // The edit works in percent from 0 to 100, while LiveOptions holds a byte. Sync converts
        // back with OpacityByteToPercent, so the two conversions have to stay a matching pair.
        opacity->OnChange = [opacity](QObject*) {
            if (TCVShapeTool* tool = ShapeTool())
                tool->LiveOptions.Opacity = OpacityPercentToByte(opacity->Value());
        };
        StoreShapeByte(radius, &TCVShapeToolOptions::Roundness);
        StoreShapeByte(points, &TCVShapeToolOptions::Points);
        StoreShapeByte(width, &TCVShapeToolOptions::Width);
        QObject::connect(antiAlias, &QCheckBox::toggled, antiAlias, [](bool on) {
            if (TCVShapeTool* tool = ShapeTool())
                tool->LiveOptions.AntiAlias = on ? 1 : 0;
        });
        // The fill state decides whether the width group is shown, so the layout has to run after
        // each change.
        QObject::connect(filled, &QCheckBox::toggled, filled, [&frame](bool on) {
            if (TCVShapeTool* tool = ShapeTool())
                tool->LiveOptions.Filled = on ? 1 : 0;
            LayoutShapeOptions(frame);
        });
    }

    void Init(TToolPropertiesPaletteFrame& frame) override
    {
        TCVCustomResourceBtn* picker = CustomShapePicker(frame);
        // The picker gets the address of the library's own preview images, so the library has to
        // stay alive while the picker draws them.
        if (CustomShapeLibrary != nullptr)
            picker->SetListImageList(&CustomShapeLibrary->PreviewImages());
        picker->SetListViewCursor(Qt::OpenHandCursor);
        // The picker's current height is the default, so a missing preference leaves it as it is.
        if (PreferencesManager != nullptr)
            picker->SetPopupHeight(PreferencesManager->ReadInteger(QStringLiteral("PalettesWindow"),
                                                                   QStringLiteral("ToolPropertiesShapePopupHeight"),
                                                                   picker->PopupHeight()));
        if (CustomShapeLibrary != nullptr) {
            // The library can change without this page, so it reports back: a new active item
            // moves the picker's choice, and a changed list refills it. Both handlers hold the
            // frame by reference and have to be removed before the frame goes, which the
            // destructor does.
            CustomShapeLibrary->OnActiveItemChange = [&frame](TCVGenericPresetLibrary*) { CustomShapeSelected(frame); };
            CustomShapeLibrary->OnChange = [&frame](TCVGenericPresetLibrary*) { FillCustomShapeList(frame); };
            m_Hooked = true;
        }
        // The handlers above react to later changes, so the current contents are filled in here
        // once.
        FillCustomShapeList(frame);
        LayoutShapeOptions(frame);
    }

    // The shape's own groups follow the fixed controls, which stand in place
    // only now.
    void Arranged(TToolPropertiesPaletteFrame& frame) override { LayoutShapeOptions(frame); }

    void Sync(TToolPropertiesPaletteFrame& frame) override
    {
        TCVShapeTool* tool = ShapeTool();
        if (tool == nullptr)
            return;
        // Works on a copy, because setting the controls below runs handlers that write into
        // LiveOptions. With a reference, a later line could read a value that an earlier one had
        // just changed.
        const TCVShapeToolOptions options = tool->LiveOptions;
        // An unknown shape code leaves the pressed button as it is; the other values are still
        // shown.
        if (options.Shape < 6)
            ShapeButtonClick(frame, options.Shape);
        TToolPropertiesPaletteFrame::ShowEditValue(frame.Edit(QStringLiteral("ShapeOpacityEdit")),
                                                   OpacityByteToPercent(options.Opacity));
        frame.Control<QCheckBox>(QStringLiteral("ShapeAntiAliasBox"))->setChecked(options.AntiAlias != 0);
        // If this flips the box, its toggled handler lays the groups out again. That matters
        // because ShapeButtonClick above did its layout with the old fill state.
        frame.Control<QCheckBox>(QStringLiteral("ShapeFilledBox"))->setChecked(options.Filled != 0);
        TToolPropertiesPaletteFrame::ShowEditValue(frame.Edit(QStringLiteral("ShapePointsEdit")), options.Points);
        TToolPropertiesPaletteFrame::ShowEditValue(frame.Edit(QStringLiteral("ShapeRadiusEdit")), options.Roundness);
        TToolPropertiesPaletteFrame::ShowEditValue(frame.Edit(QStringLiteral("ShapeWidthEdit")), options.Width);
    }

    ~TShapeOptionPage() override
    {
        // Clears the handlers if this page set them in Init. The library is tested again because
        // it may already be gone when the page is destroyed.
        if (m_Hooked && CustomShapeLibrary != nullptr) {
            CustomShapeLibrary->OnActiveItemChange = nullptr;
            CustomShapeLibrary->OnChange = nullptr;
        }
    }

private:
    static void BuildCustomShapeMenu(TToolPropertiesPaletteFrame& frame, TCVResourceBtn* picker)
    {
        // The frame is the parent and deletes the menu.
        auto* menu = new QMenu(&frame);
        menu->setObjectName(QStringLiteral("CustomShapeSelectorPopupMenu"));
        struct TItem
        {
            const char* Name;
            const char* Caption;
            std::function<void()> Click;
        };
        const TItem items[] = {
            {"MenuRenameCustomShape", "Umbenennen...",
             [&frame] {
                 // The active index is read when the entry is clicked, not when the menu is built,
                 // so it refers to the shape chosen at that moment.
                 if (CustomShapeLibrary != nullptr)
                     RenameCustomShape(frame, CustomShapeLibrary->GetActiveIndex());
             }},
            {"MenuDeleteCustomShape", "Löschen",
             [&frame] {
                 if (CustomShapeLibrary != nullptr)
                     DeleteCustomShape(frame, CustomShapeLibrary->GetActiveIndex());
             }},
            {"MenuSeperator1", "", nullptr},
            {"MenuCustomShapePresetManager", "Vorgaben verwalten...",
             [&frame] {
                 RunBracketed([&frame] {
                     // The drop-down panels are closed before the form opens, as in the other
                     // commands of this menu.
                     CloseCustomShapePickers(frame);
                     if (PresetCommandServices.ShowPresetManagerForm)
                         PresetCommandServices.ShowPresetManagerForm(7);
                 });
             }},
            {"MenuSeperator2", "", nullptr},
            {"MenuImportCustomShape", "Importieren...", [&frame] { MenuImportCustomShapeClick(frame); }},
        };
        for (const TItem& item : items) {
            // An entry without a Click function becomes a separator and its caption is ignored.
            // Separators get an object name too, so they can be found like the other entries.
            QAction* action = item.Click ? menu->addAction(TranslateText(QString::fromUtf8(item.Caption)))
                                         : menu->addSeparator();
            action->setObjectName(Name(item.Name));
            if (item.Click)
                QObject::connect(action, &QAction::triggered, menu, item.Click);
        }
        picker->SetPopupMenu(menu);
        picker->SetMenuButton(true);
    }

    // Set when Init has installed the library handlers, so that a page that was never initialised
    // does not clear handlers of another owner.
    bool m_Hooked = false;
};

// ---- Text page

constexpr const char* TextSizeEditFlagProperty = "TextSizeEditFlag";

// The flag says whether the next size change records an undo step. It is kept as a property of the
// frame because the apply and cancel functions work without access to the page object.
void SetTextSizeEditFlag(TToolPropertiesPaletteFrame& frame, bool on)
{
    frame.setProperty(TextSizeEditFlagProperty, on);
}

// Applies the text tool's format to the text layer being edited (recording
// an undo step when asked), unless the bar is writing its values.
void ApplyTextFormat(TToolPropertiesPaletteFrame& frame, bool recordUndo)
{
    // While the bar shows values, a handler may still store into its tool field, but it stops
    // here. Showing a layer's format therefore does not apply it to that layer again.
    if (frame.Updating())
        return;
    if (TCVTextTool* tool = TextTool())
        tool->ApplyFormat(recordUndo);
}

// Has no fields: the handlers, Init and Sync find the controls by name or hold them by capture.
class TTextOptionPage : public TToolOptionPage
{
public:
    void Build(TToolPropertiesPaletteFrame& frame, QWidget* page) override
    {
        NewOptionLabel(page, QStringLiteral("TextLabel1"), QStringLiteral("Schrift:"));
        auto* font = new TCVFontComboBox(page);
        font->setObjectName(QStringLiteral("TextFontBox"));
        font->setGeometry(0, 4, 150, 22);
        // The order of the items is shared with TextStyleOfStyleItem and StyleItemOfTextStyle,
        // which convert between the item index and the style stored in the tool. A new or moved
        // item needs both of them changed.
        QComboBox* style = NewOptionComboBox(
            page, QStringLiteral("TextFontStyleBox"),
            {QStringLiteral("Normal"), QStringLiteral("Kursiv"), QStringLiteral("Fett"), QStringLiteral("Fett Kursiv")},
            90);
        NewOptionBevel(page, QStringLiteral("TextBevel1"));
        NewOptionLabel(page, QStringLiteral("TextLabel2"), QStringLiteral("Größe:"));
        TCVSpinEditEx* size = NewOptionEdit(frame, page, QStringLiteral("TextFontSizeEdit"), 1, 1000);
        NewOptionBevel(page, QStringLiteral("TextBevel2"));
        QCheckBox* antiAlias =
            NewOptionCheckBox(page, QStringLiteral("TextFontAntiAliasBox"), QStringLiteral("Glätten"));
        NewOptionBevel(page, QStringLiteral("TextBevel3"));
        NewOptionLabel(page, QStringLiteral("TextLabel3"), QStringLiteral("Farbe:"));
        TToolOptionColorPanel* colour =
            NewOptionColorPanel(page, QStringLiteral("TextFontColorBack"), QStringLiteral("TextFontColorPanel"));
        NewOptionBevel(page, QStringLiteral("TextBevel5"));
        TCVSpeedButton* editor =
            NewOptionButton(page, QStringLiteral("TextEditorBtn"), QStringLiteral("Texteditor"), 90);
        editor->setText(QStringLiteral("Texteditor..."));
        NewOptionBevel(page, QStringLiteral("TextBevel6"));
        TCVSpeedButton* apply = NewOptionButton(page, QStringLiteral("TextApplyBtn"), QStringLiteral("Übernehmen"), 80);
        apply->setText(QStringLiteral("Übernehmen"));
        TCVSpeedButton* cancel = NewOptionButton(page, QStringLiteral("TextCancelBtn"), QStringLiteral("Abbrechen"), 80);
        cancel->setText(QStringLiteral("Abbrechen"));
        NewOptionBevel(page, QStringLiteral("TextBevel4"));

        // QComboBox sends activated for a choice by the user but not for changes made by the
        // program. Filling the list in Init or selecting a font in UpdateTextValues thus leaves
        // the tool's font name alone. The style box works the same way.
        QObject::connect(font, &QComboBox::activated, font, [&frame, font](int) {
            if (TCVTextTool* tool = TextTool())
                tool->FontName = font->currentText();
            ApplyTextFormat(frame, true);
        });
        QObject::connect(style, &QComboBox::activated, style, [&frame](int item) {
            if (TCVTextTool* tool = TextTool())
                tool->Style = TextStyleOfStyleItem(item);
            ApplyTextFormat(frame, true);
        });
        // Unlike activated, toggled also fires when UpdateTextValues sets the box; the update test
        // in ApplyTextFormat covers that case.
        QObject::connect(antiAlias, &QCheckBox::toggled, antiAlias, [&frame](bool on) {
            if (TCVTextTool* tool = TextTool())
                tool->AntiAlias = on;
            ApplyTextFormat(frame, true);
        });
        colour->OnClick = [&frame, colour](QObject*) {
            TCVTextTool* tool = TextTool();
            if (tool == nullptr || ColorManager == nullptr)
                return;
            // The triple carries the current colour into the dialog and the chosen one back out.
            // When the dialog is cancelled, neither the tool nor the panel changes.
            TRGBTriple c = ColorToRGBTriple(TColor(int32_t(tool->Color)));
            if (!ColorManager->SelectColor(TranslateText(QStringLiteral("Textfarbe wählen:")), c, 0))
                return;
            tool->Color = uint32_t(RGBTripleToColor(c));
            colour->SetColor(ColorOfClass(tool->Color));
            ApplyTextFormat(frame, true);
        };
        // The focus starts a burst of size changes.
        size->installEventFilter(
            new TOptionEventHook(size, QEvent::FocusIn, [&frame] { SetTextSizeEditFlag(frame, true); }));
        // Must come after the edit exists; it sets both handlers through which a size reaches the
        // tool.
        OnSizeValue(frame, size);
        QObject::connect(editor, &QToolButton::clicked, editor, [&frame] { TextEditorBtnClick(frame); });
        QObject::connect(apply, &QToolButton::clicked, apply, [&frame] { TextApplyBtnClick(frame); });
        QObject::connect(cancel, &QToolButton::clicked, cancel, [&frame] { TextCancelBtnClick(frame); });
    }

    void Init(TToolPropertiesPaletteFrame& frame) override
    {
        // The bracket covers the whole setup, so changes made while the controls are filled are
        // not applied to a text layer.
        frame.BeginUpdate();
        // Starts cleared; the focus coming to the size edit sets it.
        SetTextSizeEditFlag(frame, false);
        auto* font = frame.Control<TCVFontComboBox>(QStringLiteral("TextFontBox"));
        const QStringList fonts = SortedFontNames();
        font->clear();
        font->addItems(fonts);
        // An empty font list selects nothing (-1) instead of a first item that does not exist.
        font->setCurrentIndex(fonts.isEmpty() ? -1 : 0);
        font->SetShowPreview(PreferencesManager != nullptr && PreferencesManager->GetPreferences()->ShowFontPreviews);
        frame.Control(QStringLiteral("TextFontColorPanel"))->setCursor(Qt::PointingHandCursor);
        // The apply and cancel buttons start hidden, until ShowTextButtons is called with true.
        ShowTextButtons(frame, false);
        UpdateTextValues(frame);
        frame.EndUpdate();
    }

    void Sync(TToolPropertiesPaletteFrame& frame) override { UpdateTextValues(frame); }

private:
    // The size obeys ConfirmEdits; a burst of changes after the focus came to
    // the edit records one undo step.
    static void OnSizeValue(TToolPropertiesPaletteFrame& frame, TCVSpinEditEx* size)
    {
        // Shared by both handlers below, which hold their own copies, so it stays usable after
        // this function returns.
        auto store = [&frame, size] {
            TCVTextTool* tool = TextTool();
            if (tool == nullptr)
                return;
            tool->Size = size->Value();
            if (frame.Updating())
                return;
            // The flag is read before it is cleared. After the focus sets it, typing 12 gives a
            // change to 1 that records an undo step and clears the flag, then a change to 12 that
            // records none. While the tool is editing, the flag stays set.
            tool->ApplyFormat(TextSizeEditFlag(frame));
            if (!tool->Editing())
                SetTextSizeEditFlag(frame, false);
        };
        // Exactly one of the two handlers stores: each change at once when ConfirmEdits is off, or
        // the final value on Enter when it is on.
        size->OnChange = [&frame, store](QObject*) {
            if (!frame.ConfirmEdits())
                store();
        };
        size->OnEnterPressed = [&frame, store](QObject*) {
            if (frame.ConfirmEdits())
                store();
        };
    }
};

} // namespace

// ---- Shape page

void ShapeButtonClicked(TToolPropertiesPaletteFrame& frame, int32_t shape)
{
    // Takes codes 0 to 5; others are ignored and change neither the tool nor the layout. Without a
    // shape tool the groups are still laid out for the pressed button.
    if (shape < 0 || shape > 5)
        return;
    if (TCVShapeTool* tool = ShapeTool())
        tool->LiveOptions.Shape = uint8_t(shape);
    LayoutShapeOptions(frame);
}

// The program's way to choose a shape: it presses the button and then does what a user's click
// does. The range test has to come first, because the code indexes ShapeButtonNames.
void ShapeButtonClick(TToolPropertiesPaletteFrame& frame, int32_t shape)
{
    if (shape < 0 || shape > 5)
        return;
    if (auto* button = frame.Control<TCVSpeedButton>(Name(ShapeButtonNames[shape])))
        button->setChecked(true);
    ShapeButtonClicked(frame, shape);
}

// Returns 1 for a pressed button, 0 for a released one, and -1 when the code is out of range or
// the button does not exist.
int32_t ShapeButtonDown(const TToolPropertiesPaletteFrame& frame, int32_t shape)
{
    if (shape < 0 || shape > 5)
        return -1;
    auto* button = frame.Control<TCVSpeedButton>(Name(ShapeButtonNames[shape]));
    return button == nullptr ? -1 : button->isChecked() ? 1 : 0;
}

void LayoutShapeOptions(TToolPropertiesPaletteFrame& frame)
{
    // Comparing with 1 makes a missing button count as not pressed.
    auto down = [&frame](int32_t shape) { return ShapeButtonDown(frame, shape) == 1; };
    auto* filledBox = frame.Control<QCheckBox>(QStringLiteral("ShapeFilledBox"));
    auto* bevel = frame.Control(QStringLiteral("ShapeBevel3"));
    // These two controls are needed for the fill state and the starting position, so nothing is
    // laid out before the page has been built.
    if (filledBox == nullptr || bevel == nullptr)
        return;
    const bool round = down(skRoundRect);
    const bool polygon = down(skPolygon);
    // A line is drawn with a width whether filled or not; the other shapes need one when they are
    // not filled. A filled ellipse therefore shows none of the groups, and an unfilled polygon
    // shows corners followed by width.
    const bool width = down(skLine) || !filledBox->isChecked();
    const bool custom = down(skCustom);
    struct TGroup
    {
        bool Shown;
        std::initializer_list<const char*> Names;
    };
    // The order here is the order from left to right in the bar.
    const TGroup groups[] = {{round, {"ShapeLabel4", "ShapeRadiusEdit", "ShapeBevel5"}},
                             {polygon, {"ShapeLabel3", "ShapePointsEdit", "ShapeBevel4"}},
                             {width, {"ShapeLabel5", "ShapeWidthEdit", "ShapeBevel7"}},
                             {custom, {"ShapeCustomSelector", "ShapeBevel6"}}};
    std::vector<const char*> names;
    for (const TGroup& group : groups)
        if (group.Shown)
            names.insert(names.end(), group.Names.begin(), group.Names.end());
    // The groups start 4 pixels after the right edge of the last fixed bevel: at x 300 with width
    // 2 they begin at 306. The bevel's position must be final by then, so Arranged repeats the
    // layout. Hidden groups are left out of the list and take up no room.
    ArrangeOptionControls(&frame, bevel->x() + bevel->width() + 4, names);
    for (const TGroup& group : groups)
        for (const char* name : group.Names)
            if (QWidget* control = frame.Control(Name(name)))
                control->setVisible(group.Shown);
    // A line cannot be filled, so the box is greyed. Its check mark is kept and counts again for
    // the next shape.
    filledBox->setEnabled(!down(skLine));
}

void FillCustomShapeList(TToolPropertiesPaletteFrame& frame)
{
    TCVCustomResourceBtn* picker = CustomShapePicker(frame);
    if (picker == nullptr)
        return;
    QStringList names;
    // With an empty or missing library the picker gets an empty list and no active item.
    int32_t active = 0;
    if (CustomShapeLibrary != nullptr && CustomShapeLibrary->GetCount() > 0) {
        for (int32_t i = 0; i < CustomShapeLibrary->GetCount(); ++i)
            names.append(CustomShapeLibrary->GetItem(i)->Name);
        // A negative index, meaning that no shape is active, becomes 0, so the picker shows the
        // first shape.
        active = std::max(CustomShapeLibrary->GetActiveIndex(), 0);
    }
    picker->SetItems(names);
    if (!names.isEmpty())
        picker->SetActiveItem(active);
}

// The counterpart of the picker's OnHidePanel handler: here the library's active shape is carried
// to the picker, and the child button is brought in line with it.
void CustomShapeSelected(TToolPropertiesPaletteFrame& frame)
{
    TCVCustomResourceBtn* picker = CustomShapePicker(frame);
    if (picker == nullptr || CustomShapeLibrary == nullptr)
        return;
    picker->SetActiveItem(CustomShapeLibrary->GetActiveIndex());
    picker->SyncChildButton();
}

void RenameCustomShape(TToolPropertiesPaletteFrame& frame, int32_t index)
{
    RunBracketed([&frame, index] {
        CloseCustomShapePickers(frame);
        // The callback refills the picker so that it shows the new name.
        RenamePreset(pckCustomShape, index, [&frame] { FillCustomShapeList(frame); });
    });
}

void DeleteCustomShape(TToolPropertiesPaletteFrame& frame, int32_t index)
{
    RunBracketed([&frame, index] {
        CloseCustomShapePickers(frame);
        // Passes no refill callback, unlike the rename. The list is refilled through the OnChange
        // handler set in Init when the library reports a change.
        DeletePreset(pckCustomShape, index);
    });
}

void MenuImportCustomShapeClick(TToolPropertiesPaletteFrame& frame)
{
    RunBracketed([&frame] {
        CloseCustomShapePickers(frame);
        ImportPreset(pckCustomShape);
    });
}

// ---- Text page

void UpdateTextValues(TToolPropertiesPaletteFrame& frame)
{
    TCVTextTool* tool = TextTool();
    auto* font = frame.Control<TCVFontComboBox>(QStringLiteral("TextFontBox"));
    // Does nothing without the text tool or before the text page is built.
    if (tool == nullptr || font == nullptr)
        return;
    frame.BeginUpdate();
    // A font that is not installed is drawn with the family fontconfig puts
    // in its place ("Tahoma" with "DejaVu Sans"): the box shows that one.
    const QString drawn = IsFontInstalled(tool->FontName) ? QString() : DrawnFontFamily(tool->FontName);
    // Just the box shows the substitute. The tool keeps the original font name, so showing a text
    // does not change its font.
    font->SetSelected(drawn.isEmpty() ? tool->FontName : drawn);
    frame.Control<QComboBox>(QStringLiteral("TextFontStyleBox"))->setCurrentIndex(StyleItemOfTextStyle(tool->Style));
    TToolPropertiesPaletteFrame::ShowEditValue(frame.Edit(QStringLiteral("TextFontSizeEdit")), tool->Size);
    frame.Control<QCheckBox>(QStringLiteral("TextFontAntiAliasBox"))->setChecked(tool->AntiAlias);
    frame.Control<TToolOptionColorPanel>(QStringLiteral("TextFontColorPanel"))->SetColor(ColorOfClass(tool->Color));
    frame.EndUpdate();
}

// Shows or hides the two buttons together with the bevel behind them; controls that do not exist
// are skipped.
void ShowTextButtons(TToolPropertiesPaletteFrame& frame, bool visible)
{
    for (const char* name : {"TextApplyBtn", "TextCancelBtn", "TextBevel4"})
        if (QWidget* control = frame.Control(Name(name)))
            control->setVisible(visible);
}

void TakeTextColorFromForeground(TToolPropertiesPaletteFrame& frame)
{
    // While the active layer is a text, the tool's colour belongs to that text and a new
    // foreground colour must not replace it. Without the hook the layer counts as not being a
    // text.
    if (ShapeTextPageHooks.ActiveLayerIsText && ShapeTextPageHooks.ActiveLayerIsText())
        return;
    TCVTextTool* tool = TextTool();
    if (tool == nullptr || ColorManager == nullptr)
        return;
    frame.BeginUpdate();
    // The new colour goes into the tool and the panel, but ApplyFormat is not called.
    tool->Color = uint32_t(RGBTripleToColor(ColorManager->Foreground()));
    if (auto* panel = frame.Control<TToolOptionColorPanel>(QStringLiteral("TextFontColorPanel")))
        panel->SetColor(ColorOfClass(tool->Color));
    frame.EndUpdate();
}

void TakeTextFormatFromLayer(TToolPropertiesPaletteFrame& frame, const TCVLayer* layer)
{
    // The kind is tested before the cast, and a null layer or one of another kind ends in a null
    // pointer. In that case the tool keeps its format.
    const auto* text = layer != nullptr && layer->Kind() == kLayerKindText ? dynamic_cast<const TCVTextLayer*>(layer)
                                                                          : nullptr;
    TCVTextTool* tool = TextTool();
    if (text == nullptr || tool == nullptr)
        return;
    // The opposite direction of ApplyFormat: the layer's format is copied into the tool and then
    // shown. The fields are set directly, so the layer itself is not changed.
    tool->FontName = text->FontName();
    tool->Style = text->FontStyle();
    tool->Size = text->FontSize();
    tool->AntiAlias = text->AntiAliased() != 0;
    const TCVTextColor c = text->TextColor();
    // Packs the colour with red in the lowest byte, as ColorOfClass reads it: red 255, green 128
    // and blue 0 give 0x0080FF.
    tool->Color = uint32_t(c.Red) | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16;
    UpdateTextValues(frame);
}

// Reads what the controls show, not the tool's fields. With a font that is not installed, the
// index is therefore that of the box's current entry. When the font box or the size edit is
// missing it returns false and leaves the options untouched.
bool TextEditorToolOptions(const TToolPropertiesPaletteFrame& frame, TTextEditorToolOptions& options)
{
    auto* font = frame.Control<TCVFontComboBox>(QStringLiteral("TextFontBox"));
    TCVSpinEditEx* size = frame.Edit(QStringLiteral("TextFontSizeEdit"));
    if (font == nullptr || size == nullptr)
        return false;
    options.FontIndex = font->currentIndex();
    options.StyleItem = frame.Control<QComboBox>(QStringLiteral("TextFontStyleBox"))->currentIndex();
    options.Size = size->Value();
    options.AntiAlias = frame.Control<QCheckBox>(QStringLiteral("TextFontAntiAliasBox"))->isChecked();
    const QColor c = frame.Control<TToolOptionColorPanel>(QStringLiteral("TextFontColorPanel"))->Color();
    options.Color = TColor(int32_t(uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16));
    return true;
}

// Before the property has been set, Qt returns an invalid variant, which reads as false.
bool TextSizeEditFlag(const TToolPropertiesPaletteFrame& frame)
{
    return frame.property(TextSizeEditFlagProperty).toBool();
}

void TextApplyBtnClick(TToolPropertiesPaletteFrame& frame)
{
    RunBarHandler([&frame] {
        if (TCVTextTool* tool = TextTool())
            tool->FinishEditing(false);
        // Set again after the editing ends, so that the next size change starts a new undo step
        // even if the focus never left the edit.
        SetTextSizeEditFlag(frame, true);
    });
}

// Differs from the apply button in the argument: true makes FinishEditing cancel.
void TextCancelBtnClick(TToolPropertiesPaletteFrame& frame)
{
    RunBarHandler([&frame] {
        if (TCVTextTool* tool = TextTool())
            tool->FinishEditing(true);
        SetTextSizeEditFlag(frame, true);
    });
}

void TextEditorBtnClick(TToolPropertiesPaletteFrame& frame)
{
    // Starts as allowed; the frame's handler can refuse by clearing it, and then the editor is not
    // opened.
    bool allow = true;
    frame.DefaultAllowEditHandler(&frame, allow);
    if (allow && ShapeTextPageHooks.RunTextEditor)
        ShapeTextPageHooks.RunTextEditor(&frame);
}

// Has to stand in this source, because the two page classes are not visible outside it. The pages
// can be reached through the bar after this has run.
void RegisterShapeTextToolOptionPages()
{
    RegisterToolOptionPage(9, osrShape, PageOf<TShapeOptionPage>());
    RegisterToolOptionPage(10, osrText, PageOf<TTextOptionPage>());
}
