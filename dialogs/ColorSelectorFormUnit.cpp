/*
 * Runs a colour dialog in which the picker holds the working colour and everything else hangs on
 * it. The handlers of the number edits, the web edit and the old-colour panel do not touch each
 * other; each builds a colour and sets it on the picker. The picker's change handler then takes
 * the colour into m_CurrentColor and refreshes the preview and the fields. m_Nesting and
 * m_WebUpdate keep that refresh from looping back or disturbing typed text. ShowColorDialog wraps
 * the whole run for callers.
 */
#include "dialogs/ColorSelectorFormUnit.h"

#include "CVControls/CVSpinEdit.h"
#include "dialogs/DialogControls.h"
#include "dialogs/ImageCommandServices.h"
#include "dialogs/NewImageFormUnit.h"
#include "foundation/ui/ErrorDialogs.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "presets/ColorSetLib.h"
#include "tools/CursorLib.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

TColorSelectorFormHooks ColorSelectorFormHooks;

namespace {

const QString DialogSectionName = QStringLiteral("ColorSelectorDialog");
constexpr TCursor DropperCursor = 9993;

// The nearest integer, halves to the even one.
int32_t Nearest(double value)
{
    // nearbyint follows the current rounding mode, which is to-even unless someone changes it: 2.5
    // gives 2 and 3.5 gives 4.
    return static_cast<int32_t>(std::nearbyint(value));
}

// A TColor keeps red in the lowest byte, then green, then blue, so 0x0000FF is pure red. The three
// readers and MakeColor depend on this order.
uint8_t RedOf(TColor colour)
{
    return uint8_t(uint32_t(colour) & 0xFF);
}
uint8_t GreenOf(TColor colour)
{
    return uint8_t((uint32_t(colour) >> 8) & 0xFF);
}
uint8_t BlueOf(TColor colour)
{
    return uint8_t((uint32_t(colour) >> 16) & 0xFF);
}

TColor MakeColor(uint8_t red, uint8_t green, uint8_t blue)
{
    // The bytes are joined as unsigned values and converted at the end. Red 255, green 128, blue 0
    // gives 0x0080FF.
    return TColor(int32_t(uint32_t(red) | (uint32_t(green) << 8) | (uint32_t(blue) << 16)));
}

// Writes the value unless the user has emptied the edit.
void WriteUnlessEmpty(TCVSpinEdit* edit, int32_t value)
{
    // Without this check, clearing a field to type a new number could put digits back into it at
    // once.
    if (!edit->text().isEmpty())
        edit->SetIntValue(value);
}

} // namespace

QString ColorToWebText(TColor colour)
{
    // "%s%.6x" with an empty prefix: the 0xRRGGBB value, six lower-case digits.
    const uint32_t rgb = uint32_t(SwapRedBlue(colour)) & 0xFFFFFFu;
    // Pure red is 0x0000FF as a TColor and comes out as "ff0000". The zero padding keeps six
    // digits for dark colours, so pure blue is "0000ff" and not "ff".
    return QStringLiteral("%1").arg(rgb, 6, 16, QLatin1Char('0'));
}

bool IsWebEditChar(QChar key)
{
    const char16_t c = key.unicode();
    return c == 8 || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

TColorSelectorForm::TColorSelectorForm(QWidget* owner) : QDialog(owner)
{
    // Comes first, as the translation, the picker's colour and the tab order below all need the
    // controls to exist.
    BuildComponents();
    TranslateForm(this);
    m_Nesting = 0;
    // Starts from the picker's own colour, so CurrentColor agrees with the picker even if
    // SetInitialColor is not called.
    m_CurrentColor = TColor(ColorPicker->Color());
    m_WebUpdate = true;
    LoadDialogPosition(this, DialogSectionName);
    if (ColorSelectorFormHooks.PickerStyle)
        ColorPicker->SetStyle(ColorSelectorFormHooks.PickerStyle());
    ArrangeTabOrder(this);
}

void TColorSelectorForm::BuildComponents()
{
    setObjectName(QStringLiteral("ColorSelectorForm"));
    setWindowTitle(QStringLiteral("Farbauswahl"));
    setFixedSize(476, 272);

    Label1 = MakeLabel(this, "Label1", "Farbe wählen:", 12, 10);
    // The prompt can be replaced by a caller's text, which is shown literally even if it looks
    // like markup.
    Label1->setTextFormat(Qt::PlainText);
    BigColorPickerBackPanel = new QFrame(this);
    BigColorPickerBackPanel->setObjectName(QStringLiteral("BigColorPickerBackPanel"));
    BigColorPickerBackPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    BigColorPickerBackPanel->setGeometry(12, 32, 189, 189);
    ColorPicker = new TCVBigColorPicker(BigColorPickerBackPanel);
    ColorPicker->setObjectName(QStringLiteral("ColorPicker"));
    ColorPicker->move(4, 4);

    ColorPreviewBackPanel = new QFrame(this);
    ColorPreviewBackPanel->setObjectName(QStringLiteral("ColorPreviewBackPanel"));
    ColorPreviewBackPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ColorPreviewBackPanel->setGeometry(214, 32, 144, 56);
    PreviewColorPanel = new TCVColorPanel(ColorPreviewBackPanel);
    PreviewColorPanel->setObjectName(QStringLiteral("PreviewColorPanel"));
    PreviewColorPanel->setGeometry(4, 4, 68, 48);
    OriginalColorPanel = new TCVColorPanel(ColorPreviewBackPanel);
    OriginalColorPanel->setObjectName(QStringLiteral("OriginalColorPanel"));
    OriginalColorPanel->setGeometry(72, 4, 68, 48);
    OriginalColorPanel->setCursor(Qt::PointingHandCursor);
    Label12 = MakeLabel(this, "Label12", "Neu", 218, 92);
    Label13 = MakeLabel(this, "Label13", "Alt", 290, 92);

    const auto spin = [this](const char* name, int x, int y, double maximum) {
        TCVSpinEdit* edit = MakeSpinEdit(this, name, QRect(x, y, 60, 24), 0, maximum, 0);
        // Three characters hold the largest limit used here, 360 for the hue.
        edit->SetMaxLength(3);
        return edit;
    };
    Label2 = MakeLabel(this, "Label2", "R:", 214, 122);
    REdit = spin("REdit", 234, 118, 255);
    Label3 = MakeLabel(this, "Label3", "G:", 214, 150);
    GEdit = spin("GEdit", 234, 146, 255);
    Lable4 = MakeLabel(this, "Lable4", "B:", 214, 178);
    BEdit = spin("BEdit", 234, 174, 255);
    Label5 = MakeLabel(this, "Label5", "H:", 310, 122);
    HEdit = spin("HEdit", 330, 118, 360);
    Label9 = MakeLabel(this, "Label9", "°", 394, 122);
    Label6 = MakeLabel(this, "Label6", "S:", 310, 150);
    SEdit = spin("SEdit", 330, 146, 100);
    Label10 = MakeLabel(this, "Label10", "%", 394, 150);
    Label7 = MakeLabel(this, "Label7", "L:", 310, 178);
    LEdit = spin("LEdit", 330, 174, 100);
    Label11 = MakeLabel(this, "Label11", "%", 394, 178);
    Label8 = MakeLabel(this, "Label8", "#", 214, 206);
    WebEdit = new QLineEdit(this);
    WebEdit->setObjectName(QStringLiteral("WebEdit"));
    WebEdit->setGeometry(234, 202, 80, 24);
    // Lets eventFilter see the key presses before the line edit handles them.
    WebEdit->installEventFilter(this);

    AddSwatchBtn = MakeButton(this, "AddSwatchBtn", "Zu den Farbfeldern", QRect(12, 232, 189, 28));
    OKBtn = MakeButton(this, "OKBtn", "OK", QRect(374, 32, 90, 28));
    CancelBtn = MakeButton(this, "CancelBtn", "Abbrechen", QRect(374, 66, 90, 28));

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(AddSwatchBtn, &QPushButton::clicked, this, [this] { AddSwatchBtnClick(); });
    ColorPicker->OnColorPickerChange = [this](QObject*) { ColorPickerColorPickerChange(); };
    ColorPicker->OnColorPickerMouseMove = [this](QObject*, bool hit, TClassColor colour) {
        ColorPickerColorPickerMouseMove(hit, colour);
    };
    // The change handlers are attached last, after MakeSpinEdit has set the start values, so
    // building the form does not run them.
    for (TCVSpinEdit* edit : {REdit, GEdit, BEdit})
        edit->OnChange = [this](TCVCustomSpinEdit*) { RGBEditChange(); };
    for (TCVSpinEdit* edit : {HEdit, SEdit, LEdit})
        edit->OnChange = [this](TCVCustomSpinEdit*) { HSLEditChange(); };
    connect(WebEdit, &QLineEdit::textChanged, this, [this] { WebEditChange(); });
    OriginalColorPanel->OnClick = [this] { OriginalColorPanelClick(); };
}

void TColorSelectorForm::SetInitialColor(TColor colour)
{
    // Set directly as well as through the picker, so the result is right whether or not the picker
    // reports a change.
    m_CurrentColor = colour;
    ColorPicker->SetColor(static_cast<TClassColor>(colour));
    OriginalColorPanel->SetColor(colour);
}

void TColorSelectorForm::SetPromptText(const QString& text)
{
    if (text.isEmpty())
        return;
    Label1->setText(text);
    // The label sits at a fixed place without a layout, so it has to be resized to the new text by
    // hand.
    Label1->adjustSize();
}

void TColorSelectorForm::SetAddSwatchVisible(bool on)
{
    AddSwatchBtn->setVisible(on);
}

void TColorSelectorForm::ColorPickerColorPickerChange()
{
    {
        // While the guard lives, m_Nesting is not zero and the edits' handlers return at once.
        // Without it, the rounded H, S and L values written below would be turned back into a
        // colour and could shift the chosen one. The inner block ends the guard before the web
        // flag is reset.
        const image_commands::TNestingGuard nesting(m_Nesting);
        m_CurrentColor = TColor(ColorPicker->Color());
        PreviewColorPanel->SetColor(m_CurrentColor);
        const uint8_t red = RedOf(m_CurrentColor);
        const uint8_t green = GreenOf(m_CurrentColor);
        const uint8_t blue = BlueOf(m_CurrentColor);
        float hue = 0.0f;
        float saturation = 0.0f;
        float lightness = 0.0f;
        // The conversion takes the colour with red and blue swapped. Hue comes back in degrees,
        // saturation and lightness as fractions, hence the factor 100 below: a lightness of 0.5 is
        // shown as 50.
        RGBToHSL(SwapRedBlue(m_CurrentColor), hue, saturation, lightness);
        WriteUnlessEmpty(REdit, red);
        WriteUnlessEmpty(GEdit, green);
        WriteUnlessEmpty(BEdit, blue);
        WriteUnlessEmpty(HEdit, Nearest(hue));
        WriteUnlessEmpty(SEdit, Nearest(double(saturation) * 100.0));
        WriteUnlessEmpty(LEdit, Nearest(double(lightness) * 100.0));
        if (m_WebUpdate)
            WebEdit->setText(ColorToWebText(m_CurrentColor));
    }
    // The flag suppresses a single rewrite. Setting it again here lets the next change from the
    // picker or the number edits update the web value.
    m_WebUpdate = true;
}

void TColorSelectorForm::ColorPickerColorPickerMouseMove(bool colorHit, int32_t colour)
{
    // Hovering only reports the colour under the mouse; m_CurrentColor stays as it is until the
    // picker reports a change.
    if (colorHit) {
        SetControlCursor(ColorPicker, DropperCursor);
        if (ColorSelectorFormHooks.ShowColorValues)
            ColorSelectorFormHooks.ShowColorValues(RedOf(TColor(colour)), GreenOf(TColor(colour)),
                                                   BlueOf(TColor(colour)), true);
    } else {
        SetControlCursor(ColorPicker, crDefault);
        if (ColorSelectorFormHooks.ShowColorValues)
            ColorSelectorFormHooks.ShowColorValues(0, 0, 0, false);
    }
}

void TColorSelectorForm::RGBEditChange()
{
    // Not zero means that ColorPickerColorPickerChange is writing the fields itself, so this is no
    // user input.
    if (m_Nesting != 0)
        return;
    // The mask changes nothing for 0 to 255, the range given to these edits.
    const auto byte = [](const TCVSpinEdit* edit) { return uint8_t(edit->GetRoundedValue() & 0xFF); };
    ColorPicker->SetColor(static_cast<TClassColor>(MakeColor(byte(REdit), byte(GEdit), byte(BEdit))));
}

void TColorSelectorForm::HSLEditChange()
{
    if (m_Nesting != 0)
        return;
    // Hue is passed in degrees, while the two percentages become fractions, so 50 is passed as
    // 0.5. The picker gets a colour of whole bytes, and the H, S and L fields are then refreshed
    // from that colour.
    const TRGBTriple rgb = HSLToRGB(float(HEdit->Value()), float(SEdit->Value() / 100.0), float(LEdit->Value() / 100.0));
    ColorPicker->SetColor(static_cast<TClassColor>(MakeColor(rgb.Red, rgb.Green, rgb.Blue)));
}

void TColorSelectorForm::WebEditChange()
{
    if (m_Nesting != 0)
        return;
    // Has to be cleared before SetColor, because the picker's change handler reads it. Otherwise
    // the handler would replace the text, and move the cursor, while the user is still typing.
    m_WebUpdate = false;
    ColorPicker->SetColor(static_cast<TClassColor>(HexTextToColor(WebEdit->text())));
}

bool TColorSelectorForm::WebEditKeyPress(QKeyEvent* event)
{
    // Enter and Esc belong to the form.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape)
        return false;
    const QChar key = TypedChar(event);
    // A press that carries no character, such as an arrow key, is left to the line edit.
    if (key.isNull())
        return false;
    // 3 and 22 are the control characters of Ctrl+C and Ctrl+V. They are carried out here, since
    // the rule at the end would discard them.
    if (key == QChar(3)) {
        WebEdit->copy();
        return true;
    }
    if (key == QChar(22)) {
        WebEdit->paste();
        return true;
    }
    // Every other character, control characters included, except backspace
    // and the hexadecimal digits, is discarded.
    return !IsWebEditChar(key);
}

void TColorSelectorForm::OriginalColorPanelClick()
{
    if (m_Nesting != 0)
        return;
    // Going through the picker refreshes the preview, the fields and m_CurrentColor in one step,
    // the same way as an edit does.
    ColorPicker->SetColor(static_cast<TClassColor>(OriginalColorPanel->Color()));
}

void TColorSelectorForm::AddSwatchBtnClick()
{
    // Keeps a failure to add the colour from leaving the click handler and passing through Qt's
    // event loop; the dialog stays open after the message.
    try {
        if (ColorSetLibrary != nullptr)
            ColorSetLibrary->AddColor(RedOf(m_CurrentColor), GreenOf(m_CurrentColor), BlueOf(m_CurrentColor));
    } catch (const std::exception&) {
        ShowCommandError();
    }
}

bool TColorSelectorForm::eventFilter(QObject* watched, QEvent* event)
{
    // The order of the tests matters: the cast to QKeyEvent is valid only once the event type is
    // known. Answering true keeps the key from reaching WebEdit.
    if (watched == WebEdit && event->type() == QEvent::KeyPress && WebEditKeyPress(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TColorSelectorForm::keyPressEvent(QKeyEvent* event)
{
    if (!HandleOkCancelKey(this, event))
        QDialog::keyPressEvent(event);
}

void TColorSelectorForm::done(int result)
{
    // OK, Cancel and closing the window all end in done, so the position is stored once here,
    // before QDialog hides the window.
    SaveDialogPosition(this, DialogSectionName);
    QDialog::done(result);
}

bool ShowColorDialog(QWidget* owner, const QString& prompt, bool showAddSwatch, TColor& colour)
{
    TColorSelectorForm dialog(owner);
    dialog.SetInitialColor(colour);
    dialog.SetPromptText(prompt);
    dialog.SetAddSwatchVisible(showAddSwatch);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Taken from m_CurrentColor and not from the fields, whose H, S and L values are rounded and
    // which may be empty.
    colour = dialog.CurrentColor();
    return true;
}
