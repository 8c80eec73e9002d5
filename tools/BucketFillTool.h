#pragma once

// The bucket fill tool: a click with the left button fills the area of
// similar colour around the clicked pixel of the active bitmap layer (or,
// with Continous off, every pixel of similar colour in it) with the paper,
// foreground or background colour or the active gradient, through the
// area's coverage mask, as one undo step.

#include "foundation/ColorConversionLib.h"
#include "history/EventBucketFillToolEvent.h"
#include "history/EventPresetInfoEvent.h"
#include "tools/GenericTool.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <memory>

struct TCVGradientRecord;

inline constexpr TCursor crBucketFillTool = 9962; // "BUCKETFILLTOOL"

enum TCVBucketFillKind : uint8_t {
    bfPaperColor = 0,
    bfForegroundColor = 1,
    bfBackgroundColor = 2,
    bfGradient = 3,
};

// The settings text of a kind ("PaperColor" .. "Gradient"), and the kind of
// a text: "PAPERCOLOR", "BACKGROUNDCOLOR" and "GRADIENT" in any letter case
// give 0, 2 and 3, every other text 1.
QString BucketFillKindText(uint8_t kind);
uint8_t BucketFillKindOfText(const QString& text);

// The options a click uses ("Fill", "Opacity", "Tolerance", "Continous").
struct TCVBucketFillToolOptions
{
    uint8_t Fill = bfForegroundColor;
    uint8_t Opacity = 255;
    uint8_t Tolerance = 0;
    uint8_t Continous = 1; // 1: only the area connected to the clicked pixel
};

class TCVBucketFillTool : public TCVGenericTool
{
public:
    TCVBucketFillTool();
    ~TCVBucketFillTool() override;

    void MouseDown(TCVDocumentWindow* window, const TCVToolInput& input) override;
    void MouseUp(TCVDocumentWindow* window, const TCVToolInput& input) override;
    TCursor GetCursor() override { return crBucketFillTool; }
    void ResetSettings() override;
    bool CanAct() override;
    void RecordStrokeStart() override;
    void SaveSettings(TGenericXMLParserUTF8& writer) override;
    void LoadSettings(TGenericXMLParserUTF8& reader) override;

    // The colour a fill of the active options uses in the window: the
    // recorded colour while events play back, else by the fill kind (0, 0, 0
    // for a gradient).
    TRGBTriple FillColor(TCVDocumentWindow* window) const;
    // Fills the window's active bitmap layer from the clicked image point
    // under the active options. Nothing without an active bitmap layer, and
    // nothing for a gradient fill without a gradient.
    void Fill(TCVDocumentWindow* window, int32_t x, int32_t y);

    // The live options with the stored colour (the options bar and the
    // session file; the fill does not use Color), the options and the fill
    // colour the replay of a recorded bucket-fill event sets, and the set
    // the next click uses (chosen when a stroke starts).
    TCVBucketFillToolOptions LiveOptions;
    TRGBTriple Color {0, 0, 0};
    TCVBucketFillToolOptions PlaybackOptions;
    TRGBTriple PlaybackColor {0, 0, 0};
    const TCVBucketFillToolOptions& ActiveOptions() const { return *FActiveOptions; }

private:
    const TCVBucketFillToolOptions* FActiveOptions = &LiveOptions;
    QPoint FClickPoint;
    std::unique_ptr<TCVPresetInfoEvent> FPresetEvent;
    std::unique_ptr<TCVBucketFillToolEvent> FToolEvent;
};

void RegisterBucketFillTool();
