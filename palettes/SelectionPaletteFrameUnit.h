#pragma once

// The selection palette: the saved selections of the active document with
// their previews, the buttons and menus that store, add, load, duplicate,
// rename and delete them, and every command of the Select menu (select all,
// deselect, invert, grow, feather, expand, contract, load and save through
// their dialogs) with its undo step and event. The same operations are the
// replay entry points of the selection-task event. The palette also checks
// a selection after it changed (ValidateSelection). There is one frame,
// reachable through SelectionPaletteFrame.

#include "history/EventSelectionTaskEvent.h"
#include "dialogs/SelectionPropertiesFormUnit.h"
#include "palettes/CVPaletteFrame.h"
#include "palettes/PaletteCommandServices.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

class QAction;
class QMenu;
class QToolButton;
class TCVDocumentContext;
class TCVDocumentWindowAccess;
class TCVSelectionSelector;
class TCVSizeGrip;

// Draws saved selection `index` of the window's document into the target
// (which keeps its size): white with a grey border, the document scaled and
// centred in black with a black frame, the saved mask light in its place.
// Nothing without the item.
void BuildSelectionPreview(TCVDocumentWindowAccess* window, QImage& target, int32_t index);

// --- the selection-task event ------------------------------------------------------

// The tasks and their arguments are those of the recorded selection-task
// event (TCVSelectionTask).

struct TCVSelectionTaskEventData {
    uint8_t Task = 0;
    int32_t A1 = 0;
    int32_t A2 = 0;
    friend bool operator==(const TCVSelectionTaskEventData&, const TCVSelectionTaskEventData&) = default;
};

// --- what the palette needs of the shell ----------------------------------------------

struct TSelectionPaletteDocument {
    TCVDocumentWindowAccess* Window = nullptr;
    TCVDocumentContext* Context = nullptr;
    explicit operator bool() const { return Window != nullptr && Context != nullptr; }
};

// Which amount the amount dialog asks for.
enum TSelectionAmountKind : int32_t { sakFeather, sakExpand, sakContract };

struct TSelectionPaletteServices : TPaletteCommandServices {
    // The active document window and its layer context (empty: none).
    std::function<TSelectionPaletteDocument()> ActiveDocument;
    // The event recorder of the selection events; empty until the
    // selection-task and selection-properties events exist: nothing is
    // recorded.
    std::function<void(const TCVSelectionTaskEventData&)> RecordSelectionTaskEvent;
    std::function<void(const TCVSelectionPropertiesEventData&)> RecordSelectionPropertiesEvent;
    // A replayed selection task was skipped because its index or amount does
    // not fit the document; empty: nothing is reported.
    std::function<void(const QString& message)> ReportSkippedReplay;
    // Questions and dialogs; empty: the program's message form and dialogs.
    std::function<bool(const QString& name)> AskDeleteSelection;
    std::function<bool(TSelectionAmountKind kind, int32_t& amount)> AmountDialog;
    std::function<bool(QString& name)> PropertiesDialog;
    std::function<bool(const QString& sourceName, QString& newName, bool& invert, int32_t& targetDocument)>
        DuplicateDialog;
    std::function<bool(int32_t& sourceDocument, int32_t& index, bool& invert, int32_t& mode)> LoadDialog;
    std::function<bool(int32_t& targetDocument, int32_t& index, QString& name, int32_t& mode)> SaveDialog;
};

extern TSelectionPaletteServices SelectionPaletteServices;

// --- the frame -------------------------------------------------------------------

class TSelectionPaletteFrame : public TCVPaletteFrame
{
    Q_OBJECT

public:
    explicit TSelectionPaletteFrame(QWidget* parent = nullptr);
    ~TSelectionPaletteFrame() override;

    // --- document protocol
    void AttachActiveDocument();
    void DetachDocument();
    // Detail bit 16 rebuilds the previews, bit 8 the rows.
    void DocumentChanged(uint8_t detail);
    bool IsReady() const;
    TCVDocumentWindowAccess* DocumentWindow() const { return m_Document.Window; }
    // After a selection changed: a selection without selected pixels is
    // removed (with a warning), one without a pixel selected to more than
    // half gets a warning. Nothing without a selection.
    void ValidateSelection();

    // --- user entry points (inside the command bracket)
    void SaveSelectionBtnClick();
    void NewSelectionBtnClick();
    void LoadSelectionBtnClick();
    void DeleteSelectionBtnClick();
    void MenuDuplicateSelectionClick();
    void MenuSelectionPropertiesClick();
    void MenuPaletteOptionsClick();
    void SelectAll();
    void Deselect();
    void InvertSelection();
    void GrowSelection();
    void FeatherSelection();
    void ExpandSelection();
    void ContractSelection();
    // From or into another open document of the same size, through the
    // load and save dialogs.
    void LoadSelection();
    void SaveSelection();
    // A row of the list changed its selection state (the row's index).
    void SelectorItemSelected(int32_t index);

    // --- replay (no bracket, no readiness test)
    // Checks the task's index or amount and runs its entry point; a task
    // that does not fit the document is skipped (and reported).
    void ReplaySelectionTask(const TCVSelectionTaskEventData& event);
    void ReplaySaveSelection();
    void ReplaySelectAll();
    void ReplaySetActiveSelection(int32_t index);
    void ReplayDeleteSelection(int32_t index);
    void ReplayDeselect();
    void ReplayInvertSelection();
    void ReplayLoadSelection(int32_t index);
    void ReplayNewSelection();
    void ReplayGrowSelection();
    void ReplayFeatherSelection(int32_t radius);
    void ReplayExpandSelection(int32_t pixels);
    void ReplayContractSelection(int32_t pixels);

    // --- parts (for the wiring and the tests)
    int32_t Lock() const { return m_Lock; }
    TCVSelectionSelector* SelectionSelector() const { return m_SelectionSelector; }
    QToolButton* NewSelectionBtn() const { return m_NewSelectionBtn; }
    QToolButton* SaveSelectionBtn() const { return m_SaveSelectionBtn; }
    QToolButton* LoadSelectionBtn() const { return m_LoadSelectionBtn; }
    QToolButton* DeleteSelectionBtn() const { return m_DeleteSelectionBtn; }
    QMenu* PalettePopupMenu() const { return m_PalettePopupMenu; }
    QMenu* SelectionPopupMenu() const { return m_SelectionPopupMenu; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void RunCommand(const std::function<void()>& command);
    void RecordTask(uint8_t task, int32_t a1 = 0, int32_t a2 = 0);
    void UpdateButtons();
    void ShowSelectionSize();
    // The check after a command that made or changed the selection: no
    // selection left counts as nothing selected.
    void CheckSelection(int32_t coverage);
    void CheckChangedSelection();
    void SkipReplay(const TCVSelectionTaskEventData& event);
    bool HasDocumentSelection() const;
    int32_t SavedSelectionCount() const;
    void BuildPopupMenus();

    // The operations behind the entry points.
    // A saved selection made by add under the default name, with its undo
    // step (recorded after it) and event.
    void AddSavedSelection(const QString& caption, uint8_t task, void (*add)(TCVDocumentWindowAccess*, const QString&));
    void ChangeSelectionByAmount(TSelectionAmountKind kind, int32_t amount);
    void AskAmountAndChange(TSelectionAmountKind kind);
    // The load's undo step around the change, the repaint and the check.
    void LoadIntoSelection(const std::function<void()>& load);
    void LoadSavedSelectionFrom(TCVDocumentWindowAccess* source, int32_t index, bool invert, int32_t mode);
    void StoreSelectionInto(TCVDocumentWindowAccess* target, int32_t index, const QString& name, int32_t mode);
    void DuplicateActiveSelection(const QString& name, bool invert, int32_t targetDocument);

    TSelectionPaletteDocument m_Document;
    int32_t m_Lock = 0;
    TCVSelectionTaskEventData m_TaskEvent;

    TCVSelectionSelector* m_SelectionSelector;
    QToolButton* m_NewSelectionBtn;
    QToolButton* m_SaveSelectionBtn;
    QToolButton* m_LoadSelectionBtn;
    QToolButton* m_DeleteSelectionBtn;
    TCVSizeGrip* m_FrameSizeGrip;
    QMenu* m_PalettePopupMenu = nullptr;
    QMenu* m_SelectionPopupMenu = nullptr;
};

// The one selection palette (nullptr while there is none).
extern TSelectionPaletteFrame* SelectionPaletteFrame;
