#pragma once

// The base of every palette panel. A palette frame has no window of its own:
// a floating palette window or a dock shows it. The frame carries its
// identity, its caption, its size limits and whether the user may resize or
// drag it.

#include "CVControls/CVFrame.h"

#include <QString>

#include <cstdint>
#include <functional>

class QMenu;
class QDragMoveEvent;
class TCVCustomPalettePresetStore;

// A drag over a held frame: the holder decides whether it is accepted.
using TCVPaletteDragOverEvent = std::function<void(QObject* sender, QObject* source, int32_t x, int32_t y, bool& accept)>;

class TCVCustomPaletteFrame : public TCVCustomFrame
{
    Q_OBJECT

public:
    explicit TCVCustomPaletteFrame(QWidget* parent = nullptr);
    ~TCVCustomPaletteFrame() override;

    // Called by the creator (or the most derived constructor) once the
    // frame's parts and design values are set: gives the frame the program's
    // UI face, records the design size, applies the screen's pixel density to
    // the font and fires OnCreate (whose exception passes to the caller).
    void AfterConstruction();

    QMenu* PaletteMenu() const { return m_PaletteMenu; }
    void SetPaletteMenu(QMenu* menu) { m_PaletteMenu = menu; }
    // -1 or 0: no limit.
    int32_t PaletteMaxWidth() const { return m_PaletteMaxWidth; }
    void SetPaletteMaxWidth(int32_t value) { m_PaletteMaxWidth = value; }
    int32_t PaletteMaxHeight() const { return m_PaletteMaxHeight; }
    void SetPaletteMaxHeight(int32_t value) { m_PaletteMaxHeight = value; }
    int32_t PaletteMinWidth() const { return m_PaletteMinWidth; }
    void SetPaletteMinWidth(int32_t value) { m_PaletteMinWidth = value; }
    int32_t PaletteMinHeight() const { return m_PaletteMinHeight; }
    void SetPaletteMinHeight(int32_t value) { m_PaletteMinHeight = value; }
    const QString& PaletteID() const { return m_PaletteID; }
    void SetPaletteID(const QString& id) { m_PaletteID = id; }
    bool PaletteResizeable() const { return m_PaletteResizeable; }
    void SetPaletteResizeable(bool value) { m_PaletteResizeable = value; }
    const QString& PaletteCaption() const { return m_PaletteCaption; }
    void SetPaletteCaption(const QString& caption) { m_PaletteCaption = caption; }
    bool PaletteDragable() const { return m_PaletteDragable; }
    void SetPaletteDragable(bool value) { m_PaletteDragable = value; }
    // The size the frame had when its design values were set.
    int32_t DesignWidth() const { return m_DesignWidth; }
    int32_t DesignHeight() const { return m_DesignHeight; }

    // The frame's own state in a layout store, under the container's section
    // and key prefix. Nothing in the base.
    virtual void LoadState(const QString& section, const QString& prefix, TCVCustomPalettePresetStore& store);
    virtual void SaveState(const QString& section, const QString& prefix, TCVCustomPalettePresetStore& store);

    // Fired when the palette window that shows the frame is activated
    // (sender: that window).
    std::function<void(QObject* sender)> OnActivate;
    // Set by the holder that holds the frame.
    TCVPaletteDragOverEvent OnDragOver;
    // Fired when the frame's size changed (and once when a dock places it).
    std::function<void(QObject* sender)> OnResize;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QMenu* m_PaletteMenu = nullptr;
    int32_t m_PaletteMaxWidth = -1;
    int32_t m_PaletteMaxHeight = -1;
    int32_t m_PaletteMinWidth = -1;
    int32_t m_PaletteMinHeight = -1;
    QString m_PaletteID;
    bool m_PaletteResizeable = false;
    QString m_PaletteCaption;
    int32_t m_DesignHeight = 0;
    int32_t m_DesignWidth = 0;
    bool m_PaletteDragable = false;
};

class TCVPaletteFrame : public TCVCustomPaletteFrame
{
    Q_OBJECT

public:
    using TCVCustomPaletteFrame::TCVCustomPaletteFrame;
};

// A font size for a screen of the given pixels per inch: size x 96 / ppi,
// rounded to the nearest integer (a half to the even neighbour); unchanged at
// 96 or for a density that is not positive.
int32_t PaletteFontSizeForDpi(int32_t size, int32_t pixelsPerInch);
