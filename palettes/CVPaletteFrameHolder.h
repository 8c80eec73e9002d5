#pragma once

// Palette windows that show palette frames: one frame at a time, sized to the
// window (or the window to it). The tabbed window shows up to three frames as
// tabs; the tool palette's and the tool options' windows hold one frame each.

#include "palettes/CVPaletteForm.h"

#include <QString>

#include <cstdint>
#include <vector>

class TCVCustomPaletteFrame;
class TCVTabSet2;

class TCVCustomPaletteFrameHolder : public TCVPaletteForm
{
    Q_OBJECT

public:
    explicit TCVCustomPaletteFrameHolder(QWidget* owner = nullptr);
    // The frames belong to the palette manager: they leave the window alive.
    ~TCVCustomPaletteFrameHolder() override;

    // Appends the frame (not activated: callers call ActivateFrame). A window
    // whose Tag is 1 clears it and shows itself when Shown is true.
    void AddFrame(TCVCustomPaletteFrame* frame);
    // Removes the first frame with the frame's PaletteID (exact comparison),
    // then hides the window when it is left empty, else activates the frame
    // before the active one (or the first).
    void RemoveFrame(TCVCustomPaletteFrame* frame);
    // Index of the first frame with the frame's PaletteID (exact), -1 when none.
    int32_t IndexOfFrame(const TCVCustomPaletteFrame* frame) const;
    // Sizing from the bottom-right corner, for a resizable active frame.
    void StartSizing();

    int32_t FrameCount() const { return static_cast<int32_t>(m_Frames.size()); }
    TCVCustomPaletteFrame* Frame(int32_t index) const { return m_Frames.at(static_cast<size_t>(index)); }
    int32_t ActiveIndex() const { return m_ActiveIndex; }
    TCVCustomPaletteFrame* ActiveFrame() const { return m_ActiveFrame; }
    bool AcceptsFrames() const { return m_AcceptsFrames; }
    void SetAcceptsFrames(bool value) { m_AcceptsFrames = value; }
    // 0 base, 1 tabbed, 2 tool palette, 3 tool options.
    int32_t HolderKind() const { return m_HolderKind; }
    // 1: show the window as soon as its first frame arrives.
    int32_t Tag() const { return m_Tag; }
    void SetTag(int32_t tag) { m_Tag = tag; }
    bool LimitsFlag() const { return m_LimitsFlag; }
    bool SizeSync() const { return m_SizeSync; }

    void SetPaletteEnabled(bool value) override;

    // The drag-over handler the window gives its frames; the base refuses.
    virtual void DragOver(QObject* sender, QObject* source, int32_t x, int32_t y, bool& accept);
    // Shows the frame at the index (clamped) and sizes the window to fit it.
    virtual void ActivateFrame(int32_t index);
    // The frames' captions changed; nothing in the base.
    virtual void RefreshCaptions();

protected:
    virtual void FrameAdded();
    virtual void FrameRemoving(int32_t index);
    virtual void Resized();
    // Fires the active frame's OnActivate with the window as sender.
    void Activate() override;
    void ConstrainedResize(int32_t& minWidth, int32_t& minHeight, int32_t& maxWidth, int32_t& maxHeight) override;
    void ResizeHandler() override;

    // Takes the active frame off the window; its height, -1 without one.
    int32_t DetachActiveFrame();
    // Makes the frame at the index active at the point, with the window as parent.
    void PlaceActiveFrame(int32_t index, const QPoint& at);
    void FitClientToFrame();

    int32_t m_ActiveIndex = 0;
    std::vector<TCVCustomPaletteFrame*> m_Frames;
    TCVCustomPaletteFrame* m_ActiveFrame = nullptr;
    bool m_LimitsFlag = true;
    bool m_SizeSync = true;
    bool m_AcceptsFrames = true;
    int32_t m_HolderKind = 0;
    int32_t m_Tag = 0;
};

// The tabbed palette window: a tab strip under the caption, one tab a frame.
class TCVPaletteFrameHolder : public TCVCustomPaletteFrameHolder
{
    Q_OBJECT

public:
    explicit TCVPaletteFrameHolder(QWidget* owner = nullptr);

    TCVTabSet2* TabSet() const { return m_TabSet; }
    // Set after a press on the tab strip and when a second or third frame
    // arrives: the next activation keeps the window's height.
    bool KeepHeight() const { return m_KeepHeight; }

    void SetPaletteEnabled(bool value) override;
    void ActivateFrame(int32_t index) override;
    void RefreshCaptions() override;

protected:
    void FrameAdded() override;
    void FrameRemoving(int32_t index) override;
    void Resized() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TabChanged(int32_t oldIndex, int32_t newIndex);

    TCVTabSet2* m_TabSet = nullptr;
    bool m_KeepHeight = false;
    bool m_Activating = false;
};

class TCVToolPaletteHolder : public TCVCustomPaletteFrameHolder
{
    Q_OBJECT

public:
    explicit TCVToolPaletteHolder(QWidget* owner = nullptr);
};

// The tool options' window, with its caption as a strip on the left.
class TCVPropertiesPaletteHolder : public TCVCustomPaletteFrameHolder
{
    Q_OBJECT

public:
    explicit TCVPropertiesPaletteHolder(QWidget* owner = nullptr);
};
