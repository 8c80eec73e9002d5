/*
 * Gives the clone stamp its own source in the clone object that PaintCore shares with the other
 * brush tools. Activate puts the shared state aside and Deactivate writes it back, so the two must
 * run as a pair. In between, a press binds the source to the pressed window's document, and
 * CanPaint records whether a source exists and lifts the engine's clone check. MouseUp then
 * reports a missing source and restores the check once the queue of points is empty.
 */
#include "tools/StampTool.h"

#include "engine/FGE_Document.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_Clone.h"
#include "paintcore/PaintCore_PointsHolder.h"
#include "tools/InputControllerManager.h"
#include "tools/StampToolCursorManager.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ToolPropertiesLink.h"

#include <climits>

std::function<void(const QString& text)> ShowStampToolMessage;

namespace {

// Without a PaintCore the queue counts as empty, so callers that go on to use PaintCore must test
// it themselves.
bool QueueEmpty() { return PaintCore == nullptr || PaintCore->PointsHolder->Points->Count() == 0; }

void CommitMouseEvent()
{
    if (InputControllerManager != nullptr)
        InputControllerManager->CommitMouseEvent();
}

// Every mode other than 1 and 2 is written as "Default", which SourceModeOf reads back as 0.
QString SourceModeName(uint8_t mode)
{
    switch (mode) {
    case 1: return QStringLiteral("RepeatEdge");
    case 2: return QStringLiteral("RepeatSource");
    default: return QStringLiteral("Default");
    }
}

// The reverse of SourceModeName, in any letter case. Text that is neither of the two names gives
// 0, so an unknown word in a settings file selects the default mode.
uint8_t SourceModeOf(const QString& word)
{
    if (word.compare(QLatin1String("REPEATEDGE"), Qt::CaseInsensitive) == 0)
        return 1;
    if (word.compare(QLatin1String("REPEATSOURCE"), Qt::CaseInsensitive) == 0)
        return 2;
    return 0;
}

} // namespace

TCVStampTool::TCVStampTool() : TCVOwnBrushTool(true)
{
    FUndoCaption = TranslateText(QStringLiteral("Stempel-Werkzeug"));
    FHistoryIcon = 12;
    FAltSetsCloneSource = true;
}

// In the clone object the offset is the picked source point and the source
// point is the target reference that a stroke pairs with it.
void TCVStampTool::ForgetCloneSource()
{
    if (PaintCore == nullptr)
        return;
    TCVPaintCoreClone* clone = PaintCore->GetClone();
    // Reset comes first and both points are zeroed afterwards, so the result does not depend on
    // what Reset leaves in them.
    clone->Reset();
    clone->SourcePoint[0] = clone->SourcePoint[1] = 0;
    clone->TargetRef[0] = clone->TargetRef[1] = 0;
}

void TCVStampTool::Activate(TCVDocumentWindow* window)
{
    // The three values have to be read before ForgetCloneSource, which overwrites both points. The
    // base class is activated last and so starts with the stamp's empty source.
    if (PaintCore != nullptr) {
        const TCVPaintCoreClone* clone = PaintCore->GetClone();
        FSavedOffset = QPoint(clone->SourcePoint[0], clone->SourcePoint[1]);
        FSavedSourcePoint = QPoint(clone->TargetRef[0], clone->TargetRef[1]);
        FSavedSourceId = clone->SourceId;
        ForgetCloneSource();
    }
    TCVOwnBrushTool::Activate(window);
}

void TCVStampTool::Deactivate(TCVDocumentWindow* window)
{
    if (PaintCore != nullptr) {
        TCVPaintCoreClone* clone = PaintCore->GetClone();
        // Reset runs before the saved values are written, as it could otherwise wipe what was just
        // restored.
        clone->Reset();
        clone->SetSourceId(FSavedSourceId);
        clone->SourcePoint[0] = FSavedOffset.x();
        clone->SourcePoint[1] = FSavedOffset.y();
        clone->TargetRef[0] = FSavedSourcePoint.x();
        clone->TargetRef[1] = FSavedSourcePoint.y();
        // Strokes of the other tools are refused again when they clone from
        // the document they paint in.
        PaintCore->CloneCheck = 1;
    }
    TCVOwnBrushTool::Deactivate(window);
}

void TCVStampTool::MouseDown(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (PaintCore != nullptr && BrushToolShellLink.DocumentId) {
        TCVPaintCoreClone* clone = PaintCore->GetClone();
        // A negative id, or the id already bound, leaves the source alone, so a picked point
        // survives from stroke to stroke in the same document.
        const int32_t id = BrushToolShellLink.DocumentId(window);
        // A new source document starts without a source point: its reset
        // state would otherwise count as a source and clone the document
        // onto itself.
        if (id >= 0 && id != clone->SourceId) {
            clone->SetSourceId(id);
            ForgetCloneSource();
        }
    }
    // The source document is settled before the base class handles the press, so whatever the
    // press starts works with the matching clone state.
    TCVOwnBrushTool::MouseDown(window, input);
    if (FDragMode == dmCloneSource)
        CommitMouseEvent();
    FCloneCross->SetAvoidTip(true);
    FCloneStroke = true;
}

// Returns the click relative to the document's centre, using integer halves: in an image 101
// pixels wide, ImageX 60 gives 60 - 50 = 10. Left of or above the centre the result is negative. A
// window without a viewer or document gives (0, 0) and leaves the clone state untouched.
QPoint TCVStampTool::GetCloneSourcePoint(TCVDocumentWindow* window, const TCVToolInput& input)
{
    if (window == nullptr || window->Viewer() == nullptr || window->Document() == nullptr)
        return QPoint(0, 0);
    if (PaintCore != nullptr) {
        TCVPaintCoreClone* clone = PaintCore->GetClone();
        // Drops the target reference of an earlier pick. It also keeps a click on the exact
        // centre, which returns (0, 0), distinct from the all-zero state that ForgetCloneSource
        // leaves.
        clone->TargetRef[0] = clone->TargetRef[1] = INT_MAX;
    }
    const TFGEDocument* document = window->Document();
    return QPoint(input.ImageX - document->Width() / 2, input.ImageY - document->Height() / 2);
}

// More than a query: it sets FSourceMissing, which MouseUp turns into the message, and it lifts
// the clone check even when the answer is false. MouseUp and Deactivate set the check again.
bool TCVStampTool::CanPaint()
{
    const bool hasSource = PaintCore != nullptr && PaintCore->GetClone()->HasSourceOffset();
    FSourceMissing = !hasSource;
    // The stamp tool may clone within the document it paints in.
    if (PaintCore != nullptr)
        PaintCore->CloneCheck = 0;
    return hasSource;
}

void TCVStampTool::MouseUp(TCVDocumentWindow* window, const TCVToolInput& input)
{
    // Worked out before the base call, which may end the drag and change both FDragMode and the
    // host's dragging state.
    const bool cloneSourceClick = FDragMode == dmCloneSource && input.Button == 0 && GetToolHost() != nullptr
                                  && GetToolHost()->ToolDragging();
    TCVOwnBrushTool::MouseUp(window, input);
    if (cloneSourceClick)
        CommitMouseEvent();
    if (FSourceMissing) {
        // Cleared before the message is shown, so one refused stroke gives one message even if
        // showing it leads back into this tool.
        FSourceMissing = false;
        if (ShowStampToolMessage)
            ShowStampToolMessage(TranslateText(QStringLiteral(
                "Das Stempel-Werkzeug konnte nicht verwendet werden, weil\rder zu kopierende Bereich nicht definiert "
                "wurde (klicken Sie\rbei gedrückter ALT-Taste, um einen Quellpunkt zu\rdefinieren).")));
    }
    // Points still queued belong to a stroke that may clone within its own document, so the check
    // stays off for them. It returns at a later release that finds the queue empty, or at
    // Deactivate.
    if (QueueEmpty() && PaintCore != nullptr)
        PaintCore->CloneCheck = 1;
}

void TCVStampTool::CloseQuery(TCVDocumentWindow* window, bool& canClose)
{
    // The source is dropped before the base class sees canClose, so it is gone whatever the answer
    // to the query is.
    ForgetCloneSource();
    TCVOwnBrushTool::CloseQuery(window, canClose);
}

void TCVStampTool::DocumentChanged(TCVDocumentWindow* oldWindow, TCVDocumentWindow* newWindow)
{
    // With no previous window there is no source to leave behind, so the clone state is kept.
    if (oldWindow != nullptr)
        ForgetCloneSource();
    TCVOwnBrushTool::DocumentChanged(oldWindow, newWindow);
}

TCursor TCVStampTool::GetCursor()
{
    // During a drag the cursor follows the mode the drag began with, so pressing or releasing a
    // modifier midway does not change it. Otherwise the last seen modifiers show what a press
    // would do.
    const int32_t mode = IsToolBusy() ? FDragMode : DragModeOf(FLastShift);
    if (mode == dmSizeDrag)
        return crBrushCross;
    if (mode == dmCloneSource)
        return crBrushTool3;
    return crStampTool;
}

void TCVStampTool::ShowSize(int32_t size)
{
    if (ToolPropertiesLink.SetStampSize)
        ToolPropertiesLink.SetStampSize(size);
}

void TCVStampTool::SaveSettings(TGenericXMLParserUTF8& writer)
{
    SaveCommonSettings(writer);
    writer.WriteInteger(FToolName, QStringLiteral("Jitter"), FSettings.JitterRate);
    writer.WriteString(FToolName, QStringLiteral("Mode"), SourceModeName(FSettings.CloneMode));
}

void TCVStampTool::LoadSettings(TGenericXMLParserUTF8& reader)
{
    // A counter rather than a flag, so nested loads stay marked as loading until the outermost one
    // has finished.
    ++FLoadingSettings;
    LoadCommonSettings(reader);
    const int32_t jitter = reader.ReadInteger(FToolName, QStringLiteral("Jitter"), FSettings.JitterRate);
    // The range test precedes the narrowing: 300 cast to uint8_t would become 44. A value out of
    // range keeps the current jitter, whereas an unknown Mode falls back to 0.
    if (jitter >= 0 && jitter <= 0xFF)
        FSettings.JitterRate = uint8_t(jitter);
    FSettings.CloneMode = SourceModeOf(reader.ReadString(FToolName, QStringLiteral("Mode"), QString()));
    --FLoadingSettings;
}

void RegisterStampTool()
{
    RegisterToolClass(tiStamp, [] { return std::unique_ptr<TCVGenericTool>(std::make_unique<TCVStampTool>()); });
}
