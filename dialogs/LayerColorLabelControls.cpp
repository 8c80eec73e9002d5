/*
 * Lets the user choose a colour label from a list or through a clickable colour panel, and builds
 * the base dialog that puts this choice below a name edit. The list index and m_Custom together
 * hold the choice: the last entry stands for m_Custom, the others for fixed labels. A new list
 * entry, a colour picked on the panel and a label set by the caller end in LayerColorBoxChange,
 * which brings the panel into step. A derived dialog adds its own controls after the base
 * constructor and then calls FinishCreation.
 */
#include "dialogs/LayerColorLabelControls.h"

#include "dialogs/DialogControls.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "CVControls/CVLayerPaletteTables.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>

std::function<bool(const QString& caption, TRGBTriple& colour)> LayerDialogSelectColorHook;

namespace {

// Forwards a click on the panel.
class TPanelClickFilter : public QObject
{
public:
    TPanelClickFilter(QObject* parent, std::function<void()> click) : QObject(parent), m_Click(std::move(click)) {}

protected:
    // Acts on the release of the left button and swallows that event; other events go on to the
    // panel.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_Click();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_Click;
};

} // namespace

TLayerColorLabelControls::TLayerColorLabelControls(QWidget* form, int x, int y)
    : QObject(form), m_Custom(GetLayerColorLabel(0))
{
    m_Box = new QComboBox(form);
    m_Box->setObjectName(QStringLiteral("LayerColorBox"));
    m_Box->addItems(LayerColorLabelCaptions());
    m_Box->setGeometry(x, y, 130, 22);
    m_Background = new QFrame(form);
    m_Background->setObjectName(QStringLiteral("LayerColorBackground"));
    m_Background->setFrameShape(QFrame::Box);
    m_Background->setGeometry(x + 136, y, 22, 22);
    // A child of the background frame, so hiding the frame hides the panel with it.
    m_Panel = new QFrame(m_Background);
    m_Panel->setObjectName(QStringLiteral("LayerColorPanel"));
    m_Panel->setGeometry(2, 2, 18, 18);
    m_Panel->setAutoFillBackground(true);
    m_Panel->setCursor(Qt::PointingHandCursor);
    m_Panel->installEventFilter(new TPanelClickFilter(this, [this] { LayerColorPanelClick(); }));
    QObject::connect(m_Box, &QComboBox::currentIndexChanged, this, [this] { LayerColorBoxChange(); });
    m_Box->setCurrentIndex(0);
    // The box already stands at entry 0 after addItems, so setCurrentIndex(0) sends no signal;
    // this call gives the panel its first state.
    LayerColorBoxChange();
}

// Takes red in the low byte: 0x0000FF shows pure red. The top byte is dropped before the colour is
// kept.
void TLayerColorLabelControls::ShowPanelColor(uint32_t colour)
{
    m_PanelColor = colour & 0xFFFFFF;
    QPalette palette = m_Panel->palette();
    palette.setColor(QPalette::Window, QColor(int(colour & 0xFF), int(colour >> 8 & 0xFF), int(colour >> 16 & 0xFF)));
    m_Panel->setPalette(palette);
}

void TLayerColorLabelControls::LayerColorBoxChange()
{
    const int index = m_Box->currentIndex();
    m_Background->setVisible(index > 0);
    const int last = kLayerColorLabelCount - 1;
    ShowPanelColor(LayerColorLabelColor(index == last ? m_Custom : GetLayerColorLabel(index)));
}

void TLayerColorLabelControls::LayerColorPanelClick()
{
    // The triple is filled blue first, from the high end of the red-low panel colour: 0x332211
    // gives blue 0x33, green 0x22 and red 0x11.
    TRGBTriple colour{uint8_t(m_PanelColor >> 16), uint8_t(m_PanelColor >> 8), uint8_t(m_PanelColor)};
    if (!LayerDialogSelectColorHook || !LayerDialogSelectColorHook(TranslateText(QStringLiteral("Farbe wählen:")), colour))
        return;
    // Set before the list moves to its last entry, because the change signal runs
    // LayerColorBoxChange, which reads m_Custom.
    m_Custom = MakeLayerColorLabel(1, colour.Red, colour.Green, colour.Blue);
    ShowPanelColor(LayerColorLabelColor(m_Custom));
    m_Box->setCurrentIndex(kLayerColorLabelCount - 1);
    // Needed when the last entry was chosen already: the index then stays the same and no signal
    // comes.
    LayerColorBoxChange();
}

uint32_t TLayerColorLabelControls::GetColorLabel() const
{
    const int index = m_Box->currentIndex();
    if (index < kLayerColorLabelCount - 1)
        return GetLayerColorLabel(index);
    // SetColorLabel takes an unlisted label with a zero low byte as no colour, so the own colour
    // goes out with that byte set: 0x11223300 becomes 0x11223301.
    return (m_Custom & 0xFF) == 0 ? (m_Custom | 1u) : m_Custom;
}

void TLayerColorLabelControls::SetColorLabel(uint32_t label)
{
    const int found = FindLayerColorLabel(label);
    // Black as the own colour has the own-colour entry's label: it becomes
    // the custom label too, or the form would give back the one set before.
    if (found >= 0 && found < kLayerColorLabelCount - 1) {
        m_Box->setCurrentIndex(found);
    } else if ((label & 0xFF) != 0) {
        m_Custom = label;
        m_Box->setCurrentIndex(kLayerColorLabelCount - 1);
    } else {
        // An unlisted label with a zero low byte selects the first entry; m_Custom keeps its
        // colour.
        m_Box->setCurrentIndex(0);
    }
    LayerColorBoxChange();
}

// ---- TLayerNameColorForm

TLayerNameColorForm::TLayerNameColorForm(QWidget* owner, const char* name, const char* title, const QString& section,
                                         int colourY)
    : QDialog(owner), m_Section(section)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(QString::fromUtf8(title));
    // The height follows the colour row: with colourY 40 the form is 110 high and the buttons
    // reach from 76 to 101.
    resize(320, colourY + 70);
    MakeLabel(this, "Label1", "Name:", 10, 14);
    m_LayerNameEdit = new QLineEdit(this);
    m_LayerNameEdit->setObjectName(QStringLiteral("LayerNameEdit"));
    m_LayerNameEdit->setGeometry(100, 10, 210, 22);
    m_ColorLabel = new TLayerColorLabelControls(this, 100, colourY);
    QPushButton* ok = MakeButton(this, "OKBtn", "OK", QRect(150, colourY + 36, 75, 25));
    QPushButton* cancel = MakeButton(this, "CancelBtn", "Abbrechen", QRect(235, colourY + 36, 75, 25));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TLayerNameColorForm::FinishCreation()
{
    LoadDialogPosition(this, m_Section);
    TranslateForm(this);
    ArrangeTabOrder(this);
}

void TLayerNameColorForm::SetLayerName(const QString& name)
{
    m_LayerNameEdit->setText(name);
}

QString TLayerNameColorForm::GetLayerName() const
{
    return RemoveInvalidFileNameChars(m_LayerNameEdit->text());
}

uint32_t TLayerNameColorForm::GetColorLabel() const
{
    return m_ColorLabel->GetColorLabel();
}

// accept and reject both arrive here, so the position is stored after Cancel too.
void TLayerNameColorForm::done(int result)
{
    SaveDialogPosition(this, m_Section);
    QDialog::done(result);
}
