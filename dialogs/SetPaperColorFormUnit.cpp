/*
 * Chooses a paper colour and records the undo step for changing it; the document itself is not
 * altered here. Two colours carry the state: m_Chosen is the answer, and m_Custom remembers what
 * the custom entry stands for while another entry is selected. List changes and clicks on the
 * colour panel both end in NewColorBoxChange or its signal, which keeps m_Chosen and the panel in
 * step. The result reaches m_Event through done after a shown dialog, or directly in ShowModal
 * during playback.
 */
#include "dialogs/SetPaperColorFormUnit.h"

#include "dialogs/DialogControls.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "history/DocumentWindowAccess.h"
#include "history/EventManager.h"
#include "history/UndoRedoImageProperties.h"
#include "history/UndoRedoManager.h"
#include "presets/ColorManager.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPushButton>

TSetPaperColorFormServices SetPaperColorFormServices;

namespace {

const QString DialogSectionName = QStringLiteral("SetPaperColorDialog");

// Builds a framed colour field and returns the inner panel, the one that gets coloured. Both
// frames belong to their Qt parents. Bounds of 40 by 22 give an inner panel of 36 by 18, leaving 2
// pixels for the frame on each side.
QFrame* MakePanel(QWidget* parent, const char* background, const char* panel, const QRect& bounds)
{
    auto* back = new QFrame(parent);
    back->setObjectName(QString::fromLatin1(background));
    back->setFrameShape(QFrame::Box);
    back->setGeometry(bounds);
    auto* inner = new QFrame(back);
    inner->setObjectName(QString::fromLatin1(panel));
    inner->setGeometry(2, 2, bounds.width() - 4, bounds.height() - 4);
    // Without this the panel would not paint the Window colour that ShowColor sets.
    inner->setAutoFillBackground(true);
    return inner;
}

} // namespace

TSetPaperColorForm::TSetPaperColorForm(const TRGBTriple& current, QWidget* owner)
    : QDialog(owner), m_Chosen(current), m_Custom(current)
{
    setObjectName(QStringLiteral("SetPaperColorForm"));
    setWindowTitle(QStringLiteral("Papierfarbe setzen"));
    resize(300, 130);
    MakeLabel(this, "Label1", "Aktuelle Farbe:", 10, 14);
    m_CurrentColorPanel = MakePanel(this, "CurrentColorBackground", "CurrentColorPanel", QRect(110, 10, 40, 22));
    MakeLabel(this, "Label2", "Neue Farbe:", 10, 48);
    m_NewColorBox = MakeComboBox(this, "NewColorBox", QRect(110, 44, 130, 22));
    for (const char* entry : {"Vordergrundfarbe", "Hintergrundfarbe", "Schwarz", "Weiß", "Eigene Farbe"})
        m_NewColorBox->addItem(QString::fromUtf8(entry));
    m_NewColorPanel = MakePanel(this, "NewColorBackground", "NewColorPanel", QRect(248, 44, 40, 22));
    m_NewColorPanel->setCursor(Qt::PointingHandCursor);
    // A QFrame has no clicked signal, so eventFilter catches the mouse release.
    m_NewColorPanel->installEventFilter(this);
    QPushButton* ok = MakeButton(this, "OKBtn", "OK", QRect(130, 96, 75, 25));
    QPushButton* cancel = MakeButton(this, "CancelBtn", "Abbrechen", QRect(213, 96, 75, 25));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this);
    LoadDialogPosition(this, DialogSectionName);
    ShowColor(m_CurrentColorPanel, current);
    // The list starts on the custom entry, which holds the current colour.
    m_NewColorBox->setCurrentIndex(4);
    NewColorBoxChange();
    // Connected only after the first selection, so the handler ran once, by the direct call above.
    connect(m_NewColorBox, &QComboBox::currentIndexChanged, this, [this] { NewColorBoxChange(); });
    ArrangeTabOrder(this);
}

TSetPaperColorForm::~TSetPaperColorForm() = default;

void TSetPaperColorForm::ShowColor(QFrame* panel, const TRGBTriple& colour)
{
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(colour.Red, colour.Green, colour.Blue));
    panel->setPalette(palette);
}

void TSetPaperColorForm::NewColorBoxChange()
{
    switch (m_NewColorBox->currentIndex()) {
    case 0:
        // Without a colour manager the previous choice stays and is shown again.
        if (ColorManager != nullptr)
            m_Chosen = ColorManager->Foreground();
        break;
    case 1:
        if (ColorManager != nullptr)
            m_Chosen = ColorManager->Background();
        break;
    case 2: m_Chosen = {0, 0, 0}; break;
    case 3: m_Chosen = {255, 255, 255}; break;
    case 4: m_Chosen = m_Custom; break;
    default: return; // no entry: the colour stays
    }
    ShowColor(m_NewColorPanel, m_Chosen);
}

void TSetPaperColorForm::NewColorPanelClick()
{
    // Starts the selection from the present choice; the copy keeps m_Chosen unchanged if the user
    // cancels.
    TRGBTriple colour = m_Chosen;
    if (!SetPaperColorFormServices.SelectColor
        || !SetPaperColorFormServices.SelectColor(TranslateText(QStringLiteral("Papierfarbe wählen:")), colour))
        return;
    // Must be set before the index changes: the signal runs NewColorBoxChange, which copies
    // m_Custom for entry 4.
    m_Custom = colour;
    m_Chosen = colour;
    ShowColor(m_NewColorPanel, colour);
    // Setting the index it already has emits no signal, so in that case the handler is called
    // directly.
    if (m_NewColorBox->currentIndex() != 4)
        m_NewColorBox->setCurrentIndex(4);
    else
        NewColorBoxChange();
}

bool TSetPaperColorForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_NewColorPanel && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        NewColorPanelClick();
        // The release is consumed here; other events go on to the base class.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

int TSetPaperColorForm::ShowModal()
{
    if (!(SetPaperColorFormServices.PlaybackActive && SetPaperColorFormServices.PlaybackActive()))
        return exec();
    // The played colour goes straight into m_Chosen, without touching the list or the panel. If
    // the last event is missing or of another type, the dialog answers with the colour it already
    // holds.
    if (auto* played = EventManager != nullptr ? dynamic_cast<TCVPaperColorEvent*>(EventManager->LastEvent) : nullptr)
        m_Chosen = played->Color;
    m_Event.Color = m_Chosen;
    setResult(QDialog::Accepted);
    return QDialog::Accepted;
}

void TSetPaperColorForm::done(int result)
{
    // On cancel the event keeps its former colour, while the position below is saved either way.
    if (result == QDialog::Accepted)
        m_Event.Color = m_Chosen;
    SaveDialogPosition(this, DialogSectionName);
    QDialog::done(result);
}

void RecordPaperColorUndo(TCVDocumentWindowAccess* window, const QString& caption)
{
    TCVUndoRedoManager* manager = window != nullptr ? window->UndoManager() : nullptr;
    if (manager == nullptr)
        return;
    manager->BeginStep(caption, hiGeneral);
    // Capture stores the window's present properties, so the caller must change the colour only
    // afterwards. EndStep closes the step even when there is no current item.
    if (TCVUndoRedoItem* item = manager->CurrentItem())
        item->Facet<TCVUndoRedoImageProperties>()->Capture(window);
    manager->EndStep();
}
