#pragma once

// The clone-source cross: a small inverting cross drawn on the document view
// where a clone stroke takes its pixels from. The cross is an overlay of the
// view: drawing it again at the same place takes it away, as the inverting
// pen of the original cursor does. With AvoidTip set the cross is not drawn
// where its box would lie under the brush tip at the pointer.

#include <QPoint>
#include <QRect>

#include <climits>
#include <cstdint>

class TCVDocumentWindow;
class TCVStampCrossOverlay;
class TFGERotableImageViewer;

class TCVStampToolCursorManager
{
public:
    TCVStampToolCursorManager();
    ~TCVStampToolCursorManager();
    TCVStampToolCursorManager(const TCVStampToolCursorManager&) = delete;
    TCVStampToolCursorManager& operator=(const TCVStampToolCursorManager&) = delete;

    // Shows the cross at an image point of the window (the clone source).
    void Show(TCVDocumentWindow* window, int32_t x, int32_t y);
    // Takes the cross away when the window shows it.
    void Hide(TCVDocumentWindow* window);
    // Draws the cross at an image point; false when it would lie under the
    // brush tip (AvoidTip) and nothing was drawn.
    bool DrawCross(TCVDocumentWindow* window, int32_t x, int32_t y);
    // The brush tip's rectangle at the view scale with its centre at (x, y).
    static QRect TipRect(TFGERotableImageViewer* view, int32_t x, int32_t y);
    void Reset();

    bool AvoidTip() const { return FAvoidTip; }
    void SetAvoidTip(bool value) { FAvoidTip = value; }
    TCVDocumentWindow* Window() const { return FWindow; }
    bool Shown() const { return FShown; }
    QPoint Position() const { return FPosition; }
    // The view point the cross is drawn at while shown.
    QPoint ViewPoint() const { return FViewPoint; }

private:
    friend class TCVStampCrossOverlay;
    void TakeWindow(TCVDocumentWindow* window);
    void Repaint(const QPoint& viewPoint);

    TCVDocumentWindow* FWindow = nullptr;
    bool FShown = false;
    QPoint FPosition {INT_MAX, INT_MAX};
    bool FAvoidTip = false;
    QPoint FViewPoint;
    TCVStampCrossOverlay* FOverlay = nullptr;
};
