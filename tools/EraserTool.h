#pragma once

// The eraser: a brush tool that paints with a brush record of its own (a
// round tip and the brush engine's "Eraser" method) instead of the brush
// library's current brush. Size, edge, opacity and the impasto mode are set
// in the tool-options bar and kept in the session file.

#include "tools/BrushTool.h"

// Cursor ids of the eraser and the stamp tool.
inline constexpr TCursor crEraserTool = 9956; // "ERASERTOOL"
inline constexpr TCursor crStampTool = 9955;  // "STAMPTOOL"

// Dab profiles of the own records: a hard and a soft edge.
inline constexpr uint8_t kHardEdgeProfile = 0;
inline constexpr uint8_t kSoftEdgeProfile = 4;

// The brush record of the eraser (stamp false) or of the stamp tool (stamp
// true): the engine's defaults, then the fields both tools fix, with the
// "Circular" category and the "Eraser" or "Clone" method looked up by key in
// the brush engine (index 0 without one).
void InitOwnBrushSettings(TCVBrushSettings& settings, bool stamp);

// The session's "Style" word: "Flat" names the soft edge and "Soft" the hard
// one. The words are inverted, and stored session files rely on them.
QString EdgeStyleName(bool soft);
bool EdgeStyleIsSoft(const QString& word);

// The eraser and the stamp tool: the own record and its tip.
class TCVOwnBrushTool : public TCVBrushTool
{
public:
    // While events play back the playback data's brush, else the own record.
    TCVBrushSettings GetBrushSettings() override;
    void SetBrushSize(int32_t size) override;
    void Activate(TCVDocumentWindow* window) override;
    void Deactivate(TCVDocumentWindow* window) override;
    void RecordStrokeStart() override;
    void ResetSettings() override;

    // Stores the size and rebuilds the tip when it differs.
    void SetSize(int32_t size);
    int32_t Size() const { return FSettings.Size; }
    // Profile 4 when soft, else 0; a change rebuilds the tip.
    void SetSoft(bool soft);
    bool IsSoft() const { return FSettings.Profile != 0; }
    void SetOpacity(uint8_t opacity) { FSettings.Opacity = opacity; }
    uint8_t Opacity() const { return FSettings.Opacity; }
    const TCVBrushSettings& OwnSettings() const { return FSettings; }
    int32_t LoadingSettings() const { return FLoadingSettings; }

    // Builds the tip from the own record at once (nothing while settings
    // load), redraws the outline and shows the size in the options bar.
    void RebuildTip();

protected:
    explicit TCVOwnBrushTool(bool stamp);
    // The options bar's size box of this tool.
    virtual void ShowSize(int32_t size) = 0;
    // Reads and writes "Size", "Style" and "Opacity" in the section.
    void SaveCommonSettings(TGenericXMLParserUTF8& writer);
    void LoadCommonSettings(TGenericXMLParserUTF8& reader);

    TCVBrushSettings FSettings {};
    int32_t FLoadingSettings = 0;
    bool FStamp = false;
};

class TCVEraserTool : public TCVOwnBrushTool
{
public:
    TCVEraserTool();

    TCursor GetCursor() override;
    void SaveSettings(TGenericXMLParserUTF8& writer) override;
    void LoadSettings(TGenericXMLParserUTF8& reader) override;

    // Impasto mode 2 when on, else 0 (no tip rebuild).
    void SetImpasto(bool on) { FSettings.ImpastoDrawTo = on ? 2 : 0; }
    bool GetImpasto() const { return FSettings.ImpastoDrawTo == 2; }

protected:
    void ShowSize(int32_t size) override;
};

// Registers the eraser's class for tool index 14.
void RegisterEraserTool();
