/*
 * Builds the tool palette and links its controls to the shared managers: a tool button click goes
 * to ToolManager, colour actions go to ColorManager and the paper picker edits PaperLibrary. State
 * also flows back, since the pressed button is re-read from the manager's active index and the
 * library's callbacks refill or reselect the paper list. The constructor creates and places the
 * controls, while CVPaletteFrameCreate adds what depends on the managers and on ToolPaletteHooks,
 * and CVPaletteFrameDestroy unhooks the library again. The managers are globals that may be null,
 * and a handler then does nothing with them. ButtonPlaces, ToolButtonTable and m_ToolButtons share
 * one index, so their order must change together.
 */
#include "palettes/ToolPaletteFrameUnit.h"

#include "CVControls/CVControlsLib.h"

#include "CVControls/CVColorSelector.h"
#include "CVControls/CVCustomizeBevel.h"
#include "CVControls/CVPaperSelectorBtn.h"
#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVSpinEditEx.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "presets/ColorManager.h"
#include "presets/PaperLib.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "palettes/PresetCommandsLib.h"
#include "presets/PresetPreviewCacheLib.h"
#include "tools/CursorLib.h"
#include "tools/ToolManager.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <cmath>

// Optional overrides, each tested before it is called. An empty AllowEdit permits editing, and an
// empty PaperCommand or PaperMenuPopup falls back to the palette's own handler.
TToolPaletteHooks ToolPaletteHooks;
// Set by the constructor to the newest palette and cleared by the destructor only if it still
// points to the palette being destroyed.
TToolPaletteFrame* ToolPaletteFrame = nullptr;

const QString ProductWebAddress = QStringLiteral("https://www.corvenna.org/");

namespace {

const QString PalettesSection = QStringLiteral("PalettesWindow");
constexpr int32_t ToolButtonWidth = 24;
constexpr int32_t ToolButtonHeight = 22;
constexpr int32_t LogoHeight = 24;
constexpr TCursor HandDragCursor = 9991;

// Left, top of each button (in ToolButtonTable order) in the two arrangements.
struct TButtonPlace
{
    // Docked buttons form a single column at DockedButtonLeft, so that arrangement needs only a
    // top.
    int16_t FloatLeft, FloatTop, DockTop;
};
// Row i belongs to row i of ToolButtonTable. The tops step by the button height of 22 and leave a
// gap for each separator: docked, the sixth button starts at 137 and ends before 159, the
// separator sits at 160 and the next button starts at 164.
constexpr std::array<TButtonPlace, TToolPaletteFrame::ToolButtonCount> ButtonPlaces = {{
    {4, 27, 27},    // BrushToolBtn
    {30, 27, 49},   // MoveToolBtn
    {4, 49, 71},    // ShapeSelectionToolBtn
    {30, 196, 372}, // HandToolBtn
    {4, 196, 350},  // ZoomToolBtn
    {4, 169, 301},  // DropperToolBtn
    {4, 98, 164},   // PerspectiveGridToolBtn
    {30, 120, 230}, // GradientToolBtn
    {4, 120, 208},  // ShapeToolBtn
    {30, 98, 186},  // TextToolBtn
    {4, 71, 115},   // LassoToolBtn
    {30, 169, 323}, // BucketFillToolBtn
    {30, 49, 93},   // MagicWandToolBtn
    {30, 71, 137},  // CropToolBtn
    {4, 147, 257},  // EraserToolBtn
    {30, 147, 279}, // StampToolBtn
    {4, 218, 394},  // RotateCanvasToolBtn
}};
constexpr int32_t DockedButtonLeft = 6;

// The frame and its parts in one arrangement.
struct TArrangement
{
    // ArrangeButtons applies one of these as a whole, so a control added to the palette needs a
    // place in both arrangements.
    QSize Frame;
    int32_t SeperatorLeft, SeperatorWidth;
    std::array<int32_t, 5> SeperatorTops; // -1: hidden
    QRect ColorSelector;
    QPoint SwapColors; // relative to the swatch panel
    QRect PaperSelector;
};
// The parts stack without overlap down to the frame's height. Floating, the last buttons end at
// 218 + 22 = 240, the separator follows at 241, the colour swatches fill 249 to 290, and the paper
// selector starts at 303 and ends at 329 of 333.
const TArrangement FloatingArrangement {
    {58, 333}, 2, 52, {94, 143, 192, 241, 296}, {7, 249, 41, 41}, {1, 29}, {6, 303, 45, 26}};
const TArrangement DockedArrangement {
    {36, 485}, 5, 27, {160, 253, 346, -1, -1}, {2, 421, 32, 32}, {0, 21}, {2, 461, 32, 20}};

// These names are the keys of the paper commands: BuildPaperMenu gives them to the actions and
// RunPaperCommand looks them up. A name starting with MenuSeperator becomes a separator line.
const std::array<const char*, 10> PaperMenuItems = {
    "MenuCapturePaper", "MenuEditPaper",     "MenuSavePaper", "MenuSeperator1",   "MenuRenamePaper",
    "MenuDeletePaper",  "MenuSeperator2",    "MenuPresetManager", "MenuSeperator3", "MenuImportPaper"};
// Parallel to PaperMenuItems by index; the empty entries stand at the separators, whose caption is
// not read.
const std::array<const char*, 10> PaperMenuCaptions = {
    "Papier aufnehmen...", "Papier bearbeiten...", "Papier speichern...", "", "Papier umbenennen...",
    "Papier löschen", "", "Vorgabenverwaltung...", "", "Papier importieren..."};

// Without a hook editing is allowed; otherwise the hook's answer decides.
bool DefaultAllowEdit()
{
    return !ToolPaletteHooks.AllowEdit || ToolPaletteHooks.AllowEdit();
}

// The logo: the program's badge on a paper-coloured band.
QPixmap LogoPixmap(int32_t width)
{
    // The badge is a square of LogoHeight centred in the width: at 58 it starts at x = (58 - 24) /
    // 2 = 17, at the docked 36 at x = 6. The rest stays transparent.
    QPixmap pixmap(width, LogoHeight);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.drawPixmap((width - LogoHeight) / 2, 0, ProgramBadgePixmap(LogoHeight));
    return pixmap;
}

} // namespace

// A quarter curve from lower left to upper right with a filled arrowhead at each end. The
// half-pixel coordinates centre the one-pixel pen on whole pixels, which keeps the small glyph
// crisp.
QPixmap SwapColorsGlyph()
{
    QPixmap pixmap(11, 11);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.0));
    QPainterPath arc;
    arc.moveTo(2.5, 8.5);
    arc.quadTo(2.5, 2.5, 8.5, 2.5);
    painter.drawPath(arc);
    painter.setBrush(Qt::black);
    painter.drawPolygon(QPolygonF({QPointF(0.5, 6.5), QPointF(4.5, 6.5), QPointF(2.5, 10.0)}));
    painter.drawPolygon(QPolygonF({QPointF(6.5, 0.5), QPointF(6.5, 4.5), QPointF(10.0, 2.5)}));
    return pixmap;
}

// Opens an address only if it parses strictly, uses http or https and names a host, so a file: or
// mailto: address returns false without reaching the opener. A given open function replaces the
// desktop service and receives the address as text. An exception from either also becomes false.
bool OpenWebAddress(const QString& address, const std::function<bool(const QString&)>& open)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) || url.host().isEmpty())
        return false;
    try {
        return open ? open(url.toString()) : QDesktopServices::openUrl(url);
    } catch (...) {
        // The logo's click never reports a failure.
        return false;
    }
}

// A click counts when the left button is released inside the label, so dragging off the image
// before release cancels it. The base class sees the event first in either case.
void TCVClickImage::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick(this);
}

// Position is the tool's index in both ToolTable and ToolManager, and it need not equal the row
// number. Code holding a tool index must go through ButtonOfTool rather than index m_ToolButtons
// directly.
const std::array<TToolPaletteFrame::TToolButtonEntry, TToolPaletteFrame::ToolButtonCount>
    TToolPaletteFrame::ToolButtonTable = {{
        {"BrushToolBtn", tiBrush},
        {"MoveToolBtn", tiMove},
        {"ShapeSelectionToolBtn", tiShapeSelection},
        {"HandToolBtn", tiHand},
        {"ZoomToolBtn", tiZoom},
        {"DropperToolBtn", tiDropper},
        {"PerspectiveGridToolBtn", tiPerspectiveGrid},
        {"GradientToolBtn", tiGradient},
        {"ShapeToolBtn", tiShape},
        {"TextToolBtn", tiText},
        {"LassoToolBtn", tiLasso},
        {"BucketFillToolBtn", tiBucketFill},
        {"MagicWandToolBtn", tiMagicWand},
        {"CropToolBtn", tiCrop},
        {"EraserToolBtn", tiEraser},
        {"StampToolBtn", tiStamp},
        {"RotateCanvasToolBtn", tiRotateCanvas},
    }};

// The children exist and are placed before the global pointer is published, and both lifecycle
// handlers are assigned before AfterConstruction so that they are in place when it runs.
TToolPaletteFrame::TToolPaletteFrame(QWidget* parent) : TCVPaletteFrame(parent)
{
    setObjectName(QStringLiteral("ToolPaletteFrame"));
    SetPaletteID(QStringLiteral("Tools"));
    SetPaletteCaption(QStringLiteral("Werkzeuge"));
    SetPaletteDragable(true);
    BuildComponents();
    // The form's arrangement is the floating one.
    ArrangeButtons();
    ToolPaletteFrame = this;
    OnCreate = [this](QObject*) { CVPaletteFrameCreate(); };
    OnDestroy = [this](QObject*) { CVPaletteFrameDestroy(); };
    AfterConstruction();
}

// The global is cleared after BeforeDestruction, because CVPaletteFrameDestroy releases the
// library callbacks only while ToolPaletteFrame still equals this palette.
TToolPaletteFrame::~TToolPaletteFrame()
{
    BeforeDestruction();
    if (ToolPaletteFrame == this)
        ToolPaletteFrame = nullptr;
}

// Creates each child once with its object name, by which FindToolButton and other lookups find it.
// Positions come later from ArrangeButtons; the sizes set here are kept for the tool buttons and
// the swap glyph.
void TToolPaletteFrame::BuildComponents()
{
    m_LogoImage = new TCVClickImage(this);
    m_LogoImage->setObjectName(QStringLiteral("LogoImage"));
    m_LogoImage->setAlignment(Qt::AlignCenter);

    // Exclusivity lets SyncToolButton check one button and have the previous one released without
    // further code.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (size_t i = 0; i < ToolButtonTable.size(); ++i) {
        auto* button = new TCVSpeedButton(this);
        button->setObjectName(QString::fromLatin1(ToolButtonTable[i].Name));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->resize(ToolButtonWidth, ToolButtonHeight);
        button->setIconSize(QSize(20, 18));
        // A missing icon yields a null image; the button is then created without one and still
        // works.
        const QImage icon = LoadToolIcon(ToolTable[size_t(ToolButtonTable[i].Position)].IconId);
        if (!icon.isNull())
            button->setIcon(QIcon(QPixmap::fromImage(icon)));
        group->addButton(button);
        const int32_t index = int32_t(i);
        // The clicked signal is used because setChecked does not emit it. SyncToolButton can
        // therefore press a button without selecting the tool a second time.
        connect(button, &QToolButton::clicked, this, [this, index] { ToolButtonClick(index); });
        m_ToolButtons[i] = button;
    }
    for (size_t i = 0; i < m_Seperators.size(); ++i) {
        auto* bevel = new TCVCustomizeBevel(this);
        bevel->setObjectName(QStringLiteral("ToolSeperator%1").arg(i + 1));
        bevel->SetCustomDraw(true);
        bevel->resize(52, 2);
        // The width is read at paint time, so the line follows the new width when ArrangeButtons
        // switches between 52 and 27 pixels.
        bevel->OnCustomDraw = [bevel](QPainter& canvas) {
            canvas.setPen(QColor(0x81, 0x81, 0x81));
            canvas.drawLine(0, 0, bevel->width(), 0);
        };
        m_Seperators[i] = bevel;
    }

    m_ColorSelector = new TCVColorSelectorPanel(this);
    m_ColorSelector->setObjectName(QStringLiteral("ColorSelector"));
    m_ColorSelector->OnActiveColorChange = [this](QObject*) { ColorSelectorActiveColorChange(); };
    m_ColorSelector->OnFrontColorDblClick = [this](QObject*) { ColorSelectorFrontColorDblClick(); };
    m_ColorSelector->OnBackColorDblClick = [this](QObject*) { ColorSelectorBackColorDblClick(); };
    m_SwapColorsBtn = new TCVClickImage(this);
    m_SwapColorsBtn->setObjectName(QStringLiteral("SwapColorsBtn"));
    m_SwapColorsBtn->setPixmap(SwapColorsGlyph());
    m_SwapColorsBtn->resize(11, 11);
    m_SwapColorsBtn->OnClick = [this](QObject*) { SwapColorsBtnClick(); };

    m_PaperSelector = new TCVPaperSelectorBtn(this);
    m_PaperSelector->setObjectName(QStringLiteral("PaperSelector"));
    // Permission is handed back through the reference parameter, not as a return value.
    m_PaperSelector->OnAllowEdit = [this](QObject*, bool& allow) { allow = PaperSelectorAllowEdit(); };
    m_PaperSelector->OnDrawPreview = [this](QObject*, QImage& buffer) { PaperSelectorDrawPreview(buffer); };
    m_PaperSelector->OnSelectItem = [this](QObject*) { PaperSelectorSelectItem(); };
    m_PaperSelector->OnShowPanel = [this](QObject*) { PaperSelectorShowPanel(); };
    m_PaperSelector->OnTranslate = [](QObject*, QString& text) { text = TranslateText(text); };
    m_PaperSelector->OnWorkingPreviewUpdate = [this](QObject*) { PaperSelectorWorkingPreviewUpdate(); };
    // The picker works in percent and the library in a factor: 150 becomes 1.5.
    // PaperSelectorShowPanel does the reverse conversion.
    m_PaperSelector->OnWorkingScaleChange = [this](QObject*) {
        if (PaperLibrary != nullptr)
            PaperLibrary->SetScale(float(m_PaperSelector->ScaleValue()) / 100.0f);
    };
    m_PaperSelector->OnWorkingContrastChange = [this](QObject*) {
        if (PaperLibrary != nullptr)
            PaperLibrary->SetContrast(m_PaperSelector->ContrastValue());
    };
    m_PaperSelector->OnWorkingBrightnessChange = [this](QObject*) {
        if (PaperLibrary != nullptr)
            PaperLibrary->SetBrightness(m_PaperSelector->BrightnessValue());
    };
    m_PaperSelector->OnWorkingInvertChange = [this](QObject*) {
        if (PaperLibrary != nullptr)
            PaperLibrary->SetInvert(m_PaperSelector->InvertValue());
    };
    BuildPaperMenu();
}

// Fills the menu from the two parallel arrays. The hooks are looked up when an item is triggered
// or the menu opens, not here, so a hook installed after the palette was built still takes effect.
void TToolPaletteFrame::BuildPaperMenu()
{
    m_PaperMenu = new QMenu(this);
    m_PaperMenu->setObjectName(QStringLiteral("PaperSelectorPopupMenu"));
    for (size_t i = 0; i < PaperMenuItems.size(); ++i) {
        const QString name = QString::fromLatin1(PaperMenuItems[i]);
        QAction* item = nullptr;
        // Separators are named too, but get no triggered connection.
        if (name.startsWith(QStringLiteral("MenuSeperator"))) {
            item = m_PaperMenu->addSeparator();
        } else {
            item = m_PaperMenu->addAction(QString::fromUtf8(PaperMenuCaptions[i]));
            connect(item, &QAction::triggered, this, [this, name] {
                if (ToolPaletteHooks.PaperCommand)
                    ToolPaletteHooks.PaperCommand(name);
                else
                    RunPaperCommand(name);
            });
        }
        item->setObjectName(name);
    }
    connect(m_PaperMenu, &QMenu::aboutToShow, this, [this] {
        if (ToolPaletteHooks.PaperMenuPopup)
            ToolPaletteHooks.PaperMenuPopup(m_PaperMenu);
        else
            PaperSelectorPopupMenuPopup();
    });
    m_PaperSelector->SetPopupMenu(m_PaperMenu);
    m_PaperSelector->SetMenuButton(true);
}

// Does the setup that needs translation, preferences, the tool manager and the paper library.
// Captions are translated first; the tooltips set afterwards are already translated or come from
// the tools.
void TToolPaletteFrame::CVPaletteFrameCreate()
{
    TranslateComponent(this);
    m_LogoImage->setPixmap(LogoPixmap(m_LogoImage->width()));
    m_LogoImage->setToolTip(ProductWebAddress);
    SetControlCursor(m_LogoImage, HandDragCursor);
    m_LogoImage->OnClick = [this](QObject*) { LogoImageClick(); };

    if (PaperLibrary != nullptr)
        m_PaperSelector->SetListImageList(&PaperLibrary->PreviewImages());
    m_PaperSelector->SetListViewCursor(Qt::OpenHandCursor);
    // A second paper picker elsewhere can be tied to this one. It shares the same menu object,
    // which stays owned by this palette, and this selector takes over its enabled state once,
    // here.
    if (ToolPaletteHooks.ChildPaperSelector) {
        if (TCVCustomResourceBtn* child = ToolPaletteHooks.ChildPaperSelector()) {
            m_PaperSelector->SetChildResourceBtn(child);
            child->SetPopupMenu(m_PaperMenu);
            child->SetMenuButton(true);
            m_PaperSelector->setEnabled(child->isEnabled());
        }
    }
    // Restores the height saved by CVPaletteFrameDestroy, with the selector's present height as
    // the default when nothing is stored.
    if (PreferencesManager != nullptr)
        m_PaperSelector->SetPopupHeight(
            PreferencesManager->ReadInteger(PalettesSection, QStringLiteral("ToolPopupHeight"), m_PaperSelector->PopupHeight()));

    // A change of the active paper only moves the selection, while a change of the library
    // rebuilds the names. The direct call fills the list for papers already loaded.
    if (PaperLibrary != nullptr) {
        PaperLibrary->OnActiveItemChange = [this](TCVGenericPresetLibrary*) { SyncPaperPicker(); };
        PaperLibrary->OnChange = [this](TCVGenericPresetLibrary*) { FillPaperList(); };
        FillPaperList();
    }
    m_Docked = false;
    for (size_t i = 0; i < m_ToolButtons.size(); ++i) {
        const int32_t position = ToolButtonTable[i].Position;
        // The table's translated caption is the fallback; when the manager holds a tool at this
        // position, that tool's own caption replaces it. The count is checked first because the
        // table may reach further than the manager.
        QString hint = TranslateText(QString::fromUtf8(ToolTable[size_t(position)].Caption));
        if (ToolManager != nullptr && position < ToolManager->Count() && ToolManager->Tool(position) != nullptr)
            hint = ToolManager->Tool(position)->Caption();
        m_ToolButtons[i]->setToolTip(hint);
    }
    SyncToolButton();
    ArrangeTabOrder(this);
}

// Saves the popup height and detaches from the library. The callbacks capture this, so leaving
// them set would let a later library change call into a destroyed palette. If a newer palette has
// taken over the global, the callbacks are its own and stay.
void TToolPaletteFrame::CVPaletteFrameDestroy()
{
    if (PreferencesManager != nullptr)
        PreferencesManager->WriteInteger(PalettesSection, QStringLiteral("ToolPopupHeight"), m_PaperSelector->PopupHeight());
    // Nothing of the paper library may reach the freed palette.
    if (PaperLibrary != nullptr && ToolPaletteFrame == this) {
        PaperLibrary->OnActiveItemChange = nullptr;
        PaperLibrary->OnChange = nullptr;
    }
}

// Searches by tool index, not by row, and returns nullptr for a tool that has no button here.
TCVSpeedButton* TToolPaletteFrame::ButtonOfTool(int32_t position) const
{
    for (size_t i = 0; i < ToolButtonTable.size(); ++i) {
        if (ToolButtonTable[i].Position == position)
            return m_ToolButtons[i];
    }
    return nullptr;
}

TCVSpeedButton* TToolPaletteFrame::FindToolButton(const QString& name) const
{
    for (TCVSpeedButton* button : m_ToolButtons) {
        if (button->objectName() == name)
            return button;
    }
    return nullptr;
}

// Makes the pressed button match the manager's active tool. If that tool has no button, the
// buttons stay as they are.
void TToolPaletteFrame::SyncToolButton()
{
    if (ToolManager == nullptr)
        return;
    if (TCVSpeedButton* button = ButtonOfTool(ToolManager->ActiveIndex()))
        button->setChecked(true);
}

// The index is a row of ToolButtonTable and is translated to the tool's position; at() throws for
// a row outside the table.
void TToolPaletteFrame::ToolButtonClick(int32_t index)
{
    if (ToolManager != nullptr)
        ToolManager->SelectTool(ToolButtonTable.at(size_t(index)).Position);
    // A refused switch leaves the active tool's button down.
    SyncToolButton();
}

// Switches the arrangement and does nothing when it is already in effect, which avoids a needless
// layout and resize.
void TToolPaletteFrame::SetDockedLayout(bool docked)
{
    if (docked == m_Docked)
        return;
    m_Docked = docked;
    ArrangeButtons();
}

// Applies the arrangement chosen by m_Docked to every part and finally resizes the frame. It can
// be repeated at will, since positions come from the tables and not from the current geometry.
void TToolPaletteFrame::ArrangeButtons()
{
    const TArrangement& a = m_Docked ? DockedArrangement : FloatingArrangement;
    for (size_t i = 0; i < m_ToolButtons.size(); ++i) {
        const TButtonPlace& place = ButtonPlaces[i];
        if (m_Docked)
            m_ToolButtons[i]->move(DockedButtonLeft, place.DockTop);
        else
            m_ToolButtons[i]->move(place.FloatLeft, place.FloatTop);
    }
    for (size_t i = 0; i < m_Seperators.size(); ++i) {
        TCVCustomizeBevel* bevel = m_Seperators[i];
        // The docked column uses three of the five separators. The explicit setVisible(true) below
        // brings the other two back when the palette floats again.
        if (a.SeperatorTops[i] < 0) {
            bevel->setVisible(false);
            continue;
        }
        bevel->setGeometry(a.SeperatorLeft, a.SeperatorTops[i], a.SeperatorWidth, bevel->height());
        bevel->setVisible(true);
    }
    m_ColorSelector->setGeometry(a.ColorSelector);
    // The glyph is a child of the frame, not of the selector, so its offset is added to the
    // selector's corner: floating, (7, 249) + (1, 29) gives (8, 278). It lies over the selector
    // and has to be raised to stay visible and clickable.
    m_SwapColorsBtn->move(a.ColorSelector.topLeft() + a.SwapColors);
    m_SwapColorsBtn->raise();
    m_PaperSelector->setGeometry(a.PaperSelector);
    m_PaperSelector->SetButtonWidth(13);
    m_LogoImage->setGeometry(0, 0, a.Frame.width(), LogoHeight);
    // The logo is redrawn because its band is as wide as the frame, which differs between the
    // arrangements.
    m_LogoImage->setPixmap(LogoPixmap(a.Frame.width()));
    resize(a.Frame);
}

// Values other than 0 and 1 are dropped before the cast; -1 would otherwise turn into slot 255.
void TToolPaletteFrame::ColorSelectorActiveColorChange()
{
    const int32_t active = m_ColorSelector->ActiveColor();
    if (ColorManager != nullptr && (active == 0 || active == 1))
        ColorManager->SetActiveSlot(uint8_t(active));
}

void TToolPaletteFrame::ColorSelectorFrontColorDblClick()
{
    if (ColorManager != nullptr)
        ColorManager->PickActiveColor(TranslateText(QStringLiteral("Vordergrundfarbe wählen:")));
}

void TToolPaletteFrame::ColorSelectorBackColorDblClick()
{
    if (ColorManager != nullptr)
        ColorManager->PickActiveColor(TranslateText(QStringLiteral("Hintergrundfarbe wählen:")));
}

void TToolPaletteFrame::SwapColorsBtnClick()
{
    if (ColorManager != nullptr)
        ColorManager->SwapColors();
}

void TToolPaletteFrame::LogoImageClick()
{
    OpenWebAddress(ProductWebAddress, OpenUrl);
}

bool TToolPaletteFrame::PaperSelectorAllowEdit() const
{
    return DefaultAllowEdit();
}

// Tiles with the library's current paper and leaves the bitmap untouched when there is no library.
void TToolPaletteFrame::DrawPaperTiled(QImage& bitmap, const QRect& rect)
{
    if (PaperLibrary != nullptr)
        DrawPaperTiled(bitmap, rect, PaperLibrary->GetPaperBuffer());
}

// Repeats a paper of one grey byte per pixel over the part of rect that lies inside the bitmap.
// The pattern is anchored at the bitmap's corner, not at rect, so neighbouring areas drawn
// separately join without a seam. An empty rect, bitmap or paper draws nothing.
void TToolPaletteFrame::DrawPaperTiled(QImage& bitmap, const QRect& rect, const TCVPresetPixelBuffer& paper)
{
    const QRect area = rect.intersected(bitmap.rect());
    if (rect.isEmpty() || area.isEmpty() || paper.IsEmpty())
        return;
    // The loop writes three bytes per pixel, so another format is converted first. This replaces
    // the caller's image, which must not have an active painter at that moment.
    if (bitmap.format() != QImage::Format_RGB888)
        bitmap = bitmap.convertToFormat(QImage::Format_RGB888);
    const int32_t w = paper.Width;
    const int32_t h = paper.Height;
    // QRect's bottom and right are the last pixels inside the area, hence the inclusive
    // comparisons.
    for (int32_t y = area.top(); y <= area.bottom(); ++y) {
        const uint8_t* source = paper.Pixels.data() + size_t(y % h) * size_t(w);
        // Each row is fetched through scanLine because image rows are padded and do not follow one
        // another at width * 3 bytes.
        uint8_t* row = bitmap.scanLine(y) + size_t(area.left()) * 3;
        // The column starts in phase with the tile and wraps by comparison instead of a division
        // per pixel: with w = 64 and left = 70 it starts at 6 and returns to 0 after 63.
        int32_t column = area.left() % w;
        for (int32_t x = area.left(); x <= area.right(); ++x) {
            const uint8_t g = source[column];
            row[0] = g;
            row[1] = g;
            row[2] = g;
            row += 3;
            if (++column == w)
                column = 0;
        }
    }
}

// Rebuilds the names in this picker and in the tied one, then restores the selection. A negative
// active index selects item 0 here. RenamePaper also passes this method on as its callback.
void TToolPaletteFrame::FillPaperList()
{
    if (PaperLibrary == nullptr)
        return;
    QStringList names;
    for (int32_t i = 0; i < PaperLibrary->GetCount(); ++i)
        names.append(PaperLibrary->GetItem(i)->Name);
    m_PaperSelector->SetItems(names);
    if (TCVCustomResourceBtn* child = m_PaperSelector->ChildResourceBtn())
        child->SetItems(names);
    const int32_t active = PaperLibrary->GetActiveIndex();
    m_PaperSelector->SetActiveItem(active >= 0 ? active : 0);
}

void TToolPaletteFrame::SyncPaperPicker()
{
    if (PaperLibrary == nullptr)
        return;
    m_PaperSelector->SetActiveItem(PaperLibrary->GetActiveIndex());
    m_PaperSelector->SyncChildButton();
}

// Makes the chosen paper active and reloads the sliders, because their values are read from the
// library. Nothing happens while the library has no papers or no pixels.
void TToolPaletteFrame::PaperSelectorSelectItem()
{
    if (PaperLibrary != nullptr && PaperLibrary->GetCount() > 0 && !PaperLibrary->GetPaperBuffer().IsEmpty()) {
        PaperLibrary->SetActiveIndex(m_PaperSelector->ActiveItem());
        PaperSelectorShowPanel();
    }
}

// Copies the library's settings into the panel. Preview updates are held back during the four
// setters, so the preview is not redrawn from a mix of old and new values.
void TToolPaletteFrame::PaperSelectorShowPanel()
{
    if (PaperLibrary == nullptr)
        return;
    m_PaperSelector->SetDoUpdateWorkingPreview(false);
    m_PaperSelector->SetBrightnessValue(PaperLibrary->Brightness());
    m_PaperSelector->SetContrastValue(PaperLibrary->Contrast());
    m_PaperSelector->SetInvertValue(PaperLibrary->Invert());
    // Rounding matters because the scale is a float: 1.15 is stored slightly low, and truncating
    // 114.99999 would show 114 instead of 115.
    m_PaperSelector->SetScaleValue(int32_t(std::lrint(double(PaperLibrary->Scale()) * 100.0)));
    m_PaperSelector->SetDoUpdateWorkingPreview(true);
}

// On an exception the whole buffer is filled with the background, covering a half-drawn tile,
// before the error is shown.
void TToolPaletteFrame::PaperSelectorDrawPreview(QImage& buffer)
{
    try {
        if (PaperLibrary != nullptr && !PaperLibrary->GetPaperBuffer().IsEmpty())
            DrawPaperTiled(buffer, buffer.rect());
        else
            FillPreviewBackground(buffer);
    } catch (...) {
        FillPreviewBackground(buffer);
        ShowCommandError();
    }
}

// Draws the face colour and a grey outline, then tiles the paper inside. With no usable paper the
// empty frame remains.
void TToolPaletteFrame::PaperSelectorWorkingPreviewUpdate()
{
    QImage* bitmap = m_PaperSelector->GetWorkingPreviewBitmap();
    if (bitmap == nullptr || bitmap->isNull())
        return;
    {
        // The painter lives in its own block so that it has ended before DrawPaperTiled writes to
        // the image or converts it.
        QPainter painter(bitmap);
        const QColor face = palette().color(QPalette::Button);
        painter.fillRect(bitmap->rect(), face);
        painter.setPen(QColor(0x81, 0x81, 0x81));
        painter.setBrush(Qt::NoBrush);
        // An outline drawn with a one-pixel pen covers one pixel more than the rectangle's size,
        // so the size is reduced by 1 to keep the right and bottom edges inside.
        painter.drawRect(bitmap->rect().adjusted(0, 0, -1, -1));
    }
    // The inset of 2 leaves the outline and one pixel of face colour around the paper; a 100 pixel
    // wide bitmap is tiled from x = 2 to 97.
    if (PaperLibrary != nullptr && PaperLibrary->GetCount() > 0 && !PaperLibrary->GetPaperBuffer().IsEmpty())
        DrawPaperTiled(*bitmap, bitmap->rect().adjusted(2, 2, -2, -2));
}

// ---- Paper commands

void TToolPaletteFrame::ClosePaperPickers()
{
    // Closes this picker's popup and that of the tied picker, since the shared menu can be opened
    // from either.
    m_PaperSelector->ClosePopup(this);
    if (TCVCustomResourceBtn* child = m_PaperSelector->ChildResourceBtn())
        child->ClosePopup(this);
}

// Capturing needs a document with a selection whose active layer is of kind 0. The document is
// tested first, as the later conditions use its context. The other menu items are not changed
// here.
void TToolPaletteFrame::PaperSelectorPopupMenuPopup()
{
    const TPresetDocument document = ActivePresetDocument();
    bool enabled = document && HasSelection(document.Context)
                   && GetLayerKind(document.Context, GetActiveLayerIndex(document.Context)) == 0;
    if (QAction* item = m_PaperMenu->findChild<QAction*>(QStringLiteral("MenuCapturePaper")))
        item->setEnabled(enabled);
}

void TToolPaletteFrame::MenuCapturePaperClick()
{
    // The pickers close before the command starts, so no popup stays open over what it shows. The
    // edit, save, import, rename and delete commands keep this order.
    RunBracketed([this] {
        ClosePaperPickers();
        CapturePreset(pckPaper);
    });
}

void TToolPaletteFrame::MenuEditPaperClick()
{
    RunBracketed([this] {
        ClosePaperPickers();
        OpenPresetAsDocument(pckPaper);
    });
}

void TToolPaletteFrame::MenuSavePaperClick()
{
    RunBracketed([this] {
        ClosePaperPickers();
        SavePreset(pckPaper);
    });
}

void TToolPaletteFrame::MenuRenamePaperClick()
{
    if (PaperLibrary != nullptr)
        RenamePaper(PaperLibrary->GetActiveIndex());
}

void TToolPaletteFrame::MenuDeletePaperClick()
{
    if (PaperLibrary != nullptr)
        DeletePaper(PaperLibrary->GetActiveIndex());
}

void TToolPaletteFrame::MenuPresetManagerClick()
{
    ClosePaperPickers();
    RunBracketed([] {
        if (PresetCommandServices.ShowPresetManagerForm)
            PresetCommandServices.ShowPresetManagerForm(2);
    });
}

void TToolPaletteFrame::MenuImportPaperClick()
{
    RunBracketed([this] {
        ClosePaperPickers();
        ImportPreset(pckPaper);
    });
}

// Takes the index as a parameter so that a paper other than the active one can be renamed. The
// list is refilled through the callback handed to RenamePreset.
void TToolPaletteFrame::RenamePaper(int32_t index)
{
    RunBracketed([this, index] {
        ClosePaperPickers();
        RenamePreset(pckPaper, index, [this] { FillPaperList(); });
    });
}

void TToolPaletteFrame::DeletePaper(int32_t index)
{
    RunBracketed([this, index] {
        ClosePaperPickers();
        DeletePreset(pckPaper, index);
    });
}

// Makes the same call as MenuEditPaperClick, but without RunBracketed and without closing the
// pickers.
void TToolPaletteFrame::ReplayNewPaper()
{
    OpenPresetAsDocument(pckPaper);
}

// Runs the handler registered under the item's name; an unknown name, or that of a separator, does
// nothing. A new menu item needs an entry here as well as in PaperMenuItems and PaperMenuCaptions.
void TToolPaletteFrame::RunPaperCommand(const QString& item)
{
    using F = TToolPaletteFrame;
    static const std::pair<const char*, void (F::*)()> commands[] = {
        {"MenuCapturePaper", &F::MenuCapturePaperClick}, {"MenuEditPaper", &F::MenuEditPaperClick},
        {"MenuSavePaper", &F::MenuSavePaperClick},       {"MenuRenamePaper", &F::MenuRenamePaperClick},
        {"MenuDeletePaper", &F::MenuDeletePaperClick},   {"MenuPresetManager", &F::MenuPresetManagerClick},
        {"MenuImportPaper", &F::MenuImportPaperClick}};
    for (const auto& [name, handler] : commands)
        if (item == QLatin1String(name))
            (this->*handler)();
}
