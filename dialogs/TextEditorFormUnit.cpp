/*
 * Edits text with its font settings in a dialog and turns it into a text layer of the document.
 * RunTextEditorCommand drives the sequence: it builds the form, which loads the tool options,
 * attaches the document, executes the dialog and applies the result after OK. AttachDocument
 * decides between changing the active text layer and adding a new one, and ApplyToDocument follows
 * that decision for the undo record as well. The controls hold the settings until then, except the
 * colour, which lives in m_Color. Hooks connect the command to its surroundings and may be unset.
 */
#include "dialogs/TextEditorFormUnit.h"

#include "CVControls/CVFontComboBox.h"
#include "CVControls/CVSizeGrip.h"
#include "CVControls/CVSpinEditEx.h"
#include "engine/CVLayers.h"
#include "foundation/AppEnvironment.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "history/DocumentWindowAccess.h"
#include "history/EventManager.h"
#include "history/EventTextToolEvent.h"
#include "history/UndoRecording.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "presets/ColorManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWindow>

#include <algorithm>

TTextEditorHooks TextEditorHooks;

namespace {

const QString DialogSectionName = QStringLiteral("TextEditorDialog");

// Item order of the style box: regular, italic, bold, bold italic.
constexpr uint8_t StyleOfItem[] = {0, 2, 1, 3};

QColor QColorOf(TColor colour)
{
    const TRGBTriple rgb = ColorToRGBTriple(colour);
    return QColor(rgb.Red, rgb.Green, rgb.Blue);
}

} // namespace

// Turns a list position into a style value: item 1, italic, gives 2 and item 2, bold, gives 1.
// Positions outside 0 to 3, such as -1 for no selection, give regular.
uint8_t TextStyleOfStyleItem(int32_t item)
{
    return item >= 0 && item <= 3 ? StyleOfItem[item] : 0;
}

// Searches the same table backwards, so style 1 gives item 2. A style not in the table, such as 7,
// gives item 0.
int32_t StyleItemOfTextStyle(int32_t style)
{
    for (int32_t item = 0; item < 4; ++item)
        if (StyleOfItem[item] == style)
            return item;
    return 0;
}

TTextEditorForm::TTextEditorForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TextEditorForm"));
    setWindowTitle(QStringLiteral("Texteditor"));
    // The form places its own SizeGrip, so the one built into QDialog stays off.
    setSizeGripEnabled(false);

    Label1 = new QLabel(QStringLiteral("Schrift:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 12, 50, 16);
    FontBox = new TCVFontComboBox(this);
    FontBox->setObjectName(QStringLiteral("FontBox"));
    FontBox->setGeometry(60, 8, 180, 22);
    StyleBox = new QComboBox(this);
    StyleBox->setObjectName(QStringLiteral("StyleBox"));
    StyleBox->addItems({QStringLiteral("Normal"), QStringLiteral("Kursiv"), QStringLiteral("Fett"),
                        QStringLiteral("Fett Kursiv")});
    StyleBox->setGeometry(244, 8, 100, 22);
    Label2 = new QLabel(QStringLiteral("Größe:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(348, 12, 44, 16);
    SizeEdit = new TCVSpinEditEx(this);
    SizeEdit->setObjectName(QStringLiteral("SizeEdit"));
    SizeEdit->SetMinValue(1);
    SizeEdit->SetMaxValue(1000);
    SizeEdit->setGeometry(394, 8, 52, 22);
    SizeEdit->setText(QStringLiteral("12"));
    AntiAliasBox = new QCheckBox(QStringLiteral("Glätten"), this);
    AntiAliasBox->setObjectName(QStringLiteral("AntiAliasBox"));
    AntiAliasBox->setGeometry(454, 10, 80, 18);
    AntiAliasBox->setChecked(true);
    Label3 = new QLabel(QStringLiteral("Farbe:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(540, 12, 40, 16);
    ColorBackPanel = new QFrame(this);
    ColorBackPanel->setObjectName(QStringLiteral("ColorBackPanel"));
    ColorBackPanel->setFrameShape(QFrame::Panel);
    ColorBackPanel->setFrameShadow(QFrame::Sunken);
    ColorBackPanel->setGeometry(582, 8, 30, 22);
    ColorPanel = new QFrame(ColorBackPanel);
    ColorPanel->setObjectName(QStringLiteral("ColorPanel"));
    ColorPanel->setGeometry(2, 2, 26, 18);
    // Needed for the panel to paint the Window colour that SetTextColor puts into its palette.
    ColorPanel->setAutoFillBackground(true);
    ColorPanel->installEventFilter(this);

    Editor = new QPlainTextEdit(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setGeometry(8, 40, 520, 260);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    OKBtn->setGeometry(0, 40, 80, 25);
    CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(0, 72, 80, 25);
    SizeGrip = new TCVSizeGrip(this);
    SizeGrip->setObjectName(QStringLiteral("SizeGrip"));
    SizeGrip->resize(16, 16);
    resize(640, 310);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(FontBox, &QComboBox::currentIndexChanged, this, [this] { FontChangedHandler(); });
    connect(StyleBox, &QComboBox::currentIndexChanged, this, [this] { FontChangedHandler(); });
    connect(AntiAliasBox, &QCheckBox::toggled, this, [this] { FontChangedHandler(); });
    SizeEdit->OnChange = [this](QObject*) { FontChangedHandler(); };
    SizeGrip->OnResizeForm = [this](QObject*) { SizeGripResizeForm(); };

    TranslateForm(this);
    // Loaded before the final TntFormResize, so that the controls are arranged for the restored
    // size.
    if (PreferencesManager != nullptr) {
        TCVWidgetPlacedWindow placed(this);
        PreferencesManager->LoadFormBounds(placed, DialogSectionName);
    }
    ArrangeTabOrder(this);
    m_Event = std::make_unique<TCVTextToolEvent>();
    // From here the order matters: the options fill the controls, then the editor takes its font
    // from them. The update inside the loading is blocked, so the explicit call is needed.
    LoadFromToolOptions();
    UpdateEditorFont();
    // A hidden widget gets its resize event only when it is shown, so the first layout is done by
    // hand.
    TntFormResize();
}

TTextEditorForm::~TTextEditorForm() = default;

// Sorts without regard to case, so "arial" comes before "Times". Names that differ only in case
// keep their order, as the sort is stable. The list is built afresh only when the environment
// holds none.
QStringList SortedFontNames()
{
    QStringList fonts = AppEnvironment.InstalledFonts.isEmpty() ? BuildFontList() : AppEnvironment.InstalledFonts;
    std::stable_sort(fonts.begin(), fonts.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return fonts;
}

void TTextEditorForm::LoadFromToolOptions()
{
    // While this count is above zero UpdateEditorFont returns at once, so filling the boxes does
    // not restyle the editor at each step. Every increment needs its decrement, or the editor font
    // would stay frozen.
    ++m_FontUpdate;
    const QStringList fonts = SortedFontNames();
    FontBox->clear();
    FontBox->addItems(fonts);
    FontBox->setCurrentIndex(fonts.isEmpty() ? -1 : 0);
    FontBox->SetShowPreview(PreferencesManager != nullptr && PreferencesManager->GetPreferences()->ShowFontPreviews);
    ColorPanel->setCursor(Qt::PointingHandCursor);
    TTextEditorToolOptions options;
    if (TextEditorHooks.ToolOptions && TextEditorHooks.ToolOptions(options)) {
        // The index counts in the sorted list just added. One outside it leaves the first font
        // selected, or none if the list is empty.
        if (options.FontIndex >= 0 && options.FontIndex < FontBox->count())
            FontBox->setCurrentIndex(options.FontIndex);
        // Out-of-range items go to the nearest end: -1 becomes 0 and 7 becomes 3.
        StyleBox->setCurrentIndex(std::clamp(options.StyleItem, 0, 3));
        SizeEdit->setText(QString::number(options.Size));
        AntiAliasBox->setChecked(options.AntiAlias);
        SetTextColor(options.Color);
    } else {
        // Without options the colour stays the same, but the panel must still be painted with it.
        SetTextColor(m_Color);
    }
    --m_FontUpdate;
}

// Stores the colour and shows it in the panel. The editor's text colour follows only with
// UpdateEditorFont.
void TTextEditorForm::SetTextColor(TColor colour)
{
    m_Color = colour;
    QPalette palette = ColorPanel->palette();
    palette.setColor(QPalette::Window, QColorOf(colour));
    ColorPanel->setPalette(palette);
    ColorPanel->update();
}

void TTextEditorForm::UpdateEditorFont()
{
    if (m_FontUpdate > 0)
        return;
    QFont font = Editor->font();
    font.setFamily(FontBox->currentText());
    const int32_t item = StyleBox->currentIndex();
    // Item 3 is bold italic, so it sets both flags.
    font.setItalic(item == 1 || item == 3);
    font.setBold(item == 2 || item == 3);
    // QFont does not accept a point size of zero or less.
    font.setPointSize(std::max(1, SizeEdit->Value()));
    Editor->setFont(font);
    QPalette palette = Editor->palette();
    palette.setColor(QPalette::Text, QColorOf(m_Color));
    Editor->setPalette(palette);
}

void TTextEditorForm::ColorPanelClick()
{
    TRGBTriple colour = ColorToRGBTriple(m_Color);
    const QString caption = TranslateText(QStringLiteral("Textfarbe wählen:"));
    bool chosen = false;
    // The form's own SelectColor takes precedence over the colour manager. With neither, chosen
    // stays false and the click has no effect.
    if (SelectColor)
        chosen = SelectColor(caption, colour);
    else if (ColorManager != nullptr)
        chosen = ColorManager->SelectColor(caption, colour, 0);
    if (!chosen)
        return;
    // The colour is stored first, because UpdateEditorFont reads it from m_Color.
    SetTextColor(RGBTripleToColor(colour));
    UpdateEditorFont();
}

void TTextEditorForm::SizeGripResizeForm()
{
    // The grip gives up the mouse before the window system takes over the drag.
    SizeGrip->releaseMouse();
    // The handle is null until the native window exists.
    if (QWindow* window = windowHandle())
        window->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
}

bool TTextEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ColorPanel && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        ColorPanelClick();
    // The click is passed on as well, unlike a filter that consumes it.
    return QDialog::eventFilter(watched, event);
}

void TTextEditorForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    TntFormResize();
}

void TTextEditorForm::TntFormResize()
{
    const int32_t w = width();
    const int32_t h = height();
    // Keeps both buttons 8 pixels from the right edge; their heights in the window do not change.
    // With a width of 640 and 80 pixel buttons they start at 552.
    OKBtn->move(w - OKBtn->width() - 8, OKBtn->y());
    CancelBtn->move(OKBtn->x(), CancelBtn->y());
    // At 640 by 310 the editor becomes 528 by 262 and ends at 536, 16 pixels before the buttons.
    // The lower bound of 0 avoids negative sizes in a very small window.
    Editor->resize(std::max(0, w - OKBtn->width() - 32), std::max(0, h - Editor->y() - 8));
    SizeGrip->move(w - SizeGrip->width(), h - SizeGrip->height());
}

void TTextEditorForm::done(int result)
{
    if (PreferencesManager != nullptr) {
        TCVWidgetPlacedWindow placed(this);
        PreferencesManager->SaveFormBounds(placed, DialogSectionName);
    }
    QDialog::done(result);
}

// Keeps both pointers without owning them, so they must stay valid until ApplyToDocument is done.
// Edit mode needs an active text layer that has text data; otherwise the editor keeps its content
// and a new layer will be added.
void TTextEditorForm::AttachDocument(TCVDocumentWindowAccess* window, TCVDocumentContext* context)
{
    m_Window = window;
    m_Context = context;
    auto* text = context != nullptr ? dynamic_cast<TCVTextLayer*>(GetActiveLayer(context)) : nullptr;
    m_EditMode = text != nullptr && text->HasTextData();
    if (m_EditMode)
        Editor->setPlainText(text->Lines().join(QLatin1Char('\n')));
}

void TTextEditorForm::ApplyToDocument()
{
    if (GetDocumentViewer(m_Window) == nullptr || m_Context == nullptr || m_Context->Document == nullptr)
        return;
    // Lives to the end of the function, so it also covers the early returns below.
    TCVContextUpdateScope updating(m_Context);
    TCVLayer* layer = GetActiveLayer(m_Context);
    // The active layer is looked up again and its type checked, as edit mode was decided before
    // the dialog ran.
    const bool editing = m_EditMode && dynamic_cast<TCVTextLayer*>(layer) != nullptr;
    // Read before a layer is added: it gives the place of the new layer and later goes into its
    // undo record.
    const int32_t before = GetActiveLayerIndex(m_Context);
    if (editing) {
        // Opened before the first change to the layer; EndTextEditUndo closes it after the text is
        // rendered.
        BeginTextEditUndo(m_Window, layer, TranslateText(QStringLiteral("Textebene bearbeiten")));
    } else {
        // The new layer goes directly above the active one. If it cannot be added, nothing has
        // been changed or recorded yet.
        if (!AddTextLayer(m_Context, GetDefaultLayerName(m_Context), before + 1, 255, 0, bmBlend, true))
            return;
        // The new layer is fetched as the active one, and the rest of the function works on it.
        layer = GetActiveLayer(m_Context);
        if (layer != nullptr)
            layer->SetLocation(TFGEFloatRect {0.0f, 0.0f, 0.0f, 0.0f});
    }
    if (auto* text = dynamic_cast<TCVTextLayer*>(layer)) {
        text->SetFontName(FontBox->currentText());
        text->SetFontSize(SizeEdit->Value());
        text->SetFontStyle(TextStyleOfStyleItem(StyleBox->currentIndex()));
        text->SetAntiAliased(AntiAliasBox->isChecked() ? 1 : 0);
        const TRGBTriple rgb = ColorToRGBTriple(m_Color);
        // The fields are given in the order blue, green, red.
        text->SetTextColor(TCVTextColor {rgb.Blue, rgb.Green, rgb.Red});
        // Clears the old lines first, so an empty editor leaves the layer without text.
        text->SetLines({});
        const QString all = Editor->toPlainText();
        if (!all.isEmpty()) {
            // "a\nb\n" splits into "a", "b" and an empty part, which is dropped, leaving two
            // lines. "a\n\n" keeps one empty line after "a".
            QStringList lines = all.split(QLatin1Char('\n'));
            // A closing line break starts no further line.
            if (lines.size() > 1 && lines.last().isEmpty())
                lines.removeLast();
            text->SetLines(lines);
        }
        // Rendered once, after all settings and lines are in place.
        text->RenderText();
    }
    if (editing) {
        EndTextEditUndo(m_Window, false);
    } else if (auto* text = dynamic_cast<TCVTextLayer*>(layer)) {
        text->CaptionFromText();
        // Recorded once the layer has its text and caption. HasSelection is asked here because
        // Deselect follows and would change the answer.
        RecordNewLayerUndo(m_Window, layer, TranslateText(QStringLiteral("Textwerkzeug")), 6, HasSelection(m_Context),
                           before);
        Deselect(m_Context);
    }
    if (layer == nullptr)
        return;
    // Captures the finished layer for event recording, for new and edited layers alike; the form
    // keeps ownership of the event.
    m_Event->CaptureTextLayer(false, layer);
    RecordEvent(m_Event.get());
    SetActiveLayerIndex(m_Context, layer->Index());
}

namespace {

// Skips an unset hook, since calling an empty std::function would throw.
template<class F, class... Args>
void RunHook(const F& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

} // namespace

// Runs the whole command and returns true only if the dialog was confirmed and no step after it
// threw. A null window or context ends it before any hook is called.
bool RunTextEditorCommand(QWidget* owner, TCVDocumentWindowAccess* window, TCVDocumentContext* context)
{
    if (window == nullptr || context == nullptr)
        return false;
    const TTextEditorHooks& hooks = TextEditorHooks;
    bool applied = false;
    RunHook(hooks.BeginCommand);
    // Exceptions stop here, so the EndCommand call below is reached after a cancel and an error as
    // well.
    try {
        TTextEditorForm form(owner);
        form.AttachDocument(window, context);
        if (form.exec() == QDialog::Accepted) {
            RunHook(hooks.BeginWaitCursor);
            try {
                RunHook(hooks.MarkDocumentModified, window, uint8_t(3));
                form.ApplyToDocument();
            } catch (...) {
                // Ends the wait cursor before the outer handler shows the error, then passes the
                // same exception on.
                RunHook(hooks.EndWaitCursor);
                throw;
            }
            RunHook(hooks.EndWaitCursor);
            // The view and the palettes are refreshed only after the layer change has succeeded.
            RunHook(hooks.RefreshDocumentView, window, 1);
            RunHook(hooks.UpdatePalettesForDocument, window, uint8_t(19), uint8_t(7));
            applied = true;
        }
    } catch (...) {
        ShowCommandError();
    }
    RunHook(hooks.EndCommand);
    return applied;
}
