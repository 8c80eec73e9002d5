#pragma once
// One step of the undo history: the item with its facets, each facet keeping
// one kind of document state as it was before the step's command changed it.
// A command fills only the facets of what it touches; the others stay empty.

#include "engine/FGE_Transformation.h"
#include "engine/FGE_Types.h"

#include <array>
#include <cstdint>
#include <memory>

class TCVDocumentViewAccess;
class TCVDocumentWindowAccess;
class TCVUndoRedoItem;

// The direction of an apply.
enum TCVUndoDirection : int32_t {
    udStepBack = 0,       // the item of a history step, moving back
    udRestoreNewest = 1,  // the latest-state item, restoring the newest state
    // Before an item steps back, each of its facets saves what it is about
    // to overwrite into the latest-state item and writes nothing: every
    // value is saved as the document shows it before any facet of the item
    // changes it (a layer the item recreates is not there yet, a text layer
    // another facet turns back into text is still pixels).
    udSaveLatest = -1
};

// A mode is a set of directions: bit 0 stepping back, bit 1 restoring the
// newest state.
inline constexpr uint8_t kUndoModeStepBack = 1;
inline constexpr uint8_t kUndoModeRestoreNewest = 2;
inline constexpr uint8_t kUndoModeBoth = 3;

constexpr bool DirectionInMode(uint8_t mode, int32_t direction)
{
    return direction >= 0 && direction < 8 && ((mode >> direction) & 1) != 0;
}

// The facets of an item in their order.
enum TCVUndoFacetKind : int32_t {
    ufImageProperties,
    ufLayerPosition,
    ufActiveLayer,
    ufLayerProperties,
    ufBitmapLayerProperties,
    ufLayerCreation,
    ufBitmapLayerData,
    ufGroupLayerProperties,
    ufLayerDeletion,
    ufActiveSelection,
    ufSelectionProperties,
    ufSelectionData,
    ufSelectionCreation,
    ufFGESelectionCreation,
    ufFGESelectionDeletion,
    ufFGESelectionSnapshot,
    ufSelectionDeletion,
    ufFGESelectionData,
    ufGuideData,
    ufGuideCreation,
    ufGuideClear,
    ufGuideSnapshot,
    ufImageSnapshot,
    ufTextLayerProperties,
    kUndoFacetCount
};
static_assert(kUndoFacetCount == 24);

// Changed rectangles (right and bottom exclusive) are empty when left >= right
// or top >= bottom. The union ignores an empty side.
constexpr bool IsEmptyUndoRect(const TFGERect& r) { return r.Left >= r.Right || r.Top >= r.Bottom; }
TFGERect UnionUndoRect(const TFGERect& a, const TFGERect& b);
// Toward zero, saturated to the int32 range.
int32_t TruncUndoSide(float v);
// Each side to the nearest integer (ties to even).
TFGERect RoundUndoRect(const TFGEFloatRect& r);
// (0, 0, width, height) of the view's document; empty without one.
TFGERect DocumentUndoRect(TCVDocumentViewAccess* view);

// The base of every facet.
class TCVUndoRedoGenericData {
public:
    explicit TCVUndoRedoGenericData(TCVUndoRedoItem* owner) : FOwner(owner) {}
    virtual ~TCVUndoRedoGenericData() = default;

    TCVUndoRedoGenericData(const TCVUndoRedoGenericData&) = delete;
    TCVUndoRedoGenericData& operator=(const TCVUndoRedoGenericData&) = delete;

    TCVUndoRedoItem* Owner() const { return FOwner; }

    // Drops everything the facet holds; a mode stays as it is.
    virtual void Clear() {}
    // Writes the stored state back into the window's document. With a
    // latest-state item, the current value of whatever is overwritten is
    // saved into it first (once per key), whatever the mode.
    virtual void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction)
    {
        (void)window;
        (void)latest;
        (void)direction;
    }
    virtual bool HasData() const { return false; }

    // Unites a non-empty rectangle into the owner's changed rectangle and,
    // with the flag, marks the owner's pixels changed.
    void AddChangedRect(const TFGERect& rect, bool pixelsChanged);

private:
    TCVUndoRedoItem* FOwner;
};

// A facet with a mode: it writes back only when the direction is in the mode.
// The mode is 3 when the facet is made and only recording code changes it.
class TCVUndoRedoModalData : public TCVUndoRedoGenericData {
public:
    using TCVUndoRedoGenericData::TCVUndoRedoGenericData;

    uint8_t Mode() const { return FMode; }
    void SetMode(uint8_t mode) { FMode = mode; }
    bool WritesBack(int32_t direction) const { return DirectionInMode(FMode, direction); }

private:
    uint8_t FMode = kUndoModeBoth;
};

class TCVUndoRedoItem {
public:
    // Makes every facet, each empty with its default mode.
    TCVUndoRedoItem();
    virtual ~TCVUndoRedoItem();

    TCVUndoRedoItem(const TCVUndoRedoItem&) = delete;
    TCVUndoRedoItem& operator=(const TCVUndoRedoItem&) = delete;

    // Clears every facet.
    void Clear();
    // Applies the facets that hold data in the fixed order of the protocol;
    // the changed rectangle and the pixels-changed byte start empty. With a
    // latest-state item every facet first saves into it (udSaveLatest).
    void Apply(TCVDocumentWindowAccess* window, TCVUndoRedoItem* latest, int32_t direction);

    TCVUndoRedoGenericData* Facet(TCVUndoFacetKind kind) const;
    template <typename T>
    T* Facet() const
    {
        return static_cast<T*>(Facet(T::Kind));
    }

    const TFGERect& ChangedRect() const { return FChangedRect; }
    uint8_t PixelsChanged() const { return FPixelsChanged; }

private:
    friend class TCVUndoRedoGenericData;

    std::array<std::unique_ptr<TCVUndoRedoGenericData>, kUndoFacetCount> FFacets;
    TFGERect FChangedRect;
    uint8_t FPixelsChanged = 0;
};
