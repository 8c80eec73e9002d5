#pragma once
// Overlays: what a document view draws over the image without being part of
// it (selection outline, grid, guides, rubber bands, handles). Each view owns
// one collection; every overlay is called twice per repainted area: once into
// the back buffer before it goes to the screen, once on the screen after the
// copy.

#include "engine/FGE_Types.h"

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;
class TFGECustomImage;
class TFGECustomOverlay;
class TFGEOverlayCollection;

// Makes an overlay of one class inside a collection (the virtual constructor).
using TFGEOverlayClass = TFGECustomOverlay* (*)(TFGEOverlayCollection* collection);

class TFGEOverlayCollection {
public:
    explicit TFGEOverlayCollection(TFGECustomImage* owner = nullptr);
    virtual ~TFGEOverlayCollection();

    TFGEOverlayCollection(const TFGEOverlayCollection&) = delete;
    TFGEOverlayCollection& operator=(const TFGEOverlayCollection&) = delete;

    // A new overlay of the class, drawn last (over the others).
    TFGECustomOverlay* Add(TFGEOverlayClass overlayClass);
    template <typename T>
    T* Add()
    {
        return static_cast<T*>(Add(&T::Create));
    }

    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    int32_t Count() const { return GetCount(); }
    TFGECustomOverlay* GetItem(int32_t index) const { return FItems.at(static_cast<size_t>(index)); }
    TFGECustomOverlay* operator[](int32_t index) const { return GetItem(index); }
    const std::vector<TFGECustomOverlay*>& Items() const { return FItems; }
    // Frees every overlay, last first.
    void Clear();
    // Replaces the overlays by new ones of the source's classes, each assigned
    // from its source overlay.
    void Assign(const TFGEOverlayCollection* source);

    // A plain counter: the collection sends no change notification.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate()
    {
        if (FUpdateCount > 0)
            --FUpdateCount;
    }
    int32_t UpdateCount() const { return FUpdateCount; }

    TFGECustomImage* Owner() const { return FOwner; }

    // The two drawing passes of a view, every overlay in list order.
    void DrawOnBuffer(TFGECustomImage* Viewer, const TFGERect& Rect);
    void DrawOnScreen(TFGECustomImage* Viewer, QPainter& Canvas, const TFGERect& Rect);

private:
    friend class TFGECustomOverlay;
    void InsertOverlay(TFGECustomOverlay* overlay);
    void RemoveOverlay(TFGECustomOverlay* overlay);

    std::vector<TFGECustomOverlay*> FItems;
    int32_t FUpdateCount = 0;
    TFGECustomImage* FOwner = nullptr;
};

class TFGECustomOverlay {
public:
    static TFGECustomOverlay* Create(TFGEOverlayCollection* collection);
    virtual ~TFGECustomOverlay();

    TFGECustomOverlay(const TFGECustomOverlay&) = delete;
    TFGECustomOverlay& operator=(const TFGECustomOverlay&) = delete;

    virtual const char* ClassName() const { return "TFGECustomOverlay"; }
    // The factory of this overlay's class.
    virtual TFGEOverlayClass OverlayClass() const { return &TFGECustomOverlay::Create; }
    // The base takes nothing: it raises the conversion error.
    virtual void Assign(const TFGECustomOverlay* source);

    // Draws into the viewer's back buffer; Rect is the control rectangle
    // being rendered.
    virtual void DrawOnBuffer(TFGECustomImage* Viewer, const TFGERect& Rect);
    // Draws on the control after Rect of the back buffer went to the screen
    // (for drawing that animates on its own). Canvas is the control's painter,
    // in control (device) pixels.
    virtual void DrawOnScreen(TFGECustomImage* Viewer, QPainter& Canvas, const TFGERect& Rect);
    // Moves the overlay within its collection, clamped to the list.
    virtual void SetIndex(int32_t NewIndex);

    TFGEOverlayCollection* Collection() const { return FCollection; }
    // Leaves the old collection and joins the new one, each inside that
    // collection's update bracket.
    void SetCollection(TFGEOverlayCollection* collection);
    // Position in the collection, -1 without one.
    int32_t GetIndex() const;
    int32_t Index() const { return GetIndex(); }
    bool Visible() const { return FVisible; }
    void SetVisible(bool value) { FVisible = value; }

    // Fired at the start of destruction, before the overlay leaves its collection.
    std::function<void(TFGECustomOverlay* sender)> OnDestroy;

protected:
    TFGECustomOverlay() = default;
    // Joins a collection once the object is complete (the factories' tail).
    template <typename T>
    static TFGECustomOverlay* Construct(TFGEOverlayCollection* collection)
    {
        T* overlay = new T;
        overlay->SetCollection(collection);
        return overlay;
    }
    // Fires OnDestroy and leaves the collection, once. Destructors of overlay
    // classes that own members call it first, so that handlers still see the
    // whole overlay.
    void BeginDestruction();

private:
    TFGEOverlayCollection* FCollection = nullptr;
    bool FVisible = true;
    bool FDestroying = false;
};
