#pragma once

// The program's one colour set: an ordered list of colours shown as swatches,
// kept in the user's colour swatch file "Color Set.aco" (the Adobe Color
// Swatch format, version 1, RGB entries; words big-endian) or, without that
// file, the 122 built-in colours.

#include "engine/FGE_Types.h"
#include "foundation/ColorConversionLib.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class TFGEBitmap;

// One colour of the set: red, green, blue.
struct TCVColorSetEntry
{
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    friend bool operator==(const TCVColorSetEntry&, const TCVColorSetEntry&) = default;
};

inline const QString ColorSetFileName = QStringLiteral("Color Set.aco");

// The colours of a swatch file's version-1 part; false (and colours left
// alone) when the data ends before its count of entries, or the version is
// not 1 (then version1 is false). Entries of another colour space are skipped.
bool ParseColorSwatches(const QByteArray& data, std::vector<TCVColorSetEntry>& colours, bool& version1,
                        QString& error);
// A version-1 swatch file of the colours (at most 65535, what the count
// word holds).
QByteArray MakeColorSwatches(const std::vector<TCVColorSetEntry>& colours);

class TCVColorSetLibrary
{
public:
    static constexpr int32_t BuiltInColorCount = 122;
    static constexpr int32_t MaxFileColors = 65535;

    TCVColorSetLibrary() = default;
    // Writes the set to the user file.
    ~TCVColorSetLibrary();
    TCVColorSetLibrary(const TCVColorSetLibrary&) = delete;
    TCVColorSetLibrary& operator=(const TCVColorSetLibrary&) = delete;

    // The user's "Color Set.aco" in the profile folder.
    static QString UserFilePath();

    void LoadUserSet();
    bool LoadFromFile(const QString& path, bool append);
    bool SaveToFile(const QString& path) const;
    bool LoadDefaultSet(bool append);
    // Sorts descending by hue (0), saturation (1) or lightness (2), equal
    // values keeping their order; reverse gives ascending.
    bool SortColors(int32_t component, bool reverse);
    int32_t AppendColor(uint8_t red, uint8_t green, uint8_t blue);
    void AddColor(uint8_t red, uint8_t green, uint8_t blue);
    void Clear();
    bool DeleteColor(int32_t index);
    // The 3-byte colour (blue, green, red) at the index clamped to the set;
    // black for an empty set.
    TRGBTriple GetColor(int32_t index) const;
    void SetColor(int32_t index, TEngineColor packed);

    // Adds every colour of the bitmap's rectangle that differs from each
    // colour already found by more than the threshold (min(tolerance / 2, 1)
    // x 150 levels) in some channel. Only 3- and 4-byte bitmaps are read; a
    // pixel of alpha 0 is skipped; an empty result gives black. cancelled is
    // asked after every row of 64 x 64 blocks: when it answers true the set
    // stays as it was and the answer is false.
    bool CaptureFromBitmap(TFGEBitmap* bitmap, const TFGERect& rect, bool append, float tolerance,
                           const std::function<bool()>& cancelled = {});

    int32_t GetCount() const { return static_cast<int32_t>(m_Colors.size()); }
    const std::vector<TCVColorSetEntry>& Colors() const { return m_Colors; }

    std::function<void(TCVColorSetLibrary* sender)> OnChange;

private:
    void Changed();

    std::vector<TCVColorSetEntry> m_Colors;
};

// The one instance; created with the global managers.
extern TCVColorSetLibrary* ColorSetLibrary;
