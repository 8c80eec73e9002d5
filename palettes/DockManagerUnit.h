#pragma once

// The docks of the main window: the base every dock builds on, the tool bar
// dock along the top that holds the tool options, and the dock site that
// lays the docks' panels out around the main window's work area.

#include "palettes/PaletteManagerUnit.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <vector>

class TCVCustomizePanel;
class TCVFrameDragTracker;

// The main window's client area: panels aligned to its top, left and right
// edges (in the order they were added, each taking its edge of what the
// earlier ones left) and the work area in the rest.
class TCVDockSite : public QWidget
{
    Q_OBJECT

public:
    enum TAlign : uint8_t { alTop, alLeft, alRight };

    explicit TCVDockSite(QWidget* parent = nullptr);

    QWidget* Client() const { return m_Client; }
    // The site takes the client as its child.
    void SetClient(QWidget* client);
    // The panel keeps its height (top) or width (left, right); the site gives
    // it the rest of its bounds.
    void AddPanel(QWidget* panel, TAlign align);
    void Relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TEntry
    {
        QPointer<QWidget> Panel;
        TAlign Align;
    };
    std::vector<TEntry> m_Panels;
    QPointer<QWidget> m_Client;
    bool m_Laying = false;
};

// What every dock has: a name, a zone, the side it takes space from, its
// frames in order, and its visible and enabled flags.
class TCVCustomPaletteDock : public TCVPaletteDockAccess
{
public:
    TCVCustomPaletteDock(TCVPaletteManager* manager, TCVDockSite* site);
    ~TCVCustomPaletteDock() override;
    TCVCustomPaletteDock(const TCVCustomPaletteDock&) = delete;
    TCVCustomPaletteDock& operator=(const TCVCustomPaletteDock&) = delete;

    TCVPaletteManager* Manager() const { return m_Manager; }
    TCVDockSite* Site() const { return m_Site; }
    const QRect& Zone() const { return m_Zone; }
    virtual void SetZone(const QRect& rect);
    int32_t Edge() const override { return m_Edge; }
    const std::vector<TCVCustomPaletteFrame*>& Frames() const { return m_Frames; }
    int32_t FrameCount() const { return static_cast<int32_t>(m_Frames.size()); }
    bool Visible() const { return m_Visible; }
    virtual void SetVisible(bool value);
    bool Enabled() const { return m_Enabled; }
    virtual void SetEnabled(bool value);
    // Set while the dock reads a layout: panels made then start hidden.
    bool Loading() const { return m_Loading; }
    void SetLoading(bool value) { m_Loading = value; }

    virtual bool CanAccept(TCVCustomPaletteFrame* frame);
    // When the dock accepts the frame: out of every floating window (freeing
    // the ones left empty), appended, placed.
    void AddFrame(TCVCustomPaletteFrame* frame) override;
    // When the frame is in the list (by reference): detached and deleted.
    void RemoveFrame(TCVCustomPaletteFrame* frame) override;
    // From the last frame to the first: detached and deleted.
    void Clear() override;

    // TCVPaletteDockAccess
    QString DockName() const override { return m_Name; }
    bool DockVisible() const override { return m_Visible; }
    void SetDockVisible(bool value) override { SetVisible(value); }
    bool DockEnabled() const override { return m_Enabled; }
    void SetDockEnabled(bool value) override { SetEnabled(value); }
    bool HoldsFrame(const TCVCustomPaletteFrame* frame) const override;
    bool IsFrameVisible(const TCVCustomPaletteFrame* frame) const override;
    void SetFrameVisible(TCVCustomPaletteFrame* frame, bool visible) override;
    void ShowPending() override {}
    void RefreshCaptions() override {}
    bool IsDockPanel(const QWidget*) const override { return false; }
    void ResizeDockedFrame(TCVCustomPaletteFrame*) override {}
    void GetFrameSizeLimits(TCVCustomPaletteFrame*, int32_t&, int32_t&, int32_t&, int32_t&) override {}
    QSize GetSize() const override { return {}; }
    // "Count", "Visible", then each frame's "Item", size and own state.
    void SaveLayout(const QString& section, const QString& prefix, TCVCustomPalettePresetStore& store) override;
    void LoadLayout(const QString& section, const QString& prefix, TCVCustomPalettePresetStore& store) override;

protected:
    // The last frame of the list was appended.
    virtual void FrameAdded();
    virtual void FrameRemoved(int32_t index);
    // Shows a panel made hidden while loading (Tag 1).
    static void ShowPendingPanel(QWidget* panel);

    TCVPaletteManager* m_Manager;
    TCVDockSite* m_Site;
    QString m_Name = QStringLiteral("Custom");
    QRect m_Zone;
    int32_t m_Edge = 0;
    std::vector<TCVCustomPaletteFrame*> m_Frames;
    bool m_Visible = true;
    bool m_Enabled = true;
    bool m_Loading = false;
};

// The grip at the left end of the tool bar: a raised edge on either side.
class TCVToolbarDragButton : public QWidget
{
    Q_OBJECT

public:
    explicit TCVToolbarDragButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The bar along the top of the main window that holds the tool options.
class TCVToolBarPaletteDock : public TCVCustomPaletteDock
{
public:
    TCVToolBarPaletteDock(TCVPaletteManager* manager, TCVDockSite* site);
    ~TCVToolBarPaletteDock() override;

    TCVCustomizePanel* Panel() const { return m_Panel; }
    TCVToolbarDragButton* Grip() const { return m_Grip; }

    // Only the tool options, and only while the bar is empty.
    bool CanAccept(TCVCustomPaletteFrame* frame) override;
    // Whether the point lies in the zone at the main window's client origin.
    bool HitTest(const QWidget* window, int32_t x, int32_t y) override;
    void SetVisible(bool value) override;
    void SetEnabled(bool value) override;
    QSize GetSize() const override;
    void Clear() override;
    void ShowPending() override;
    bool AnswersFrameDrag(const QWidget* widget, bool& accept) const override;

    // The grip's start-drag and end-drag.
    void GripStartDrag();
    void GripEndDrag(QObject* sender, QWidget* target, int32_t x, int32_t y);

protected:
    void FrameAdded() override;
    // The tool options float in a new window at the mouse cursor.
    void FrameRemoved(int32_t index) override;

private:
    void FreeBar();

    TCVToolbarDragButton* m_Grip = nullptr;
    TCVCustomizePanel* m_Panel = nullptr;
};
