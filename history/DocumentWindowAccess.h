#pragma once
// What the undo history needs of a document window and its view. The
// document window of the shell implements these two interfaces; the history,
// its facets and the saved-selection holder reach the document only through
// them, so they stay free of widgets.

#include <cstdint>
#include <functional>

class TFGEDocument;
class TFGESelection;
class TCVUndoRedoManager;
class TCVSelectionHolder;

// A colour as the document window keeps it: blue, green, red.
struct TCVPaperColor {
    uint8_t Blue = 255;
    uint8_t Green = 255;
    uint8_t Red = 255;
    friend bool operator==(const TCVPaperColor&, const TCVPaperColor&) = default;
};

// Guide kinds.
inline constexpr uint8_t kGuideVertical = 0;
inline constexpr uint8_t kGuideHorizontal = 1;

// The image view of a document window.
class TCVDocumentViewAccess {
public:
    virtual ~TCVDocumentViewAccess() = default;

    virtual TFGEDocument* Document() = 0;
    virtual TFGESelection* Selection() = 0;
    // The view's update lock: nothing is repainted while it is held, and
    // releasing it does not repaint.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Lays the view out again after its document changed size.
    virtual void DocumentResized() = 0;
};

// Holds a view's update lock for one scope.
class TCVViewUpdateBracket {
public:
    explicit TCVViewUpdateBracket(TCVDocumentViewAccess* view) : FView(view)
    {
        if (FView)
            FView->BeginUpdate();
    }
    ~TCVViewUpdateBracket()
    {
        if (FView)
            FView->EndUpdate();
    }
    TCVViewUpdateBracket(const TCVViewUpdateBracket&) = delete;
    TCVViewUpdateBracket& operator=(const TCVViewUpdateBracket&) = delete;

private:
    TCVDocumentViewAccess* FView;
};

// A document window.
class TCVDocumentWindowAccess {
public:
    virtual ~TCVDocumentWindowAccess() = default;

    // The window's view; null while the window closes.
    virtual TCVDocumentViewAccess* DocumentViewer() = 0;
    virtual TCVUndoRedoManager* UndoManager() = 0;
    virtual TCVSelectionHolder* SelectionHolder() = 0;

    // Guide lines, in the order they were added. Reads outside the list give
    // 0; writes outside it do nothing.
    virtual int32_t GetGuideCount() = 0;
    virtual uint8_t GetGuideKind(int32_t index) = 0;
    virtual int32_t GetGuidePosition(int32_t index) = 0;
    virtual void SetGuideKind(int32_t index, uint8_t kind) = 0;
    virtual void SetGuidePosition(int32_t index, int32_t position) = 0;
    // Appends a guide and shows the guides.
    virtual void AddGuide(int32_t position, uint8_t kind) = 0;
    // Deletes every guide and hides the guides.
    virtual void ClearGuides() = 0;
    // Deletes the most recently added guide, when there is one.
    virtual void DeleteLastGuide() = 0;

    // The window's own properties.
    virtual uint8_t ChangeFlags() = 0;
    virtual void SetChangeFlags(uint8_t flags) = 0;
    virtual TCVPaperColor PaperColor() = 0;
    virtual void SetPaperColor(const TCVPaperColor& colour) = 0;
    virtual int32_t DocumentId() = 0;
    virtual void SetDocumentId(int32_t id) = 0;
    // The counters from which the default layer and group names are made.
    virtual int32_t LayerNameCounter() = 0;
    virtual void SetLayerNameCounter(int32_t value) = 0;
    virtual int32_t GroupNameCounter() = 0;
    virtual void SetGroupNameCounter(int32_t value) = 0;
};

// The view of a window, null for a null window.
inline TCVDocumentViewAccess* GetDocumentViewer(TCVDocumentWindowAccess* window)
{
    return window ? window->DocumentViewer() : nullptr;
}

// The active document window. The main window installs the hook when it
// starts; until then there is no active document window.
extern std::function<TCVDocumentWindowAccess*()> ActiveDocumentFormHook;
TCVDocumentWindowAccess* GetActiveDocumentAccess();
