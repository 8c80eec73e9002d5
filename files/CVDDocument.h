#pragma once
// What a layered document file carries of a document window, as the readers
// build it and the writers store it: the engine document with its layers,
// the relief lighting, paper colour, guides, saved selections, print
// settings and the recorded events.
//
// The writers take any TCVDDocumentAccess (the document window implements
// it); the readers build a TCVDDocument aside and hand it over only once the
// whole file was read, so a damaged file never leaves a half-built window.

#include "engine/FGE_Document.h"
#include "engine/FGE_Impasto.h"
#include "files/CVPrintSettings.h"
#include "history/DocumentWindowAccess.h"
#include "history/EventHolder.h"
#include "history/SelectionHolder.h"
#include "operations/PaintFormHelper.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>


struct TCVDGuide {
    uint8_t Kind = kGuideVertical;
    int32_t Position = 0;
    friend bool operator==(const TCVDGuide&, const TCVDGuide&) = default;
};

class TCVDDocumentAccess {
public:
    virtual ~TCVDDocumentAccess() = default;

    // The document (and the relief lighting) the layer operations work on;
    // null Document while the window has no view.
    virtual TCVDocumentContext* Context() = 0;
    virtual TCVSelectionHolder* SelectionHolder() = 0;
    virtual TCVPaperColor PaperColor() = 0;
    virtual void SetPaperColor(const TCVPaperColor& Colour) = 0;
    virtual int32_t GetGuideCount() = 0;
    virtual uint8_t GetGuideKind(int32_t Index) = 0;
    virtual int32_t GetGuidePosition(int32_t Index) = 0;
    // Appends a guide and shows the guides.
    virtual void AddGuide(int32_t Position, uint8_t Kind) = 0;
    virtual bool AreGuidesVisible() = 0;
    virtual void SetGuidesVisible(bool Visible) = 0;
    virtual TCVPrintSettings* PrintSettings() = 0;
    // The document's recorded events, oldest first; nil when the window has
    // no event holder.
    virtual TCVEventHolder* EventHolder() = 0;
    virtual int32_t DocumentId() = 0;
};

// A document built from a file, owning everything it holds.
class TCVDDocument : public TCVDDocumentAccess {
public:
    TCVDDocument(int32_t Width, int32_t Height, int32_t Resolution);
    ~TCVDDocument() override;

    TCVDDocument(const TCVDDocument&) = delete;
    TCVDDocument& operator=(const TCVDDocument&) = delete;

    TFGEDocument* Document() const { return FDocument.get(); }
    TFGEImpasto* Impasto() const { return FImpasto.get(); }
    // Hands the engine document to a new owner (the document window); the
    // context keeps pointing at it.
    std::unique_ptr<TFGEDocument> TakeDocument() { return std::move(FDocument); }
    std::unique_ptr<TFGEImpasto> TakeImpasto() { return std::move(FImpasto); }
    const std::vector<TCVDGuide>& Guides() const { return FGuides; }

    TCVDocumentContext* Context() override { return &FContext; }
    TCVSelectionHolder* SelectionHolder() override { return &FSelections; }
    TCVPaperColor PaperColor() override { return FPaperColor; }
    void SetPaperColor(const TCVPaperColor& Colour) override { FPaperColor = Colour; }
    int32_t GetGuideCount() override { return static_cast<int32_t>(FGuides.size()); }
    uint8_t GetGuideKind(int32_t Index) override;
    int32_t GetGuidePosition(int32_t Index) override;
    void AddGuide(int32_t Position, uint8_t Kind) override;
    bool AreGuidesVisible() override { return FGuidesVisible; }
    void SetGuidesVisible(bool Visible) override { FGuidesVisible = Visible; }
    TCVPrintSettings* PrintSettings() override { return &FPrintSettings; }
    TCVEventHolder* EventHolder() override { return &FEvents; }
    int32_t DocumentId() override { return FDocumentId; }
    void SetDocumentId(int32_t Id) { FDocumentId = Id; }

private:
    std::unique_ptr<TFGEDocument> FDocument;
    std::unique_ptr<TFGEImpasto> FImpasto;
    TCVDocumentContext FContext;
    TCVSelectionHolder FSelections;
    TCVPaperColor FPaperColor;
    std::vector<TCVDGuide> FGuides;
    bool FGuidesVisible = false;
    TCVPrintSettings FPrintSettings;
    TCVEventHolder FEvents;
    int32_t FDocumentId = -1;
};

// --- seams to the subsystems above --------------------------------------------

// The active document window as the writers store it (GetActiveDocumentForm);
// empty until the shell wires it: a save then finds no document and fails.
extern std::function<TCVDDocumentAccess*()> ActiveCVDDocumentHook;

// The plug-in host table that attaches plug-in data to documents. It exists
// once all three routines are set (by the plug-in host); until then no data
// is written and a stored block is skipped.
struct TCVDPluginDataTable {
    // Non-zero when the plug-in has data for the document.
    std::function<int32_t(int32_t documentId)> HasData;
    // Fills the buffer; Size holds its capacity and receives the bytes
    // written. 0 on success.
    std::function<int32_t(int32_t documentId, uint8_t* buffer, uint32_t& size)> GetData;
    // 0 when the plug-in accepted the data.
    std::function<int32_t(int32_t documentId, const uint8_t* buffer, uint32_t size)> SetData;
    // Whether the plug-in's table is there now (true when empty).
    std::function<bool()> Present;
    bool Exists() const { return HasData && GetData && SetData && (!Present || Present()); }
};
extern TCVDPluginDataTable CVDPluginDataTable;

// The progress display of the active document window; each hook may be
// empty (nothing shown) until the shell wires its progress manager.
struct TCVDProgressHooks {
    std::function<void(int32_t documentId)> BeginProgress;
    std::function<void(int32_t steps)> SetStepCount;
    std::function<void()> Step;
    std::function<void()> EndProgress;
};
extern TCVDProgressHooks CVDProgress;
