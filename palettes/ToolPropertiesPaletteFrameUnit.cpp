/*
 * Builds and runs the one-row options bar, which shows the settings of the current tool on one
 * page of a stacked notebook. The brush, playback and empty pages are built here; the others come
 * from factories in a page registry and are kept as units sorted by rank. Construction first
 * builds all controls, then CVPaletteFrameCreate translates them, lets the units initialise and
 * sets the controls side by side from lists of object names. Brush values travel both ways between
 * the edits and the library's current brush, and an update count keeps a refresh from being taken
 * for user input. Questions to the rest of the program go through ToolPropertiesHooks, where an
 * unset hook gets a neutral answer or does nothing.
 */
#include "palettes/ToolPropertiesPaletteFrameUnit.h"

#include "CVControls/CVCustomizeBevel.h"
#include "CVControls/CVPopupBtn.h"
#include "CVControls/CVPopupForm.h"
#include "CVControls/CVResourceBtn.h"
#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVSpinEdit.h"
#include "CVControls/CVSpinEditEx.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "paintcore/PaintCore_Settings.h"
#include "palettes/BrushPaletteFrameUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "palettes/ToolPaletteFrameUnit.h"
#include "presets/BrushLib.h"
#include "tools/BrushTool.h"
#include "tools/ToolManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressBar>
#include <QStackedWidget>

#include <algorithm>
#include <map>

TToolPropertiesHooks ToolPropertiesHooks;
// Set by the constructor and emptied by the destructor or ClearToolPropertiesPaletteFrame, so code
// outside the class has to test it for nullptr first.
TToolPropertiesPaletteFrame* ToolPropertiesPaletteFrame = nullptr;

// Runs the handler when an event of the chosen type reaches the watched object. The event is not
// swallowed: the base class answer lets it go on to the object, so the handler adds to the normal
// reaction and does not replace it.
bool TOptionEventHook::eventFilter(QObject* watched, QEvent* event)
{
    // The handler runs before the watched object has seen the event, so it still finds the state
    // from before it.
    if (event->type() == m_Type && m_Handler)
        m_Handler();
    return QObject::eventFilter(watched, event);
}

// ---- Name lists

namespace {

// In these lists the order of the names is the order of the controls from left to right, and each
// name has to equal the object name given when the control was built. A name without a control is
// passed over and takes no room, so a misspelt one shows up only as a control left at its building
// position.
constexpr const char* NoneNames[] = {"NoneLabel", "NoneBevel"};
constexpr const char* MoveNames[] = {"MoveAutoSelectLayerBox", "MoveBevel"};
constexpr const char* ShapeSelNames[] = {
    "ShapeSelLabel1",      "ShapeSelNormBtn",    "ShapeSelAddBtn",     "ShapeSelSubBtn",       "ShapeSelCutBtn",
    "ShapeSelBevel1",      "ShapeSelLabel2",     "ShapeSelRectBtn",    "ShapeSelEllipseBtn",   "ShapeSelBevel2",
    "ShapeSelLabel3",      "ShapeSelFeatherEdit", "ShapeSelBevel3",    "ShapeSelAntiAliasBox", "ShapeSelBevel4",
    "ShapeSelRatioBox",    "ShapeSelXRatioEdit", "ShapeSelLabel4",     "ShapeSelYRatioEdit",   "ShapeSelLabel5",
    "ShapeSelBevel5"};
constexpr const char* ZoomNames[] = {"ZoomZoomInBtn",      "ZoomZoomOutBtn",     "ZoomBevel1",
                                     "ZoomResizeChildBox", "ZoomBevel2",         "ZoomActualPixelBtn",
                                     "ZoomFitToPixelsBtn", "ZoomPrintSizeBtn",   "ZoomBevel3"};
constexpr const char* DropperNames[] = {"DropperLabel1", "DropperModeBox",        "DropperBevel1",
                                        "DropperLabel2", "DropperColorBackPanel", "DropperBevel2"};
constexpr const char* PersGridNames[] = {
    "PersGridHorizontalBox", "PersGridHBackPanel", "PersGridVerticalBox", "PersGridVBackPanel",
    "PersGridBevel1",        "PersGridLabel1",     "PersGridSpacingEdit", "PersGridBevel2",
    "PersGridLabel2",        "PersGridPresetBox",  "PersGridAddPresetBtn", "PersGridDelPresetBtn",
    "PersGridBevel3"};
constexpr const char* GradientNames[] = {
    "GradientChildSelector", "GradientBevel1",   "GradientLinearBtn",  "GradientRadialBtn", "GradientSquareBtn",
    "GradientBilinearBtn",   "GradientSpiralBtn", "GradientConicalBtn", "GradientBevel2",    "GradientLabel",
    "GradientOpacityEdit",   "GradientBevel3",   "GradientReverseBox", "GradientBevel4"};
constexpr const char* ShapeNames[] = {
    "ShapeLabel1",     "ShapeLineBtn",  "ShapeRectBtn",     "ShapeRoundRectBtn", "ShapeEllipseBtn",
    "ShapePolygonBtn", "ShapeCustomBtn", "ShapeBevel1",     "ShapeLabel2",       "ShapeOpacityEdit",
    "ShapeBevel2",     "ShapeAntiAliasBox", "ShapeFilledBox", "ShapeBevel3"};
constexpr const char* TextNames[] = {
    "TextLabel1",          "TextFontBox",  "TextFontStyleBox",  "TextBevel1", "TextLabel2",   "TextFontSizeEdit",
    "TextBevel2",          "TextFontAntiAliasBox", "TextBevel3", "TextLabel3", "TextFontColorBack", "TextBevel5",
    "TextEditorBtn",       "TextBevel6",   "TextApplyBtn",      "TextCancelBtn", "TextBevel4"};
constexpr const char* LassoNames[] = {
    "LassoSelLabel1",      "LassoSelNormBtn",    "LassoSelAddBtn",    "LassoSelSubBtn",       "LassoSelCutBtn",
    "LassoSelBevel4",      "LassoSelLabel2",     "LassoSelFreehandBtn", "LassoSelPolygonBtn", "LassoSelBevel3",
    "LassoSelLabel3",      "LassoSelFeatherEdit", "LassoSelBevel2",   "LassoSelAntiAliasBox", "LassoSelBevel1"};
constexpr const char* BucketFillNames[] = {
    "BucketFillLabel1",        "BucketFillBox",    "BucketFillBevel1", "BucketFillLabel2",
    "BucketFillOpacityEdit",   "BucketFillBevel2", "BucketFillLabel3", "BucketFillToleranceEdit",
    "BucketFillBevel3",        "BucketFillContinousBox", "BucketFillBevel4"};
constexpr const char* MagicWandNames[] = {
    "MagicWandSelLabel1",        "MagicWandSelNormBtn",      "MagicWandSelAddBtn",       "MagicWandSelSubBtn",
    "MagicWandSelCutBtn",        "MagicWandSelBevel1",       "MagicWandSelLabel2",       "MagicWandSelToleranceEdit",
    "MagicWandSelBevel2",        "MagicWandSelAntiAliasBox", "MagicWandSelContinousBox", "MagicWandSelAllLayersBox",
    "MagicWandSelBevel3"};
constexpr const char* CropNames[] = {"CropRatioBox", "CropRatioXEdit", "CropLabel1",    "CropRatioYEdit", "CropLabel2",
                                     "CropBevel1",   "CropApplyBtn",   "CropCancelBtn", "CropBevel2"};
constexpr const char* EraserNames[] = {"EraserLabel1",  "EraserSoftProfileBtn", "EraserFlatProfileBtn",
                                       "EraserBevel2",  "EraserLabel2",         "EraserSizeEdit",
                                       "EraserBevel1",  "EraserLabel3",         "EraserOpacityEdit",
                                       "EraserBevel3",  "EraserImpastoBox",     "EraserBevel4"};
constexpr const char* StampNames[] = {
    "StampLabel1", "StampSoftProfileBtn", "StampHardProfileBtn", "StampBevel1", "StampLabel2", "StampSizeEdit",
    "StampBevel2", "StampLabel3",         "StampOpacityEdit",    "StampBevel3", "StampLabel4", "StampJitterEdit",
    "StampBevel4", "StampLabel5",         "StampCloneModeBox",   "StampBevel5"};
constexpr const char* TransformNames[] = {
    "TransformLabel1", "TransformScaleXBox", "TransformLabel2",  "TransformScaleYBox", "TransformLabel3",
    "TransformBevel1", "TransformLabel4",    "TransformRotateBox", "TransformBevel2",  "TransformLabel5",
    "TransformSkewXBox", "TransformLabel6",  "TransformSkewYBox", "TransformLabel7",   "TransformBevel3",
    "TransformApplyBtn", "TransformCancelBtn", "TransformBevel4"};
constexpr const char* RotateCanvasNames[] = {"RotateCanvasLabel1", "RotateCanvasAngleEdit", "RotateCanvasBevel1",
                                             "RotateCanvasResetBtn", "RotateCanvasBevel2"};

// The seven value groups of the brush page and the brush record's field of each.
struct TBrushValueGroup
{
    // Forms the object names: "Size" gives BrushSizeLab, BrushSizeEdit and BrushSizeBevel.
    // BrushValueField compares the same text, so a renamed group has to be changed there too.
    const char* Name;
    // BuildBrushPage tests this for 0 to give the size its own range and handlers.
    int32_t Bit;
};
constexpr TBrushValueGroup BrushValueGroups[] = {{"Size", 0},  {"Opacity", 2}, {"Grain", 3}, {"Resat", 4},
                                                 {"Bleed", 5}, {"Jitter", 6},  {"Flow", 7}};

// Returns a pointer into the given record, valid only as long as that record lives. "Size" has no
// entry and yields nullptr, because a changed size goes through BrushSizeChanged instead of being
// written as a byte.
uint8_t* BrushValueField(TCVBrushSettings& r, const QString& name)
{
    if (name == QLatin1String("Opacity"))
        return &r.Opacity;
    if (name == QLatin1String("Grain"))
        return &r.Grain;
    if (name == QLatin1String("Resat"))
        return &r.Resaturation;
    if (name == QLatin1String("Bleed"))
        return &r.Bleed;
    if (name == QLatin1String("Jitter"))
        return &r.JitterRate;
    if (name == QLatin1String("Flow"))
        return &r.AirbrushFlow;
    return nullptr;
}

// A QLabel is a QFrame as well, so the cast to QFrame alone would take captions for panels.
// ArrangeOptionControl uses the answer to decide on the extra gap before a check box.
bool IsPanel(const QObject* control)
{
    return qobject_cast<const QFrame*>(control) != nullptr && qobject_cast<const QLabel*>(control) == nullptr
           && qobject_cast<const TCVCustomResourceBtn*>(control) == nullptr;
}

int32_t TextWidth(const QFontMetrics& canvas, const QString& text)
{
    return canvas.horizontalAdvance(text);
}

// A caption is as wide as its text in its own font, as a self-sizing label
// is: widths given when the bar was built were for another font and cut the
// captions ("Modus", "Deckkraft").
void FitCaption(QLabel* label)
{
    label->resize(label->sizeHint().width(), label->height());
}

// What the registry keeps for a page until a bar is built: the factory makes the unit, and the
// rank decides the unit's place in m_Pages and whether SyncToolPages calls it.
struct TRegisteredPage
{
    TToolOptionSyncRank Rank;
    TToolOptionPageFactory Factory;
};

// The map is a local static, so it exists from the first call on and a page can be registered
// before this unit's own globals are set up. Its keys are page numbers, so walking it gives the
// pages in ascending order.
std::map<int32_t, TRegisteredPage>& RegisteredPages()
{
    static std::map<int32_t, TRegisteredPage> pages;
    return pages;
}

// An unset hook answers with the neutral value, which each caller picks so that a bar without
// owners stays usable: ready for the user, not playing, not closing.
bool HookAnswer(const std::function<bool()>& hook, bool neutral)
{
    return hook ? hook() : neutral;
}

} // namespace

// CVPaletteFrameCreate walks all of these once. The brush page is absent because
// LayoutBrushOptions places its controls by the current brush, and the playback page because its
// positions are fixed.
const std::array<TToolOptionNameList, 17> ToolOptionNameLists = {{
    {"none", NoneNames},
    {"move", MoveNames},
    {"shape selection", ShapeSelNames},
    {"zoom", ZoomNames},
    {"dropper", DropperNames},
    {"perspective grid", PersGridNames},
    {"gradient", GradientNames},
    {"shape", ShapeNames},
    {"text", TextNames},
    {"lasso", LassoNames},
    {"bucket fill", BucketFillNames},
    {"magic wand", MagicWandNames},
    {"crop", CropNames},
    {"eraser", EraserNames},
    {"stamp", StampNames},
    {"transform", TransformNames},
    {"view rotation", RotateCanvasNames},
}};

// Wraps a handler so that no exception leaves it, since Qt does not support exceptions thrown out
// of a slot or event handler. The report is made inside the catch block, while the exception is
// still the current one.
void RunBarHandler(const std::function<void()>& body)
{
    try {
        body();
    } catch (...) {
        ShowCommandError();
    }
}

// ---- Layout

void ArrangeOptionControl(QWidget* control, int32_t& x, QWidget*& previous, const QFontMetrics& canvas)
{
    // A missing control changes neither x nor previous, so the next one is spaced as if the
    // missing one had not been listed.
    if (control == nullptr)
        return;
    // The order of these tests matters: a QLabel also passes the QFrame test of the last branch,
    // which would move it without fitting it to its text.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        label->move(x, label->y());
        FitCaption(label);
        // The advance is measured in the font of the measuring label, not taken from the width
        // that FitCaption has just set.
        x += TextWidth(canvas, label->text()) + 4;
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        // Adds 4 to the 4 already left by the control before, so a check box stands 8 pixels from
        // a panel or another check box and 4 from anything else that leaves the usual gap.
        if (previous != nullptr && (IsPanel(previous) || qobject_cast<QCheckBox*>(previous) != nullptr))
            x += 4;
        box->move(x, box->y());
        // The height stands in for the width of the check mark. A text of 80 pixels in a box 17
        // high gives 80 + 17 + 2 = 99, and x moves on by 103.
        box->resize(TextWidth(canvas, box->text()) + box->height() + 2, box->height());
        x += box->width() + 4;
    } else if (auto* bevel = qobject_cast<TCVCustomizeBevel*>(control)) {
        // A left line is drawn at the bevel's left edge, so that edge goes to x. Other shapes are
        // placed by their right edge, which ends at x + 2 whatever the width. Both kinds move x on
        // by the same 8 pixels.
        if (bevel->Shape() == bsLeftLine)
            bevel->move(x, bevel->y());
        else
            bevel->move(x - bevel->width() + 2, bevel->y());
        x += 8;
    } else if (auto* button = qobject_cast<TCVSpeedButton*>(control)) {
        if (auto* before = qobject_cast<TCVSpeedButton*>(previous)) {
            // Undoes or widens the gap of 4 that the button before has left. After a 24 pixel
            // button at 50, x is 78 and becomes 74, so the two touch and read as one group; after
            // one 30 wide at 50, x is 84 and becomes 86, a gap of 6.
            if (before->width() >= 30)
                x += 2;
            else
                x -= 4;
        }
        button->move(x, button->y());
        x += button->width() + 4;
    } else if (qobject_cast<TCVCustomSpinEdit*>(control) != nullptr
               || qobject_cast<TCVCustomSpinEditEx*>(control) != nullptr
               || qobject_cast<QComboBox*>(control) != nullptr || qobject_cast<QFrame*>(control) != nullptr) {
        // Spin edits, combo boxes (the font box too), panels and resource pickers.
        control->move(x, control->y());
        x += control->width() + 4;
    }
    // Also set for a control of a kind not handled above, which stays where it is and leaves x
    // unchanged.
    previous = control;
}

// Places the named controls in one row from startX. Only the horizontal position is worked out;
// each control keeps the top it was built with. Names are searched through all levels below the
// frame, so they have to be unique across the pages.
void ArrangeOptionControls(QWidget* frame, int32_t startX, std::span<const char* const> names,
                           const QString& measuringLabel)
{
    if (frame == nullptr)
        return;
    // With no label named, the caption of the empty page gives the font for measuring. If that
    // label is missing too, the frame's own font is used.
    const QString labelName = measuringLabel.isEmpty() ? QStringLiteral("NoneLabel") : measuringLabel;
    const QLabel* label = frame->findChild<QLabel*>(labelName);
    const QFontMetrics canvas(label != nullptr ? label->font() : frame->font());
    int32_t x = startX;
    QWidget* previous = nullptr;
    for (const char* name : names) {
        if (QWidget* control = frame->findChild<QWidget*>(QString::fromLatin1(name)))
            ArrangeOptionControl(control, x, previous, canvas);
    }
}

// The start is 0 because the controls are children of a notebook page, whose left edge already
// lies to the right of the tool image.
void ArrangeOptionControlsAtStart(QWidget* frame, std::span<const char* const> names, const QString& measuringLabel)
{
    ArrangeOptionControls(frame, 0, names, measuringLabel);
}

// ---- Page registry

void RegisterToolOptionPage(int32_t page, TToolOptionSyncRank rank, TToolOptionPageFactory factory)
{
    // Registering a page number again replaces its earlier entry. The registry is read while a bar
    // is being built, so a page registered later has no effect on a bar that already exists.
    RegisteredPages()[page] = {rank, std::move(factory)};
}

// ---- Colour panel

TToolOptionColorPanel::TToolOptionColorPanel(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

void TToolOptionColorPanel::SetColor(const QColor& colour)
{
    // An equal colour returns early and causes no repaint, so a sync may call this as often as it
    // likes.
    if (colour == m_Color)
        return;
    m_Color = colour;
    update();
}

void TToolOptionColorPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_Color);
}

void TToolOptionColorPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // Counts as a click only if the left button is released inside the panel, so the user can
    // cancel by dragging off it before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick(this);
    QFrame::mouseReleaseEvent(event);
}

// ---- The bar

namespace {

// The pictures of the brush page's mode and editor buttons, drawn at the
// screen's pixel ratio: 0 freehand (a curved stroke), 1 straight line,
// 2 brush editor (a brush over two sliders).
QIcon BrushPageIcon(int32_t kind)
{
    // The drawing below uses this 16 unit square for both pictures. The device pixel ratio scales
    // it, so the second pixmap has 32 by 32 real pixels with the same coordinates.
    constexpr int32_t Side = 16;
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap picture(QSize(Side, Side) * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(32, 32, 32), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        if (kind == 0) {
            QPainterPath stroke(QPointF(2, 12));
            stroke.cubicTo(QPointF(5, 2), QPointF(9, 15), QPointF(14, 4));
            painter.drawPath(stroke);
        } else if (kind == 1) {
            painter.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
            painter.setBrush(QColor(32, 32, 32));
            painter.drawEllipse(QPointF(2.5, 13.5), 1.2, 1.2);
            painter.drawEllipse(QPointF(13.5, 2.5), 1.2, 1.2);
        } else {
            pen.setWidthF(1.0);
            painter.setPen(pen);
            painter.drawLine(QPointF(2, 11.5), QPointF(14, 11.5));
            painter.drawLine(QPointF(2, 14.5), QPointF(14, 14.5));
            painter.setBrush(QColor(32, 32, 32));
            painter.drawRect(QRectF(9, 10, 2, 3));
            painter.drawRect(QRectF(4, 13, 2, 3));
            pen.setWidthF(2.0);
            painter.setPen(pen);
            painter.drawLine(QPointF(4, 8), QPointF(12, 2));
            painter.setBrush(QColor(180, 60, 40));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPointF(3.5, 8.5), 2, 1.6);
        }
        // The painter has to finish with the pixmap before it is copied into the icon; it would
        // otherwise still be active on a picture that is being shared.
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

constexpr int32_t BarHeight = 30;
// Leaves room for the tool image, which covers 3 to 27, and its bevel at 30 to 32.
constexpr int32_t NotebookLeft = 34;
// Wider than the bar's starting width of 934, so that long pages have room when the bar is
// widened; what lies beyond the bar's edge is cut off.
constexpr int32_t NotebookWidth = 1400;

} // namespace

TToolPropertiesPaletteFrame::TToolPropertiesPaletteFrame(QWidget* parent) : TCVPaletteFrame(parent)
{
    setObjectName(QStringLiteral("ToolPropertiesPaletteFrame"));
    SetPaletteID(PaletteIdToolProperties);
    SetPaletteCaption(QStringLiteral("Werkzeugeinstellungen"));
    SetPaletteDragable(true);
    resize(NotebookLeft + 900, BarHeight);
    SetPaletteMinHeight(BarHeight);
    SetPaletteMaxHeight(BarHeight);
    // Has to come before BuildComponents, which turns the registered factories into page units.
    RegisterStandardToolOptionPages();
    BuildComponents();
    OnCreate = [this](QObject*) { CVPaletteFrameCreate(); };
    OnDestroy = [this](QObject*) { CVPaletteFrameDestroy(); };
    ToolPropertiesPaletteFrame = this;
    // Comes last, so that whatever it sets off finds the controls built, both handlers assigned
    // and the global pointer set.
    AfterConstruction();
}

TToolPropertiesPaletteFrame::~TToolPropertiesPaletteFrame()
{
    // Called while the object is still a whole TToolPropertiesPaletteFrame with all its controls;
    // the base destructor would be too late for that.
    BeforeDestruction();
    // Each constructor overwrites the pointer, so it is emptied only if it still names this bar
    // and not a later one.
    if (ToolPropertiesPaletteFrame == this)
        ToolPropertiesPaletteFrame = nullptr;
}

// Creates the controls in rough positions only. Those of the name lists and of the brush page get
// their final places in CVPaletteFrameCreate, when the captions have been translated and their
// widths are known.
void TToolPropertiesPaletteFrame::BuildComponents()
{
    ToolImage = new TCVClickImage(this);
    ToolImage->setObjectName(QStringLiteral("ToolImage"));
    ToolImage->setGeometry(3, 3, 24, 24);
    ToolImage->setAlignment(Qt::AlignCenter);
    ToolImage->OnClick = [this](QObject*) { ToolImageClick(); };
    ToolImageBevel = new TCVCustomizeBevel(this);
    ToolImageBevel->setObjectName(QStringLiteral("ToolImageBevel"));
    ToolImageBevel->SetShape(bsLeftLine);
    ToolImageBevel->setGeometry(30, 2, 2, BarHeight - 4);

    ResetToolSettingsPopupMenu = new QMenu(this);
    ResetToolSettingsPopupMenu->setObjectName(QStringLiteral("ResetToolSettingsPopupMenu"));
    MenuResetTool = ResetToolSettingsPopupMenu->addAction(QStringLiteral("Werkzeug zurücksetzen"));
    MenuResetTool->setObjectName(QStringLiteral("MenuResetTool"));
    MenuResetAllTools = ResetToolSettingsPopupMenu->addAction(QStringLiteral("Alle Werkzeuge zurücksetzen"));
    MenuResetAllTools->setObjectName(QStringLiteral("MenuResetAllTools"));
    connect(ResetToolSettingsPopupMenu, &QMenu::aboutToShow, this, [this] { ResetToolSettingsPopupMenuPopup(); });
    connect(MenuResetTool, &QAction::triggered, this, [this] { MenuResetToolClick(); });
    connect(MenuResetAllTools, &QAction::triggered, this, [this] { MenuResetAllToolsClick(); });

    ToolSettingsNotebook = new QStackedWidget(this);
    ToolSettingsNotebook->setObjectName(QStringLiteral("ToolSettingsNotebook"));
    ToolSettingsNotebook->setGeometry(NotebookLeft, 0, NotebookWidth, BarHeight);
    // Pages are appended in counting order, so a page's place in the notebook equals its page
    // number. Page and ShowToolPage depend on this, and every number gets a widget even if no unit
    // fills it.
    for (int32_t i = 0; i < ToolOptionPageCount; ++i) {
        auto* page = new QWidget(ToolSettingsNotebook);
        page->setObjectName(QStringLiteral("ToolPage%1").arg(i));
        ToolSettingsNotebook->addWidget(page);
    }

    // The empty page.
    NoneLabel = new QLabel(QStringLiteral("Keine Optionen für dieses Werkzeug"), Page(NoneToolPage));
    NoneLabel->setObjectName(QStringLiteral("NoneLabel"));
    NoneLabel->setGeometry(0, 7, 260, 16);
    NoneBevel = new TCVCustomizeBevel(Page(NoneToolPage));
    NoneBevel->setObjectName(QStringLiteral("NoneBevel"));
    NoneBevel->SetShape(bsLeftLine);
    NoneBevel->setGeometry(0, 2, 2, BarHeight - 4);

    // The playback page keeps the positions of the form.
    QWidget* playback = Page(PlaybackToolPage);
    EventPlaybackLabel1 = new QLabel(QStringLiteral("Ereignisse werden abgespielt:"), playback);
    EventPlaybackLabel1->setObjectName(QStringLiteral("EventPlaybackLabel1"));
    EventPlaybackLabel1->setGeometry(0, 7, 190, 16);
    EventPlaybackProgress = new QProgressBar(playback);
    EventPlaybackProgress->setObjectName(QStringLiteral("EventPlaybackProgress"));
    EventPlaybackProgress->setGeometry(194, 6, 200, 18);
    EventPlaybackBevel1 = new TCVCustomizeBevel(playback);
    EventPlaybackBevel1->setObjectName(QStringLiteral("EventPlaybackBevel1"));
    EventPlaybackBevel1->SetShape(bsLeftLine);
    EventPlaybackBevel1->setGeometry(400, 2, 2, BarHeight - 4);

    BuildBrushPage(Page(BrushToolPage));

    for (auto& [index, entry] : RegisteredPages()) {
        // Page 0 and the brush and playback pages are left out, so a registered factory cannot put
        // a second set of controls on them.
        if (index <= 0 || index >= ToolOptionPageCount || index == BrushToolPage || index == PlaybackToolPage
            || !entry.Factory)
            continue;
        std::unique_ptr<TToolOptionPage> unit = entry.Factory();
        if (unit == nullptr)
            continue;
        unit->Build(*this, Page(index));
        // The slot takes over ownership of the unit, so the pages last as long as the bar's list
        // of them.
        m_Pages.push_back({index, entry.Rank, std::move(unit)});
    }
    // Init, Arranged and Sync all follow this order. The sort is stable and the registry is walked
    // by page number, so pages of equal rank stay in ascending page order.
    std::stable_sort(m_Pages.begin(), m_Pages.end(),
                     [](const TPageSlot& a, const TPageSlot& b) { return a.Rank < b.Rank; });
}

// Many controls are given a left edge of 0 here. InitBrushPage then places the mode buttons and
// LayoutBrushOptions the value groups and the editor button.
void TToolPropertiesPaletteFrame::BuildBrushPage(QWidget* page)
{
    auto bevel = [page](const QString& name, int32_t left) {
        auto* b = new TCVCustomizeBevel(page);
        b->setObjectName(name);
        b->SetShape(bsLeftLine);
        b->setGeometry(left, 2, 2, BarHeight - 4);
        return b;
    };
    BrushChildTypeSelector = new TCVResourceBtn(page);
    BrushChildTypeSelector->setObjectName(QStringLiteral("BrushChildTypeSelector"));
    BrushChildTypeSelector->setGeometry(0, 2, 42, 26);
    BrushChildVariantSelector = new TCVResourceBtn(page);
    BrushChildVariantSelector->setObjectName(QStringLiteral("BrushChildVariantSelector"));
    BrushChildVariantSelector->setGeometry(44, 2, 42, 26);
    BrushSelectorBevel = bevel(QStringLiteral("BrushSelectorBevel"), 88);
    BrushModeLab = new QLabel(QStringLiteral("Modus:"), page);
    BrushModeLab->setObjectName(QStringLiteral("BrushModeLab"));
    BrushModeLab->setGeometry(91, 7, 40, 16);
    auto modeButton = [page](const QString& name, const QString& hint) {
        auto* b = new TCVSpeedButton(page);
        b->setObjectName(name);
        b->setCheckable(true);
        // Exclusive among buttons with the same parent: as both mode buttons are children of the
        // page, pressing one releases the other.
        b->setAutoExclusive(true);
        b->setAutoRaise(true);
        b->setToolTip(hint);
        b->setGeometry(0, 3, 24, 24);
        return b;
    };
    BrushModeFreehandBtn = modeButton(QStringLiteral("BrushModeFreehandBtn"), QStringLiteral("Freihand"));
    BrushModeFreehandBtn->setChecked(true);
    BrushModeFreehandBtn->setIcon(BrushPageIcon(0));
    BrushModeLineBtn = modeButton(QStringLiteral("BrushModeLineBtn"), QStringLiteral("Gerade Linie"));
    BrushModeLineBtn->setIcon(BrushPageIcon(1));
    BrushModeBevel = bevel(QStringLiteral("BrushModeBevel"), 0);
    connect(BrushModeFreehandBtn, &QToolButton::clicked, this, [this] { BrushModeFreehandBtnClick(); });
    connect(BrushModeLineBtn, &QToolButton::clicked, this, [this] { BrushModeLineBtnClick(); });

    // Runs parallel to BrushValueGroups and is read by a running counter, so a new group needs its
    // caption at the same place in this list.
    const char* captions[] = {"Größe:", "Deckkraft:", "Körnung:", "Sättigung:", "Verlaufen:", "Streuung:", "Fluss:"};
    int32_t caption = 0;
    for (const TBrushValueGroup& group : BrushValueGroups) {
        const QString name = QString::fromLatin1(group.Name);
        auto* label = new QLabel(QString::fromUtf8(captions[caption++]), page);
        label->setObjectName(QStringLiteral("Brush%1Lab").arg(name));
        label->setGeometry(0, 7, 60, 16);
        auto* edit = new TCVSpinEditEx(page);
        edit->setObjectName(QStringLiteral("Brush%1Edit").arg(name));
        edit->setGeometry(0, 4, 52, 22);
        // A brush size of 0 is ruled out; the other values are shown as 0 to 100.
        edit->SetMinValue(group.Bit == 0 ? 1 : 0);
        edit->SetMaxValue(group.Bit == 0 ? MaxBrushSize : 100);
        edit->OnAllowEdit = [this](QObject* sender, bool& allow) { DefaultAllowEditHandler(sender, allow); };
        bevel(QStringLiteral("Brush%1Bevel").arg(name), 0);
        if (group.Bit == 0) {
            edit->OnChange = [this](QObject*) { BrushSizeEditChange(); };
            edit->OnEnterPressed = [this](QObject*) { BrushSizeEditEnterPressed(); };
        } else {
            // The name is captured by value because it is a local of the loop, while the handler
            // lives as long as the edit.
            edit->OnChange = [this, name](QObject*) { BrushValueEditChange(name); };
        }
    }
    BrushEditorPopupBtn = new TCVPopupBtn(page);
    BrushEditorPopupBtn->setObjectName(QStringLiteral("BrushEditorPopupBtn"));
    BrushEditorPopupBtn->setGeometry(0, 3, 24, 24);
    BrushEditorPopupBtn->setToolTip(QStringLiteral("Pinsel bearbeiten"));
    BrushEditorPopupBtn->setIcon(BrushPageIcon(2));
    BrushEditorPopupBtn->OnAllowEdit = [this](QObject* sender, bool& allow) { DefaultAllowEditHandler(sender, allow); };
    BrushEditorPopupBtn->OnCreatePanel = [this](QObject* sender) {
        BrushEditorPopupBtnCreatePanel(qobject_cast<QWidget*>(sender));
    };
    BrushEditorPopupBtn->OnDestroyPanel = [this](QObject*) { BrushEditorPopupBtnDestroyPanel(); };
    BrushEditorBevel = bevel(QStringLiteral("BrushEditorBevel"), 0);

    for (TCVResourceBtn* picker : {BrushChildTypeSelector, BrushChildVariantSelector})
        picker->OnAllowEdit = [this](QObject* sender, bool& allow) { DefaultAllowEditHandler(sender, allow); };
    BrushChildTypeSelector->OnHidePanel = [this](QObject*) { BrushChildTypeSelectorHidePanel(); };
    BrushChildVariantSelector->OnHidePanel = [this](QObject*) { BrushChildVariantSelectorHidePanel(); };
    // The double click is caught from outside with an event filter, and the picker still receives
    // it afterwards.
    BrushChildTypeSelector->installEventFilter(
        new TOptionEventHook(BrushChildTypeSelector, QEvent::MouseButtonDblClick,
                             [this] { BrushChildTypeSelectorDblClick(); }));
}

// Gives nullptr for a number outside the notebook. The widget belongs to the notebook and must not
// be deleted by the caller.
QWidget* TToolPropertiesPaletteFrame::Page(int32_t index) const
{
    if (index < 0 || index >= ToolSettingsNotebook->count())
        return nullptr;
    return ToolSettingsNotebook->widget(index);
}

TCVSpinEditEx* TToolPropertiesPaletteFrame::Edit(const QString& name) const
{
    return Control<TCVSpinEditEx>(name);
}

void TToolPropertiesPaletteFrame::ShowEditValue(TCVSpinEditEx* edit, int32_t value)
{
    if (edit == nullptr)
        return;
    // Equal limits mean that no range is set, and the value is shown as it is. Otherwise it is
    // brought into range: 120 in an edit of 0 to 100 shows 100.
    if (edit->MinValue() != edit->MaxValue())
        value = std::clamp(value, edit->MinValue(), edit->MaxValue());
    const QString text = QString::number(value);
    // Text that already matches is not set again, so refreshing with an unchanged value leaves the
    // edit alone.
    if (edit->text() != text)
        edit->setText(text);
}

// ---- Creation and destruction

void TToolPropertiesPaletteFrame::CVPaletteFrameCreate()
{
    // Translation comes first because all the placing below measures the captions; done later, it
    // would leave gaps or overlaps.
    TranslateForm(this);
    m_UpdateCount = 0;
    // Zeroed masks stand for "nothing laid out yet", so the first brush with a group in its masks
    // makes the layout and state passes do their work.
    m_BrushLayoutCategory = m_BrushLayoutMask = 0;
    m_BrushStateCategory = m_BrushStateMask = 0;
    m_BrushEditorFrame = nullptr;
    // Without preferences a size has to be confirmed with Enter. The flag decides which of the two
    // size handlers acts.
    m_ConfirmEdits = PreferencesManager == nullptr || PreferencesManager->GetPreferences()->ConfirmEdits;
    InitBrushPage();
    for (TPageSlot& slot : m_Pages)
        slot.Unit->Init(*this);
    for (const TToolOptionNameList& list : ToolOptionNameLists)
        ArrangeOptionControlsAtStart(this, list.Names);
    // A second round, after the name lists are placed, lets a unit adjust controls whose position
    // depends on the finished row.
    for (TPageSlot& slot : m_Pages)
        slot.Unit->Arranged(*this);
    ShowToolPage(BrushToolPage);
    if (ToolManager != nullptr && ToolManager->Count() > tiBrush)
        SetToolImage(ToolManager->Tool(tiBrush)->Icon());
    ArrangeTabOrder(this);
}

// Keeps the popup heights of two pickers for the next run. Either picker may be missing if its
// page was not built, and then its stored value stays as it was.
void TToolPropertiesPaletteFrame::CVPaletteFrameDestroy()
{
    if (PreferencesManager == nullptr)
        return;
    const QString section = QStringLiteral("PalettesWindow");
    if (auto* picker = Control<TCVCustomResourceBtn>(QStringLiteral("GradientChildSelector")))
        PreferencesManager->WriteInteger(section, QStringLiteral("ToolPropertiesGradientPopupHeight"),
                                         picker->PopupHeight());
    if (auto* picker = Control<TCVCustomResourceBtn>(QStringLiteral("ShapeCustomSelector")))
        PreferencesManager->WriteInteger(section, QStringLiteral("ToolPropertiesShapePopupHeight"),
                                         picker->PopupHeight());
}

// ---- Pages and the tool image

void TToolPropertiesPaletteFrame::ShowToolPage(int32_t index)
{
    // An unknown page number ends on the empty page, so the notebook never keeps showing the
    // options of the tool before.
    if (index < 0 || index >= ToolSettingsNotebook->count())
        index = NoneToolPage;
    ToolSettingsNotebook->setCurrentIndex(index);
}

int32_t TToolPropertiesPaletteFrame::ToolPageIndex() const
{
    return ToolSettingsNotebook->currentIndex();
}

void TToolPropertiesPaletteFrame::SetToolImage(const QImage& bitmap)
{
    // Takes a deep copy, so the bar does not depend on the caller's pixels staying alive. A null
    // or zero-sized image leaves the label blank.
    m_ToolBitmap = bitmap.isNull() || bitmap.width() == 0 || bitmap.height() == 0 ? QImage() : bitmap.copy();
    ToolImage->clear();
    if (!m_ToolBitmap.isNull())
        ToolImage->setPixmap(QPixmap::fromImage(m_ToolBitmap));
    ToolImage->update();
}

// Returns the page that was showing, which the caller hands to RestoreToolPage when playback ends.
// A second call during playback would return the playback page itself, so the first answer is the
// one to keep.
int32_t TToolPropertiesPaletteFrame::ShowPlaybackPage()
{
    const int32_t previous = ToolPageIndex();
    EventPlaybackProgress->setRange(0, 100);
    EventPlaybackProgress->setValue(0);
    ShowToolPage(PlaybackToolPage);
    SetToolImage(LoadToolIcon(PlaybackToolImage));
    return previous;
}

void TToolPropertiesPaletteFrame::SetPlaybackProgress(int32_t percent)
{
    // QProgressBar ignores a value outside its range, so 105 is brought to 100 here and still
    // fills the bar.
    EventPlaybackProgress->setValue(std::clamp(percent, 0, 100));
}

void TToolPropertiesPaletteFrame::RestoreToolPage(int32_t page)
{
    ShowToolPage(page);
    // The picture comes from the tool that is active now, which may differ from the one before
    // playback. With no active tool the playback picture stays.
    if (ToolManager != nullptr && ToolManager->ActiveTool() != nullptr)
        SetToolImage(ToolManager->ActiveTool()->Icon());
}

void TToolPropertiesPaletteFrame::DefaultAllowEditHandler(QObject*, bool& allow)
{
    // Overwrites whatever the caller passed in. With both hooks unset, editing is allowed.
    allow = !HookAnswer(ToolPropertiesHooks.PlayingEvents, false)
            && !HookAnswer(ToolPropertiesHooks.ApplicationClosing, false);
}

void TToolPropertiesPaletteFrame::SyncToolPages()
{
    // The raised update count marks the changes made by the units as coming from the program, so
    // handlers that test Updating() do not send them back.
    BeginUpdate();
    for (TPageSlot& slot : m_Pages)
        if (slot.Rank != osrNone)
            slot.Unit->Sync(*this);
    EndUpdate();
}

void SyncToolPropertiesPalette()
{
    if (ToolPropertiesPaletteFrame != nullptr)
        ToolPropertiesPaletteFrame->SyncToolPages();
}

// ---- Reset menu

void TToolPropertiesPaletteFrame::ToolImageClick()
{
    const QPoint centre = ToolImage->mapToGlobal(ToolImage->rect().center());
    // Opens the menu without waiting for a choice; the commands arrive later through the triggered
    // signals.
    ResetToolSettingsPopupMenu->popup(centre);
}

// Sets the enabled states each time the menu opens, as the active tool may have changed. Resetting
// all tools needs only a ready program, while resetting one also needs an active tool that carries
// tfResettable.
void TToolPropertiesPaletteFrame::ResetToolSettingsPopupMenuPopup()
{
    const bool ready = HookAnswer(ToolPropertiesHooks.ReadyForUserAction, true)
                       && !HookAnswer(ToolPropertiesHooks.PlayingEvents, false);
    MenuResetAllTools->setEnabled(ready);
    TCVGenericTool* tool = ToolManager != nullptr ? ToolManager->ActiveTool() : nullptr;
    MenuResetTool->setEnabled(ready && tool != nullptr && (tool->Flags() & tfResettable) != 0);
}

void TToolPropertiesPaletteFrame::MenuResetToolClick()
{
    RunBarHandler([] {
        TCVGenericTool* tool = ToolManager != nullptr ? ToolManager->ActiveTool() : nullptr;
        // The flag is tested again at the moment of the click, because the tool can have changed
        // since the menu was opened.
        if (tool != nullptr && (tool->Flags() & tfResettable) != 0)
            tool->ResetSettings();
    });
}

void TToolPropertiesPaletteFrame::MenuResetAllToolsClick()
{
    RunBarHandler([] {
        if (ToolManager == nullptr)
            return;
        // Tools without the flag are passed over. An exception from one tool ends the loop and is
        // reported once by RunBarHandler.
        for (int32_t i = 0; i < ToolManager->Count(); ++i) {
            TCVGenericTool* tool = ToolManager->Tool(i);
            if ((tool->Flags() & tfResettable) != 0)
                tool->ResetSettings();
        }
    });
}

// ---- Brush page

void TToolPropertiesPaletteFrame::InitBrushPage()
{
    auto images = [](const char* name) -> const TCVPresetImageList* {
        return ToolPropertiesHooks.ImageList ? ToolPropertiesHooks.ImageList(QString::fromLatin1(name)) : nullptr;
    };
    BrushChildTypeSelector->SetListImageList(images("BrushTypePreviewList"));
    BrushChildVariantSelector->SetListImageList(images("BrushVariantPreviewList"));
    BrushChildTypeSelector->SetListViewCursor(Qt::OpenHandCursor);
    BrushChildVariantSelector->SetListViewCursor(Qt::OpenHandCursor);
    // The two pickers here are children of those in the brushes palette and share their menus and
    // items, so that palette has to exist before this bar is initialised. Without it they stay
    // without items.
    if (BrushPaletteFrame != nullptr) {
        BrushChildTypeSelector->SetPopupMenu(BrushPaletteFrame->BrushTypeSelector->PopupMenu());
        BrushChildVariantSelector->SetPopupMenu(BrushPaletteFrame->BrushVariantSelector->PopupMenu());
        BrushChildTypeSelector->SetMenuButton(true);
        BrushChildVariantSelector->SetMenuButton(true);
        BrushPaletteFrame->BrushTypeSelector->SetChildResourceBtn(BrushChildTypeSelector);
        BrushPaletteFrame->BrushVariantSelector->SetChildResourceBtn(BrushChildVariantSelector);
        BrushChildTypeSelector->SetItems(BrushPaletteFrame->BrushTypeSelector->Items());
        BrushChildVariantSelector->SetItems(BrushPaletteFrame->BrushVariantSelector->Items());
        // Comes after the items are set, so the child has a list in which the parent's choice can
        // be shown.
        BrushPaletteFrame->BrushTypeSelector->SyncChildButton();
        BrushPaletteFrame->BrushVariantSelector->SyncChildButton();
    }
    UpdateBrushValues();
    const QFontMetrics canvas(BrushModeLab->font());
    BrushModeLab->move(91, BrushModeLab->y());
    FitCaption(BrushModeLab);
    // With a caption 40 pixels wide the freehand button goes to 91 + 40 + 4 = 135, the line button
    // to 159 and the bevel to 159 + 24 + 4 = 187.
    BrushModeFreehandBtn->move(BrushModeLab->x() + canvas.horizontalAdvance(BrushModeLab->text()) + 4,
                               BrushModeFreehandBtn->y());
    BrushModeLineBtn->move(BrushModeFreehandBtn->x() + BrushModeFreehandBtn->width(), BrushModeLineBtn->y());
    BrushModeBevel->move(BrushModeLineBtn->x() + BrushModeLineBtn->width() + 4, BrushModeBevel->y());
    // Has to follow the placing above, because the first value group starts from the position of
    // BrushModeBevel.
    LayoutBrushOptions();
}

// Joins the parts to an object name, so "Grain" and "Edit" look up BrushGrainEdit. A group without
// controls on this page gives nullptr, which the callers skip.
QWidget* TToolPropertiesPaletteFrame::BrushGroupControl(const char* name, const char* part) const
{
    return Page(BrushToolPage)->findChild<QWidget*>(QStringLiteral("Brush%1%2").arg(QLatin1String(name), QLatin1String(part)));
}

// The first mask has a bit for each group that the category shows; the second is weighed with it
// by BrushGroupEnabled to tell whether a shown group can be used.
void TToolPropertiesPaletteFrame::BrushMasks(uint32_t& category, uint32_t& effective) const
{
    CurrentBrushCapabilityMasks(category, effective);
}

// Shows the value groups of the current brush side by side and hides the rest. The work is done
// only when the pair of masks differs from the last layout, which makes it cheap to call on every
// brush change.
void TToolPropertiesPaletteFrame::LayoutBrushOptions()
{
    BeginUpdate();
    uint32_t a = 0;
    uint32_t b = 0;
    BrushMasks(a, b);
    // The pair counts, as in the brushes palette: two categories that hand
    // over to the same method share the effective mask but list other groups.
    if (a != m_BrushLayoutCategory || b != m_BrushLayoutMask) {
        auto group = [this](const char* name, const char* part) { return BrushGroupControl(name, part); };
        // Everything is hidden first, so groups of the previous brush that are not listed now do
        // not stay on top of the new row.
        for (const char* name : BrushSettingGroupNames)
            for (const char* part : {"Lab", "Edit", "Bevel"})
                if (QWidget* control = group(name, part))
                    control->setVisible(false);
        BrushEditorPopupBtn->setVisible(false);
        BrushEditorBevel->setVisible(false);
        // With the bevel at 187 and 2 wide, the first caption starts at 186.
        int32_t x = BrushModeBevel->x() + BrushModeBevel->width() - 3;
        for (int32_t i = 0; i < BrushSettingGroupCount; ++i) {
            if ((a & (1u << i)) == 0)
                continue;
            const char* name = BrushSettingGroupNames[size_t(i)];
            const bool enabled = BrushGroupEnabled(i, a, b);
            auto* label = qobject_cast<QLabel*>(group(name, "Lab"));
            QWidget* edit = group(name, "Edit");
            QWidget* bevel = group(name, "Bevel");
            // A group counts only with all three parts. An incomplete one stays hidden and takes
            // no room, as x has not been moved yet.
            if (label == nullptr || edit == nullptr || bevel == nullptr)
                continue;
            label->move(x, label->y());
            FitCaption(label);
            label->setVisible(true);
            label->setEnabled(enabled);
            // For a caption 35 pixels wide at 186 the edit goes to 225; with its width of 52 the
            // bevel follows at 281 and the next group starts at 287.
            x += QFontMetrics(label->font()).horizontalAdvance(label->text()) + 4;
            edit->move(x, edit->y());
            edit->setVisible(true);
            edit->setEnabled(enabled);
            x += edit->width() + 4;
            bevel->move(x, bevel->y());
            bevel->setVisible(true);
            x += 6;
        }
        BrushEditorPopupBtn->move(x, BrushEditorPopupBtn->y());
        BrushEditorPopupBtn->setVisible(true);
        BrushEditorBevel->move(x + BrushEditorPopupBtn->width() + 4, BrushEditorBevel->y());
        BrushEditorBevel->setVisible(true);
        m_BrushLayoutCategory = a;
        m_BrushLayoutMask = b;
    }
    EndUpdate();
}

// Renews only the enabled state of the groups and moves nothing. It remembers its own pair of
// masks, apart from that of the layout, so neither pass makes the other believe its work is done.
void TToolPropertiesPaletteFrame::UpdateBrushOptionStates()
{
    BeginUpdate();
    uint32_t a = 0;
    uint32_t b = 0;
    BrushMasks(a, b);
    if (a != m_BrushStateCategory || b != m_BrushStateMask) {
        for (int32_t i = 0; i < BrushSettingGroupCount; ++i) {
            if ((a & (1u << i)) == 0)
                continue;
            for (const char* part : {"Lab", "Edit"})
                if (QWidget* control = BrushGroupControl(BrushSettingGroupNames[size_t(i)], part))
                    control->setEnabled(BrushGroupEnabled(i, a, b));
        }
        m_BrushStateCategory = a;
        m_BrushStateMask = b;
    }
    EndUpdate();
}

// Copies the current brush into the edits. It does nothing while an update is running, so a size
// sent out by BrushSizeChanged does not come back. Without a current brush the edits keep what
// they show.
void TToolPropertiesPaletteFrame::UpdateBrushValues()
{
    if (Updating())
        return;
    BeginUpdate();
    if (const TCVBrushSettings* r = BrushLibrary != nullptr ? BrushLibrary->CurrentBrush() : nullptr) {
        ShowEditValue(Edit(QStringLiteral("BrushSizeEdit")), r->Size);
        ShowEditValue(Edit(QStringLiteral("BrushOpacityEdit")), r->Opacity);
        ShowEditValue(Edit(QStringLiteral("BrushGrainEdit")), r->Grain);
        ShowEditValue(Edit(QStringLiteral("BrushResatEdit")), r->Resaturation);
        ShowEditValue(Edit(QStringLiteral("BrushBleedEdit")), r->Bleed);
        ShowEditValue(Edit(QStringLiteral("BrushJitterEdit")), r->JitterRate);
        ShowEditValue(Edit(QStringLiteral("BrushFlowEdit")), r->AirbrushFlow);
    }
    EndUpdate();
}

void TToolPropertiesPaletteFrame::BrushValueEditChange(const QString& name)
{
    TCVBrushSettings* r = BrushLibrary != nullptr ? BrushLibrary->CurrentBrush() : nullptr;
    TCVSpinEditEx* edit = Edit(QStringLiteral("Brush%1Edit").arg(name));
    if (r == nullptr || edit == nullptr)
        return;
    // Writes straight into the library's current brush. The value is limited before it is narrowed
    // to a byte, since 300 would otherwise wrap round to 44.
    if (uint8_t* field = BrushValueField(*r, name))
        *field = uint8_t(std::clamp(edit->Value(), 0, 255));
}

// Passes the size to the size edit of the brushes palette and leaves the brush record to it. The
// raised update count stops a refresh of this bar, or another change of the size edit, from
// starting the same round again.
void TToolPropertiesPaletteFrame::BrushSizeChanged()
{
    if (Updating())
        return;
    BeginUpdate();
    if (BrushPaletteFrame != nullptr)
        BrushPaletteFrame->BrshSizeEdit->SetValue(Edit(QStringLiteral("BrushSizeEdit"))->Value());
    EndUpdate();
}

void TToolPropertiesPaletteFrame::BrushSizeEditChange()
{
    // This handler and the one for Enter test the same flag in opposite ways, so a size is passed
    // on by just one of them: at each change, or only when confirmed.
    if (!m_ConfirmEdits)
        BrushSizeChanged();
}

void TToolPropertiesPaletteFrame::BrushSizeEditEnterPressed()
{
    if (m_ConfirmEdits)
        BrushSizeChanged();
}

void TToolPropertiesPaletteFrame::BrushModeFreehandBtnClick()
{
    // The position is checked against the count before the tool is fetched, and the cast below
    // leaves the mode alone if the tool there is not a TCVBrushTool.
    if (ToolManager == nullptr || ToolManager->Count() <= tiBrush)
        return;
    if (auto* brush = dynamic_cast<TCVBrushTool*>(ToolManager->Tool(tiBrush)))
        brush->SetLineMode(false);
}

void TToolPropertiesPaletteFrame::BrushModeLineBtnClick()
{
    if (ToolManager == nullptr || ToolManager->Count() <= tiBrush)
        return;
    if (auto* brush = dynamic_cast<TCVBrushTool*>(ToolManager->Tool(tiBrush)))
        brush->SetLineMode(true);
}

void TToolPropertiesPaletteFrame::BrushChildTypeSelectorHidePanel()
{
    // The choice is handed to the library when the list closes, not while the user moves through
    // it. With no categories loaded there is nothing to select.
    if (BrushLibrary != nullptr && BrushLibrary->GetCategoryCount() > 0)
        BrushLibrary->SelectCategory(BrushChildTypeSelector->ActiveItem());
}

void TToolPropertiesPaletteFrame::BrushChildVariantSelectorHidePanel()
{
    if (BrushLibrary != nullptr && BrushLibrary->GetCategoryCount() > 0)
        BrushLibrary->SelectVariant(BrushChildVariantSelector->ActiveItem());
}

void TToolPropertiesPaletteFrame::BrushChildTypeSelectorDblClick()
{
    if (BrushPaletteFrame != nullptr && ToolPropertiesHooks.VariantAsCommand)
        ToolPropertiesHooks.VariantAsCommand();
}

// Fills the popup with the brush editor, which the hook creates on the given panel. If the hook is
// unset or returns nothing, the panel stays empty and m_BrushEditorFrame is nullptr, which the
// destroying handler accepts.
void TToolPropertiesPaletteFrame::BrushEditorPopupBtnCreatePanel(QWidget* panel)
{
    RunBarHandler([&] {
        if (panel == nullptr || !ToolPropertiesHooks.CreateBrushEditorFrame)
            return;
        m_BrushEditorFrame = ToolPropertiesHooks.CreateBrushEditorFrame(panel);
        if (m_BrushEditorFrame == nullptr)
            return;
        // Together with the 4 pixels added to the size this leaves a border of 2 on all sides: an
        // editor of 300 by 400 needs a panel of 304 by 404.
        m_BrushEditorFrame->move(2, 2);
        // The panel holds the whole editor inside its frame, now and at every
        // later opening.
        const QSize needed = m_BrushEditorFrame->size() + QSize(4, 4);
        BrushEditorPopupBtn->SetPopupWidth(needed.width());
        BrushEditorPopupBtn->SetPopupHeight(needed.height());
        if (panel->size() != needed) {
            panel->setFixedSize(needed);
            // A panel that has changed size may now reach past the edge of the screen, so its
            // place is checked after the new size is set.
            FitPopupToMonitor(panel);
        }
    });
}

void TToolPropertiesPaletteFrame::BrushEditorPopupBtnDestroyPanel()
{
    QWidget* editor = m_BrushEditorFrame;
    // The member is emptied before the hook runs, so it does not point to a freed editor even if
    // the hook throws, and a second call finds nothing to free.
    m_BrushEditorFrame = nullptr;
    RunBarHandler([&] {
        if (editor != nullptr && ToolPropertiesHooks.FreeBrushEditorFrame)
            ToolPropertiesHooks.FreeBrushEditorFrame(editor);
    });
}

// ---- Creation by the palette manager

void CreateToolPropertiesPaletteFrame(TCVPaletteManager& manager)
{
    // The frame is made without a parent and handed straight to the manager. The constructor has
    // already set the global pointer, so it is valid during the registration.
    manager.RegisterFrame(new TToolPropertiesPaletteFrame());
}

// Only forgets the bar and does not delete it. From then on SyncToolPropertiesPalette does
// nothing, and the destructor leaves the pointer as it is.
void ClearToolPropertiesPaletteFrame()
{
    ToolPropertiesPaletteFrame = nullptr;
}
