#pragma once

// The brush tool: a press begins a stroke of the brush engine with the
// current brush, every move queues a point with its pressure, the release
// ends it. With Shift held at the press the drag sets the brush size instead;
// in line mode a press, drag and release paint one straight stroke. While the
// pointer hovers over the document the brush outline follows it. The eraser
// and the clone-stamp tools derive from it.

#include "paintcore/PaintCore_Settings.h"
#include "tools/GenericTool.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TCVBrushToolCursorManager;
class TCVBrushToolFigureOverlay;
class TCVPaintCoreWindow;
class TCVStampToolCursorManager;
class TFGERotableImageViewer;

// What the brush tool asks of the brush library. Every member is empty until
// the library is wired in; GetBrushSettings then falls back to the brush
// engine's current brush, and the session keys are neither written nor read.
struct TCVBrushToolLibraryLink
{
    // The library's current brush record; false when it has none.
    std::function<bool(TCVBrushSettings& settings)> GetBrushSettings;
    // The selected category and its remembered variant.
    std::function<int32_t()> CategoryIndex;
    std::function<int32_t()> GetActiveVariantIndex;
    // Folder name of a category; name of a variant of a category.
    std::function<QString(int32_t category)> GetCategoryName;
    std::function<QString(int32_t category, int32_t variant)> GetVariantName;
    // The shown name of a stored name ("!Name!" translated).
    std::function<QString(const QString& name)> GetCategoryDisplayName;
    std::function<QString(const QString& name)> GetVariantDisplayName;
    // -1 when nothing matches (upper-cased comparison).
    std::function<int32_t(const QString& name, bool alsoDisplayName)> IndexOfCategory;
    std::function<int32_t(int32_t category, const QString& name)> IndexOfVariant;
    std::function<void(int32_t category, int32_t variant, bool refreshIcons)> SelectBrush;
};
extern TCVBrushToolLibraryLink BrushToolLibraryLink;

// What the brush tool asks of the program above the tools: the document
// window as the brush engine sees it, the window's change flags and id, and
// the brush palette. Set by the shell.
struct TCVBrushToolShellLink
{
    // The brush engine's view of a document window; nil leaves the stroke
    // without a window (it paints nothing).
    std::function<TCVPaintCoreWindow*(TCVDocumentWindow* window)> PaintCoreWindow;
    std::function<void(TCVDocumentWindow* window, uint8_t bits)> MarkDocumentModified;
    // The window of a document id; nil when there is none.
    std::function<TCVDocumentWindow*(int32_t id)> FindDocumentWindow;
    std::function<int32_t(TCVDocumentWindow* window)> DocumentId;
    // The brush palette's size setter (with its refresh flag) and its
    // restore-variant command; empty while there is no brush palette.
    std::function<void(int32_t size, bool refresh)> SetBrushSize;
    std::function<void()> RestoreBrushVariant;
};
extern TCVBrushToolShellLink BrushToolShellLink;

// The event recording of a stroke's start and the brush of a replayed
// stroke. Empty until the event recording is built: nothing is recorded and
// playback uses the library's brush.
struct TCVBrushToolEventLink
{
    // The event manager records.
    std::function<bool()> Recording;
    // A preset-info event (kind 1 paper, 2 captured tip, 3 gradient, 4 image
    // stamp) with the preset's name, recorded at once.
    std::function<void(uint8_t kind, const QString& name)> RecordPresetInfo;
    // The brush-data event with the stroke's brush, recorded at once.
    std::function<void(const TCVBrushSettings& settings)> RecordBrushData;
    // The brush of the playback data; false when it has none.
    std::function<bool(TCVBrushSettings& settings)> PlaybackBrushSettings;
};
extern TCVBrushToolEventLink BrushToolEventLink;

// Drag modes.
enum : int32_t { dmPaint = 0, dmSizeDrag = 1, dmCloneSource = 2 };

// Cursor ids of the brush tool.
inline constexpr TCursor crBrushCross = 9938;  // "CVCROSS", the size drag
inline constexpr TCursor crBrushTool1 = 9995;  // "BRUSHTOOL1"
inline constexpr TCursor crBrushTool2 = 9996;  // "BRUSHTOOL2"
inline constexpr TCursor crMainArrow = 9997;   // "MAINARROW"
inline constexpr TCursor crBrushTool3 = 9954;  // "BRUSHTOOL3", the clone-source click

// The brush size a size drag of the distance (view pixels) sets at the view
// scale: twice the distance to the nearest integer, divided by the scale to
// the nearest integer, within 2..500.
int32_t BrushSizeFromDrag(double distance, double scale);


class TCVBrushTool : public TCVGenericTool
{
public:
    TCVBrushTool();
    ~TCVBrushTool() override;

    void MouseDown(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseMove(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseUp(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseEnter(TCVDocumentWindow* window) override;
    void MouseLeave(TCVDocumentWindow* window) override;
    void Activate(TCVDocumentWindow* window) override;
    void Deactivate(TCVDocumentWindow* window) override;
    void CloseQuery(TCVDocumentWindow* window, bool& canClose) override;
    void DocumentChanged(TCVDocumentWindow* oldWindow, TCVDocumentWindow* newWindow) override;
    void ViewChanged(TCVDocumentWindow* window, int32_t kind) override;
    void CommandStateChanged(bool active) override;
    TCursor GetCursor() override;
    void ResetSettings() override;
    bool CanAct() override;
    void RecordStrokeStart() override;
    void SaveSettings(TGenericXMLParserUTF8& writer) override;
    void LoadSettings(TGenericXMLParserUTF8& reader) override;

    // The brush of the stroke: while events play back the playback data's,
    // otherwise the brush library's current one.
    virtual TCVBrushSettings GetBrushSettings();
    // Passes the size to the brush palette.
    virtual void SetBrushSize(int32_t size);
    virtual bool CanPaint();
    // Where a clone-source click puts the source: the input's image point.
    virtual QPoint GetCloneSourcePoint(TCVDocumentWindow* window, const TCVToolInput& input);

    // Hides the outline in the active document window and resets it, so that
    // the next hover builds it for the current tip.
    void UpdateBrushCursor();

    // The painting cursor: 0 "BRUSHTOOL1", 1 the arrow, 2 "BRUSHTOOL2".
    int32_t CursorMode() const { return FCursorMode; }
    // Stores the mode and writes the option "BrushToolCursor" back.
    void SetCursorMode(int32_t mode);
    // Straight-line mode (the options bar's freehand and line buttons).
    bool LineMode() const { return FLineMode; }
    void SetLineMode(bool value) { FLineMode = value; }

    int32_t DragMode() const { return FDragMode; }
    bool CloneStroke() const { return FCloneStroke; }
    const QString& UndoCaption() const { return FUndoCaption; }
    uint8_t HistoryIcon() const { return FHistoryIcon; }
    TCVBrushToolCursorManager* Outline() const { return FOutline.get(); }
    TCVStampToolCursorManager* CloneCross() const { return FCloneCross.get(); }
    // What the view shows of a drag: the square around the size circle (null
    // when none) and the preview line (shown or not, view points).
    QRect SizeCircle() const { return FSizeCircle; }
    bool LinePreviewShown() const { return FLineShown; }
    QPoint LineStart() const { return FLineStart; }
    QPoint LineEnd() const { return FLineEnd; }

protected:
    void BeginPaint(TCVDocumentWindow* window, const TCVToolInput& input);
    void ContinuePaint(TCVDocumentWindow* window, const TCVToolInput& input);
    void EndPaint(TCVDocumentWindow* window, const TCVToolInput& input);
    void BeginSizeDrag(TCVDocumentWindow* window, const TCVToolInput& input);
    void ContinueSizeDrag(TCVDocumentWindow* window, const TCVToolInput& input);
    void EndSizeDrag(TCVDocumentWindow* window, const TCVToolInput& input);
    void SetCloneSource(TCVDocumentWindow* window, const TCVToolInput& input);
    void EndCloneSource(TCVDocumentWindow* window, const TCVToolInput& input);
    // Takes the previous preview line away and, unless ending, draws the line
    // from the line start to the input's view point.
    void DrawLinePreview(TCVDocumentWindow* window, const TCVToolInput& input, bool ending);
    // True while a tool operation is busy; false (the outline hidden) while
    // the size or clone-source modifier is held.
    bool AllowsOutline(TCVDocumentWindow* window, TCVShiftSet shift);
    // Builds the engine's tip from the settings at once, without the
    // notifications of a background build.
    void BuildTipAtOnce(const TCVBrushSettings& settings);
    // The drag mode a shift set chooses.
    int32_t DragModeOf(TCVShiftSet shift) const;

    bool FOtherButton = false;
    QPoint FSizeCentre;
    QRect FSizeCircle;
    TFGERotableImageViewer* FSizeView = nullptr;
    int32_t FCursorMode = 0;
    std::unique_ptr<TCVBrushToolCursorManager> FOutline;
    TFGERotableImageViewer* FLineView = nullptr;
    QPoint FLineStart;
    QPoint FLineEnd;
    bool FLineShown = false;
    std::unique_ptr<TCVStampToolCursorManager> FCloneCross;
    QString FUndoCaption;
    uint8_t FHistoryIcon = 1;
    int32_t FDragMode = dmPaint;
    bool FAltSetsCloneSource = false;
    bool FCloneStroke = false;
    bool FLineMode = false;
    bool FCategoryOverride = false;
    // The shift set of the last pointer sample the tool saw.
    TCVShiftSet FLastShift = 8;

private:
    friend class TCVBrushToolFigureOverlay;
    // Runs work of a drag; an exception clears the busy flags, removes the
    // drag's figure and is reported.
    void Guarded(const std::function<void()>& work);
    // The overlay that shows the size circle and the preview line on a view.
    void ShowFigure(TFGERotableImageViewer* view, const QRect& oldArea, const QRect& newArea);
    void DropFigure();
    TCVBrushToolFigureOverlay* FFigure = nullptr;
    TFGERotableImageViewer* FFigureView = nullptr;
};

// Registers the brush tool's class for tool index 0.
void RegisterBrushTool();
// The cursor mode of the option "BrushToolCursor": 0 -> 1, 1 -> 2, 2 (and
// any other value) -> 0.
int32_t BrushCursorModeOfOption(int32_t option);
