/*
 * The colour panel: a picker, a foreground and background selector and four pages of value fields,
 * all showing the state of ColorManager. An edit goes to ColorManager, whose callbacks, set in
 * CVPaletteFrameCreate, lead back to ShowColors and its relatives, which refresh the controls here
 * and in the tool palette. m_UpdateLock keeps texts set by the program from counting as edits,
 * while m_EditingPage and m_CMYKLock spare the page being typed in. Colours change byte order on
 * the way: the picker and selectors have red low, the colour manager has red high. The rest of the
 * program is reached through ColorPaletteHooks, each tested before it is called.
 */
#include "palettes/ColorPaletteFrameUnit.h"

#include "CVControls/CVColorPicker.h"
#include "CVControls/CVColorSelector.h"
#include "CVControls/CVCustomizeBevel.h"
#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVSpinEditEx.h"
#include "foundation/ColorConversionLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "palettes/ToolPaletteFrameUnit.h"
#include "presets/ColorManager.h"
#include "tools/CursorLib.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>

TColorPaletteHooks ColorPaletteHooks;
// The constructor sets this and the destructor clears it if it still points to that frame. The
// colour manager's callbacks test it before each use.
TColorPaletteFrame* ColorPaletteFrame = nullptr;

namespace {

const QString PalettesSection = QStringLiteral("PalettesWindow");
constexpr TCursor DropperCursor = 9993;
constexpr int32_t FrameWidth = 210;
constexpr int32_t FrameBoxTop = 140;

// The first four entries stand at the index of the page they open, and entry 4 is the separator.
// MenuCaptions must keep the same order.
const std::array<const char*, 7> MenuNames = {"MenuRGBSlider",  "MenuHSLSlider", "MenuWebSlider", "MenuCMYKSlider",
                                              "MenuSeperator1", "MenuTriangle",  "MenuRectangle"};
const std::array<const char*, 7> MenuCaptions = {"RGB-Regler", "HSL-Regler", "Web-Regler", "CMYK-Regler",
                                                 "",           "Dreieck",    "Rechteck"};

// The class-library colour (red low) of a 3-byte colour.
TClassColor ClassColorOf(const TRGBTriple& colour)
{
    // Red 1, green 2, blue 3 is 0x010203 in the engine's order and 0x030201 here.
    return TClassColor(static_cast<int32_t>(SwapRedBlue(TripleToEngineColor(colour))));
}

TEngineColor PackedColor(int32_t r, int32_t g, int32_t b)
{
    // Each channel is cut to its low byte so that it cannot spill into the next: 255, 128, 0 gives
    // 0xFF8000, and a 300 would count as 44.
    return TEngineColor(uint32_t((r & 255) << 16) + uint32_t((g & 255) << 8) + uint32_t(b & 255));
}

} // namespace

// Reads one hexadecimal channel; whatever is not a plain hexadecimal number gives 0. "1F" gives
// 31, an empty text or "G1" gives 0.
uint8_t WebChannelValue(const QString& text)
{
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 16);
    // Only digits: no sign, prefix or blanks pass as a number.
    if (!ok || text.isEmpty() || text.size() > 8)
        return 0;
    for (QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return 0;
    }
    // Only the low byte counts, so a long entry wraps: "1FF" gives 255 and "100" gives 0.
    return uint8_t(value & 255);
}

QString WebChannelText(uint8_t value)
{
    // There is no leading zero: 10 shows as "A", not "0A".
    return QString::number(value, 16).toUpper();
}

TColorPaletteFrame::TColorPaletteFrame(QWidget* parent) : TCVPaletteFrame(parent)
{
    setObjectName(QStringLiteral("ColorPaletteFrame"));
    SetPaletteID(QStringLiteral("Color"));
    SetPaletteCaption(QStringLiteral("Farbe"));
    SetPaletteDragable(true);
    BuildComponents();
    BuildPopupMenu();
    // The height is 140 + 78 + 4 = 222, which leaves room for the taller CMYK box, so changing
    // pages does not resize the frame.
    resize(FrameWidth, FrameBoxTop + 78 + 4);
    ColorPaletteFrame = this;
    OnCreate = [this](QObject*) { CVPaletteFrameCreate(); };
    OnDestroy = [this](QObject*) { CVPaletteFrameDestroy(); };
    // Has to come last: it fires OnCreate, and CVPaletteFrameCreate needs the controls, the menu
    // and the ColorPaletteFrame pointer. It also records 210 x 222 as the design size.
    AfterConstruction();
}

TColorPaletteFrame::~TColorPaletteFrame()
{
    // Comes before the pointer is cleared, because CVPaletteFrameDestroy compares
    // ColorPaletteFrame with this and still reads the notebook and the picker.
    BeforeDestruction();
    if (ColorPaletteFrame == this)
        ColorPaletteFrame = nullptr;
}

void TColorPaletteFrame::BuildComponents()
{
    m_ColorPicker = new TCVColorPicker(this);
    m_ColorPicker->setObjectName(QStringLiteral("ColorPicker"));
    m_ColorPicker->move(4, 4);
    m_ColorPicker->OnColorPickerChange = [this](QObject*) { ColorPickerColorPickerChange(); };
    m_ColorPicker->OnColorPickerMouseMove = [this](QObject*, bool hit, TClassColor colour) {
        ColorPickerColorPickerMouseMove(hit, colour);
    };
    m_ColorPicker->OnAllowEdit = [this](QObject*, bool& allow) { allow = DefaultAllowEditHandler(); };

    m_ColorSelector = new TCVColorSelectorPanel(this);
    m_ColorSelector->setObjectName(QStringLiteral("ColorSelector"));
    m_ColorSelector->setGeometry(152, 10, 41, 41);
    m_ColorSelector->OnActiveColorChange = [this](QObject*) { ColorSelectorActiveColorChange(); };
    m_ColorSelector->OnFrontColorDblClick = [this](QObject*) { ColorSelectorFrontColorDblClick(); };
    m_ColorSelector->OnBackColorDblClick = [this](QObject*) { ColorSelectorBackColorDblClick(); };
    m_ColorSelector->OnAllowEdit = [this](QObject*, bool& allow) { allow = DefaultAllowEditHandler(); };
    m_SwapColorsBtn = new TCVClickImage(this);
    m_SwapColorsBtn->setObjectName(QStringLiteral("SwapColorsBtn"));
    m_SwapColorsBtn->setPixmap(SwapColorsGlyph());
    m_SwapColorsBtn->setGeometry(153, 39, 11, 11);
    m_SwapColorsBtn->OnClick = [this](QObject*) { SwapColorsBtnClick(); };

    m_CloneModeBtn = new TCVSpeedButton(this);
    m_CloneModeBtn->setObjectName(QStringLiteral("CloneModeBtn"));
    m_CloneModeBtn->setCheckable(true);
    m_CloneModeBtn->setGeometry(160, 108, 26, 24);
    const QImage cloneIcon = LoadToolIcon(9925);
    // Without the picture the button still works and keeps its tool tip.
    if (!cloneIcon.isNull())
        m_CloneModeBtn->setIcon(QIcon(QPixmap::fromImage(cloneIcon)));
    m_CloneModeBtn->setToolTip(QStringLiteral("Klonfarbe"));
    // clicked comes from the user and not from setChecked, so UpdateColors can set the button
    // without landing in this handler.
    connect(m_CloneModeBtn, &QToolButton::clicked, this, [this] { CloneModeBtnClick(); });

    m_FrameBox = new TCVCustomizeBevel(this);
    m_FrameBox->setObjectName(QStringLiteral("SlidersFrameBox"));
    m_FrameBox->SetCustomDraw(true);
    m_FrameBox->setGeometry(4, FrameBoxTop, FrameWidth - 8, 72);
    m_FrameBox->OnCustomDraw = [this](QPainter& canvas) {
        canvas.setPen(QColor(0x80, 0x80, 0x80));
        canvas.setBrush(Qt::NoBrush);
        // A one pixel outline reaches one pixel past the rectangle on the right and bottom, so the
        // rectangle is made smaller to keep it inside the box.
        canvas.drawRect(m_FrameBox->rect().adjusted(0, 0, -1, -1));
    };
    m_Notebook = new QStackedWidget(this);
    m_Notebook->setObjectName(QStringLiteral("SlidersNotebook"));
    m_Notebook->setGeometry(5, FrameBoxTop + 1, FrameWidth - 10, 69);
    // m_FrameBox must exist by now: adding the first page below already changes the current page,
    // and the handler resizes the box.
    connect(m_Notebook, &QStackedWidget::currentChanged, this, [this] { SlidersNotebookPageChanged(); });

    int32_t label = 0;
    // Labels are named in the order of the calls, Label1 to Label16: ten rows, three units and
    // three web captions. at() throws if m_Labels is too short for one more.
    auto addLabel = [&](QWidget* page, const QString& text, int32_t x, int32_t y) {
        auto* caption = new QLabel(text, page);
        caption->setObjectName(QStringLiteral("Label%1").arg(label + 1));
        caption->move(x, y);
        m_Labels.at(size_t(label++)) = caption;
    };
    // Pages of rows: caption, edit; the CMYK page in two columns.
    struct TRow
    {
        int32_t Page;
        const char* Caption;
        const char* Name;
        int32_t Max;
        // A column and a row number, not pixels.
        int32_t Left, Top;
    };
    // The order fixes the slots in m_Sliders. ShowSliders and CMYKSliderChange count on C, M, Y
    // and K being at 6 to 9.
    const std::array<TRow, 10> rows = {{{PageRGB, "R:", "RSlider", 255, 0, 0},
                                        {PageRGB, "G:", "GSlider", 255, 0, 1},
                                        {PageRGB, "B:", "BSlider", 255, 0, 2},
                                        {PageHSL, "H:", "HSlider", 360, 0, 0},
                                        {PageHSL, "S:", "SSlider", 100, 0, 1},
                                        {PageHSL, "L:", "LSlider", 100, 0, 2},
                                        {PageCMYK, "C:", "CSlider", 100, 0, 0},
                                        {PageCMYK, "M:", "MSlider", 100, 0, 1},
                                        {PageCMYK, "Y:", "YSlider", 100, 1, 0},
                                        {PageCMYK, "K:", "KSlider", 100, 1, 1}}};
    // The pages are added in the order of their numbers, so a page constant serves both as index
    // here and as the notebook's current index.
    std::array<QWidget*, 4> pages {};
    for (size_t i = 0; i < pages.size(); ++i) {
        pages[i] = new QWidget(m_Notebook);
        m_Notebook->addWidget(pages[i]);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const TRow& row = rows[i];
        QWidget* page = pages[size_t(row.Page)];
        // The K row, column 1 and row 1, gets its caption at x = 6 + 100 = 106 and y = 2 + 22 =
        // 24, with the edit starting at x = 124.
        const int32_t x = 6 + row.Left * 100;
        const int32_t y = 2 + row.Top * 22;
        addLabel(page, QString::fromLatin1(row.Caption), x, y + 3);
        auto* edit = new TCVSpinEditEx(page);
        edit->setObjectName(QString::fromLatin1(row.Name));
        edit->SetMinValue(0);
        edit->SetMaxValue(row.Max);
        edit->setGeometry(x + 18, y, 60, 21);
        edit->OnAllowEdit = [this](QObject*, bool& allow) { allow = DefaultAllowEditHandler(); };
        if (row.Page == PageRGB)
            edit->OnChange = [this](QObject*) { RGBSliderChange(); };
        else if (row.Page == PageHSL)
            edit->OnChange = [this](QObject*) { HSLSliderChange(); };
        else
            edit->OnChange = [this](QObject*) { CMYKSliderChange(); };
        m_Sliders[i] = edit;
        // The units of the HSL page.
        if (row.Page == PageHSL)
            addLabel(page, i == 3 ? QStringLiteral("°") : QStringLiteral("%"), x + 82, y + 3);
    }
    const std::array<const char*, 3> webNames = {"WebRSlider", "WebGSlider", "WebBSlider"};
    const std::array<const char*, 3> webCaptions = {"R:", "G:", "B:"};
    for (size_t i = 0; i < m_WebSliders.size(); ++i) {
        const int32_t y = 2 + int32_t(i) * 22;
        addLabel(pages[PageWeb], QString::fromLatin1(webCaptions[i]), 6, y + 3);
        auto* edit = new QLineEdit(pages[PageWeb]);
        edit->setObjectName(QString::fromLatin1(webNames[i]));
        edit->setGeometry(24, y, 60, 21);
        // Matches the eight digits that WebChannelValue accepts at most.
        edit->setMaxLength(8);
        edit->installEventFilter(this);
        // textChanged also fires when the program sets the text, which is why WebSliderChange
        // tests m_UpdateLock first.
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { WebSliderChange(edit); });
        m_WebSliders[i] = edit;
    }
    m_FrameBox->lower();
}

void TColorPaletteFrame::BuildPopupMenu()
{
    m_PopupMenu = new QMenu(this);
    m_PopupMenu->setObjectName(QStringLiteral("ColorPopupMenu"));
    for (size_t i = 0; i < MenuNames.size(); ++i) {
        const QString name = QString::fromLatin1(MenuNames[i]);
        QAction* item = nullptr;
        if (i == 4) {
            item = m_PopupMenu->addSeparator();
        } else {
            item = m_PopupMenu->addAction(QString::fromUtf8(MenuCaptions[i]));
            item->setCheckable(true);
        }
        // MenuItem finds the items by this name, so the lookup does not depend on the caption's
        // language.
        item->setObjectName(name);
        // The index is captured by value, as the loop variable is gone when the item is chosen.
        if (i < 4)
            connect(item, &QAction::triggered, this, [this, i] { SetPage(int32_t(i)); });
    }
    connect(MenuItem(QStringLiteral("MenuTriangle")), &QAction::triggered, this,
            [this] { m_ColorPicker->SetStyle(psTriangle); });
    connect(MenuItem(QStringLiteral("MenuRectangle")), &QAction::triggered, this,
            [this] { m_ColorPicker->SetStyle(psBox); });
    connect(m_PopupMenu, &QMenu::aboutToShow, this, [this] { ColorPopupMenuPopup(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { m_PopupMenu->popup(mapToGlobal(position)); });
    // The tabbed window also hands this menu to its tab strip when it activates the frame.
    SetPaletteMenu(m_PopupMenu);
}

// Gives nullptr for an unknown name. The callers use the result directly, so the names they pass
// must be in MenuNames.
QAction* TColorPaletteFrame::MenuItem(const QString& name) const
{
    for (QAction* item : m_PopupMenu->actions()) {
        if (item->objectName() == name)
            return item;
    }
    return nullptr;
}

// Brings the finished panel in line with the program: hooks up the colour manager first, then
// shows its colours, then restores the page and picker style from the preferences.
void TColorPaletteFrame::CVPaletteFrameCreate()
{
    TranslateComponent(this);
    TakePickerBackground();
    m_UpdateLock = 0;
    m_CMYKLock = 0;
    if (ColorManager != nullptr) {
        // The callbacks capture no frame and look up ColorPaletteFrame on each call, so they do
        // nothing once the pointer is cleared.
        ColorManager->OnColorChange = [](TCVColorManager*, uint8_t) {
            if (ColorPaletteFrame != nullptr)
                ColorPaletteFrame->ShowColors();
        };
        ColorManager->OnActiveSlotChange = [](TCVColorManager*) {
            if (ColorPaletteFrame != nullptr)
                ColorPaletteFrame->ShowActiveSlot();
        };
        ColorManager->OnSwap = [](TCVColorManager*) {
            if (ColorPaletteFrame != nullptr)
                ColorPaletteFrame->ShowColors();
        };
        ColorManager->OnCloneColorModeChange = [](TCVColorManager*) {
            if (ColorPaletteFrame != nullptr)
                ColorPaletteFrame->ShowCloneColorMode();
        };
        ColorManager->OnOptionChange = [](TCVColorManager*) {
            if (ColorPaletteFrame != nullptr)
                ColorPaletteFrame->ShowColorVariation();
        };
    }
    ShowColors();
    ShowColorVariation();
    int32_t page = m_Notebook->currentIndex();
    int32_t style = 0;
    if (PreferencesManager != nullptr) {
        page = PreferencesManager->ReadInteger(PalettesSection, QStringLiteral("ColorActiveSlider"), page);
        style = PreferencesManager->ReadInteger(PalettesSection, QStringLiteral("ColorPickerStyle"), 0);
    }
    // A stored page outside the notebook's range is ignored and the current page stays.
    if (page >= 0 && page < m_Notebook->count())
        m_Notebook->setCurrentIndex(page);
    // Called directly because setCurrentIndex sends no signal when the page is already the current
    // one, and the box still needs its height.
    SlidersNotebookPageChanged();
    // A stored value other than 1 leaves the picker with the style it has.
    if (style == 1)
        m_ColorPicker->SetStyle(psBox);
    UpdateColors();
    ArrangeTabOrder(this);
}

void TColorPaletteFrame::CVPaletteFrameDestroy()
{
    // These are the keys that CVPaletteFrameCreate reads. The style is stored as 1 for the box and
    // 0 for anything else.
    if (PreferencesManager != nullptr) {
        PreferencesManager->WriteInteger(PalettesSection, QStringLiteral("ColorActiveSlider"), m_Notebook->currentIndex());
        PreferencesManager->WriteInteger(PalettesSection, QStringLiteral("ColorPickerStyle"),
                                         m_ColorPicker->Style() == psBox ? 1 : 0);
    }
    // Nothing of the colour manager may reach the freed palette.
    if (ColorManager != nullptr && ColorPaletteFrame == this) {
        ColorManager->OnColorChange = nullptr;
        ColorManager->OnActiveSlotChange = nullptr;
        ColorManager->OnSwap = nullptr;
        ColorManager->OnCloneColorModeChange = nullptr;
        ColorManager->OnOptionChange = nullptr;
    }
}

void TColorPaletteFrame::TakePickerBackground()
{
    // The picker's corners take the face colour of where the palette is shown.
    const QColor face = palette().color(QPalette::Window);
    // The class-library order again, with red in the low byte: a face colour of red 1, green 2,
    // blue 3 gives 0x030201.
    const TClassColor colour = TClassColor(face.red() | face.green() << 8 | face.blue() << 16);
    if (colour == m_ColorPicker->BackgroundColor())
        return;
    m_ColorPicker->SetBackgroundColor(colour);
    m_ColorPicker->SetStyle(m_ColorPicker->Style());
}

void TColorPaletteFrame::changeEvent(QEvent* event)
{
    TCVPaletteFrame::changeEvent(event);
    // The event can arrive before BuildComponents has made the picker, hence the null test.
    if (event->type() == QEvent::PaletteChange && m_ColorPicker != nullptr)
        TakePickerBackground();
}

bool TColorPaletteFrame::DefaultAllowEditHandler() const
{
    // With no hook set, editing is allowed.
    return !ColorPaletteHooks.AllowEdit || ColorPaletteHooks.AllowEdit();
}

// ---- Showing the colour manager's state

void TColorPaletteFrame::ShowColors()
{
    if (ColorManager == nullptr)
        return;
    m_ColorPicker->SetColor(ClassColorOf(ColorManager->GetActiveColor()));
    // A page that sets the colour keeps its own values as typed; the other
    // pages show the new colour.
    if (m_UpdateLock == 0 || m_EditingPage >= 0)
        ShowSliders();
    const TClassColor front = ClassColorOf(ColorManager->Foreground());
    const TClassColor back = ClassColorOf(ColorManager->Background());
    m_ColorSelector->SetFrontColor(front);
    m_ColorSelector->SetBackColor(back);
    if (ToolPaletteFrame != nullptr) {
        ToolPaletteFrame->ColorSelector()->SetFrontColor(front);
        ToolPaletteFrame->ColorSelector()->SetBackColor(back);
    }
    if (ColorPaletteHooks.RepaintBrushGradientPicker)
        ColorPaletteHooks.RepaintBrushGradientPicker();
    if (ColorPaletteHooks.TakeTextColorFromForeground)
        ColorPaletteHooks.TakeTextColorFromForeground();
}

// Changing the slot also changes which colour is the active one, so the picker and the value
// fields are refreshed along with the selectors.
void TColorPaletteFrame::ShowActiveSlot()
{
    if (ColorManager == nullptr)
        return;
    m_ColorPicker->SetColor(ClassColorOf(ColorManager->GetActiveColor()));
    ShowSliders();
    // The selectors number the slots 0 for foreground and 1 for background;
    // ColorSelectorActiveColorChange maps them back.
    const int32_t active = ColorManager->ActiveSlot() == csBackground ? 1 : 0;
    m_ColorSelector->SetActiveColor(active);
    if (ToolPaletteFrame != nullptr)
        ToolPaletteFrame->ColorSelector()->SetActiveColor(active);
}

void TColorPaletteFrame::ShowSliders()
{
    if (ColorManager == nullptr)
        return;
    // The texts set below fire the same change handlers as typing does; those return at once while
    // m_UpdateLock is not 0.
    RaiseLock();
    const TRGBTriple colour = ColorManager->GetActiveColor();
    const TCVColorComponents hsl = ColorManager->GetActiveColorComponents();
    // Rewriting the page in use would replace what the user is typing, for example "05" by "5".
    if (m_EditingPage != PageRGB) {
        RSlider()->setText(QString::number(colour.Red));
        GSlider()->setText(QString::number(colour.Green));
        BSlider()->setText(QString::number(colour.Blue));
    }
    if (m_EditingPage != PageHSL) {
        // Truncated toward zero, not rounded.
        HSlider()->setText(QString::number(int32_t(hsl.C[0])));
        // Saturation and lightness run from 0 to 1 and are shown in percent: 0.509 becomes 50.9
        // and shows as 50.
        SSlider()->setText(QString::number(int32_t(hsl.C[1] * 100.0f)));
        LSlider()->setText(QString::number(int32_t(hsl.C[2] * 100.0f)));
    }
    if (m_EditingPage != PageWeb) {
        m_WebSliders[0]->setText(WebChannelText(colour.Red));
        m_WebSliders[1]->setText(WebChannelText(colour.Green));
        m_WebSliders[2]->setText(WebChannelText(colour.Blue));
    }
    // The CMYK page has its own lock, because turning CMYK into a colour and back need not give
    // the typed percentages again.
    if (m_CMYKLock == 0) {
        const TPackedCMYK cmyk = ColorToCMYK(TripleToEngineColor(colour));
        // The lowest byte is C, then M, Y and K: 0x0A141E28 shows as C 40, M 30, Y 20 and K 10.
        for (int32_t i = 0; i < 4; ++i)
            m_Sliders[size_t(6 + i)]->setText(QString::number((cmyk >> (8 * i)) & 255));
    }
    LowerLock();
}

void TColorPaletteFrame::ShowCloneColorMode()
{
    if (ColorManager == nullptr)
        return;
    const bool on = ColorManager->CloneColorMode();
    // The same alpha goes to the picker and both selectors, so they change their look together
    // when clone mode is switched.
    const uint8_t alpha = on ? 128 : 255;
    m_ColorPicker->SetAlpha(alpha);
    m_ColorSelector->SetAlpha(alpha);
    if (ToolPaletteFrame != nullptr)
        ToolPaletteFrame->ColorSelector()->SetAlpha(alpha);
    if (ColorPaletteHooks.SetCurrentBrushCloneColor)
        ColorPaletteHooks.SetCurrentBrushCloneColor(on);
    if (ColorPaletteHooks.ShowCloneSettingsButton) {
        // Bit 19 of the method mask keeps the clone settings button shown even with clone mode
        // off. Without the mask hook only the mode decides.
        const uint32_t mask = ColorPaletteHooks.CurrentMethodMask ? ColorPaletteHooks.CurrentMethodMask() : 0;
        ColorPaletteHooks.ShowCloneSettingsButton(on || (mask & (1u << 19)) != 0);
    }
}

void TColorPaletteFrame::ShowColorVariation()
{
    // Without a colour manager the noise is switched off.
    const bool noise = ColorManager != nullptr && ColorManager->Option();
    m_ColorSelector->SetFrontNoise(noise);
    if (ToolPaletteFrame != nullptr)
        ToolPaletteFrame->ColorSelector()->SetFrontNoise(noise);
}

// Takes the clone mode from the current brush and gives it to the button and the colour manager.
// While the lock is up, CloneModeBtnClick and the value field handlers do nothing.
void TColorPaletteFrame::UpdateColors()
{
    if (m_UpdateLock != 0 || ColorManager == nullptr)
        return;
    RaiseLock();
    // Without a brush record the colour manager's own mode stands.
    const bool clone = ColorPaletteHooks.CurrentBrushCloneColor ? ColorPaletteHooks.CurrentBrushCloneColor()
                                                                : ColorManager->CloneColorMode();
    m_CloneModeBtn->setChecked(clone);
    ColorManager->SetCloneColorMode(clone);
    LowerLock();
}

// ---- Editing

void TColorPaletteFrame::ColorPickerColorPickerChange()
{
    // The reverse of ClassColorOf: the picker's colour has red low, the colour manager expects red
    // high.
    if (ColorManager != nullptr)
        ColorManager->SetActiveColor(SwapRedBlue(TColor(m_ColorPicker->Color())));
}

void TColorPaletteFrame::ColorPickerColorPickerMouseMove(bool hit, int32_t color)
{
    if (hit) {
        SetControlCursor(m_ColorPicker, DropperCursor);
        // The picker reports red in the low byte, so 0x030201 is passed on as 1, 2, 3. The last
        // argument tells whether there are values to show; off the colours it is false.
        if (ColorPaletteHooks.ShowColorValues)
            ColorPaletteHooks.ShowColorValues(uint8_t(color & 255), uint8_t((color >> 8) & 255),
                                              uint8_t((color >> 16) & 255), true);
    } else {
        SetControlCursor(m_ColorPicker, 0);
        if (ColorPaletteHooks.ShowColorValues)
            ColorPaletteHooks.ShowColorValues(0, 0, 0, false);
    }
}

void TColorPaletteFrame::ColorSelectorActiveColorChange()
{
    const int32_t active = m_ColorSelector->ActiveColor();
    // Values other than 0 and 1 are ignored.
    if (ColorManager != nullptr && (active == 0 || active == 1))
        ColorManager->SetActiveSlot(active == 0 ? csForeground : csBackground);
}

void TColorPaletteFrame::ColorSelectorFrontColorDblClick()
{
    // The two double-click handlers differ only in the prompt; neither passes a slot or sets the
    // active one.
    if (ColorManager != nullptr)
        ColorManager->PickActiveColor(TranslateText(QStringLiteral("Vordergrundfarbe wählen:")));
}

void TColorPaletteFrame::ColorSelectorBackColorDblClick()
{
    if (ColorManager != nullptr)
        ColorManager->PickActiveColor(TranslateText(QStringLiteral("Hintergrundfarbe wählen:")));
}

void TColorPaletteFrame::SwapColorsBtnClick()
{
    // The picker, the selector and the spin edits ask for permission through OnAllowEdit. The swap
    // image is given no such handler, so it is asked for here.
    if (ColorManager != nullptr && DefaultAllowEditHandler())
        ColorManager->SwapColors();
}

void TColorPaletteFrame::CloneModeBtnClick()
{
    // A checkable button has already toggled when clicked arrives, so isChecked is the new state.
    if (m_UpdateLock == 0 && ColorManager != nullptr)
        ColorManager->SetCloneColorMode(m_CloneModeBtn->isChecked());
}

void TColorPaletteFrame::RGBSliderChange()
{
    if (m_UpdateLock != 0 || ColorManager == nullptr)
        return;
    // Brackets the change so that ShowSliders, reached through the colour manager's callback, can
    // tell which page to leave as typed.
    BeginPageEdit(PageRGB);
    try {
        ColorManager->SetActiveColor(PackedColor(RSlider()->Value(), GSlider()->Value(), BSlider()->Value()));
    } catch (...) {
        // An exception must end the page edit as well, or the page would stay marked as the one
        // being edited.
        EndPageEdit();
        throw;
    }
    EndPageEdit();
}

void TColorPaletteFrame::HSLSliderChange()
{
    if (m_UpdateLock != 0 || ColorManager == nullptr)
        return;
    BeginPageEdit(PageHSL);
    try {
        TCVColorComponents hsl;
        // Hue is passed in degrees, 0 to 360, while saturation and lightness go from percent to 0
        // to 1: 50 becomes 0.5.
        hsl.C[0] = float(HSlider()->Value());
        hsl.C[1] = float(SSlider()->Value()) / 100.0f;
        hsl.C[2] = float(LSlider()->Value()) / 100.0f;
        ColorManager->SetActiveColorComponents(hsl);
    } catch (...) {
        EndPageEdit();
        throw;
    }
    EndPageEdit();
}

void TColorPaletteFrame::WebSliderChange(QLineEdit* changed)
{
    if (m_UpdateLock != 0 || ColorManager == nullptr)
        return;
    BeginPageEdit(PageWeb);
    try {
        for (QLineEdit* edit : m_WebSliders) {
            // Empty fields are filled with "0", except the one being typed in: the user may clear
            // it to enter a new value, and until then it counts as 0.
            if (edit != changed && edit->text().isEmpty())
                edit->setText(QStringLiteral("0"));
        }
        ColorManager->SetActiveColor(PackedColor(WebChannelValue(m_WebSliders[0]->text()),
                                                 WebChannelValue(m_WebSliders[1]->text()),
                                                 WebChannelValue(m_WebSliders[2]->text())));
    } catch (...) {
        EndPageEdit();
        throw;
    }
    EndPageEdit();
}

// Allows hexadecimal digits and backspace (8), and even those only while editing is allowed.
bool TColorPaletteFrame::WebSliderKeyPress(QChar key) const
{
    const char16_t c = key.unicode();
    const bool hex = c == 8 || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    return hex && DefaultAllowEditHandler();
}

void TColorPaletteFrame::CMYKSliderChange()
{
    if (m_UpdateLock != 0 || ColorManager == nullptr)
        return;
    // No page edit is begun here, so m_UpdateLock stays as it is and ShowColors still refreshes
    // the other pages; this counter spares the CMYK fields.
    ++m_CMYKLock;
    try {
        TPackedCMYK packed = 0;
        // Packs in the order that ShowSliders unpacks: C 40, M 30, Y 20 and K 10 give 0x0A141E28.
        for (int32_t i = 0; i < 4; ++i)
            packed += TPackedCMYK(m_Sliders[size_t(6 + i)]->Value() & 255) << (8 * i);
        ColorManager->SetActiveColor(TripleToEngineColor(CMYKToColor(packed)));
    } catch (...) {
        // The counter is lowered on failure too, otherwise the CMYK fields would no longer follow
        // the colour.
        if (m_CMYKLock > 0)
            --m_CMYKLock;
        throw;
    }
    if (m_CMYKLock > 0)
        --m_CMYKLock;
}

// ---- Pages and style

void TColorPaletteFrame::ColorPopupMenuPopup()
{
    // While a pointer action runs, the menu still opens but its items are disabled and the check
    // marks are left as they were.
    const bool busy = ColorPaletteHooks.PointerActionRunning && ColorPaletteHooks.PointerActionRunning();
    for (QAction* item : m_PopupMenu->actions()) {
        if (item->isSeparator())
            continue;
        item->setEnabled(!busy);
    }
    if (busy)
        return;
    MenuItem(QStringLiteral("MenuTriangle"))->setChecked(m_ColorPicker->Style() == psTriangle);
    MenuItem(QStringLiteral("MenuRectangle"))->setChecked(m_ColorPicker->Style() == psBox);
    for (int32_t page = 0; page < 4; ++page)
        MenuItem(QString::fromLatin1(MenuNames[size_t(page)]))->setChecked(m_Notebook->currentIndex() == page);
}

void TColorPaletteFrame::SetPage(int32_t page)
{
    // An index outside the notebook is ignored.
    if (page >= 0 && page < m_Notebook->count())
        m_Notebook->setCurrentIndex(page);
}

void TColorPaletteFrame::SlidersNotebookPageChanged()
{
    const bool cmyk = m_Notebook->currentIndex() == PageCMYK;
    // The CMYK page gets six more pixels. The notebook starts one pixel below the box's top and is
    // three lower in height, so the drawn outline stays visible around it.
    m_FrameBox->resize(m_FrameBox->width(), cmyk ? 78 : 72);
    m_Notebook->resize(m_Notebook->width(), cmyk ? 75 : 69);
}

bool TColorPaletteFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        for (QLineEdit* edit : m_WebSliders) {
            if (watched != edit)
                continue;
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            // Keys without a character (arrows, Delete) are no key presses here.
            if (text.size() == 1 && (text[0].isPrint() || text[0].unicode() == 8) && !WebSliderKeyPress(text[0]))
                return true;
            // A key event belongs to one field, so the search ends at the match and the event
            // takes the normal way.
            break;
        }
    }
    return TCVPaletteFrame::eventFilter(watched, event);
}
