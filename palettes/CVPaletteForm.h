#pragma once

// The borderless floating palette window: it draws its own frame, caption
// strip and size grip, moves by its caption (telling its owner as it goes)
// and only hides when closed. The window stays above its owner, the main
// window, as a tool window.

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>

enum TCVPaletteMoveStatus : uint8_t { msBegin, msMoving, msEnd };

using TCVPaletteMoveEvent = std::function<void(QObject* sender, TCVPaletteMoveStatus status)>;

class TCVCustomPaletteForm : public QWidget
{
    Q_OBJECT

public:
    // owner: the main window (nullptr for a free window).
    explicit TCVCustomPaletteForm(QWidget* owner = nullptr);
    ~TCVCustomPaletteForm() override;

    bool ShowSizeGrip() const { return m_ShowSizeGrip; }
    void SetShowSizeGrip(bool value);
    // Whether the window is meant to be visible (stored in layouts as
    // "Visible"); it survives while the window is hidden by other means.
    bool Shown() const { return m_Shown; }
    // Shown := value, then the visibility.
    void SetShown(bool value);
    // Shows the window when Shown is true.
    void ShowIfShown();
    bool PaletteEnabled() const { return m_PaletteEnabled; }
    // The base only records the value.
    virtual void SetPaletteEnabled(bool value);

    int32_t CaptionSize() const { return m_CaptionSize; }
    int32_t BorderWidth() const { return m_BorderWidth; }
    // Where the contents begin: (3, 18) with the caption along the top,
    // (18, 3) with the caption as a strip on the left.
    QPoint ContentOrigin() const { return m_ContentOrigin; }
    int32_t CaptionOrientation() const { return m_CaptionOrientation; }
    // 0 along the top, 1 on the left.
    void SetCaptionOrientation(int32_t orientation);
    QRect CaptionRect() const;
    // The size grip's box; its right and bottom edges lie outside it.
    QRect SizeGripRect() const;
    bool CaptionMoving() const { return m_CaptionMoving; }
    bool Sizing() const { return m_Sizing; }

    // Sets the window's (client) size within the limits that
    // ConstrainedResize gives, then runs the resize handling when the size
    // changed.
    void SetClientSize(int32_t width, int32_t height);
    // Starts sizing from the bottom-right corner: the window follows the
    // mouse until its button is released.
    void BeginSizing();

    TCVPaletteMoveEvent OnPaletteMove;
    // Run after the window's own handling.
    std::function<void(QObject* sender)> OnActivate;
    std::function<void(QObject* sender, QMouseEvent* event)> OnMouseDown;
    std::function<void(QObject* sender)> OnResize;

protected:
    // The activation: the form manager's hook, then OnActivate.
    virtual void Activate();
    // The size limits of a window size; the base sets none.
    virtual void ConstrainedResize(int32_t& minWidth, int32_t& minHeight, int32_t& maxWidth, int32_t& maxHeight);
    // Runs whenever the size changed; the base calls OnResize and repaints.
    virtual void ResizeHandler();
    void HandleResize();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void PaintFrame(QPainter& painter);
    void PaintCaption(QPainter& painter);
    void PaintSizeGrip(QPainter& painter);
    void FireMove(TCVPaletteMoveStatus status);

    bool m_ShowSizeGrip = true;
    int32_t m_CaptionSize = 15;
    int32_t m_BorderWidth = 3;
    bool m_Shown = true;
    bool m_PaletteEnabled = true;
    QPoint m_ContentOrigin{3, 18};
    int32_t m_CaptionOrientation = 0;
    bool m_CaptionMoving = false;
    bool m_Sizing = false;
    QPoint m_DragStart;
    QPoint m_StartPos;
    QSize m_StartSize;
    QSize m_HandledSize;
};

class TCVPaletteForm : public TCVCustomPaletteForm
{
    Q_OBJECT

public:
    using TCVCustomPaletteForm::TCVCustomPaletteForm;
};
