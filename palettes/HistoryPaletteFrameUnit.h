#pragma once
// The history palette: the undo history of the active document as a list of
// steps, with buttons for one step back, one step forward and clearing the
// history; a click on a step moves the document to it. Every undo and redo of
// the program runs through StepHistory.

#include "CVControls/CVUndoHistorySelector.h"
#include "engine/FGE_Types.h"
#include "history/EventUndoHistoryEvent.h"
#include "palettes/CVPaletteFrame.h"
#include "palettes/DocumentPaletteHooks.h"

#include <cstdint>
#include <functional>
#include <memory>

class QToolButton;
class TCVDocumentWindowAccess;
class TCVSizeGrip;
class TCVUndoRedoManager;


class THistoryPaletteFrame : public TCVPaletteFrame
{
    Q_OBJECT

public:
    explicit THistoryPaletteFrame(QWidget* parent = nullptr);
    ~THistoryPaletteFrame() override;

    void AttachActiveDocument();
    void DetachDocument();
    // Bit value 4 of the detail rebuilds the list, else it is rewritten in
    // place.
    void DocumentChanged(uint8_t detail);
    // kind 0 redo, 1 undo, 2 go to the step at index.
    void StepHistory(int32_t kind, int32_t index);
    void UpdateButtons();

    void MoveHistoryUpBtnClick();
    void MoveHistoryDownBtnClick();
    void DeleteHistoryBtnClick();

    TCVDocumentWindowAccess* DocumentWindow() const { return m_Window; }
    TCVUndoHistorySelector* UndoHistorySelector() const { return m_Selector; }
    QToolButton* MoveHistoryUpBtn() const { return m_UndoButton; }
    QToolButton* MoveHistoryDownBtn() const { return m_RedoButton; }
    QToolButton* DeleteHistoryBtn() const { return m_DeleteButton; }
    // The step icons (13 and the general one) and their grey twins.
    static const TCVUndoHistoryIconList& StepIcons();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TCVUndoRedoManager* UndoManager() const;
    // A user action in the command bracket; exceptions to the error dialog.
    void RunCommand(const std::function<void()>& action);
    void UndoHistorySelectorListViewSelectItem(QListWidgetItem* selected, QListWidgetItem* underCursor);

    TCVUndoHistorySelector* m_Selector = nullptr;
    QToolButton* m_UndoButton = nullptr;
    QToolButton* m_RedoButton = nullptr;
    QToolButton* m_DeleteButton = nullptr;
    TCVSizeGrip* m_SizeGrip = nullptr;
    TCVDocumentWindowAccess* m_Window = nullptr;
    int32_t m_Guard = 0;
    std::unique_ptr<TCVUndoHistoryEvent> m_Event;
};

// The one history palette, nil while none exists.
extern THistoryPaletteFrame* HistoryPaletteFrame;

// The history buttons' enabling for n steps with the current index c: undo,
// redo, clear.
struct THistoryButtonStates
{
    bool Undo = false;
    bool Redo = false;
    bool Clear = false;
    friend bool operator==(const THistoryButtonStates&, const THistoryButtonStates&) = default;
};
THistoryButtonStates HistoryButtonStates(int32_t count, int32_t current);
