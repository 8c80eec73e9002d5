#include "tools/SelectionToolHelper.h"

#include "engine/AreaIteratorLib.h"
#include "engine/FGE_Selection.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/MessageDialogs.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoLayerAccess.h"
#include "history/UndoRedoFGESelectionData.h"
#include "history/UndoRedoManager.h"
#include "operations/SelectionLib.h"
#include "tools/InputControllerManager.h"
#include "tools/ToolHost.h"

std::function<void(TCVDocumentWindowAccess* window, const TFGERect& imageRect)> SelectionMoveRefreshHook;
std::function<void(TCVDocumentWindowAccess* window, uint8_t flags, uint8_t detail)> SelectionMoveUpdatePalettesHook;

namespace {

void SetOutlineVisible(TCVDocumentWindowAccess* form, bool visible)
{
    TCVDocumentContext context = UndoLayerContext(form);
    SetSelectionOutlineVisible(&context, visible);
}

// Compares one UTF-16 unit at a time, upper-cased.
bool SameKeyword(const QString& text, const char* keyword)
{
    const QString word = QString::fromLatin1(keyword);
    if (text.size() != word.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].toUpper() != word[i])
            return false;
    return true;
}

}  // namespace

void ShowSelectionOutline(TCVDocumentWindow* window, bool visible)
{
    if (window == nullptr)
        return;
    TCVDocumentContext context;
    context.Document = window->Document();
    SetSelectionOutlineVisible(&context, visible);
}

void BeginSelectionMoveUndo(TCVDocumentWindowAccess* Form)
{
    TCVUndoRedoManager* manager = Form ? Form->UndoManager() : nullptr;
    if (!manager)
        return;
    manager->BeginStep(TranslateText(QStringLiteral("Auswahl bewegen")), hiGeneral);
    if (TCVUndoRedoItem* item = manager->CurrentItem()) {
        auto* data = item->Facet<TCVUndoRedoFGESelectionData>();
        data->SetFlags(kSelectionDataBounds);
        data->Capture(Form);
    }
    manager->EndStep();
}

void BeginSelectionMove(SelectionMoveState& State, TCVDocumentWindowAccess* Form, const TCVToolInput& Input)
{
    SetOutlineVisible(Form, false);
    BeginSelectionMoveUndo(Form);
    State.ReferenceX = Input.ImageX;
    State.ReferenceY = Input.ImageY;
    TFGERect bounds;
    const TCVDocumentContext context = UndoLayerContext(Form);
    GetSelectionBounds(&context, bounds);
    State.StartLeft = bounds.Left;
    State.StartTop = bounds.Top;
    State.StartRight = bounds.Right;
    State.StartBottom = bounds.Bottom;
}

void DragSelectionMove(SelectionMoveState& State, TCVDocumentWindowAccess* Form, const TCVToolInput& Input)
{
    if (InputControllerManager)
        InputControllerManager->CommitMouseEvent();
    MoveSelectionBy(State, Form, Input.ImageX - State.ReferenceX, Input.ImageY - State.ReferenceY);
}

void MoveSelectionBy(const SelectionMoveState& State, TCVDocumentWindowAccess* Form, int32_t dx, int32_t dy)
{
    TCVDocumentViewAccess* view = GetDocumentViewer(Form);
    TFGESelection* selection = view ? view->Selection() : nullptr;
    if (!selection)
        return;
    const TFGERect old = RoundedSelectionBounds(selection);
    {
        TCVViewUpdateBracket bracket(view);
        selection->BeginUpdate();
        const float left = float(State.StartLeft + dx), top = float(State.StartTop + dy);
        selection->SetFloatBounds(
            {left, top, left + float(selection->Mask()->Width()), top + float(selection->Mask()->Height())});
        selection->EndUpdate();
    }
    if (SelectionMoveRefreshHook)
        SelectionMoveRefreshHook(Form, {old.Left - 5, old.Top - 5, old.Right + 5, old.Bottom + 5});
}

void EndSelectionMove(SelectionMoveState&, TCVDocumentWindowAccess* Form, const TCVToolInput&)
{
    SetOutlineVisible(Form, true);
    if (SelectionMoveUpdatePalettesHook)
        SelectionMoveUpdatePalettesHook(Form, 2, 4);
}

bool IsSelectionMoveKey(uint16_t Key, TCVShiftSet Shift)
{
    if ((Shift & 7) != 0)
        return false;
    switch (Key) {
    case 37: case 38: case 39: case 40: case 98: case 100: case 102: case 104: return true;
    default: return false;
    }
}

void ApplySelectionMoveKey(SelectionMoveState& State, uint16_t Key)
{
    switch (Key) {
    case 37: case 100: --State.ReferenceX; break;
    case 39: case 102: ++State.ReferenceX; break;
    case 38: case 104: --State.ReferenceY; break;
    case 40: case 98: ++State.ReferenceY; break;
    default: break;
    }
}

int32_t ParseSelectionMode(const QString& Text)
{
    if (SameKeyword(Text, "ADD"))
        return 1;
    if (SameKeyword(Text, "SUB"))
        return 2;
    if (SameKeyword(Text, "CUT"))
        return 3;
    return 0;
}

QString SelectionModeKey(int32_t Mode)
{
    switch (Mode) {
    case 1: return QStringLiteral("Add");
    case 2: return QStringLiteral("Sub");
    case 3: return QStringLiteral("Cut");
    default: return QStringLiteral("Norm");
    }
}

void WarnNoPixelsSelected()
{
    TCVPreferences* options = PreferencesManager ? PreferencesManager->GetPreferences() : nullptr;
    if ((options && options->HideNoneSelectedWarning) || IsPlaybackActive())
        return;
    MessageDlg(TranslateText(QStringLiteral("Warnung: Es sind keine Pixel gewählt.")), 0,
               Btn(mbOK) | Btn(mbDoNotShowAgain));
    if (options)
        options->HideNoneSelectedWarning = DoNotShowAgainChecked;
}
