#pragma once

// The clone-stamp tool: a brush tool with a brush record of its own (a round
// tip and the brush engine's "Clone" method). Alt-click sets the clone source
// in the document being painted, and strokes clone within that document.
// While the tool is active it keeps its own clone source: activation saves
// the brush tool's clone state and starts without a source, deactivation
// gives the saved state back.

#include "tools/EraserTool.h"

#include <QPoint>
#include <QString>

#include <functional>

// The message of a stamp stroke without a clone source. The shell shows it
// through the program's message form; empty, nothing is shown.
extern std::function<void(const QString& text)> ShowStampToolMessage;

class TCVStampTool : public TCVOwnBrushTool
{
public:
    TCVStampTool();

    void MouseDown(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseUp(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void Activate(TCVDocumentWindow* window) override;
    void Deactivate(TCVDocumentWindow* window) override;
    void CloseQuery(TCVDocumentWindow* window, bool& canClose) override;
    void DocumentChanged(TCVDocumentWindow* oldWindow, TCVDocumentWindow* newWindow) override;
    TCursor GetCursor() override;
    void SaveSettings(TGenericXMLParserUTF8& writer) override;
    void LoadSettings(TGenericXMLParserUTF8& reader) override;
    bool CanPaint() override;
    QPoint GetCloneSourcePoint(TCVDocumentWindow* window, const TCVToolInput& input) override;

    // The engine's clone state is reset and offset and source point both
    // set to (0, 0), which counts as no source.
    void ForgetCloneSource();

    void SetJitter(uint8_t value) { FSettings.JitterRate = value; }
    uint8_t Jitter() const { return FSettings.JitterRate; }
    // Source-edge mode of the clone method: 0 default, 1 repeat the edge,
    // 2 repeat the source.
    void SetSourceMode(uint8_t mode) { FSettings.CloneMode = mode; }
    uint8_t SourceMode() const { return FSettings.CloneMode; }
    bool SourceMissing() const { return FSourceMissing; }

    // The brush tool's clone state kept while the stamp tool is active.
    QPoint SavedCloneOffset() const { return FSavedOffset; }
    QPoint SavedCloneSourcePoint() const { return FSavedSourcePoint; }
    int32_t SavedCloneSourceId() const { return FSavedSourceId; }

protected:
    void ShowSize(int32_t size) override;

private:
    QPoint FSavedOffset;
    QPoint FSavedSourcePoint;
    int32_t FSavedSourceId = -1;
    bool FSourceMissing = false;
};

// Registers the stamp tool's class for tool index 15.
void RegisterStampTool();
