/*
 * Implements the window and view interfaces that the undo code works through, then runs small
 * editing commands against them. A command opens a step on the window's manager, lets facets of
 * the current item capture the window, closes the step and only then changes the document, so the
 * facets see the old values. Commands write the fields directly, while guide changes made through
 * the interface pass Touch, which looks at the view's update depth. StateOf copies the values by
 * which two history positions are compared.
 */
#pragma once
// A document window for the history tests: a real engine document and
// selection behind a view, guides kept in a list, the window's properties as
// plain fields. Guide changes made outside the view's update bracket are
// counted, so tests can see that write-backs hold the view still.

#include "engine/FGE_Document.h"
#include "engine/FGE_Selection.h"
#include "history/DocumentWindowAccess.h"
#include "history/SelectionHolder.h"
#include "history/UndoRedoGuideData.h"
#include "history/UndoRedoManager.h"

#include <memory>
#include <vector>

class TFakeDocumentView : public TCVDocumentViewAccess {
public:
    TFakeDocumentView(int32_t width, int32_t height, int32_t resolution) : Doc(width, height, resolution) {}

    TFGEDocument* Document() override { return &Doc; }
    TFGESelection* Selection() override { return &Sel; }
    void BeginUpdate() override { ++UpdateDepth; }
    void EndUpdate() override { --UpdateDepth; }
    void DocumentResized() override
    {
        // The flag tells of the latest resize only, as the next one overwrites it; ResizeCount
        // keeps the total.
        ++ResizeCount;
        ResizedInsideBracket = UpdateDepth > 0;
    }

    TFGEDocument Doc;
    TFGESelection Sel;
    // Brackets may nest: two BeginUpdate calls and one EndUpdate leave 1, which still counts as
    // inside.
    int UpdateDepth = 0;
    int ResizeCount = 0;
    bool ResizedInsideBracket = false;
};

class TFakeDocumentWindow : public TCVDocumentWindowAccess {
public:
    // Members are built in the order of their declaration, and Manager is declared last. The
    // window pointer it receives therefore already has its view, guides and holder, and on
    // destruction the manager goes before them.
    explicit TFakeDocumentWindow(int32_t capacity = 20, int32_t width = 200, int32_t height = 100,
                                 int32_t resolution = 72)
        : View(std::make_unique<TFakeDocumentView>(width, height, resolution)), Manager(this, capacity)
    {
        Manager.Reset("Neu");
        // As a new document window starts: unmodified at its first step.
        Manager.MarkSaved();
    }

    // While Closing is set the interface reports no viewer, but View itself stays alive, so Doc()
    // and Touch go on working.
    TCVDocumentViewAccess* DocumentViewer() override { return Closing ? nullptr : View.get(); }
    TCVUndoRedoManager* UndoManager() override { return &Manager; }
    TCVSelectionHolder* SelectionHolder() override { return &Holder; }

    int32_t GetGuideCount() override { return static_cast<int32_t>(Guides.size()); }
    // An index outside the list reads as 0 here and in GetGuidePosition. A guide can also lie at
    // position 0, so callers tell the two apart by GetGuideCount.
    uint8_t GetGuideKind(int32_t i) override { return Inside(i) ? Guides[i].Kind : 0; }
    int32_t GetGuidePosition(int32_t i) override { return Inside(i) ? Guides[i].Position : 0; }
    void SetGuideKind(int32_t i, uint8_t kind) override
    {
        // Counted before the range test, so a call with a bad index outside the bracket still
        // raises GuideWritesOutsideBracket.
        Touch();
        if (Inside(i))
            Guides[i].Kind = kind;
    }
    void SetGuidePosition(int32_t i, int32_t position) override
    {
        Touch();
        if (Inside(i))
            Guides[i].Position = position;
    }
    void AddGuide(int32_t position, uint8_t kind) override
    {
        Touch();
        GuidesShown = true;
        Guides.push_back({kind, position});
    }
    void ClearGuides() override
    {
        Touch();
        GuidesShown = false;
        Guides.clear();
    }
    void DeleteLastGuide() override
    {
        // GuidesShown stays as it is, even when the last guide goes; ClearGuides is the call that
        // switches it off.
        Touch();
        if (!Guides.empty())
            Guides.pop_back();
    }

    uint8_t ChangeFlags() override { return Flags; }
    void SetChangeFlags(uint8_t flags) override { Flags = flags; }
    TCVPaperColor PaperColor() override { return Paper; }
    void SetPaperColor(const TCVPaperColor& colour) override { Paper = colour; }
    int32_t DocumentId() override { return Id; }
    void SetDocumentId(int32_t id) override { Id = id; }
    int32_t LayerNameCounter() override { return LayerCounter; }
    void SetLayerNameCounter(int32_t value) override { LayerCounter = value; }
    int32_t GroupNameCounter() override { return GroupCounter; }
    void SetGroupNameCounter(int32_t value) override { GroupCounter = value; }

    TFGEDocument& Doc() { return View->Doc; }

    std::unique_ptr<TFakeDocumentView> View;
    bool Closing = false;
    TCVUndoGuideList Guides;
    bool GuidesShown = false;
    int GuideWritesOutsideBracket = 0;
    uint8_t Flags = 0;
    TCVPaperColor Paper;
    int32_t Id = 7;
    int32_t LayerCounter = 0;
    int32_t GroupCounter = 0;
    TCVSelectionHolder Holder;
    TCVUndoRedoManager Manager;

private:
    bool Inside(int32_t i) const { return i >= 0 && i < static_cast<int32_t>(Guides.size()); }
    void Touch()
    {
        if (View->UpdateDepth <= 0)
            ++GuideWritesOutsideBracket;
    }
};

// Commands as the program runs them: open a step, record what is about to
// change, close the step, change the document.
#include "history/UndoRedoGuideClear.h"
#include "history/UndoRedoGuideCreation.h"
#include "history/UndoRedoImageProperties.h"
#include "history/UndoRedoImageSnapshot.h"

namespace history_test {

inline void SetPaperCommand(TFakeDocumentWindow& w, TCVPaperColor colour)
{
    w.Manager.BeginStep("Papierfarbe", hiGeneral);
    // Without a current item nothing is captured, yet the paper below still changes.
    if (TCVUndoRedoItem* item = w.Manager.CurrentItem())
        item->Facet<TCVUndoRedoImageProperties>()->Capture(&w);
    w.Manager.EndStep();
    w.Paper = colour;
    // Sets one bit and keeps the others: flags of 1 become 3. This comes after the capture, so the
    // facet met the old flags as well as the old colour.
    w.Flags |= 2;
}

inline void AddGuideCommand(TFakeDocumentWindow& w, int32_t position, uint8_t kind)
{
    w.Manager.BeginStep("Hilfslinie hinzufügen", hiGeneral);
    if (TCVUndoRedoItem* item = w.Manager.CurrentItem()) {
        // Both facets belong to the same item and both see the list without the new guide, which
        // is appended only after EndStep.
        item->Facet<TCVUndoRedoGuideData>()->Capture(&w);
        item->Facet<TCVUndoRedoGuideCreation>()->Capture(&w);
    }
    w.Manager.EndStep();
    // Written straight into the list, not through AddGuide, so the command itself never adds to
    // GuideWritesOutsideBracket.
    w.Guides.push_back({kind, position});
    w.GuidesShown = true;
}

inline void MoveGuideCommand(TFakeDocumentWindow& w, int32_t index, int32_t position)
{
    w.Manager.BeginStep("Hilfslinie ziehen", hiGeneral);
    if (TCVUndoRedoItem* item = w.Manager.CurrentItem())
        item->Facet<TCVUndoRedoGuideData>()->Capture(&w);
    w.Manager.EndStep();
    w.Guides.at(index).Position = position;
}

inline void ClearGuidesCommand(TFakeDocumentWindow& w)
{
    w.Manager.BeginStep("Hilfslinien löschen", hiGeneral);
    if (TCVUndoRedoItem* item = w.Manager.CurrentItem()) {
        item->Facet<TCVUndoRedoGuideData>()->Capture(&w);
        item->Facet<TCVUndoRedoGuideClear>()->Capture(&w);
    }
    w.Manager.EndStep();
    w.Guides.clear();
    w.GuidesShown = false;
}

inline void ImageSizeCommand(TFakeDocumentWindow& w, int32_t width, int32_t height, int32_t resolution)
{
    w.Manager.BeginStep("Bildgröße", hiGeneral);
    if (TCVUndoRedoItem* item = w.Manager.CurrentItem()) {
        auto* snapshot = item->Facet<TCVUndoRedoImageSnapshot>();
        // The snapshot must be taken before SetSize below, while the document still has its old
        // size and content.
        snapshot->Capture(&w);
        snapshot->SetMode(kUndoModeStepBack);
    }
    w.Manager.EndStep();
    w.Doc().SetSize(width, height, resolution);
}

// What the tests compare between history positions.
struct TDocumentState {
    TCVUndoGuideList Guides;
    TCVPaperColor Paper;
    uint8_t Flags = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Resolution = 0;
    friend bool operator==(const TDocumentState&, const TDocumentState&) = default;
};

inline TDocumentState StateOf(TFakeDocumentWindow& w)
{
    // The values follow the field order of TDocumentState. Width, height and resolution share one
    // type, so a swapped pair would still compile.
    return {w.Guides, w.Paper, w.Flags, w.Doc().Width(), w.Doc().Height(), w.Doc().Resolution()};
}

}  // namespace history_test
