#pragma once

// The perspective grid's current values (the two line families, their
// colours, the two points and the spacing) and the named presets of those
// values. Presets are read from the factory file and the user's file
// ("Perspective Grid Presets.xml"); list entry 0 is the built-in default
// "Standard Vorgabe", entry k the stored preset k - 1. The user's presets are
// written back to the user's file at exit when the list changed.
//
// Main thread only.

#include "foundation/ColorConversionLib.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

struct TCVPerspectiveGridPreset
{
    QString Name;
    bool ShowVertical = true;
    bool ShowHorizontal = true;
    TRGBTriple VerticalColor {255, 0, 128};     // blue, green, red
    TRGBTriple HorizontalColor {255, 128, 128};
    QPoint Point1 {100, 100};
    QPoint Point2 {255, 255};
    int32_t Spacing = 100;
    uint8_t Origin = 0;  // 0 the factory file, 1 the user's
};

// What a preset box shows: the items, the selected one and whether it is enabled.
struct TCVPresetListFill
{
    QStringList Items;
    int32_t ItemIndex = -1;
    bool Enabled = false;
};

inline const QString PerspectiveGridPresetsFileName = QStringLiteral("Perspective Grid Presets.xml");
inline constexpr const char* PerspectiveGridPresetsComment = "<!-- Corvenna Perspective-Grid Definition -->";
inline constexpr const char* PerspectiveGridPresetsRoot = "Corvenna-PerspectiveGrid-Presets";

class TCVPerspectiveGridPresetManager
{
public:
    // The files of the program folder's "Standard" folder and of the profile folder.
    TCVPerspectiveGridPresetManager();
    TCVPerspectiveGridPresetManager(const QString& factoryFile, const QString& userFile);
    // Saves the user's presets when the list changed.
    ~TCVPerspectiveGridPresetManager();
    TCVPerspectiveGridPresetManager(const TCVPerspectiveGridPresetManager&) = delete;
    TCVPerspectiveGridPresetManager& operator=(const TCVPerspectiveGridPresetManager&) = delete;

    // The built-in default values (no event).
    void ResetToDefaults();
    // Appends the factory presets, then the user's, each in file order. A
    // file that cannot be read adds nothing and is reported with code 31.
    void LoadPresets();
    // Writes the user's presets (and only those) when the list changed; a
    // failure is reported with code 32 and the old file stays.
    void SavePresets();

    // Index 0 or less: the built-in defaults; index k: stored preset k - 1
    // (an index beyond the list changes nothing). Fires OnChange.
    void SelectPreset(int32_t index);
    // family 0: the horizontal lines, 1: the vertical lines; other families
    // are ignored. Fire OnChange.
    void SetLinesVisible(int32_t family, bool visible);
    // colour packed blue in bits 0-7, green 8-15, red 16-23.
    void SetLineColor(int32_t family, uint32_t colour);
    // Stored without clamping.
    void SetSpacing(int32_t spacing);
    // Set directly, without an event.
    void SetPoints(const QPoint& point1, const QPoint& point2);

    void FillPresetList(TCVPresetListFill& list) const;
    // The list index of the first stored preset of that name (upper-cased
    // comparison); 0 when none.
    int32_t IndexOfPreset(const QString& name) const;
    // Appends the current values as a user preset.
    void AddPreset(const QString& name);
    QString GetPresetName(int32_t index) const;
    // An index below 1 (or beyond the list) does nothing.
    void DeletePreset(int32_t index);

    int32_t PresetCount() const { return static_cast<int32_t>(m_Presets.size()); }
    const TCVPerspectiveGridPreset& Preset(int32_t storedIndex) const { return m_Presets[size_t(storedIndex)]; }
    bool Modified() const { return m_Modified; }

    // The current values.
    bool ShowHorizontal() const { return m_Current.ShowHorizontal; }
    bool ShowVertical() const { return m_Current.ShowVertical; }
    TRGBTriple HorizontalColor() const { return m_Current.HorizontalColor; }
    TRGBTriple VerticalColor() const { return m_Current.VerticalColor; }
    // The colours packed blue in bits 0-7.
    uint32_t HorizontalColorValue() const;
    uint32_t VerticalColorValue() const;
    QPoint Point1() const { return m_Current.Point1; }
    QPoint Point2() const { return m_Current.Point2; }
    int32_t Spacing() const { return m_Current.Spacing; }

    QString FactoryFileName() const { return m_FactoryFile; }
    QString UserFileName() const { return m_UserFile; }

    std::function<void(TCVPerspectiveGridPresetManager* sender)> OnChange;
    // Reports a failure (31 reading a file, 32 writing the user's file).
    std::function<void(int32_t code, const QString& fileName)> OnError;

    // "X:12 Y:34" (any case): false when the text has no such form.
    static bool ParsePoint(const QString& text, QPoint& point);

private:
    void LoadFile(const QString& fileName, uint8_t origin);
    void Changed();

    QString m_FactoryFile;
    QString m_UserFile;
    std::vector<TCVPerspectiveGridPreset> m_Presets;
    bool m_Modified = false;
    // The current values (name and origin unused).
    TCVPerspectiveGridPreset m_Current;
};

// The one instance; created with the global managers.
extern TCVPerspectiveGridPresetManager* PerspectiveGridPresetManager;
