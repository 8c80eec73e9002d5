/*
 * Builds the option strips for the move, hand, zoom, dropper, perspective grid, crop, eraser,
 * stamp and view rotation tools and registers them with the other tools' pages. Build creates
 * named controls and connects them to the tool or the grid preset manager; Sync copies the tool's
 * state back into controls found by those names, so a renamed control must be renamed in Build,
 * Sync and the frame operations at the end alike. Handlers look their tool or manager up anew and
 * do nothing when it is null. The frame's update bracket, asked with Updating(), keeps refreshes
 * of grid, size and angle from being taken for user input.
 */
#include "palettes/ToolOptionPages.h"

#include "CVControls/CVCustomizeBevel.h"
#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVSpinEditEx.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/MessageDialogs.h"
#include "palettes/FillToolOptionPages.h"
#include "palettes/PreviewPaletteFrameUnit.h"
#include "palettes/SelectionToolOptionPages.h"
#include "palettes/ShapeTextToolOptionPages.h"
#include "palettes/ToolPropertiesPaletteFrameUnit.h"
#include "palettes/TransformToolOptionPage.h"
#include "presets/ColorManager.h"
#include "presets/VanishingGridPresetManager.h"
#include "tools/CropTool.h"
#include "tools/DropperTool.h"
#include "tools/EraserTool.h"
#include "tools/MoveTool.h"
#include "tools/RotateCanvasTool.h"
#include "tools/StampTool.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ZoomTool.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <algorithm>

namespace {

// The vertical positions in the builders are centred in this height: a button at 3 with height 24
// ends at 27 and leaves 3 below, an edit at 4 with height 22 leaves 4. Only NewOptionBevel
// computes with the constant, so another strip height also needs new numbers in the other
// builders.
constexpr int32_t StripHeight = 30;

// Inside the main window's command bracket; an exception goes to the
// command error dialog.
template<class F>
void InCommand(F&& body)
{
    // The two hooks are optional and tested separately, so the body also runs when no command
    // bracket is installed.
    if (ToolPropertiesHooks.BeginCommand)
        ToolPropertiesHooks.BeginCommand();
    // A return inside the body only leaves the body, so the early exits of the preset handlers
    // still reach EndCommand below.
    RunBarHandler(std::forward<F>(body));
    if (ToolPropertiesHooks.EndCommand)
        ToolPropertiesHooks.EndCommand();
}

QColor ColorOf(const TRGBTriple& colour)
{
    return QColor(colour.Red, colour.Green, colour.Blue);
}

// The position of a name in the list becomes the button's code for PressOptionButton, so callers
// must list the names in the order of the tool's codes.
QList<TCVSpeedButton*> Buttons(const TToolPropertiesPaletteFrame& frame, std::initializer_list<const char*> names)
{
    QList<TCVSpeedButton*> group;
    for (const char* name : names)
        group.append(frame.Control<TCVSpeedButton>(QString::fromLatin1(name)));
    return group;
}

// ---- Move

class TMoveOptionPage : public TToolOptionPage
{
public:
    void Build(TToolPropertiesPaletteFrame&, QWidget* page) override
    {
        QCheckBox* box = NewOptionCheckBox(page, QStringLiteral("MoveAutoSelectLayerBox"),
                                           QStringLiteral("Ebene automatisch auswählen"));
        NewOptionBevel(page, QStringLiteral("MoveBevel"));
        // toggled also fires when Sync changes the check mark; the tool then only gets back the
        // value Sync has just read from it.
        QObject::connect(box, &QCheckBox::toggled, box, [](bool on) {
            if (auto* tool = ToolAt<TCVMoveTool>(tiMove))
                tool->SetAutoSelect(on);
        });
    }
    void Sync(TToolPropertiesPaletteFrame& frame) override
    {
        if (auto* tool = ToolAt<TCVMoveTool>(tiMove))
            frame.Control<QCheckBox>(QStringLiteral("MoveAutoSelectLayerBox"))->setChecked(tool->AutoSelect());
    }
};

// ---- Hand (and the zoom page's view buttons, which share its handlers)

void ActualPixels()
{
    // The hand and zoom pages keep this function and its two neighbours as plain function pointers
    // in their button tables, so each of them takes no argument and looks the palette up at the
    // click. Without a palette the click has no effect.
    if (PreviewPaletteFrame != nullptr)
        PreviewPaletteFrame->SetDocumentZoom(2, 1.0f);
}

void FitToPixels()
{
    if (PreviewPaletteFrame != nullptr)
        PreviewPaletteFrame->FitToWindow();
}

void PrintSize()
{
    if (PreviewPaletteFrame != nullptr)
        PreviewPaletteFrame->ZoomToPrintSize();
}

void CenterView()
{
    if (PreviewPaletteFrame != nullptr)
        PreviewPaletteFrame->CenterView();
}

class THandOptionPage : public TToolOptionPage
{
public:
    // The four buttons are pure commands without a state to show, so this page has no Sync.
    void Build(TToolPropertiesPaletteFrame&, QWidget* page) override
    {
        // Not in a name list: the form's own positions.
        struct TButton
        {
            const char* Name;
            const char* Caption;
            void (*Click)();
        };
        const TButton buttons[] = {{"HandActualPixelsBtn", "Originalgröße", ActualPixels},
                                   {"HandFitToPixelsBtn", "Ganzes Bild", FitToPixels},
                                   {"HandPrintSizeBtn", "Ausgabegröße", PrintSize},
                                   {"HandCenterViewBtn", "Zentrieren", CenterView}};
        // x is the running left edge: with buttons 90 wide and a gap of 4 they start at 0, 94, 188
        // and 282, and the bevel lands at 376. The y set by NewOptionButton is kept.
        int32_t x = 0;
        for (const TButton& entry : buttons) {
            TCVSpeedButton* button = NewOptionButton(page, QString::fromLatin1(entry.Name),
                                                     QString::fromUtf8(entry.Caption), 90);
            button->setText(QString::fromUtf8(entry.Caption));
            button->move(x, button->y());
            x += button->width() + 4;
            // connect copies the function pointer, so the local table does not have to outlive
            // Build.
            QObject::connect(button, &QToolButton::clicked, button, entry.Click);
        }
        NewOptionBevel(page, QStringLiteral("HandBevel"))->move(x, 2);
    }
};

// ---- Zoom

class TZoomOptionPage : public TToolOptionPage
{
public:
    void Build(TToolPropertiesPaletteFrame& frame, QWidget* page) override
    {
        // The last argument makes both zoom buttons checkable and auto-exclusive. As siblings on
        // the same page they release each other without a QButtonGroup.
        TCVSpeedButton* in = NewOptionButton(page, QStringLiteral("ZoomZoomInBtn"), QStringLiteral("Vergrößern"), 24, true);
        TCVSpeedButton* out = NewOptionButton(page, QStringLiteral("ZoomZoomOutBtn"), QStringLiteral("Verkleinern"), 24, true);
        in->setText(QStringLiteral("+"));
        out->setText(QStringLiteral("-"));
        // Gives the pair a pressed button from the start, the one for direction 0; Sync replaces
        // it with the tool's own direction.
        in->setChecked(true);
        NewOptionBevel(page, QStringLiteral("ZoomBevel1"));
        QCheckBox* resize = NewOptionCheckBox(page, QStringLiteral("ZoomResizeChildBox"),
                                              QStringLiteral("Fenstergröße anpassen"));
        NewOptionBevel(page, QStringLiteral("ZoomBevel2"));
        const struct
        {
            const char* Name;
            const char* Caption;
            void (*Click)();
        } views[] = {{"ZoomActualPixelBtn", "Originalgröße", ActualPixels},
                     {"ZoomFitToPixelsBtn", "Ganzes Bild", FitToPixels},
                     {"ZoomPrintSizeBtn", "Ausgabegröße", PrintSize}};
        for (const auto& view : views) {
            TCVSpeedButton* button = NewOptionButton(page, QString::fromLatin1(view.Name),
                                                     QString::fromUtf8(view.Caption), 90);
            button->setText(QString::fromUtf8(view.Caption));
            QObject::connect(button, &QToolButton::clicked, button, view.Click);
        }
        NewOptionBevel(page, QStringLiteral("ZoomBevel3"));
        (void)frame;
        // clicked reports the user's press only. The sibling that pops up and the setChecked call
        // made by Sync do not emit it, so the direction is not written back to the tool during a
        // refresh.
        QObject::connect(in, &QToolButton::clicked, in, [] {
            if (auto* tool = ToolAt<TCVZoomTool>(tiZoom))
                tool->SetZoomDirection(0);
        });
        QObject::connect(out, &QToolButton::clicked, out, [] {
            if (auto* tool = ToolAt<TCVZoomTool>(tiZoom))
                tool->SetZoomDirection(1);
        });
        QObject::connect(resize, &QCheckBox::toggled, resize, [](bool on) {
            if (auto* tool = ToolAt<TCVZoomTool>(tiZoom))
                tool->SetResizeWindow(on);
        });
    }
    void Sync(TToolPropertiesPaletteFrame& frame) override
    {
        auto* tool = ToolAt<TCVZoomTool>(tiZoom);
        if (tool == nullptr)
            return;
        // The list follows the codes the click handlers send, 0 for the in button and 1 for the
        // out button, so the direction can be used directly as an index.
        PressOptionButton(Buttons(frame, {"ZoomZoomInBtn", "ZoomZoomOutBtn"}), tool->ZoomDirection());
        frame.Control<QCheckBox>(QStringLiteral("ZoomResizeChildBox"))->setChecked(tool->ResizeWindow());
    }
};

// ---- Dropper

class TDropperOptionPage : public TToolOptionPage
{
public:
    void Build(TToolPropertiesPaletteFrame& frame, QWidget* page) override
    {
        NewOptionLabel(page, QStringLiteral("DropperLabel1"), QStringLiteral("Aufnahmebereich:"));
        // The item index is the sample mode itself (0, 1, 2) in Sync and in DropperModeBoxChange,
        // so the items must not be reordered or extended on their own.
        QComboBox* box = NewOptionComboBox(page, QStringLiteral("DropperModeBox"),
                                           {QStringLiteral("1x1"), QStringLiteral("3x3"), QStringLiteral("5x5")}, 70);
        NewOptionBevel(page, QStringLiteral("DropperBevel1"));
        NewOptionLabel(page, QStringLiteral("DropperLabel2"), QStringLiteral("Farbe:"))->setVisible(false);
        NewOptionColorPanel(page, QStringLiteral("DropperColorBackPanel"), QStringLiteral("DropperColorPanel"));
        // The back panel contains the colour panel, so hiding it hides both. Label, panel and
        // bevel stay hidden until ShowDropperColor is called with visible set.
        page->findChild<QWidget*>(QStringLiteral("DropperColorBackPanel"))->setVisible(false);
        NewOptionBevel(page, QStringLiteral("DropperBevel2"))->setVisible(false);
        // activated is emitted for a user's choice only, so setCurrentIndex in Sync does not call
        // back into the frame.
        QObject::connect(box, &QComboBox::activated, box, [&frame](int) { frame.DropperModeBoxChange(); });
    }
    void Sync(TToolPropertiesPaletteFrame& frame) override
    {
        auto* tool = ToolAt<TCVDropperTool>(tiDropper);
        // -1 stands for a missing tool. It fails the range test below just like an unknown mode,
        // and the box keeps its current item.
        const int32_t mode = tool != nullptr ? tool->SampleMode() : -1;
        if (mode >= 0 && mode <= 2)
            frame.Control<QComboBox>(QStringLiteral("DropperModeBox"))->setCurrentIndex(mode);
    }
};

// ---- Perspective grid

class TPerspectiveGridOptionPage : public TToolOptionPage
{
public:
    // The handler installed by Init holds a reference to the frame, so it has to go with the page;
    // otherwise the manager could call into a destroyed frame. m_Hooked makes sure that only a
    // page that installed the handler removes it, and the null test covers a manager that is
    // already gone.
    ~TPerspectiveGridOptionPage() override
    {
        if (m_Hooked && PerspectiveGridPresetManager != nullptr)
            PerspectiveGridPresetManager->OnChange = nullptr;
    }
    void Build(TToolPropertiesPaletteFrame& frame, QWidget* page) override
    {
        QCheckBox* horizontal = NewOptionCheckBox(page, QStringLiteral("PersGridHorizontalBox"), QStringLiteral("Horizontal"));
        TToolOptionColorPanel* hColor =
            NewOptionColorPanel(page, QStringLiteral("PersGridHBackPanel"), QStringLiteral("PersGridHColorPanel"));
        QCheckBox* vertical = NewOptionCheckBox(page, QStringLiteral("PersGridVerticalBox"), QStringLiteral("Vertikal"));
        TToolOptionColorPanel* vColor =
            NewOptionColorPanel(page, QStringLiteral("PersGridVBackPanel"), QStringLiteral("PersGridVColorPanel"));
        NewOptionBevel(page, QStringLiteral("PersGridBevel1"));
        NewOptionLabel(page, QStringLiteral("PersGridLabel1"), QStringLiteral("Abstand:"));
        TCVSpinEditEx* spacing = NewOptionEdit(frame, page, QStringLiteral("PersGridSpacingEdit"), 10, 1000);
        NewOptionBevel(page, QStringLiteral("PersGridBevel2"));
        NewOptionLabel(page, QStringLiteral("PersGridLabel2"), QStringLiteral("Vorgabe:"));
        // The list starts empty; FillPerspectiveGridPresets fills it from the manager when Init
        // runs and again after a preset is added or deleted.
        QComboBox* presets = NewOptionComboBox(page, QStringLiteral("PersGridPresetBox"), {}, 140);
        TCVSpeedButton* add = NewOptionButton(page, QStringLiteral("PersGridAddPresetBtn"), QStringLiteral("Vorgabe speichern"));
        add->setText(QStringLiteral("+"));
        TCVSpeedButton* del = NewOptionButton(page, QStringLiteral("PersGridDelPresetBtn"), QStringLiteral("Vorgabe löschen"));
        del->setText(QStringLiteral("-"));
        NewOptionBevel(page, QStringLiteral("PersGridBevel3"));

        // Line family 0 is horizontal and 1 is vertical, the same numbering pickColour uses. The
        // Updating() test is needed because toggled also fires when UpdatePerspectiveGridValues
        // sets the boxes from the manager.
        auto family = [&frame](int32_t index, bool on) {
            if (!frame.Updating() && PerspectiveGridPresetManager != nullptr)
                PerspectiveGridPresetManager->SetLinesVisible(index, on);
        };
        QObject::connect(horizontal, &QCheckBox::toggled, horizontal, [family](bool on) { family(0, on); });
        QObject::connect(vertical, &QCheckBox::toggled, vertical, [family](bool on) { family(1, on); });
        auto pickColour = [&frame](int32_t index) {
            TCVPerspectiveGridPresetManager* manager = PerspectiveGridPresetManager;
            if (frame.Updating() || manager == nullptr || ColorManager == nullptr)
                return;
            // The dialog starts with the present colour of the family and works on this local
            // copy, so a cancelled choice leaves the manager untouched.
            TRGBTriple colour = index == 0 ? manager->HorizontalColor() : manager->VerticalColor();
            // The colour is packed with blue in the low byte and red in bits 16 to 23: red 255,
            // green 128, blue 0 gives 0xFF8000. ShowDropperColor reads the opposite order, with
            // red in the low byte, so values cannot be passed between the two unconverted.
            if (ColorManager->SelectColor(QString(), colour, 0))
                manager->SetLineColor(index, uint32_t(colour.Blue) | uint32_t(colour.Green) << 8
                                                 | uint32_t(colour.Red) << 16);
        };
        hColor->OnClick = [pickColour](QObject*) { pickColour(0); };
        vColor->OnClick = [pickColour](QObject*) { pickColour(1); };
        spacing->OnChange = [&frame, spacing](QObject*) {
            if (!frame.Updating() && PerspectiveGridPresetManager != nullptr)
                PerspectiveGridPresetManager->SetSpacing(spacing->Value());
        };
        // activated leaves out changes made by the program, so refilling the list and moving its
        // current item does not select a preset in the manager. Code that wants that must call
        // SelectPreset itself, as PersGridDelPresetBtnClick does.
        QObject::connect(presets, &QComboBox::activated, presets, [&frame](int index) {
            if (!frame.Updating() && PerspectiveGridPresetManager != nullptr)
                PerspectiveGridPresetManager->SelectPreset(index);
        });
        QObject::connect(add, &QToolButton::clicked, add, [&frame] { frame.PersGridAddPresetBtnClick(); });
        QObject::connect(del, &QToolButton::clicked, del, [&frame] { frame.PersGridDelPresetBtnClick(); });
    }
    void Init(TToolPropertiesPaletteFrame& frame) override
    {
        if (PerspectiveGridPresetManager != nullptr) {
            // Closes the loop for the grid: a control changes the manager, and the manager's
            // change notice brings the page and the active window up to date. The assignment
            // replaces a handler that was there before.
            PerspectiveGridPresetManager->OnChange = [&frame](TCVPerspectiveGridPresetManager*) {
                frame.PerspectiveGridChanged();
            };
            m_Hooked = true;
        }
        // Runs with or without a manager; the two functions that read the manager return early
        // when it is null.
        frame.InitPerspectiveGridPage();
    }

private:
    bool m_Hooked = false;
};

// ---- Crop

class TCropOptionPage : public TToolOptionPage
{
public:
    void Build(TToolPropertiesPaletteFrame& frame, QWidget* page) override
    {
        QCheckBox* ratio = NewOptionCheckBox(page, QStringLiteral("CropRatioBox"), QStringLiteral("Seitenverhältnis:"));
        TCVSpinEditEx* x = NewOptionEdit(frame, page, QStringLiteral("CropRatioXEdit"), 1, 9999);
        NewOptionLabel(page, QStringLiteral("CropLabel1"), QStringLiteral(":"));
        TCVSpinEditEx* y = NewOptionEdit(frame, page, QStringLiteral("CropRatioYEdit"), 1, 9999);
        NewOptionLabel(page, QStringLiteral("CropLabel2"), QStringLiteral("(Breite : Höhe)"));
        NewOptionBevel(page, QStringLiteral("CropBevel1"));
        TCVSpeedButton* apply = NewOptionButton(page, QStringLiteral("CropApplyBtn"), QStringLiteral("Freistellen"), 80);
        apply->setText(QStringLiteral("Freistellen"));
        TCVSpeedButton* cancel = NewOptionButton(page, QStringLiteral("CropCancelBtn"), QStringLiteral("Abbrechen"), 80);
        cancel->setText(QStringLiteral("Abbrechen"));
        NewOptionBevel(page, QStringLiteral("CropBevel2"));
        // toggled covers clicks and the setChecked call in Sync alike, so the ratio edits are
        // enabled or disabled along with the box in both cases.
        QObject::connect(ratio, &QCheckBox::toggled, ratio, [&frame](bool) { frame.CropRatioBoxClick(); });
        // The ratio goes to the tool as soon as the edit reports a change; unlike
        // OnConfirmedValue, this handler does not wait for Enter when ConfirmEdits() is on.
        x->OnChange = [x](QObject*) {
            if (auto* tool = ToolAt<TCVCropTool>(tiCrop))
                tool->SetRatioX(x->Value());
        };
        y->OnChange = [y](QObject*) {
            if (auto* tool = ToolAt<TCVCropTool>(tiCrop))
                tool->SetRatioY(y->Value());
        };
        QObject::connect(apply, &QToolButton::clicked, apply, [&frame] { frame.CropApplyBtnClick(); });
        QObject::connect(cancel, &QToolButton::clicked, cancel, [&frame] { frame.CropCancelBtnClick(); });
    }
    void Init(TToolPropertiesPaletteFrame& frame) override
    {
        // The same three names are switched by ShowCropButtons, so a control added to the apply
        // and cancel group has to be added in both places.
        for (const char* name : {"CropApplyBtn", "CropCancelBtn", "CropBevel2"})
            frame.Control(QString::fromLatin1(name))->setVisible(false);
        // Build does not set the enabled state, and toggled has not fired while the box still has
        // its first state, so the edits are matched to the box once here.
        EnableRatioEdits(frame);
    }
    void Sync(TToolPropertiesPaletteFrame& frame) override
    {
        auto* tool = ToolAt<TCVCropTool>(tiCrop);
        if (tool == nullptr)
            return;
        frame.Control<QCheckBox>(QStringLiteral("CropRatioBox"))->setChecked(tool->RatioOn());
        TToolPropertiesPaletteFrame::ShowEditValue(frame.Edit(QStringLiteral("CropRatioXEdit")), tool->RatioX());
        TToolPropertiesPaletteFrame::ShowEditValue(frame.Edit(QStringLiteral("CropRatioYEdit")), tool->RatioY());
    }
    // Static and free of page state, so that CropRatioBoxClick can call it with nothing but the
    // frame. It goes by the check mark and not by the tool, and therefore also works without a
    // crop tool.
    static void EnableRatioEdits(TToolPropertiesPaletteFrame& frame)
    {
        const bool on = frame.Control<QCheckBox>(QStringLiteral("CropRatioBox"))->isChecked();
        for (const char* name : {"CropRatioXEdit", "CropRatioYEdit", "CropLabel1", "CropLabel2"})
            frame.Control(QString::fromLatin1(name))->setEnabled(on);
    }
};

// ---- Eraser and stamp

class TOwnBrushOptionPage : public TToolOptionPage
{
public:
    // One class serves both tools; the flag is fixed for the page's lifetime and selects the name
    // prefix, the tool index and the extra controls.
    explicit TOwnBrushOptionPage(bool stamp) : m_Stamp(stamp) {}

    void Build(TToolPropertiesPaletteFrame& frame, QWidget* page) override
    {
        const QString p = m_Stamp ? QStringLiteral("Stamp") : QStringLiteral("Eraser");
        // A local copy for the handlers to capture by value, so that they do not depend on the
        // page object.
        const bool stamp = m_Stamp;
        // Captures the prefix by reference and must therefore stay inside Build; none of the
        // connected handlers uses it.
        auto name = [&p](const char* rest) { return p + QString::fromLatin1(rest); };
        NewOptionLabel(page, name("Label1"), QStringLiteral("Kante:"));
        TCVSpeedButton* soft = NewOptionButton(page, name("SoftProfileBtn"), QStringLiteral("Weiche Kante"), 24, true);
        soft->setText(QStringLiteral("W"));
        // The second edge button and the first two bevels are named differently on the two pages:
        // from left to right the eraser has Bevel2, then Bevel1, the stamp Bevel1, then Bevel2.
        // Sync has to make the same choice of button name.
        TCVSpeedButton* other = NewOptionButton(page, name(stamp ? "HardProfileBtn" : "FlatProfileBtn"),
                                                QStringLiteral("Harte Kante"), 24, true);
        other->setText(QStringLiteral("H"));
        soft->setChecked(true);
        NewOptionBevel(page, name(stamp ? "Bevel1" : "Bevel2"));
        NewOptionLabel(page, name("Label2"), QStringLiteral("Größe:"));
        TCVSpinEditEx* size = NewOptionEdit(frame, page, name("SizeEdit"), 1, 500);
        NewOptionBevel(page, name(stamp ? "Bevel2" : "Bevel1"));
        NewOptionLabel(page, name("Label3"), QStringLiteral("Deckkraft:"));
        TCVSpinEditEx* opacity = NewOptionEdit(frame, page, name("OpacityEdit"), 0, 100);
        NewOptionBevel(page, name("Bevel3"));

        // The size goes through OnConfirmedValue, so with ConfirmEdits() on it reaches the tool on
        // Enter only. It is also ignored during an update bracket, which SetEraserSize and
        // SetStampSize rely on.
        OnConfirmedValue(frame, size, [stamp](int32_t value) {
            if (auto* tool = ToolAt<TCVOwnBrushTool>(stamp ? tiStamp : tiEraser))
                tool->SetSize(value);
        });
        opacity->OnChange = [stamp, opacity](QObject*) {
            // The clamp comes before the narrowing because a plain cast to uint8_t wraps: 300
            // would become 44, while the clamp gives 255.
            if (auto* tool = ToolAt<TCVOwnBrushTool>(stamp ? tiStamp : tiEraser))
                tool->SetOpacity(uint8_t(std::clamp(opacity->Value(), 0, 255)));
        };
        // The soft button chooses profile 0, the other one profile 4 (the
        // tool calls profile 4 its soft edge).
        QObject::connect(soft, &QToolButton::clicked, soft, [stamp] {
            if (auto* tool = ToolAt<TCVOwnBrushTool>(stamp ? tiStamp : tiEraser))
                tool->SetSoft(false);
        });
        QObject::connect(other, &QToolButton::clicked, other, [stamp] {
            if (auto* tool = ToolAt<TCVOwnBrushTool>(stamp ? tiStamp : tiEraser))
                tool->SetSoft(true);
        });

        // The eraser page ends with the relief box and returns; the controls created after this
        // block exist on the stamp page only, and Sync splits at the same point.
        if (!stamp) {
            QCheckBox* impasto = NewOptionCheckBox(page, name("ImpastoBox"), QStringLiteral("Relief"));
            NewOptionBevel(page, name("Bevel4"));
            QObject::connect(impasto, &QCheckBox::toggled, impasto, [](bool on) {
                if (auto* tool = ToolAt<TCVEraserTool>(tiEraser))
                    tool->SetImpasto(on);
            });
            return;
        }
        NewOptionLabel(page, name("Label4"), QStringLiteral("Streuung:"));
        TCVSpinEditEx* jitter = NewOptionEdit(frame, page, name("JitterEdit"), 0, 255);
        NewOptionBevel(page, name("Bevel4"));
        NewOptionLabel(page, name("Label5"), QStringLiteral("Rand:"));
        QComboBox* mode = NewOptionComboBox(
            page, name("CloneModeBox"),
            {QStringLiteral("Standard"), QStringLiteral("Rand wiederholen"), QStringLiteral("Quelle wiederholen")}, 150);
        NewOptionBevel(page, name("Bevel5"));
        jitter->OnChange = [jitter](QObject*) {
            // Clamped for the same reason as the opacity: the tool takes a single byte.
            if (auto* tool = ToolAt<TCVStampTool>(tiStamp))
                tool->SetJitter(uint8_t(std::clamp(jitter->Value(), 0, 255)));
        };
        QObject::connect(mode, &QComboBox::activated, mode, [](int item) {
            // The item is translated by StampCloneModeOfItem here and back by StampCloneItemOfMode
            // in Sync; the two must stay inverse to each other for the items of the box.
            if (auto* tool = ToolAt<TCVStampTool>(tiStamp))
                tool->SetSourceMode(StampCloneModeOfItem(item));
        });
    }
    void Sync(TToolPropertiesPaletteFrame& frame) override
    {
        const QString p = m_Stamp ? QStringLiteral("Stamp") : QStringLiteral("Eraser");
        auto* tool = ToolAt<TCVOwnBrushTool>(m_Stamp ? tiStamp : tiEraser);
        if (tool == nullptr)
            return;
        const TCVBrushSettings& s = tool->OwnSettings();
        const QString other = m_Stamp ? QStringLiteral("HardProfileBtn") : QStringLiteral("FlatProfileBtn");
        // Profile 0 presses the soft button and a different profile the other one, so a button is
        // pressed even for a profile that neither button chooses. Auto-exclusion releases its
        // neighbour, and setChecked emits no clicked, so the profile is not written back.
        frame.Control<TCVSpeedButton>(p + (s.Profile == 0 ? QStringLiteral("SoftProfileBtn") : other))->setChecked(true);
        TToolPropertiesPaletteFrame::ShowEditValue(frame.Edit(p + QStringLiteral("SizeEdit")), s.Size);
        TToolPropertiesPaletteFrame::ShowEditValue(frame.Edit(p + QStringLiteral("OpacityEdit")), s.Opacity);
        if (!m_Stamp) {
            // Only the value 2 shows as checked; the other values appear as an empty box.
            frame.Control<QCheckBox>(QStringLiteral("EraserImpastoBox"))->setChecked(s.ImpastoDrawTo == 2);
            return;
        }
        TToolPropertiesPaletteFrame::ShowEditValue(frame.Edit(QStringLiteral("StampJitterEdit")), s.JitterRate);
        // -1 means that the box has no item for the mode. The box then keeps its old item instead
        // of being cleared.
        const int32_t item = StampCloneItemOfMode(s.CloneMode);
        if (item >= 0)
            frame.Control<QComboBox>(QStringLiteral("StampCloneModeBox"))->setCurrentIndex(item);
    }

private:
    bool m_Stamp;
};

// ---- View rotation

class TRotateCanvasOptionPage : public TToolOptionPage
{
public:
    void Build(TToolPropertiesPaletteFrame& frame, QWidget* page) override
    {
        NewOptionLabel(page, QStringLiteral("RotateCanvasLabel1"), QStringLiteral("Drehwinkel:"));
        TCVSpinEditEx* angle = NewOptionEdit(frame, page, QStringLiteral("RotateCanvasAngleEdit"), 0, 359);
        // Editing needs an open document window.
        angle->OnAllowEdit = [](QObject*, bool& allow) {
            // Replaces the default handler installed by NewOptionEdit. An unset hook counts as no
            // window, so allow becomes false.
            allow = ToolPropertiesHooks.DocumentWindowCount && ToolPropertiesHooks.DocumentWindowCount() > 0;
        };
        NewOptionBevel(page, QStringLiteral("RotateCanvasBevel1"));
        TCVSpeedButton* reset = NewOptionButton(page, QStringLiteral("RotateCanvasResetBtn"), QStringLiteral("Zurücksetzen"), 90);
        reset->setText(QStringLiteral("Zurücksetzen"));
        NewOptionBevel(page, QStringLiteral("RotateCanvasBevel2"));
        // Needs the Updating() test inside OnConfirmedValue: UpdateRotateCanvasAngle shows the
        // angle within an update bracket, and without the test that could set the view angle a
        // second time.
        OnConfirmedValue(frame, angle, [](int32_t value) {
            if (auto* tool = ToolAt<TCVRotateCanvasTool>(tiRotateCanvas))
                tool->SetViewAngle(value);
        });
        QObject::connect(reset, &QToolButton::clicked, reset, [] {
            if (auto* tool = ToolAt<TCVRotateCanvasTool>(tiRotateCanvas))
                tool->SetViewAngle(0);
        });
    }
};

} // namespace

// ---- Builders

TCVGenericTool* OptionPageTool(int32_t index)
{
    // The index is checked against both ends before the lookup, so callers may pass an index that
    // does not exist and have to handle a null result.
    if (ToolManager == nullptr || index < 0 || index >= ToolManager->Count())
        return nullptr;
    return ToolManager->Tool(index);
}

// Wires both events and decides at run time which one counts: with ConfirmEdits() off a change
// applies the value, with it on only Enter does. Switching the option therefore needs no new
// connection. The handlers keep a reference to the frame and the edit's pointer, so the frame must
// outlive the edit, and they replace OnChange and OnEnterPressed handlers set earlier.
void OnConfirmedValue(TToolPropertiesPaletteFrame& frame, TCVSpinEditEx* edit, std::function<void(int32_t)> apply)
{
    edit->OnChange = [&frame, edit, apply](QObject*) {
        if (!frame.ConfirmEdits() && !frame.Updating())
            apply(edit->Value());
    };
    // The opposite ConfirmEdits() test keeps Enter from applying a value a second time when
    // OnChange has already done so.
    edit->OnEnterPressed = [&frame, edit, apply](QObject*) {
        if (frame.ConfirmEdits() && !frame.Updating())
            apply(edit->Value());
    };
}

QLabel* NewOptionLabel(QWidget* page, const QString& name, const QString& caption)
{
    auto* label = new QLabel(caption, page);
    label->setObjectName(name);
    // The width is taken from the caption given here, so a label whose text is changed later has
    // to be measured again. The left edge of 0 is only a starting value, as in the other builders.
    label->setGeometry(0, 7, label->sizeHint().width(), 16);
    return label;
}

TCVCustomizeBevel* NewOptionBevel(QWidget* page, const QString& name)
{
    auto* bevel = new TCVCustomizeBevel(page);
    bevel->setObjectName(name);
    bevel->SetShape(bsLeftLine);
    // Starts 2 below the top and is 4 shorter than the strip, which leaves 2 free at both ends: 2
    // + 26 = 28 of 30.
    bevel->setGeometry(0, 2, 2, StripHeight - 4);
    return bevel;
}

TCVSpeedButton* NewOptionButton(QWidget* page, const QString& name, const QString& hint, int32_t width, bool checkable)
{
    auto* button = new TCVSpeedButton(page);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setCheckable(checkable);
    // Auto-exclusion works among buttons with the same parent, so one page can hold only one such
    // set this way. Several sets on a page need NewOptionButtonGroup, because Qt ignores this
    // property for buttons in a QButtonGroup.
    button->setAutoExclusive(checkable);
    button->setGeometry(0, 3, width, 24);
    return button;
}

QCheckBox* NewOptionCheckBox(QWidget* page, const QString& name, const QString& caption)
{
    auto* box = new QCheckBox(caption, page);
    box->setObjectName(name);
    // The width comes from the caption, as for the labels; 6 above and 6 below the height of 18
    // centre the box in the strip.
    box->setGeometry(0, 6, box->sizeHint().width(), 18);
    return box;
}

TCVSpinEditEx* NewOptionEdit(TToolPropertiesPaletteFrame& frame, QWidget* page, const QString& name, int32_t minimum,
                             int32_t maximum, int32_t width)
{
    auto* edit = new TCVSpinEditEx(page);
    edit->setObjectName(name);
    edit->SetMinValue(minimum);
    edit->SetMaxValue(maximum);
    edit->setGeometry(0, 4, width, 22);
    // The default rule for whether the edit accepts input. A page may assign its own handler
    // afterwards, as the view rotation page does. The frame is held by reference and must outlive
    // the edit.
    edit->OnAllowEdit = [&frame](QObject* sender, bool& allow) { frame.DefaultAllowEditHandler(sender, allow); };
    return edit;
}

QComboBox* NewOptionComboBox(QWidget* page, const QString& name, const QStringList& items, int32_t width)
{
    auto* box = new QComboBox(page);
    box->setObjectName(name);
    box->addItems(items);
    box->setGeometry(0, 4, width, 22);
    return box;
}

// Returns the inner panel, since that is the one to be clicked and coloured. The sunken frame
// around it is the child of the page and must be found by backName when the whole control is to be
// moved or hidden.
TToolOptionColorPanel* NewOptionColorPanel(QWidget* page, const QString& backName, const QString& panelName)
{
    auto* back = new QFrame(page);
    back->setObjectName(backName);
    back->setFrameShape(QFrame::Panel);
    back->setFrameShadow(QFrame::Sunken);
    back->setGeometry(0, 5, 30, 20);
    auto* panel = new TToolOptionColorPanel(back);
    panel->setObjectName(panelName);
    // 2 + 26 + 2 = 30 and 2 + 16 + 2 = 20, so the frame shows a border of 2 around the colour.
    panel->setGeometry(2, 2, 26, 16);
    panel->setCursor(Qt::PointingHandCursor);
    return panel;
}

// A code outside the group or a null entry leaves the present button pressed. Only the check mark
// changes; handlers connected to clicked do not run.
void PressOptionButton(const QList<TCVSpeedButton*>& group, int32_t code)
{
    if (code >= 0 && code < group.size() && group[code] != nullptr)
        group[code]->setChecked(true);
}

// Creates the buttons from left to right as one exclusive set; a button's position in the list is
// the code handed to click and the index PressOptionButton expects. The group is a child of the
// page and is deleted with it.
QList<TCVSpeedButton*> NewOptionButtonGroup(QWidget* page, std::initializer_list<TOptionButtonSpec> buttons,
                                            std::function<void(int32_t code)> click)
{
    auto* group = new QButtonGroup(page);
    group->setExclusive(true);
    QList<TCVSpeedButton*> list;
    for (const TOptionButtonSpec& spec : buttons) {
        TCVSpeedButton* button = NewOptionButton(page, QString::fromLatin1(spec.Name), QString::fromUtf8(spec.Hint), 24, true);
        button->setText(QString::fromUtf8(spec.Text));
        // The id is read before the append: the first button gets 0 while the list is still empty,
        // the second gets 1.
        group->addButton(button, int(list.size()));
        list.append(button);
    }
    // An exclusive group does not press a button by itself, so the first one is pressed here. An
    // empty list has no front element and is skipped.
    if (!list.isEmpty())
        list.front()->setChecked(true);
    QObject::connect(group, &QButtonGroup::idClicked, page, [click](int id) {
        // click may be empty; the buttons then still exclude each other but report nothing.
        if (click)
            click(id);
    });
    return list;
}

uint8_t StampCloneModeOfItem(int32_t item)
{
    // Items other than 0 and 1 end up as mode 2, which includes -1 for an empty selection.
    return item == 0 ? 0 : item == 1 ? 1 : 2;
}

int32_t StampCloneItemOfMode(int32_t mode)
{
    // Unlike the opposite direction, an unknown mode is not mapped to an item but answered with
    // -1, so that the caller can leave the box alone.
    return mode >= 0 && mode <= 2 ? mode : -1;
}

int32_t ShownViewAngle(int32_t degrees)
{
    // Adds one full turn to negative angles so that they fit the edit's range of 0 to 359: -90
    // becomes 270, while 45 stays as it is. A single turn is added, so the input must not be below
    // -360.
    return degrees < 0 ? degrees + 360 : degrees;
}

void RegisterStandardToolOptionPages()
{
    // The flag is set before the first registration, so further calls return without registering a
    // page twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterToolOptionPage(2, osrMove, PageOf<TMoveOptionPage>());
    RegisterToolOptionPage(3, osrShapeSelection, NewShapeSelectionOptionPage);
    RegisterToolOptionPage(4, osrNone, PageOf<THandOptionPage>());
    RegisterToolOptionPage(5, osrZoom, PageOf<TZoomOptionPage>());
    RegisterToolOptionPage(6, osrDropper, PageOf<TDropperOptionPage>());
    RegisterToolOptionPage(7, osrNone, PageOf<TPerspectiveGridOptionPage>());
    RegisterToolOptionPage(8, osrGradient, NewGradientOptionPage);
    RegisterToolOptionPage(11, osrLasso, NewLassoOptionPage);
    RegisterToolOptionPage(12, osrBucketFill, NewBucketFillOptionPage);
    RegisterToolOptionPage(13, osrMagicWand, NewMagicWandOptionPage);
    RegisterToolOptionPage(14, osrCrop, PageOf<TCropOptionPage>());
    // The eraser and the stamp share one page class; the argument passed on to its constructor
    // tells them apart.
    RegisterToolOptionPage(15, osrEraser, PageOf<TOwnBrushOptionPage>(false));
    RegisterToolOptionPage(16, osrStamp, PageOf<TOwnBrushOptionPage>(true));
    RegisterToolOptionPage(19, osrNone, PageOf<TRotateCanvasOptionPage>());
    RegisterShapeTextToolOptionPages();
    RegisterTransformToolOptionPage();
}

// ---- Operations of the tool pages

void TToolPropertiesPaletteFrame::ShowDropperColor(uint32_t colour, bool visible)
{
    // The label, the framed panel and the bevel appear and disappear together; a control that is
    // not found is skipped.
    for (const char* name : {"DropperLabel2", "DropperColorBackPanel", "DropperBevel2"})
        if (QWidget* control = Control(QString::fromLatin1(name)))
            control->setVisible(visible);
    // The colour is only written when it is going to be seen; when hiding, the argument is not
    // used. Red is the low byte: 0x996633 gives red 51, green 102 and blue 153.
    if (visible)
        if (auto* panel = Control<TToolOptionColorPanel>(QStringLiteral("DropperColorPanel")))
            panel->SetColor(QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
}

void TToolPropertiesPaletteFrame::DropperModeBoxChange()
{
    auto* box = Control<QComboBox>(QStringLiteral("DropperModeBox"));
    auto* tool = ToolAt<TCVDropperTool>(tiDropper);
    // A missing box and a box without a current item both give -1, which the range test below
    // turns into no action.
    const int32_t item = box != nullptr ? box->currentIndex() : -1;
    if (tool != nullptr && item >= 0 && item <= 2)
        tool->SetSampleMode(item);
}

namespace {

// Shows a size that was changed outside the edit. The update bracket makes the handler from
// OnConfirmedValue ignore the change, so the size is not sent back to the tool.
void SetOwnBrushSize(TToolPropertiesPaletteFrame& frame, const QString& name, int32_t size)
{
    TCVSpinEditEx* edit = frame.Edit(name);
    // Leaving an equal value alone also avoids disturbing the edit while the user is typing the
    // very size that is being reported.
    if (edit == nullptr || edit->Value() == size)
        return;
    frame.BeginUpdate();
    TToolPropertiesPaletteFrame::ShowEditValue(edit, size);
    frame.EndUpdate();
}

} // namespace

void TToolPropertiesPaletteFrame::SetEraserSize(int32_t size)
{
    SetOwnBrushSize(*this, QStringLiteral("EraserSizeEdit"), size);
}

void TToolPropertiesPaletteFrame::SetStampSize(int32_t size)
{
    SetOwnBrushSize(*this, QStringLiteral("StampSizeEdit"), size);
}

void TToolPropertiesPaletteFrame::ShowCropButtons(bool visible)
{
    for (const char* name : {"CropApplyBtn", "CropCancelBtn", "CropBevel2"})
        Control(QString::fromLatin1(name))->setVisible(visible);
    // While the apply and cancel buttons are showing, the ratio box is locked together with its
    // edits and labels, so the ratio cannot be changed through this page.
    if (visible) {
        for (const char* name : {"CropRatioBox", "CropRatioXEdit", "CropRatioYEdit", "CropLabel1", "CropLabel2"})
            Control(QString::fromLatin1(name))->setEnabled(false);
        return;
    }
    // Only the box is enabled unconditionally. The call below then enables the edits if the box is
    // checked and leaves them disabled if not.
    Control(QStringLiteral("CropRatioBox"))->setEnabled(true);
    CropRatioBoxClick();
}

void TToolPropertiesPaletteFrame::CropRatioBoxClick()
{
    // The box is the source and the tool follows, which makes this usable both as the toggled
    // handler and as a plain refresh from ShowCropButtons.
    if (auto* tool = ToolAt<TCVCropTool>(tiCrop))
        tool->SetRatioOn(Control<QCheckBox>(QStringLiteral("CropRatioBox"))->isChecked());
    TCropOptionPage::EnableRatioEdits(*this);
}

void TToolPropertiesPaletteFrame::CropApplyBtnClick()
{
    // Uses RunBarHandler directly and not InCommand, so the BeginCommand and EndCommand hooks are
    // not called here. The first argument of FinishCrop is false for applying and true for
    // cancelling.
    RunBarHandler([] {
        if (auto* tool = ToolAt<TCVCropTool>(tiCrop))
            tool->FinishCrop(false, GetActiveDocumentWindow());
    });
}

void TToolPropertiesPaletteFrame::CropCancelBtnClick()
{
    RunBarHandler([] {
        if (auto* tool = ToolAt<TCVCropTool>(tiCrop))
            tool->FinishCrop(true, GetActiveDocumentWindow());
    });
}

void TToolPropertiesPaletteFrame::UpdateRotateCanvasAngle(int32_t degrees)
{
    // An angle reported while the bar is already being refreshed is dropped and not queued.
    if (Updating())
        return;
    // Without the bracket the new text could pass through the edit's change handler and set the
    // view angle again.
    BeginUpdate();
    ShowEditValue(Edit(QStringLiteral("RotateCanvasAngleEdit")), ShownViewAngle(degrees));
    EndUpdate();
}

void TToolPropertiesPaletteFrame::FillPerspectiveGridPresets()
{
    auto* box = Control<QComboBox>(QStringLiteral("PersGridPresetBox"));
    if (box == nullptr || PerspectiveGridPresetManager == nullptr)
        return;
    TCVPresetListFill fill;
    PerspectiveGridPresetManager->FillPresetList(fill);
    // Clearing first keeps a second call from appending the presets twice. The current item is set
    // only after the items exist, because an index into an empty box has no effect.
    box->clear();
    box->addItems(fill.Items);
    box->setCurrentIndex(fill.ItemIndex);
    box->setEnabled(fill.Enabled);
}

void TToolPropertiesPaletteFrame::InitPerspectiveGridPage()
{
    // The two calls inside open brackets or change controls of their own, so BeginUpdate and
    // EndUpdate have to nest; the outer pair covers the list and the values as one refresh.
    BeginUpdate();
    FillPerspectiveGridPresets();
    UpdatePerspectiveGridValues();
    for (const char* name : {"PersGridHColorPanel", "PersGridVColorPanel"})
        if (QWidget* panel = Control(QString::fromLatin1(name)))
            panel->setCursor(Qt::PointingHandCursor);
    EndUpdate();
}

void TToolPropertiesPaletteFrame::UpdatePerspectiveGridValues()
{
    const TCVPerspectiveGridPresetManager* manager = PerspectiveGridPresetManager;
    if (manager == nullptr)
        return;
    // setChecked emits toggled, which would write the horizontal setting to the manager while the
    // rest of the page still shows old values. The bracket makes the page's handlers return early.
    BeginUpdate();
    Control<QCheckBox>(QStringLiteral("PersGridHorizontalBox"))->setChecked(manager->ShowHorizontal());
    Control<QCheckBox>(QStringLiteral("PersGridVerticalBox"))->setChecked(manager->ShowVertical());
    Control<TToolOptionColorPanel>(QStringLiteral("PersGridHColorPanel"))->SetColor(ColorOf(manager->HorizontalColor()));
    Control<TToolOptionColorPanel>(QStringLiteral("PersGridVColorPanel"))->SetColor(ColorOf(manager->VerticalColor()));
    ShowEditValue(Edit(QStringLiteral("PersGridSpacingEdit")), manager->Spacing());
    EndUpdate();
}

void TToolPropertiesPaletteFrame::PerspectiveGridChanged()
{
    // A change reported within an update bracket neither refreshes the page nor reaches the active
    // window. Code that needs either must change the manager after EndUpdate.
    if (Updating())
        return;
    // The page is refreshed first, in a bracket that is closed again before the hook runs, so the
    // window's handler does not find the bar in an update of this function.
    UpdatePerspectiveGridValues();
    if (ToolPropertiesHooks.ApplyPerspectiveGridToActiveWindow)
        ToolPropertiesHooks.ApplyPerspectiveGridToActiveWindow();
}

void TToolPropertiesPaletteFrame::PersGridAddPresetBtnClick()
{
    InCommand([this] {
        TCVPerspectiveGridPresetManager* manager = PerspectiveGridPresetManager;
        // Tested before the name is asked for: without an active window that shows the grid, or
        // without the hook, the button does nothing and no dialog appears.
        if (manager == nullptr || !ToolPropertiesHooks.ActiveWindowShowsPerspectiveGrid
            || !ToolPropertiesHooks.ActiveWindowShowsPerspectiveGrid())
            return;
        // Serves as the suggestion in the dialog and receives the user's input; a cancelled dialog
        // ends the command before anything is stored.
        QString name = TranslateText(QStringLiteral("Neue Vorgabe"));
        if (!InputQueryTrimmed(TranslateText(QStringLiteral("Vorgabe speichern")), TranslateText(QStringLiteral("Name:")),
                               name))
            return;
        // The dialog is not opened again for a name already in use; after the warning the user has
        // to press the button once more.
        if (manager->IndexOfPreset(name) > 0) {
            MessageDlg(TranslateText(QStringLiteral("Eine Vorgabe mit diesem Namen ist schon vorhanden.\rBitte wählen Sie "
                                                    "einen anderen Namen, um diese Vorgabe zu speichern.")),
                       mtWarning, Btn(mbOK));
            return;
        }
        // The bracket spans storing and refilling, so a change notice from AddPreset is ignored by
        // PerspectiveGridChanged while the list is still the old one.
        BeginUpdate();
        manager->AddPreset(name);
        FillPerspectiveGridPresets();
        auto* box = Control<QComboBox>(QStringLiteral("PersGridPresetBox"));
        // Relies on the new preset being last in the list: with the default, two presets and the
        // new one the box has 4 items and item 3 becomes current.
        box->setCurrentIndex(box->count() - 1);
        EndUpdate();
    });
}

void TToolPropertiesPaletteFrame::PersGridDelPresetBtnClick()
{
    InCommand([this] {
        TCVPerspectiveGridPresetManager* manager = PerspectiveGridPresetManager;
        auto* box = Control<QComboBox>(QStringLiteral("PersGridPresetBox"));
        if (manager == nullptr || box == nullptr)
            return;
        // Read once and kept, because the confirmation and the deletion must refer to the same
        // preset. The value is -1 while the box has no current item, and the test below covers
        // that too.
        const int32_t i = box->currentIndex();
        // Item 0 is the built-in default and stays.
        if (i <= 0)
            return;
        // The placeholder is replaced after the translation, so the translated sentence may put
        // the name wherever its grammar needs it.
        const QString text = TranslateText(QStringLiteral("Möchten Sie die Vorgabe \"%s\" löschen?"))
                                 .replace(QStringLiteral("%s"), manager->GetPresetName(i));
        if (MessageDlg(text, mtConfirmation, Btn(mbYes) | Btn(mbNo)) != mrYes)
            return;
        BeginUpdate();
        manager->DeletePreset(i);
        FillPerspectiveGridPresets();
        // The last remaining item becomes current: after deleting item 1 of a list of 3, that is
        // item 1 of 2; after deleting the only own preset it is the default at 0.
        box->setCurrentIndex(box->count() - 1);
        EndUpdate();
        // Moving the current item in code does not emit activated, so the preset has to be
        // selected in the manager explicitly. This comes after EndUpdate because
        // PerspectiveGridChanged ignores notices during the bracket, and the page and window would
        // keep the deleted preset's values.
        manager->SelectPreset(box->currentIndex());
    });
}
