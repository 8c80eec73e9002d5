#pragma once

// The side docks of the main window. A side dock is a panel along the left
// or right edge divided into slices (columns); a slice holds items one below
// the other; an item shows one to three frames as the tabs of a tab strip.

#include "palettes/DockManagerUnit.h"

#include "CVControls/CVTabSet2.h"

#include <QFrame>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <vector>

class TCVPaletteDock;
class TCVPaletteDockSlice;

// The dock's panel on the main window (grey, double buffered, no border).
class TCVPaletteDockPanel : public QFrame
{
    Q_OBJECT

public:
    TCVPaletteDockPanel(TCVPaletteDock* dock, QWidget* parent);

    TCVPaletteDock* Dock() const { return m_Dock; }
    // Off while the dock changes sizes: the frames' size-limit handlers do
    // nothing then.
    bool LayoutFlag() const { return m_LayoutFlag; }
    void SetLayoutFlag(bool value) { m_LayoutFlag = value; }

protected:
    // A panel that changes its height (the main window sized, the panel
    // shown) lays its items out again, so that resizable palettes fit it.
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void LayOutItems();

    TCVPaletteDock* m_Dock;
    bool m_LayoutFlag = true;
};

// One item of a slice: its frames as the tabs of a tab strip, the active one
// below the strip.
class TCVPaletteDockSliceItem
{
public:
    explicit TCVPaletteDockSliceItem(TCVPaletteDockSlice* slice);
    ~TCVPaletteDockSliceItem();
    TCVPaletteDockSliceItem(const TCVPaletteDockSliceItem&) = delete;
    TCVPaletteDockSliceItem& operator=(const TCVPaletteDockSliceItem&) = delete;

    TCVPaletteDockSlice* Slice() const { return m_Slice; }
    const std::vector<TCVCustomPaletteFrame*>& Frames() const { return m_Frames; }
    int32_t FrameCount() const { return static_cast<int32_t>(m_Frames.size()); }
    bool HoldsFrame(const TCVCustomPaletteFrame* frame) const;
    TCVTabSet2* TabSet() const { return m_TabSet.data(); }
    int32_t X() const { return m_X; }
    bool Visible() const { return m_Visible; }

    // The only frame, or the one at the strip's selected tab.
    TCVCustomPaletteFrame* ActiveFrame() const;
    // Strip height + active frame height (0 without them).
    int32_t ItemHeight() const;
    // From the strip's top-left corner, as large as the active frame (panel
    // coordinates); empty without frames.
    QRect ItemRect() const;
    QRect ScreenRect() const;
    // The widest frame's width.
    int32_t WidestFrame() const;

    void AddFrame(TCVCustomPaletteFrame* frame);
    void RemoveFrame(TCVCustomPaletteFrame* frame);
    void SetTop(int32_t y);
    void SetX(int32_t x);
    void SetVisible(bool value);
    int32_t ActiveIndex() const;
    void SetActiveIndex(int32_t index);
    void RefreshCaptions();

    // The strip's events.
    void TabChanged(int32_t oldIndex, int32_t newIndex);
    // Whether a press at the point (strip coordinates) begins a drag.
    bool TabMouseDown(const QPoint& point) const;
    void TabStartDrag();
    void TabEndDrag(QObject* sender, QWidget* target, int32_t x, int32_t y);

private:
    void CreateTabSet(TCVCustomPaletteFrame* frame);
    void ShowActive(TCVCustomPaletteFrame* frame);
    // The frame leaves its dock (or this item when it has no slice).
    void TakeOut(TCVCustomPaletteFrame* frame);

    TCVPaletteDockSlice* m_Slice;
    std::vector<TCVCustomPaletteFrame*> m_Frames;
    QPointer<TCVTabSet2> m_TabSet;
    bool m_Updating = true;
    int32_t m_X = 0;
    bool m_Visible = true;
};

// A column of a side dock.
class TCVPaletteDockSlice
{
public:
    explicit TCVPaletteDockSlice(TCVPaletteDock* dock);
    ~TCVPaletteDockSlice();
    TCVPaletteDockSlice(const TCVPaletteDockSlice&) = delete;
    TCVPaletteDockSlice& operator=(const TCVPaletteDockSlice&) = delete;

    TCVPaletteDock* Dock() const { return m_Dock; }
    int32_t Position() const { return m_Position; }
    // 0 empty, 1 general, 2 tool palette (set by the first frame).
    int32_t Kind() const { return m_Kind; }
    int32_t ItemCount() const { return static_cast<int32_t>(m_Items.size()); }
    TCVPaletteDockSliceItem* Item(int32_t index) const { return m_Items.at(static_cast<size_t>(index)).get(); }
    int32_t IndexOfItem(const TCVPaletteDockSliceItem* item) const;

    // The largest (widest frame + 2) over the visible items, 0 when none.
    int32_t Width() const;
    // 2 + the sum of (item height + 2) over the visible items.
    int32_t Height() const;
    // Visible when it has no items or a visible one.
    bool IsVisible() const;
    // Kind 0 takes any frame, kind 1 any but the tools, kind 2 only the tools.
    bool AcceptsFrame(const TCVCustomPaletteFrame* frame) const;

    void AddFrameAtPoint(const QPoint& global, TCVCustomPaletteFrame* frame);
    void AddFrameAtItem(int32_t index, TCVCustomPaletteFrame* frame);
    // Appends the frame to the dock's frames and puts it into a new item.
    void AddFrameNewItem(TCVCustomPaletteFrame* frame);
    TCVPaletteDockSliceItem* ItemAtPoint(const QPoint& global) const;
    bool ContainsPoint(const QPoint& global) const;
    void SetPosition(int32_t position);
    void LayoutItems();
    // Takes the frame out of its items, then deletes the items left empty.
    void RemoveFrame(TCVCustomPaletteFrame* frame);
    TCVPaletteDockSliceItem* ItemOfFrame(const TCVCustomPaletteFrame* frame) const;

private:
    void AddToItem(TCVPaletteDockSliceItem* item, TCVCustomPaletteFrame* frame);
    TCVPaletteDockSliceItem* NewItem();

    TCVPaletteDock* m_Dock;
    int32_t m_Position = -1;
    std::vector<std::unique_ptr<TCVPaletteDockSliceItem>> m_Items;
    int32_t m_Kind = 0;
};

class TCVPaletteDock : public TCVCustomPaletteDock
{
public:
    // side: 0 left, 1 right.
    TCVPaletteDock(TCVPaletteManager* manager, TCVDockSite* site, int32_t side);
    ~TCVPaletteDock() override;

    int32_t Side() const { return m_Side; }
    TCVPaletteDockPanel* Panel() const { return m_Panel; }
    int32_t SliceCount() const { return static_cast<int32_t>(m_Slices.size()); }
    TCVPaletteDockSlice* Slice(int32_t index) const { return m_Slices.at(static_cast<size_t>(index)).get(); }
    int32_t IndexOfSlice(const TCVPaletteDockSlice* slice) const;
    // Left dock: the widths of the slices before the position; right dock:
    // the widths of the last `position` slices of the list.
    int32_t SliceOffset(int32_t position) const;
    int32_t SlicesWidth() const;
    // The slice whose column contains the screen point, nullptr when none.
    TCVPaletteDockSlice* SliceAtPoint(const QPoint& global) const;
    TCVPaletteDockSliceItem* ItemOfFrame(const TCVCustomPaletteFrame* frame) const;

    // Used by the default arrangement and layouts: no acceptance test, the
    // frame keeps its width; a missing slice or item is appended.
    void AddFrameAt(int32_t sliceIndex, int32_t itemIndex, TCVCustomPaletteFrame* frame);
    void SetActiveTab(int32_t sliceIndex, int32_t itemIndex, int32_t tabIndex);
    void Relayout();
    // Appends the frame to the dock's list (an item placed it).
    void AppendFrame(TCVCustomPaletteFrame* frame) { m_Frames.push_back(frame); }
    // Frees an item or slice now, or once the drop being handled is over.
    void Dispose(std::unique_ptr<TCVPaletteDockSliceItem> item);
    void Dispose(std::unique_ptr<TCVPaletteDockSlice> slice);
    void EnsurePanel();

    bool CanAccept(TCVCustomPaletteFrame* frame) override;
    void SetVisible(bool value) override;
    void SetEnabled(bool value) override;
    void Clear() override;
    void RemoveFrame(TCVCustomPaletteFrame* frame) override;
    bool HitTest(const QWidget* window, int32_t x, int32_t y) override;
    bool IsFrameVisible(const TCVCustomPaletteFrame* frame) const override;
    void SetFrameVisible(TCVCustomPaletteFrame* frame, bool visible) override;
    void ShowPending() override;
    void RefreshCaptions() override;
    bool IsDockPanel(const QWidget* widget) const override;
    bool RefusesFrameAtCursor(const TCVCustomPaletteFrame* frame) override;
    bool AnswersFrameDrag(const QWidget* widget, bool& accept) const override;
    void ResizeDockedFrame(TCVCustomPaletteFrame* frame) override;
    void GetFrameSizeLimits(TCVCustomPaletteFrame* frame, int32_t& minWidth, int32_t& minHeight, int32_t& maxWidth,
                            int32_t& maxHeight) override;
    // "Visible", each frame with its slice and item, each item's active tab
    // and visibility, last "Count".
    void SaveLayout(const QString& section, const QString& prefix, TCVCustomPalettePresetStore& store) override;
    void LoadLayout(const QString& section, const QString& prefix, TCVCustomPalettePresetStore& store) override;

protected:
    void FrameAdded() override;
    void FrameRemoved(int32_t index) override;

private:
    TCVPaletteDockSlice* NewSlice();
    void FlushDisposed();

    std::vector<std::unique_ptr<TCVPaletteDockSlice>> m_Slices;
    int32_t m_Side;
    QPointer<TCVPaletteDockPanel> m_Panel;
    std::vector<std::unique_ptr<TCVPaletteDockSliceItem>> m_DisposedItems;
    std::vector<std::unique_ptr<TCVPaletteDockSlice>> m_DisposedSlices;
    std::unique_ptr<QObject> m_Context;
};
