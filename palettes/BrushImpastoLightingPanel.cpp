/*
 * Edits the impasto lighting of the active document: the light position on a disc and three
 * coefficients in spin edits. A change by the user is written into the viewer's TFGEImpasto
 * between BeginUpdate and EndUpdate. RecordImpastoLighting then reads the lighting back into the
 * controls, records it as an event and refreshes the view. Since that sets the controls from code,
 * m_Lock is raised meanwhile so that their change handlers do not write the values again.
 * Documents are reached only through DocumentPaletteHooks, and the panel does nothing to a
 * document without lighting.
 */
#include "palettes/BrushImpastoLightingPanel.h"

#include "CVControls/CVLightPosEdit.h"
#include "CVControls/CVSpinEditEx.h"
#include "engine/FGE_Impasto.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "history/EventManager.h"
#include "palettes/DocumentPaletteHooks.h"
#include "tools/CursorLib.h"

#include <QLabel>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

// The panel constructed last; its destructor clears the pointer, while destroying an older panel
// leaves it alone.
TBrushImpastoLightingPanel* BrushImpastoLightingPanel = nullptr;

namespace {

// Null as soon as one link is absent: the window, the hook, the viewer or its impasto.
TFGEImpasto* LightingOf(TCVDocumentWindowAccess* window)
{
    if (window == nullptr || !DocumentPaletteHooks.Viewer)
        return nullptr;
    TFGERotableImageViewer* viewer = DocumentPaletteHooks.Viewer(window);
    return viewer != nullptr ? viewer->Impasto() : nullptr;
}

bool PointerActionRunning()
{
    return DocumentPaletteHooks.PointerActionRunning && DocumentPaletteHooks.PointerActionRunning();
}

bool ConfirmEdits()
{
    // Without a preferences manager edits need Enter.
    return PreferencesManager == nullptr || PreferencesManager->GetPreferences()->ConfirmEdits;
}

// Scaled floats can land just below a whole number, and plain truncation would then show one unit
// less. Halves go to the even neighbour in the default rounding mode.
int32_t Rounded(float value)
{
    return int32_t(std::nearbyint(value));
}

// All three edits run from 0 to 200. Their default of 100 stands for a highlight of 5.0 and for
// 0.5 in the other two, the same values as in ShowDefaultLighting.
TCVSpinEditEx* NewEdit(QWidget* parent, const char* name, int32_t y)
{
    auto* edit = new TCVSpinEditEx(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetMinValue(0);
    edit->SetMaxValue(200);
    edit->SetDefaultValue(100);
    // Only the size lasts: ArrangeControls moves the edit and uses its width to work out the
    // columns.
    edit->setGeometry(170, y, 56, 21);
    return edit;
}

QLabel* NewLabel(QWidget* parent, const char* name, const char* text, int32_t y)
{
    auto* label = new QLabel(TranslateText(QString::fromUtf8(text)), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(90, y + 3, 78, 15);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

TBrushImpastoLightingPanel::TBrushImpastoLightingPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BrushImpastoLightingPanel"));
    resize(230, 84);
    m_Light = new TCVLightPosEdit(this);
    m_Light->setObjectName(QStringLiteral("BrushImpastoLightEdit"));
    m_Light->setGeometry(4, 4, 76, 76);
    m_HighlightLabel = NewLabel(this, "Lab22", "Glanzlicht:", 6);
    m_DiffuseLabel = NewLabel(this, "Lab23", "Streuung:", 32);
    m_SpecularLabel = NewLabel(this, "Lab24", "Spiegelung:", 58);
    m_Highlight = NewEdit(this, "BrushImpastoHighlightEdit", 6);
    m_Diffuse = NewEdit(this, "BrushImpastoDiffuseEdit", 32);
    m_Specular = NewEdit(this, "BrushImpastoSpecularEdit", 58);
    m_Light->OnPositionChange = [this](QObject*) { BrushImpastoLightEditPositionChange(); };
    TCVSpinEditEx* edits[] = {m_Highlight, m_Diffuse, m_Specular};
    // The index 0, 1, 2 for highlight, diffuse and specular is what ApplyImpastoCoefficient
    // switches on, so the array order matters. It is captured by value because the handlers
    // outlive the loop.
    for (int32_t which = 0; which < 3; ++which) {
        edits[which]->OnChange = [this, which](QObject*) { EditChanged(which, false); };
        edits[which]->OnEnterPressed = [this, which](QObject*) { EditChanged(which, true); };
    }
    m_Event = std::make_unique<TCVImpastoEvent>();
    ShowDefaultLighting();
    ArrangeControls();
    BrushImpastoLightingPanel = this;
}

void TBrushImpastoLightingPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ArrangeControls();
}

void TBrushImpastoLightingPanel::ArrangeControls()
{
    constexpr int32_t Margin = 4, Gap = 4, RowStep = 26, StackedRowStep = 40, LabelHeight = 15;
    m_Light->move(Margin, Margin);
    // At the initial width of 230 the column starts at 4 + 76 + 4 = 84 and the edits at 230 - 4 -
    // 56 = 170, which leaves 82 pixels for a label.
    const int32_t columnLeft = Margin + m_Light->width() + Gap;
    const int32_t editLeft = width() - Margin - m_Highlight->width();
    QLabel* labels[] = {m_HighlightLabel, m_DiffuseLabel, m_SpecularLabel};
    TCVSpinEditEx* edits[] = {m_Highlight, m_Diffuse, m_Specular};
    // The widest caption decides for all rows, so the three never mix the two layouts.
    int32_t widest = 0;
    for (QLabel* label : labels)
        widest = std::max(widest, label->sizeHint().width());
    // Beside the disc each label ends 4 px left of its edit; where the
    // captions do not fit there, each stands above its edit.
    const bool beside = editLeft - Gap - columnLeft >= widest;
    for (int32_t row = 0; row < 3; ++row) {
        if (beside) {
            const int32_t top = 6 + row * RowStep;
            labels[row]->setGeometry(columnLeft, top + 3, editLeft - Gap - columnLeft, LabelHeight);
            edits[row]->move(editLeft, top);
        } else {
            // Stacked rows start at 4, 44 and 84, so the last edit ends at 84 + 16 + 21 = 121,
            // below the panel's initial height of 84.
            const int32_t top = Margin + row * StackedRowStep;
            labels[row]->setGeometry(columnLeft, top, width() - Margin - columnLeft, LabelHeight);
            edits[row]->move(editLeft, top + LabelHeight + 1);
        }
    }
}

TBrushImpastoLightingPanel::~TBrushImpastoLightingPanel()
{
    if (BrushImpastoLightingPanel == this)
        BrushImpastoLightingPanel = nullptr;
}

void TBrushImpastoLightingPanel::SetImpastoLighting(float lightX, float lightY, float highlight, float diffuse,
                                                    float specular)
{
    // Counted up so that the handlers triggered by these setters return early.
    ++m_Lock;
    m_Light->SetPositionX(lightX);
    m_Light->SetPositionY(lightY);
    // A highlight of 5.0 shows as 100, so the edit covers 0 to 10; the other two show 0.5 as 100
    // and cover 0 to 1.
    m_Highlight->SetValue(Rounded(highlight / 0.05f));
    m_Diffuse->SetValue(Rounded(diffuse * 200.0f));
    m_Specular->SetValue(Rounded(specular * 200.0f));
    --m_Lock;
}

void TBrushImpastoLightingPanel::ShowDefaultLighting()
{
    SetImpastoLighting(-0.5f, -0.5f, 5.0f, 0.5f, 0.5f);
}

// Returns a window only if it has lighting, which is why the callers use LightingOf on the result
// without testing it again.
TCVDocumentWindowAccess* TBrushImpastoLightingPanel::LitDocument() const
{
    TCVDocumentWindowAccess* window =
        DocumentPaletteHooks.ActiveDocument ? DocumentPaletteHooks.ActiveDocument() : nullptr;
    return LightingOf(window) != nullptr ? window : nullptr;
}

// Reads from the lighting, not from the controls, so new values have to be in the lighting before
// the call.
void TBrushImpastoLightingPanel::RecordImpastoLighting(TCVDocumentWindowAccess* window, bool showWaitCursor,
                                                       bool refresh)
{
    TFGEImpasto* lighting = LightingOf(window);
    if (lighting == nullptr)
        return;
    if (showWaitCursor)
        BeginWaitCursor();
    lighting->BeginUpdate();
    lighting->RebuildTables();
    // Coefficient 3 is the highlight, 1 the diffuse and 2 the specular part;
    // ApplyImpastoCoefficient writes with the same indices.
    SetImpastoLighting(lighting->GetLight(0), lighting->GetLight(1), lighting->GetCoefficient(3),
                       lighting->GetCoefficient(1), lighting->GetCoefficient(2));
    lighting->EndUpdate();
    // One event object is refilled for each change. RecordEvent gets a plain pointer, and the
    // panel remains the owner.
    m_Event->CaptureFromView(lighting);
    RecordEvent(m_Event.get());
    if (showWaitCursor)
        EndWaitCursor();
    if (refresh) {
        RunDocumentPaletteHook(DocumentPaletteHooks.RefreshDocumentView, window, 1);
        RunDocumentPaletteHook(DocumentPaletteHooks.UpdatePalettesForDocument, window, uint8_t(16), uint8_t(0));
    }
}

void TBrushImpastoLightingPanel::BrushImpastoLightEditPositionChange()
{
    // Ignores positions set by SetImpastoLighting, and moves made while a pointer action is
    // running.
    if (m_Lock > 0 || PointerActionRunning())
        return;
    TCVDocumentWindowAccess* window = LitDocument();
    if (window == nullptr)
        return;
    TFGEImpasto* lighting = LightingOf(window);
    lighting->BeginUpdate();
    // The disc supplies only components 0 and 1; component 2 keeps its value.
    lighting->SetLight(0, m_Light->PositionX());
    lighting->SetLight(1, m_Light->PositionY());
    lighting->EndUpdate();
    RecordImpastoLighting(window, false, true);
}

// With ConfirmEdits on, a change compares false with true and is skipped, while Enter applies.
// With it off, changes apply at once and Enter does nothing more.
void TBrushImpastoLightingPanel::EditChanged(int32_t which, bool enterPressed)
{
    // With ConfirmEdits the values count on Enter, otherwise on every change.
    if (enterPressed == ConfirmEdits())
        ApplyImpastoCoefficient(which);
}

void TBrushImpastoLightingPanel::ApplyImpastoCoefficient(int32_t which)
{
    if (m_Lock > 0)
        return;
    TCVDocumentWindowAccess* window = LitDocument();
    if (window == nullptr)
        return;
    TFGEImpasto* lighting = LightingOf(window);
    lighting->BeginUpdate();
    if (which == 0)
        lighting->SetCoefficient(3, float(m_Highlight->Value()) * 0.05f);
    else if (which == 1)
        lighting->SetCoefficient(1, float(m_Diffuse->Value()) / 200.0f);
    else if (which == 2)
        lighting->SetCoefficient(2, float(m_Specular->Value()) / 200.0f);
    lighting->EndUpdate();
    RecordImpastoLighting(window, false, true);
}

void TBrushImpastoLightingPanel::MenuResetImpastoClick()
{
    RunDocumentPaletteHook(DocumentPaletteHooks.BeginCommand);
    // Failures are caught here so that the EndCommand hook still runs and matches BeginCommand.
    try {
        TCVDocumentWindowAccess* window = LitDocument();
        if (m_Lock == 0 && !PointerActionRunning() && window != nullptr) {
            TFGEImpasto* lighting = LightingOf(window);
            lighting->BeginUpdate();
            // The same defaults as ShowDefaultLighting, plus light component 2 and coefficient 0,
            // which have no control on the panel. Both arrays are ordered by index, so the
            // highlight comes last.
            const float lights[] = {-0.5f, -0.5f, 1.0f};
            const float coefficients[] = {0.01f, 0.5f, 0.5f, 5.0f};
            for (int i = 0; i < 3; ++i)
                lighting->SetLight(i, lights[i]);
            for (int i = 0; i < 4; ++i)
                lighting->SetCoefficient(i, coefficients[i]);
            lighting->EndUpdate();
            RecordImpastoLighting(window, true, true);
        }
    } catch (...) {
        ShowCommandError();
    }
    RunDocumentPaletteHook(DocumentPaletteHooks.EndCommand);
}

void TBrushImpastoLightingPanel::ReplayImpasto()
{
    TCVDocumentWindowAccess* window =
        DocumentPaletteHooks.ActiveDocument ? DocumentPaletteHooks.ActiveDocument() : nullptr;
    if (window == nullptr)
        return;
    // The event is applied before RecordImpastoLighting, which then brings its values into the
    // controls. If the last event is of another kind, the document's present lighting is recorded
    // unchanged.
    if (EventManager != nullptr) {
        if (const auto* event = dynamic_cast<const TCVImpastoEvent*>(EventManager->LastEvent))
            ApplyImpastoEvent(event, LightingOf(window));
    }
    RecordImpastoLighting(window, false, true);
}
