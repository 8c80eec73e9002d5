/*
 * Shows the selections saved with the active document as a list and runs the commands that create,
 * load, store, change and delete them. A user's command passes through RunCommand, which tests
 * IsReady and holds m_Lock, and then usually ends in a Replay method; ReplaySelectionTask calls
 * the same methods directly when recorded tasks are played. These methods check the document and
 * the memory, make the change with its undo step, record the task and then update the palettes.
 * The hooks in SelectionPaletteServices link the frame to the rest of the program.
 * AttachActiveDocument has to fill m_Document before the commands on selections have any effect.
 */
#include "palettes/SelectionPaletteFrameUnit.h"

#include "CVControls/CVSelectionSelector.h"
#include "CVControls/CVSizeGrip.h"
#include "dialogs/ContractSelectionFormUnit.h"
#include "dialogs/DuplicateSelectionFormUnit.h"
#include "dialogs/ExpandSelectionFormUnit.h"
#include "dialogs/FeatherSelectionFormUnit.h"
#include "dialogs/LoadSelectionFormUnit.h"
#include "dialogs/SaveSelectionFormUnit.h"
#include "dialogs/SelectionDialogsLib.h"
#include "dialogs/SelectionPaletteOptionsUnit.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Buffer.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_Selection.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ProgressBarManager.h"
#include "foundation/ui/MessageDialogs.h"
#include "history/DocumentWindowAccess.h"
#include "history/SelectionHolder.h"
#include "history/StoredSelectionLib.h"
#include "history/UndoLayerAccess.h"
#include "history/UndoRecording.h"
#include "operations/BitmapStretchingLib.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "palettes/InfoPaletteFrameUnit.h"
#include "palettes/LayerPaletteFrameUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "presets/PresetPreviewCacheLib.h"
#include "tools/SelectionToolHelper.h"

#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <stdexcept>

// The frame tests a hook before it calls it, directly or through Call and Ask: an unset action
// does nothing, an unset question counts as no, and an unset dialog hook brings up the built-in
// form.
TSelectionPaletteServices SelectionPaletteServices;
// The constructor does not set this pointer, so the creator of the frame has to; the destructor
// clears it.
TSelectionPaletteFrame* SelectionPaletteFrame = nullptr;

// ---- the preview ----------------------------------------------------------------

void BuildSelectionPreview(TCVDocumentWindowAccess* window, QImage& target, int32_t index)
{
    // Each early return leaves the target as it was. The size tests keep a document without area
    // away from the scale computation.
    TCVSelectionHolderItem* item = GetStoredSelection(window, index);
    const TFGEDocument* document = UndoDocumentOf(window);
    if (item == nullptr || document == nullptr || target.isNull() || document->Width() <= 0
        || document->Height() <= 0)
        return;
    const TThumbnailGeometry g = ThumbnailGeometry(document->Width(), document->Height(), target.width(), target.height());
    TFGEBackBuffer buffer;
    buffer.SetSize(g.Width, g.Height, pfRGBA);
    if (buffer.IsEmpty())
        return;
    // The buffer stands for the whole canvas, so whatever lies outside the mask's rectangle stays
    // opaque black, and a missing or empty mask gives a plain black picture.
    buffer.Clear(0xFF000000u);
    TFGEBitmap* mask = item->Mask.get();
    if (mask != nullptr && !mask->IsEmpty()) {
        // Rounds to the nearest pixel, with halves going to the even number in the default
        // rounding mode: at scale 0.25 a left edge of 10 gives 2.5 and becomes 2, and one of 30
        // gives 7.5 and becomes 8.
        const auto scaled = [&](double v) { return int32_t(std::nearbyint(v * g.Scale)); };
        const int32_t left = scaled(item->Rect.Left);
        const int32_t top = scaled(item->Rect.Top);
        // At least two pixels each way keep a tiny mask visible: at scale 0.25 a width of 3 gives
        // 0.75, rounds to 1 and is raised to 2.
        const TFGERect dest{left, top, left + std::max(2, scaled(mask->Width())),
                            top + std::max(2, scaled(mask->Height()))};
        CopyRectToBackBuffer(mask, mask->GetBoundsRect(), &buffer, bmBlend, dest);
    }
    PlaceThumbnailImage(buffer, target);
}

// ---- helpers ----------------------------------------------------------------------

namespace {

// Invoking an empty std::function throws, so the hook is tested first. A result of the hook is
// dropped; questions go through Ask.
template<class F, class... Args>
void Call(const F& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

// An unset SessionBusy therefore means not busy, and an unset PlayingEvents means that a user is
// at work and gets the warnings.
bool Ask(const std::function<bool()>& hook)
{
    return hook && hook();
}

// Holds the counter up for the lifetime of the scope, also when an exception leaves it. Scopes
// nest: RunCommand raises m_Lock to 1 and CheckSelection inside it to 2, and IsReady accepts
// nothing but 0. The counter must outlive the scope.
class TLockScope {
public:
    explicit TLockScope(int32_t& counter) : m_Counter(counter) { ++m_Counter; }
    // The lower bound keeps the counter from going negative if it was reset while the scope was
    // alive.
    ~TLockScope() { m_Counter = std::max(0, m_Counter - 1); }

private:
    int32_t& m_Counter;
};

class TWaitCursorScope : public TPaletteWaitCursor {
public:
    TWaitCursorScope() : TPaletteWaitCursor(SelectionPaletteServices) {}
};

// The progress display of the active document around a long change.
class TProgressScope {
public:
    // Tied to a scope so that the display is ended even if the operation throws.
    TProgressScope()
    {
        if (ProgressBarManager != nullptr)
            ProgressBarManager->BeginProgress(-1);
    }
    ~TProgressScope()
    {
        if (ProgressBarManager != nullptr)
            ProgressBarManager->EndProgress();
    }
};

QToolButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFixedSize(24, 22);
    return button;
}

// The image index doubles as the index of the saved selection, because the build callback stores
// the row number there. No item gives -1, which the range checks reject.
int32_t RowIndexOf(const TCVSelectorItem* item)
{
    return item != nullptr ? SelectorItemImageIndex(item) : -1;
}

// Size of the mask's pixels for the memory check, 0 without a mask. The factors are widened first:
// 50000 x 50000 is 2500000000 and would not fit into 32 bits. A format that reports 0 bytes per
// pixel counts as 1.
int64_t MaskBytes(const TCVSelectionHolderItem* item)
{
    const TFGEBitmap* mask = item != nullptr ? item->Mask.get() : nullptr;
    return mask != nullptr ? int64_t(mask->Width()) * int64_t(mask->Height()) * std::max<int64_t>(1, mask->BytesPerPixel()) : 0;
}

// One row serves both directions: ChangeSelectionByAmount takes the undo caption and the task
// number from it, and ReplaySelectionTask the permitted range of a recorded amount.
struct TAmountCaption {
    const char* Caption;
    uint8_t Task;
    int32_t Minimum;
    int32_t Maximum;
};

const TAmountCaption& AmountOf(TSelectionAmountKind kind)
{
    // The value of the kind is the row index, so the rows must keep the order of sakFeather,
    // sakExpand and sakContract.
    static const TAmountCaption table[3] = {
        {"Weiche Auswahlkante", stFeatherSelection, kFeatherRadiusMin, kFeatherRadiusMax},
        {"Auswahl erweitern", stExpandSelection, kModifySelectionMin, kModifySelectionMax},
        {"Auswahl verkleinern", stContractSelection, kModifySelectionMin, kModifySelectionMax},
    };
    // A value outside the enumeration falls back to the nearest row, so -1 reads row 0 and 5 reads
    // row 2.
    return table[std::clamp(int32_t(kind), 0, 2)];
}

} // namespace

// ---- the frame --------------------------------------------------------------------

TSelectionPaletteFrame::TSelectionPaletteFrame(QWidget* parent) : TCVPaletteFrame(parent)
{
    setObjectName(QStringLiteral("SelectionPaletteFrame"));
    SetPaletteID(PaletteIdSelection);
    SetPaletteCaption(TranslateText(QStringLiteral("Auswahlen")));
    SetPaletteResizeable(true);
    SetPaletteDragable(true);
    SetPaletteMinWidth(150);
    SetPaletteMinHeight(100);

    m_SelectionSelector = new TCVSelectionSelector(this);
    m_SelectionSelector->setObjectName(QStringLiteral("SelectionSelector"));
    m_SelectionSelector->setCursor(Qt::OpenHandCursor);
    m_NewSelectionBtn = MakeButton(this, "NewSelectionBtn", QStringLiteral("+"), TranslateText(QStringLiteral("Neue Auswahl")));
    m_SaveSelectionBtn =
        MakeButton(this, "SaveSelectionBtn", QStringLiteral("\u25A3"), TranslateText(QStringLiteral("Auswahl speichern")));
    m_LoadSelectionBtn =
        MakeButton(this, "LoadSelectionBtn", QStringLiteral("\u25A2"), TranslateText(QStringLiteral("Auswahl laden")));
    m_DeleteSelectionBtn =
        MakeButton(this, "DeleteSelectionBtn", QStringLiteral("\u2716"), TranslateText(QStringLiteral("Auswahl löschen")));
    m_FrameSizeGrip = new TCVSizeGrip(this);
    m_FrameSizeGrip->setObjectName(QStringLiteral("FrameSizeGrip"));
    m_FrameSizeGrip->resize(14, 14);
    m_FrameSizeGrip->OnResizeForm = [this](QObject*) {
        if (PaletteManager != nullptr)
            PaletteManager->StartFrameResize(this);
    };
    BuildPopupMenus();

    TCVSelectionSelector* selector = m_SelectionSelector;
    // The count is taken from the document each time it is asked for and is 0 without one, so the
    // frame keeps no copy that could go stale.
    selector->OnListViewMeasureItem = [this](QObject*, int32_t& count) { count = SavedSelectionCount(); };
    selector->OnListViewBuildItem = [this](int32_t i, QString& caption, void*& data, int32_t& iconIndex, bool& active) {
        // For a row without a saved selection the output values stay as the selector passed them.
        TCVSelectionHolderItem* item = m_Document ? GetStoredSelection(m_Document.Window, i) : nullptr;
        if (item == nullptr)
            return;
        caption = item->Name;
        data = UndoHolderOf(m_Document.Window);
        active = i == GetActiveStoredSelectionIndex(m_Document.Window);
        // RowIndexOf reads this number back, and selecting and drawing rely on it being the index
        // of the saved selection.
        iconIndex = i;
    };
    selector->OnListViewBuildPreview = [this](QObject*, int32_t i, QImage& preview, bool& handled) {
        // Set before the attempt, so that a failed preview also counts as handled. A missing
        // selection throws on purpose to share the fallback of the catch block, which fills the
        // picture with the plain background.
        handled = true;
        try {
            if (GetStoredSelection(m_Document.Window, i) == nullptr)
                throw std::runtime_error("no saved selection");
            BuildSelectionPreview(m_Document.Window, preview, i);
        } catch (...) {
            FillPreviewBackground(preview);
        }
    };
    selector->OnListViewAllowDrawing = [this](bool& allow) { allow = bool(m_Document); };
    selector->OnListViewDrawItem = [this](TCVSelectorItem* item, bool& active) {
        active = m_Document && RowIndexOf(item) == GetActiveStoredSelectionIndex(m_Document.Window);
    };
    selector->OnListViewGetItemCaption = [this](TCVSelectorItem* item, QString& caption) {
        if (const TCVSelectionHolderItem* saved = m_Document ? GetStoredSelection(m_Document.Window, RowIndexOf(item)) : nullptr)
            caption = saved->Name;
    };
    // The buttons follow the list: a changed active item leads to a fresh look at what the
    // document offers.
    selector->OnListViewUpdateActiveItem = [this](QObject*) { UpdateButtons(); };
    selector->OnListViewSelectItem = [this](QObject*, TCVSelectorItem* selected, TCVSelectorItem* under, const QPoint&) {
        // This path does not go through RunCommand, so it asks about a busy session itself.
        if (m_SelectionSelector->GetCount() <= 0 || Ask(SelectionPaletteServices.SessionBusy) || !m_Document
            || under == nullptr || selected == nullptr)
            return;
        SelectorItemSelected(RowIndexOf(selected));
    };
    selector->OnListViewContextPopup = [this](QObject*, TCVSelectorItem* item, const QPoint& point) {
        // The left 20 pixels of a row open no menu. The limit is the same as for the double click
        // below: x = 19 is ignored, x = 20 counts.
        if (IsReady() && item != nullptr && point.x() > 19)
            m_SelectionPopupMenu->popup(QCursor::pos());
    };
    selector->OnListViewDblClick = [this](QObject*, TCVSelectorItem* item, const QPoint& point) {
        if (IsReady() && item != nullptr && point.x() >= 20)
            MenuSelectionPropertiesClick();
    };

    QObject::connect(m_NewSelectionBtn, &QToolButton::clicked, this, [this] { NewSelectionBtnClick(); });
    QObject::connect(m_SaveSelectionBtn, &QToolButton::clicked, this, [this] { SaveSelectionBtnClick(); });
    QObject::connect(m_LoadSelectionBtn, &QToolButton::clicked, this, [this] { LoadSelectionBtnClick(); });
    QObject::connect(m_DeleteSelectionBtn, &QToolButton::clicked, this, [this] { DeleteSelectionBtnClick(); });

    resize(220, 240);
    // Puts the new frame into its state without a document, with all four buttons off. It uses the
    // selector and the buttons, so it must come after their creation.
    DetachDocument();
    AfterConstruction();
}

TSelectionPaletteFrame::~TSelectionPaletteFrame()
{
    // A newer frame may already have taken the pointer over; it must not be cleared by an older
    // one.
    if (SelectionPaletteFrame == this)
        SelectionPaletteFrame = nullptr;
}

void TSelectionPaletteFrame::BuildPopupMenus()
{
    // Creates a translated menu entry and binds it to a member function without parameters; the
    // lambda drops the checked flag that triggered carries.
    const auto item = [this](QMenu* menu, const char* name, const char* caption,
                             void (TSelectionPaletteFrame::*handler)()) {
        QAction* action = menu->addAction(TranslateText(QString::fromUtf8(caption)));
        action->setObjectName(QString::fromLatin1(name));
        QObject::connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return action;
    };
    m_PalettePopupMenu = new QMenu(this);
    QAction* newItem =
        item(m_PalettePopupMenu, "MenuNewSelection", "Neue Auswahl", &TSelectionPaletteFrame::NewSelectionBtnClick);
    QAction* duplicate = item(m_PalettePopupMenu, "MenuDuplicateSelection", "Auswahl duplizieren...",
                              &TSelectionPaletteFrame::MenuDuplicateSelectionClick);
    QAction* remove = item(m_PalettePopupMenu, "MenuDeleteSelection", "Auswahl löschen",
                           &TSelectionPaletteFrame::DeleteSelectionBtnClick);
    m_PalettePopupMenu->addSeparator();
    QAction* properties = item(m_PalettePopupMenu, "MenuSelectionProperties", "Auswahleigenschaften...",
                               &TSelectionPaletteFrame::MenuSelectionPropertiesClick);
    m_PalettePopupMenu->addSeparator();
    item(m_PalettePopupMenu, "MenuPaletteOptions", "Palettenoptionen...", &TSelectionPaletteFrame::MenuPaletteOptionsClick);
    SetPaletteMenu(m_PalettePopupMenu);
    // The states are computed when the menu opens, so no other code has to keep the entries up to
    // date.
    QObject::connect(m_PalettePopupMenu, &QMenu::aboutToShow, this, [=, this] {
        const bool busy = Ask(SelectionPaletteServices.SessionBusy);
        // All entries are first set alike: off for a busy session, else on. The lines below then
        // narrow single entries, and the palette options stay available without a document.
        for (QAction* a : m_PalettePopupMenu->actions())
            a->setEnabled(!busy);
        if (busy)
            return;
        newItem->setEnabled(m_NewSelectionBtn->isEnabled());
        // The three entries need a saved selection, which is the condition UpdateButtons applies
        // to the delete button. Copying its state keeps the rule in one place.
        for (QAction* a : {duplicate, remove, properties})
            a->setEnabled(m_DeleteSelectionBtn->isEnabled());
    });

    m_SelectionPopupMenu = new QMenu(this);
    item(m_SelectionPopupMenu, "MenuDuplicateSelection2", "Auswahl duplizieren...",
         &TSelectionPaletteFrame::MenuDuplicateSelectionClick);
    item(m_SelectionPopupMenu, "MenuDeleteSelection2", "Auswahl löschen", &TSelectionPaletteFrame::DeleteSelectionBtnClick);
    m_SelectionPopupMenu->addSeparator();
    item(m_SelectionPopupMenu, "MenuSelectionProperties2", "Auswahleigenschaften...",
         &TSelectionPaletteFrame::MenuSelectionPropertiesClick);
    QObject::connect(m_SelectionPopupMenu, &QMenu::aboutToShow, this, [this] {
        // A busy session needs no test here, because the selector's context callback opens this
        // menu only when IsReady holds.
        for (QAction* a : m_SelectionPopupMenu->actions())
            if (!a->isSeparator())
                a->setEnabled(m_DeleteSelectionBtn->isEnabled());
    });
}

void TSelectionPaletteFrame::resizeEvent(QResizeEvent* event)
{
    TCVPaletteFrame::resizeEvent(event);
    const int32_t w = width();
    const int32_t h = height();
    // The bottom 22 pixels belong to the button row, matching the height MakeButton gives. The
    // bound avoids a negative height while the frame is lower than that.
    m_SelectionSelector->setGeometry(0, 0, w, std::max(0, h - 22));
    const int32_t top = h - m_NewSelectionBtn->height();
    // With buttons 24 wide and a gap of 2 they land at x = 4, 30, 56 and 82.
    int32_t x = 4;
    for (QToolButton* button : {m_SaveSelectionBtn, m_LoadSelectionBtn, m_NewSelectionBtn, m_DeleteSelectionBtn}) {
        button->move(x, top);
        x += button->width() + 2;
    }
    m_FrameSizeGrip->move(w - m_FrameSizeGrip->width(), h - m_FrameSizeGrip->height());
}

// ---- document protocol ------------------------------------------------------------

bool TSelectionPaletteFrame::IsReady() const
{
    // The lock refuses a second command while an earlier one is still running, for instance while
    // its dialog or warning is open.
    return m_Document && !Ask(SelectionPaletteServices.SessionBusy) && m_Lock == 0;
}

bool TSelectionPaletteFrame::HasDocumentSelection() const
{
    // Concerns the current selection of the document; the saved ones are counted by
    // SavedSelectionCount.
    return m_Document && HasSelection(m_Document.Context);
}

int32_t TSelectionPaletteFrame::SavedSelectionCount() const
{
    return m_Document ? std::max(0, GetStoredSelectionCount(m_Document.Window)) : 0;
}

void TSelectionPaletteFrame::AttachActiveDocument()
{
    // An unset hook gives an empty document and is treated like having no active one.
    m_Document = SelectionPaletteServices.ActiveDocument ? SelectionPaletteServices.ActiveDocument()
                                                          : TSelectionPaletteDocument{};
    if (!m_Document) {
        DetachDocument();
        return;
    }
    // 24 is 16 + 8, the two bits DocumentChanged passes on to the list, so a newly attached
    // document refreshes it fully in this respect.
    DocumentChanged(24);
}

void TSelectionPaletteFrame::DetachDocument()
{
    // Must stay paired with EndUpdate below. In between the list is emptied before m_Document is
    // reset, and from then on IsReady refuses commands.
    m_SelectionSelector->BeginUpdate();
    for (QToolButton* button : {m_NewSelectionBtn, m_SaveSelectionBtn, m_LoadSelectionBtn, m_DeleteSelectionBtn})
        button->setEnabled(false);
    m_SelectionSelector->Clear();
    m_Document = {};
    m_SelectionSelector->EndUpdate();
}

void TSelectionPaletteFrame::DocumentChanged(uint8_t detail)
{
    if (!m_Document)
        return;
    ShowSelectionSize();
    // Translates the detail bits into the list's own: 16 becomes 1 and 8 becomes 2. So 24 gives 3,
    // 8 gives 2, and 4 gives 0.
    m_SelectionSelector->UpdateList(uint8_t(((detail & 16) ? 1 : 0) | ((detail & 8) ? 2 : 0)));
    m_SelectionSelector->update();
    UpdateButtons();
}

void TSelectionPaletteFrame::UpdateButtons()
{
    // Loading and deleting need a saved selection, saving needs a current one, and a new empty one
    // needs nothing but a document.
    const bool saved = SavedSelectionCount() > 0;
    m_LoadSelectionBtn->setEnabled(saved);
    m_DeleteSelectionBtn->setEnabled(saved);
    m_SaveSelectionBtn->setEnabled(HasDocumentSelection());
    m_NewSelectionBtn->setEnabled(bool(m_Document));
}

void TSelectionPaletteFrame::ShowSelectionSize()
{
    if (InfoPaletteFrame == nullptr)
        return;
    // The mask is read only after HasSelection has confirmed a selection. The size shown is that
    // of the mask, which need not be the size of the canvas.
    const TFGESelection* selection = m_Document ? m_Document.Context->Selection : nullptr;
    if (selection != nullptr && selection->HasSelection())
        InfoPaletteFrame->ShowSelectionSize(selection->Mask()->Width(), selection->Mask()->Height(), true);
    else
        InfoPaletteFrame->ShowSelectionSize(0, 0, false);
}

// ---- the selection check -------------------------------------------------------------

void TSelectionPaletteFrame::ValidateSelection()
{
    // Having no selection is fine here and ends the check silently. CheckChangedSelection treats
    // the same state as coverage 0 and warns, because there a change has just removed everything.
    if (!HasDocumentSelection())
        return;
    CheckSelection(GetSelectionCoverage(m_Document.Context));
}

void TSelectionPaletteFrame::CheckChangedSelection()
{
    // The selection operations drop a mask without selected pixels at once;
    // a change that left nothing selected is the first case of the check.
    CheckSelection(HasDocumentSelection() ? GetSelectionCoverage(m_Document.Context) : 0);
}

void TSelectionPaletteFrame::CheckSelection(int32_t coverage)
{
    if (!m_Document)
        return;
    // Keeps IsReady false while a warning is open, also when the check was not started by a
    // command.
    TLockScope lock(m_Lock);
    // During playback the selection is still dropped when it is empty, so the document ends up the
    // same, but no message box stops the run.
    const bool playing = Ask(SelectionPaletteServices.PlayingEvents);
    // Coverage 0 removes the selection, 1 keeps it and merely warns, and other values pass without
    // a word. Deselect is called with :: for the library function; the member of that name goes
    // through RunCommand, whose readiness test fails under the lock.
    if (coverage == 0) {
        ::Deselect(m_Document.Context);
        // The view is refreshed before the warning appears, so the user does not read it over an
        // outdated picture.
        Call(SelectionPaletteServices.RefreshView, m_Document.Window, 0);
        if (InfoPaletteFrame != nullptr)
            InfoPaletteFrame->ShowSelectionSize(0, 0, false);
        if (!playing)
            WarnNoPixelsSelected();
    } else if (coverage == 1 && !playing) {
        MessageDlg(TranslateText(QStringLiteral(
                       "Warnung: Es sind keine Pixel zu mehr als 50%\rgewählt. Die Auswahlkanten sind nicht sichtbar.")),
                   mtWarning, Btn(mbOK));
    }
}

// ---- user entry points ------------------------------------------------------------------

void TSelectionPaletteFrame::RunCommand(const std::function<void()>& command)
{
    // The lock is taken inside the command and not before it, since the readiness test would
    // otherwise see this command's own lock and refuse. The command is captured by reference, so
    // it has to finish before RunPaletteCommand returns.
    RunPaletteCommand(SelectionPaletteServices, [this] { return IsReady(); }, [this, &command] {
        TLockScope lock(m_Lock);
        command();
    });
}

void TSelectionPaletteFrame::SaveSelectionBtnClick()
{
    // Saves at once under a default name. SaveSelection is the variant that asks for the target,
    // the name and the mode.
    RunCommand([this] { ReplaySaveSelection(); });
}

void TSelectionPaletteFrame::NewSelectionBtnClick()
{
    RunCommand([this] { ReplayNewSelection(); });
}

void TSelectionPaletteFrame::LoadSelectionBtnClick()
{
    // The active index is read inside the command, after the readiness test has made sure of a
    // document.
    RunCommand([this] { ReplayLoadSelection(GetActiveStoredSelectionIndex(m_Document.Window)); });
}

void TSelectionPaletteFrame::DeleteSelectionBtnClick()
{
    RunCommand([this] { ReplayDeleteSelection(GetActiveStoredSelectionIndex(m_Document.Window)); });
}

void TSelectionPaletteFrame::SelectAll()
{
    RunCommand([this] { ReplaySelectAll(); });
}

void TSelectionPaletteFrame::Deselect()
{
    RunCommand([this] { ReplayDeselect(); });
}

void TSelectionPaletteFrame::InvertSelection()
{
    RunCommand([this] { ReplayInvertSelection(); });
}

void TSelectionPaletteFrame::GrowSelection()
{
    RunCommand([this] { ReplayGrowSelection(); });
}

void TSelectionPaletteFrame::FeatherSelection()
{
    RunCommand([this] { AskAmountAndChange(sakFeather); });
}

void TSelectionPaletteFrame::ExpandSelection()
{
    RunCommand([this] { AskAmountAndChange(sakExpand); });
}

void TSelectionPaletteFrame::ContractSelection()
{
    RunCommand([this] { AskAmountAndChange(sakContract); });
}

void TSelectionPaletteFrame::AskAmountAndChange(TSelectionAmountKind kind)
{
    // Tested before the dialog, so that the user is not asked for an amount that could not be
    // applied.
    if (!HasDocumentSelection())
        return;
    int32_t amount = 0;
    if (SelectionPaletteServices.AmountDialog) {
        // False means cancelled, and nothing has been changed by then.
        if (!SelectionPaletteServices.AmountDialog(kind, amount))
            return;
    } else {
        std::unique_ptr<TSelectionAmountForm> form;
        if (kind == sakFeather)
            form = std::make_unique<TFeatherSelectionForm>(this);
        else if (kind == sakExpand)
            form = std::make_unique<TExpandSelectionForm>(this);
        else
            form = std::make_unique<TContractSelectionForm>(this);
        if (form->exec() != QDialog::Accepted)
            return;
        amount = form->GetAmount();
    }
    // Only the number leaves the dialog, so playback can make the same change from the recorded
    // amount without asking.
    ChangeSelectionByAmount(kind, amount);
}

void TSelectionPaletteFrame::SelectorItemSelected(int32_t index)
{
    // Rejects the -1 of RowIndexOf as well as an index that has become too large since it was
    // recorded.
    if (!m_Document || index < 0 || index >= SavedSelectionCount())
        return;
    SetActiveStoredSelection(m_Document.Window, index);
    // Choosing the active entry is recorded as a task, but it makes no undo step and does not mark
    // the document as modified.
    RecordTask(stSetActiveSelection, index);
}

void TSelectionPaletteFrame::MenuDuplicateSelectionClick()
{
    RunCommand([this] {
        TCVSelectionHolderItem* item = GetActiveStoredSelection(m_Document.Window);
        if (SavedSelectionCount() <= 0 || item == nullptr)
            return;
        QString name;
        bool invert = false;
        // The preset target -1 stands for a new document.
        int32_t target = -1;
        if (SelectionPaletteServices.DuplicateDialog) {
            if (!SelectionPaletteServices.DuplicateDialog(item->Name, name, invert, target))
                return;
        } else {
            TDuplicateSelectionForm form(this);
            form.SetSourceName(item->Name);
            if (form.exec() != QDialog::Accepted)
                return;
            name = form.GetNewName();
            invert = form.GetInvert();
            target = form.GetTargetDocument();
        }
        DuplicateActiveSelection(name, invert, target);
    });
}

void TSelectionPaletteFrame::DuplicateActiveSelection(const QString& name, bool invert, int32_t targetDocument)
{
    const int32_t index = GetActiveStoredSelectionIndex(m_Document.Window);
    TCVSelectionHolderItem* item = GetStoredSelection(m_Document.Window, index);
    // The mask's size becomes the size of the document when a new one is made, so it has to be
    // acceptable as such.
    if (item == nullptr || item->Mask == nullptr || !CheckDocumentSize(item->Mask->Width(), item->Mask->Height()))
        return;
    const bool newDocument = targetDocument == -1;
    // A new document is reckoned at three times the mask: 1000 x 800 pixels of one byte need
    // 800000 bytes as a copy in an existing document and 2400000 in a new one.
    if (!CheckMemoryForCommand(2, MaskBytes(item) * (newDocument ? 3 : 1)))
        return;
    TWaitCursorScope wait;
    if (newDocument) {
        // A new document starts without an undo step from here; it just has to be shown, and the
        // work ends in this branch.
        TCVDocumentWindowAccess* window = NewDocumentFromStoredSelection(m_Document.Window, index, name);
        if (window == nullptr)
            return;
        Call(SelectionPaletteServices.RefreshView, window, 0);
        Call(SelectionPaletteServices.UpdatePalettes, window, uint8_t(27), uint8_t(31));
        return;
    }
    TCVDocumentWindowAccess* target = FindSelectionDocument(targetDocument);
    if (target == nullptr)
        return;
    // Both values must be read before the copy is made. The new entry is appended, so the old
    // count is its index: with 3 saved selections it is found at 3. The former active index goes
    // into the undo step.
    const int32_t count = GetStoredSelectionCount(target);
    const int32_t before = GetActiveStoredSelectionIndex(target);
    DuplicateStoredSelection(m_Document.Window, target, index, name, invert);
    // An unchanged count means that no copy was made, and an undo step would then refer to an
    // entry that does not exist.
    if (GetStoredSelectionCount(target) <= count)
        return;
    RecordStoredSelectionCreateUndo(target, GetStoredSelection(target, count),
                                    TranslateText(QStringLiteral("Auswahl duplizieren")), before);
    Call(SelectionPaletteServices.MarkModified, target, uint8_t(3));
    Call(SelectionPaletteServices.UpdatePalettes, target, uint8_t(10), uint8_t(28));
}

void TSelectionPaletteFrame::MenuSelectionPropertiesClick()
{
    RunCommand([this] {
        TCVSelectionHolderItem* item = GetActiveStoredSelection(m_Document.Window);
        if (item == nullptr)
            return;
        // The dialog works on a copy, so cancelling leaves the saved selection's name alone.
        QString name = item->Name;
        if (SelectionPaletteServices.PropertiesDialog) {
            if (!SelectionPaletteServices.PropertiesDialog(name))
                return;
        } else {
            TSelectionPropertiesForm form(this);
            form.SetSelectionName(name);
            if (form.ShowModal() != QDialog::Accepted)
                return;
            name = form.Event().Name;
        }
        {
            TWaitCursorScope wait;
            // Has to precede the assignment of the name, while the item still holds the values to
            // go back to.
            RecordStoredSelectionPropertiesUndo(m_Document.Window, item, TranslateText(QStringLiteral("Auswahleigenschaften")));
            item->Name = name;
            Call(SelectionPaletteServices.RecordSelectionPropertiesEvent, TCVSelectionPropertiesEventData{name});
            Call(SelectionPaletteServices.MarkModified, m_Document.Window, uint8_t(1));
        }
        Call(SelectionPaletteServices.UpdatePalettes, m_Document.Window, uint8_t(10), uint8_t(12));
    });
}

void TSelectionPaletteFrame::MenuPaletteOptionsClick()
{
    // Works without a document.
    Call(SelectionPaletteServices.BeginCommand);
    // RunCommand cannot be used, as IsReady demands a document. The bracket of begin and end is
    // therefore made by hand, and the catch block makes sure that EndCommand is reached after an
    // error too.
    try {
        TSelectionPaletteOptionsForm form(this);
        form.SetPreviewSize(m_SelectionSelector->PreviewSize());
        if (form.exec() == QDialog::Accepted)
            m_SelectionSelector->SetPreviewSize(form.GetPreviewSize());
    } catch (...) {
        Call(SelectionPaletteServices.ShowCommandError);
    }
    Call(SelectionPaletteServices.EndCommand);
}

void TSelectionPaletteFrame::LoadSelection()
{
    RunCommand([this] {
        if (SavedSelectionCount() <= 0)
            return;
        // These are the presets handed to the dialog hook; the built-in form overwrites all four.
        int32_t source = -1;
        int32_t index = 0;
        bool invert = false;
        int32_t mode = 0;
        if (SelectionPaletteServices.LoadDialog) {
            if (!SelectionPaletteServices.LoadDialog(source, index, invert, mode))
                return;
        } else {
            TLoadSelectionForm form(this);
            if (form.exec() != QDialog::Accepted)
                return;
            source = form.GetSourceDocument();
            index = form.GetSelectionIndex();
            invert = form.GetInvert();
            mode = form.GetCombineMode();
        }
        LoadSavedSelectionFrom(FindSelectionDocument(source), index, invert, mode);
    });
}

void TSelectionPaletteFrame::LoadSavedSelectionFrom(TCVDocumentWindowAccess* source, int32_t index, bool invert,
                                                    int32_t mode)
{
    const TCVSelectionHolderItem* item = GetStoredSelection(source, index);
    if (item == nullptr)
        return;
    // Kind 4 looks in the active document; a saved selection of another
    // document is measured itself.
    const bool own = source == m_Document.Window;
    // The second argument changes its meaning with the kind: an index for kind 4, a number of
    // bytes for kind 2.
    if (!(own ? CheckMemoryForCommand(4, index) : CheckMemoryForCommand(2, MaskBytes(item))))
        return;
    // The mode is forced into 0 to 3, whatever the dialog delivered.
    LoadIntoSelection([&] { LoadStoredSelectionInto(source, m_Document.Window, index, std::clamp(mode, 0, 3), invert); });
}

void TSelectionPaletteFrame::LoadIntoSelection(const std::function<void()>& load)
{
    {
        TWaitCursorScope wait;
        const QString caption = TranslateText(QStringLiteral("Auswahl laden"));
        // A change of an existing selection is recorded before it, a new
        // selection after it.
        const bool had = HasDocumentSelection();
        if (had)
            RecordSelectionChangeUndo(m_Document.Window, caption);
        // The function passed in does the loading and also any recording of a task, as
        // ReplayLoadSelection does. The undo step is made here for both callers.
        load();
        if (!had)
            RecordSelectionCreateUndo(m_Document.Window, caption);
    }
    Call(SelectionPaletteServices.RefreshView, m_Document.Window, 0);
    // A loaded mask can select nothing or hardly anything. The check runs after the wait cursor's
    // scope has ended, since it may open a message box.
    CheckChangedSelection();
    Call(SelectionPaletteServices.UpdatePalettes, m_Document.Window, uint8_t(10), uint8_t(4));
}

void TSelectionPaletteFrame::SaveSelection()
{
    RunCommand([this] {
        if (!HasDocumentSelection())
            return;
        // These presets mean a new entry: StoreSelectionInto appends for any negative index.
        int32_t target = -1;
        int32_t index = -1;
        QString name;
        int32_t mode = 0;
        if (SelectionPaletteServices.SaveDialog) {
            if (!SelectionPaletteServices.SaveDialog(target, index, name, mode))
                return;
        } else {
            TSaveSelectionForm form(this);
            if (form.exec() != QDialog::Accepted)
                return;
            target = form.GetTargetDocument();
            index = form.GetSelectionIndex();
            name = form.GetSelectionName();
            mode = form.GetCombineMode();
        }
        StoreSelectionInto(FindSelectionDocument(target), index, name, mode);
    });
}

void TSelectionPaletteFrame::StoreSelectionInto(TCVDocumentWindowAccess* target, int32_t index, const QString& name,
                                                int32_t mode)
{
    if (target == nullptr || !HasDocumentSelection() || !CheckMemoryForCommand(3, 0))
        return;
    const QString caption = TranslateText(QStringLiteral("Auswahl speichern"));
    TWaitCursorScope wait;
    // An existing entry is recorded for undo before it is overwritten or combined. A new one can
    // be recorded only afterwards, once it exists, and the old count then is its index.
    if (index >= 0) {
        TCVSelectionHolderItem* item = GetStoredSelection(target, index);
        if (item == nullptr)
            return;
        RecordStoredSelectionChangeUndo(target, item, caption);
        StoreSelectionOf(m_Document.Window, target, index, name, std::clamp(mode, 0, 3));
    } else {
        const int32_t count = GetStoredSelectionCount(target);
        const int32_t before = GetActiveStoredSelectionIndex(target);
        // A new entry has nothing to be combined with, so the mode is fixed to 0 whatever the
        // dialog returned.
        StoreSelectionOf(m_Document.Window, target, -1, name, 0);
        if (GetStoredSelectionCount(target) <= count)
            return;
        RecordStoredSelectionCreateUndo(target, GetStoredSelection(target, count), caption, before);
    }
    Call(SelectionPaletteServices.MarkModified, target, uint8_t(3));
    Call(SelectionPaletteServices.UpdatePalettes, target, uint8_t(10), uint8_t(28));
}

// ---- the operations (also the replay entry points) -------------------------------------

void TSelectionPaletteFrame::RecordTask(uint8_t task, int32_t a1, int32_t a2)
{
    // By convention a1 carries an index and a2 an amount, and ReplaySelectionTask reads them back
    // that way. The hook is also called during playback, so it has to decide itself whether to
    // record then.
    m_TaskEvent = {task, a1, a2};
    Call(SelectionPaletteServices.RecordSelectionTaskEvent, m_TaskEvent);
}

// Shared by saving the current selection and by adding an empty one, which differ just in the
// function passed as add, the caption and the task. The callers check the document and the memory.
void TSelectionPaletteFrame::AddSavedSelection(const QString& caption, uint8_t task,
                                               void (*add)(TCVDocumentWindowAccess*, const QString&))
{
    {
        TWaitCursorScope wait;
        TCVDocumentWindowAccess* window = m_Document.Window;
        const int32_t before = GetActiveStoredSelectionIndex(window);
        const int32_t count = GetStoredSelectionCount(window);
        add(window, GetDefaultSelectionName(window));
        // If nothing was added, the method ends without an undo step, a recorded task or an update
        // of the palettes.
        if (GetStoredSelectionCount(window) <= count)
            return;
        RecordStoredSelectionCreateUndo(window, GetStoredSelection(window, count), caption, before);
        RecordTask(task);
        Call(SelectionPaletteServices.MarkModified, window, uint8_t(3));
    }
    Call(SelectionPaletteServices.UpdatePalettes, m_Document.Window, uint8_t(10), uint8_t(28));
}

void TSelectionPaletteFrame::ReplaySaveSelection()
{
    // Without a current selection nothing happens, in playback as well; the memory is not even
    // asked for.
    if (HasDocumentSelection() && CheckMemoryForCommand(3, 0))
        AddSavedSelection(TranslateText(QStringLiteral("Auswahl speichern")), stSaveSelection, &SaveSelectionAs);
}

void TSelectionPaletteFrame::ReplaySelectAll()
{
    // Does nothing when a selection exists. The undo step below can therefore be that of a newly
    // created selection.
    if (!m_Document || m_Document.Window->DocumentViewer() == nullptr || HasDocumentSelection())
        return;
    const TFGEDocument* document = m_Document.Context->Document;
    // Reckons one byte for each pixel of the canvas, multiplied in 64 bits: 1920 x 1080 asks for
    // 2073600.
    if (document == nullptr || !CheckMemoryForCommand(2, int64_t(document->Width()) * int64_t(document->Height())))
        return;
    {
        TWaitCursorScope wait;
        ::SelectAll(m_Document.Context);
        // A created selection is recorded after the fact, whereas the changing operations record
        // the old state first.
        RecordSelectionCreateUndo(m_Document.Window, TranslateText(QStringLiteral("Alles auswählen")));
        RecordTask(stSelectAll);
    }
    Call(SelectionPaletteServices.UpdatePalettes, m_Document.Window, uint8_t(10), uint8_t(4));
}

void TSelectionPaletteFrame::ReplaySetActiveSelection(int32_t index)
{
    SelectorItemSelected(index);
    // A click repaints the list on its own way through the selector; a played task has to ask for
    // it so that the active row shows.
    m_SelectionSelector->update();
}

void TSelectionPaletteFrame::ReplayDeleteSelection(int32_t index)
{
    // An index without a saved selection, such as one that no longer exists, ends the method
    // before any question is asked.
    TCVSelectionHolderItem* item = m_Document ? GetStoredSelection(m_Document.Window, index) : nullptr;
    if (item == nullptr)
        return;
    // Playback deletes without asking, because the recorded task already stands for a confirmed
    // deletion.
    if (!Ask(SelectionPaletteServices.PlayingEvents)) {
        bool yes = false;
        if (SelectionPaletteServices.AskDeleteSelection) {
            yes = SelectionPaletteServices.AskDeleteSelection(item->Name);
        } else {
            const QString text = FormatMessageText(
                TranslateText(QStringLiteral("Möchten Sie die Auswahl \"%s\" löschen?")), {item->Name});
            yes = MessageDlg(text, mtConfirmation, Btn(mbYes) | Btn(mbNo)) == mrYes;
        }
        if (!yes)
            return;
    }
    {
        TWaitCursorScope wait;
        // The undo step needs the item alive, so it comes before the deletion. After
        // DeleteStoredSelection the pointer must no longer be used.
        RecordStoredSelectionDeleteUndo(m_Document.Window, item, TranslateText(QStringLiteral("Auswahl löschen")));
        DeleteStoredSelection(m_Document.Window, index);
        RecordTask(stDeleteSelection, index);
        Call(SelectionPaletteServices.MarkModified, m_Document.Window, uint8_t(3));
    }
    Call(SelectionPaletteServices.UpdatePalettes, m_Document.Window, uint8_t(10), uint8_t(28));
}

void TSelectionPaletteFrame::ReplayDeselect()
{
    if (!HasDocumentSelection())
        return;
    {
        TWaitCursorScope wait;
        // Takes the selection over for undo while it still exists.
        RecordSelectionDeleteUndo(m_Document.Window, TranslateText(QStringLiteral("Auswahl aufheben")));
        ::Deselect(m_Document.Context);
        RecordTask(stDeselect);
    }
    Call(SelectionPaletteServices.RefreshView, m_Document.Window, 0);
    Call(SelectionPaletteServices.UpdatePalettes, m_Document.Window, uint8_t(10), uint8_t(4));
}

void TSelectionPaletteFrame::ReplayInvertSelection()
{
    if (!HasDocumentSelection() || !CheckMemoryForCommand(3, 0))
        return;
    {
        TWaitCursorScope wait;
        // Recorded before the inversion, which overwrites the mask.
        RecordSelectionChangeUndo(m_Document.Window, TranslateText(QStringLiteral("Auswahl umkehren")));
        ::InvertSelection(m_Document.Context);
        RecordTask(stInvertSelection);
    }
    Call(SelectionPaletteServices.RefreshView, m_Document.Window, 0);
    // Inverting a selection of the whole canvas leaves nothing selected; the check then removes
    // the selection and warns.
    CheckChangedSelection();
    Call(SelectionPaletteServices.UpdatePalettes, m_Document.Window, uint8_t(10), uint8_t(4));
}

void TSelectionPaletteFrame::ReplayLoadSelection(int32_t index)
{
    // With nothing saved the caller's active index finds no item, and the method ends here.
    if (!m_Document || GetStoredSelection(m_Document.Window, index) == nullptr || !CheckMemoryForCommand(4, index))
        return;
    LoadIntoSelection([&] {
        LoadStoredSelection(m_Document.Window, index);
        // Recorded inside the load function, so that LoadIntoSelection can also serve the dialog
        // command, which loads with a source and a mode that this task does not carry.
        RecordTask(stLoadSelection, index);
    });
}

void TSelectionPaletteFrame::ReplayNewSelection()
{
    if (!m_Document || m_Document.Window->DocumentViewer() == nullptr)
        return;
    const TFGEDocument* document = m_Document.Context->Document;
    // The empty entry is reckoned at one byte per canvas pixel. Unlike saving, this needs no
    // current selection.
    if (document != nullptr && CheckMemoryForCommand(2, int64_t(document->Width()) * int64_t(document->Height())))
        AddSavedSelection(TranslateText(QStringLiteral("Neue Auswahl")), stNewSelection, &AddEmptyStoredSelection);
}

void TSelectionPaletteFrame::ReplayGrowSelection()
{
    if (!HasDocumentSelection() || !CheckMemoryForCommand(3, 0))
        return;
    {
        TWaitCursorScope wait;
        // One undo step covers both calls below, so a single undo brings the former selection
        // back.
        RecordSelectionChangeUndo(m_Document.Window, TranslateText(QStringLiteral("Auswahl vergrößern")));
        // Recorded files rely on this meaning: the whole canvas.
        ::Deselect(m_Document.Context);
        ::SelectAll(m_Document.Context);
        RecordTask(stGrowSelection);
    }
    Call(SelectionPaletteServices.RefreshView, m_Document.Window, 0);
    // No check of the coverage is needed, since the whole canvas is selected now.
    Call(SelectionPaletteServices.UpdatePalettes, m_Document.Window, uint8_t(10), uint8_t(4));
}

void TSelectionPaletteFrame::ChangeSelectionByAmount(TSelectionAmountKind kind, int32_t amount)
{
    // The amount itself is not tested here: the dialogs deliver it for the user, and
    // ReplaySelectionTask checks its range for played tasks.
    if (!HasDocumentSelection() || !CheckMemoryForCommand(3, 0))
        return;
    const TAmountCaption& row = AmountOf(kind);
    {
        TWaitCursorScope wait;
        RecordSelectionChangeUndo(m_Document.Window, TranslateText(QString::fromUtf8(row.Caption)));
        {
            // An inner scope of its own, so that the progress display is closed before the task is
            // recorded.
            TProgressScope progress;
            if (kind == sakFeather)
                ::FeatherSelection(m_Document.Context, amount);
            else if (kind == sakExpand)
                ::ExpandSelection(m_Document.Context, amount);
            else
                ::ContractSelection(m_Document.Context, amount);
        }
        // The amount goes into the second value and the first stays 0, which is where
        // ReplaySelectionTask looks for it.
        RecordTask(row.Task, 0, amount);
    }
    Call(SelectionPaletteServices.RefreshView, m_Document.Window, 0);
    // Contracting a small selection can use it up completely, and feathering can leave it so faint
    // that its edge is not visible; both cases are caught here.
    CheckChangedSelection();
    Call(SelectionPaletteServices.UpdatePalettes, m_Document.Window, uint8_t(10), uint8_t(4));
}

void TSelectionPaletteFrame::ReplayFeatherSelection(int32_t radius)
{
    ChangeSelectionByAmount(sakFeather, radius);
}

void TSelectionPaletteFrame::ReplayExpandSelection(int32_t pixels)
{
    ChangeSelectionByAmount(sakExpand, pixels);
}

void TSelectionPaletteFrame::ReplayContractSelection(int32_t pixels)
{
    ChangeSelectionByAmount(sakContract, pixels);
}

// ---- replay of the selection-task event ---------------------------------------------------

void TSelectionPaletteFrame::SkipReplay(const TCVSelectionTaskEventData& event)
{
    // Reports the skipped task through the hook and does not throw, so the caller can go on with
    // the next one. Without a hook it is skipped silently.
    Call(SelectionPaletteServices.ReportSkippedReplay,
         FormatMessageText(
             TranslateText(QStringLiteral("Auswahlaufgabe %s passt nicht zum Dokument und wurde übersprungen.")),
             {QString::number(event.Task)}));
}

void TSelectionPaletteFrame::ReplaySelectionTask(const TCVSelectionTaskEventData& e)
{
    // The event replays only while the layer palette exists too.
    if (!m_Document || LayerPaletteFrame == nullptr)
        return;
    // Guards the tasks that name a saved selection: with 3 of them the indexes 0 to 2 pass, while
    // -1 and 3 are refused.
    const auto savedIndex = [this](int32_t i) { return i >= 0 && i < SavedSelectionCount(); };
    const auto amount = [](TSelectionAmountKind kind, int32_t v) {
        // An amount must be positive even if the table's minimum should permit 0.
        return v > 0 && v >= AmountOf(kind).Minimum && v <= AmountOf(kind).Maximum;
    };
    bool valid = true;
    // The first switch only validates and the second one acts, so a task that does not fit is
    // reported before anything has been changed. Tasks without values keep valid as true and rely
    // on the tests in their Replay method.
    switch (e.Task) {
    case stSetActiveSelection:
    case stDeleteSelection:
    case stLoadSelection: valid = savedIndex(e.A1); break;
    case stFeatherSelection: valid = amount(sakFeather, e.A2); break;
    case stExpandSelection: valid = amount(sakExpand, e.A2); break;
    case stContractSelection: valid = amount(sakContract, e.A2); break;
    // Here the first value is a layer index, so it is measured against the layers of the document
    // and not against the saved selections.
    case stSelectLayerContent: valid = e.A1 >= 0 && e.A1 < GetLayerCount(m_Document.Context); break;
    default: break;
    }
    if (!valid) {
        SkipReplay(e);
        return;
    }
    // The Replay methods are called without RunCommand, so neither IsReady nor its lock stands in
    // the way of playback. A new task needs a case here and, if it carries values, one in the
    // switch above.
    switch (e.Task) {
    case stSaveSelection: ReplaySaveSelection(); break;
    case stSelectAll: ReplaySelectAll(); break;
    case stSetActiveSelection: ReplaySetActiveSelection(e.A1); break;
    case stDeleteSelection: ReplayDeleteSelection(e.A1); break;
    case stDeselect: ReplayDeselect(); break;
    case stInvertSelection: ReplayInvertSelection(); break;
    case stLoadSelection: ReplayLoadSelection(e.A1); break;
    case stNewSelection: ReplayNewSelection(); break;
    case stGrowSelection: ReplayGrowSelection(); break;
    case stFeatherSelection: ReplayFeatherSelection(e.A2); break;
    case stExpandSelection: ReplayExpandSelection(e.A2); break;
    case stContractSelection: ReplayContractSelection(e.A2); break;
    // The pointer was tested at the top of the method, so it can be used directly.
    case stSelectLayerContent: LayerPaletteFrame->SelectLayerContent(e.A1); break;
    default: break; // other tasks do nothing
    }
}
