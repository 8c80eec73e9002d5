#pragma once

// The text tool: a click on empty canvas inserts a new text layer at the
// point, a click on a visible text layer opens it; typed keys change the
// layer's lines, which are rendered again at once, and a blinking caret
// shows the insertion point. The edit ends with a commit (apply button,
// switching documents, Yes on closing) or a cancel (cancel button, Esc, No
// on closing).

#include "engine/FGE_Overlays.h"
#include "engine/FGE_Types.h"
#include "tools/GenericTool.h"

#include <QLine>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <memory>

class QTimer;
class TCVLayer;
class TCVTextLayer;
class TCVTextToolEvent;
class TThreadPersistent;

inline constexpr TCursor crTextTool1 = 9972; // "TEXTTOOL1"
inline constexpr TCursor crTextTool2 = 9973; // "TEXTTOOL2"

// The caret line drawn inverted over the view.
class TCVTextCaretOverlay : public TFGECustomOverlay
{
public:
    static TFGECustomOverlay* Create(TFGEOverlayCollection* collection);
    const char* ClassName() const override { return "TCVTextCaretOverlay"; }
    TFGEOverlayClass OverlayClass() const override { return &TCVTextCaretOverlay::Create; }
    void DrawOnScreen(TFGECustomImage* Viewer, QPainter& Canvas, const TFGERect& Rect) override;

    QLine Caret;
    bool Shown = false;

protected:
    TCVTextCaretOverlay() = default;
    friend class TFGECustomOverlay;
};

// The caret position (0-based line and character) for a point at (dx, dy)
// from the text layer's top-left; (0, 0) without a renderer.
void PlaceTextCaret(TCVTextLayer* layer, double dx, double dy, int32_t& line, int32_t& column);
// Whether a key press character is typed into the text.
bool IsTextCharacter(QChar c);

class TCVTextTool : public TCVGenericTool
{
public:
    TCVTextTool();
    ~TCVTextTool() override;

    void MouseDown(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseMove(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseUp(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void KeyDown(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet shift) override;
    void KeyPress(TCVDocumentWindow* window, QChar& key) override;
    void CloseQuery(TCVDocumentWindow* window, bool& canClose) override;
    void DocumentChanged(TCVDocumentWindow* oldWindow, TCVDocumentWindow* newWindow) override;
    TCursor GetCursor() override;
    bool CanAct() override { return true; }
    void ResetSettings() override;
    void SaveSettings(TGenericXMLParserUTF8& writer) override;
    void LoadSettings(TGenericXMLParserUTF8& reader) override;

    // Ends the edit on the window (the active one when nil).
    void FinishEditing(bool cancel, TCVDocumentWindow* window = nullptr);
    // Puts the tool's font, size, style, anti-aliasing and colour into the
    // active text layer; while events play back the played event instead.
    void ApplyFormat(bool recordUndo, const TCVTextToolEvent* playbackEvent = nullptr);
    // Replays a recorded text edit at the image point with the event's text.
    void ReplayClick(int32_t x, int32_t y, const TCVTextToolEvent* event);
    // The lowest visible text layer whose bounds hold the image point
    // (index, or -1), placing the caret when asked.
    int32_t HitTest(TCVDocumentWindow* window, int32_t x, int32_t y, bool placeCaret);
    // One blink: draws or removes the caret.
    void ToggleCaret();

    // Settings.
    QString FontName = QStringLiteral("Tahoma");
    uint8_t Style = 0;
    int32_t Size = 24;
    bool AntiAlias = true;
    // Red in the low byte.
    uint32_t Color = 0;

    bool Editing() const { return FEditing; }
    bool EditingExisting() const { return FEditingExisting; }
    int32_t LayerIndex() const { return FLayerIndex; }
    int32_t CaretLine() const { return FCaretLine; }
    int32_t CaretColumn() const { return FCaretColumn; }
    bool CaretShown() const { return FCaretShown; }
    QTimer* CaretTimer() const { return FCaretTimer.get(); }
    TCVTextToolEvent* TextEvent() const { return FTextEvent.get(); }

private:
    TCVTextLayer* ActiveTextLayer(TCVDocumentWindow* window) const;
    bool KeysReachLayer(TCVDocumentWindow* window) const;
    void LockInterface(TCVDocumentWindow* window, bool lock);
    void ApplySettingsTo(TCVTextLayer* layer) const;
    void TextChanged(TCVTextLayer* layer);
    void RemoveCaret();
    void RefreshLayerRect(TCVDocumentWindow* window, TCVTextLayer* layer);
    void RefreshCaretLine(TCVDocumentWindow* window, TCVTextLayer* layer);
    double LineTop(TCVTextLayer* layer, int32_t line) const;
    void DropCaretOverlay();

    bool FEditing = false;
    bool FEditingExisting = false;
    int32_t FLayerIndex = -1;
    int32_t FPreviousActiveIndex = -1;
    QPoint FClickPoint;
    int32_t FCaretLine = 0;
    int32_t FCaretColumn = 0;
    bool FCaretShown = false;
    int32_t FBusyCounter = 0;
    bool FSelectionHeld = false;
    TThreadPersistent* FHeldSelection = nullptr;
    bool FSavedShortcuts = true;
    bool FRightButton = false;
    TCVDocumentWindow* FWindow = nullptr;
    TCVTextCaretOverlay* FCaretOverlay = nullptr;
    std::unique_ptr<QTimer> FCaretTimer;
    std::unique_ptr<TCVTextToolEvent> FTextEvent;
};

void RegisterTextTool();
