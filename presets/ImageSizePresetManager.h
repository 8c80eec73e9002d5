#pragma once

// The size presets of the new image dialog: named combinations of size,
// resolution, unit, background and paper colour, read from the factory file
// and the user's file ("New Document Presets.xml"), behind one built-in entry
// for a custom size. Dynamic presets take their values from the clipboard, the
// screen or the active document's selection each time they are read. User
// presets added or deleted in the dialog are written back at the end.

#include "foundation/ColorConversionLib.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// Units of a preset (the dialog's unit box shows 0 to 3).
enum : int32_t {
    isuPixels = 0,
    isuInches = 1,
    isuCentimeters = 2,
    isuMillimeters = 3,
    isuDefault = 4, // the dialog keeps the unit it shows
};

// Dynamic kinds of a preset.
enum : uint8_t {
    isdFixed = 0,
    isdClipboard = 1,
    isdScreen = 2,
    isdSelection = 3,
};

struct TCVImageSizePreset
{
    QString Name;
    int32_t Width = 0;       // pixels
    int32_t Height = 0;      // pixels
    int32_t Resolution = 0;  // pixels per inch
    int32_t Unit = isuPixels;
    int32_t BackgroundKind = 0; // 0 paper colour, 1 transparent
    TRGBTriple PaperColor {0, 0, 0};
    uint8_t DynamicType = isdFixed;
    uint8_t Origin = 0;      // 0 built-in or factory file, 1 user
};

using TCVImageSizePresets = std::vector<TCVImageSizePreset>;

inline const QString ImageSizePresetsFileName = QStringLiteral("New Document Presets.xml");

class TCVImageSizePresetManager
{
public:
    // The files of the program folder's "Standard" folder and of the profile folder.
    TCVImageSizePresetManager();
    TCVImageSizePresetManager(const QString& factoryFile, const QString& userFile);
    // Saves the user presets when they were changed (SavePresets).
    ~TCVImageSizePresetManager();
    TCVImageSizePresetManager(const TCVImageSizePresetManager&) = delete;
    TCVImageSizePresetManager& operator=(const TCVImageSizePresetManager&) = delete;

    // Appends the factory presets, then the user's, in file order.
    void LoadPresets();
    // Writes the user presets when the list was changed; a failure is
    // reported with code 13 and the old file stays.
    void SavePresets();

    // The display names of every preset, entry 0 included, for the preset box.
    QStringList PresetListItems() const;
    // A name of at least 3 characters framed by "!" is shown translated
    // without the marks; others as stored.
    static QString GetDisplayName(const QString& storedName);

    // Refreshes the dynamic presets, then the preset at the index (entry 0
    // outside the list).
    TCVImageSizePreset GetPreset(int32_t index);
    int32_t GetCount() const { return int32_t(m_Presets.size()); }
    // The first index from 1 on with these values (the unit is not compared);
    // 0 when none. Refreshes the dynamic presets first.
    int32_t IndexOfValues(int32_t width, int32_t height, int32_t resolution, int32_t backgroundKind,
                          TRGBTriple paperColor);
    // The first index from 1 on whose display name equals the name ignoring
    // case; 0 when none.
    int32_t IndexOfName(const QString& name) const;
    // Appends a user preset.
    void AddPreset(const QString& name, int32_t width, int32_t height, int32_t resolution, int32_t unit,
                   int32_t backgroundKind, TRGBTriple paperColor);
    // Removes the preset at the index (clamped to the list); the built-in
    // entry 0 stays.
    void DeletePreset(int32_t index);

    bool Modified() const { return m_Modified; }
    QString FactoryFileName() const { return m_FactoryFile; }
    QString UserFileName() const { return m_UserFile; }

    // Where the dynamic presets take their values. Each answers false when it
    // has nothing to give (and when it is not set).
    // The picture on the internal clipboard.
    std::function<bool(int32_t& width, int32_t& height)> ClipboardPictureSize;
    // The selection's bounds within the active layer of the active document.
    std::function<bool(int32_t& width, int32_t& height)> ActiveSelectionSize;
    // The desktop: size, pixels per inch and background colour. Not set, the
    // primary screen answers.
    std::function<bool(int32_t& width, int32_t& height, int32_t& resolution, TRGBTriple& colour)> DesktopInfo;
    // Reports a failure (0 reading a file, 13 writing the user file).
    std::function<void(int32_t code, const QString& fileName)> OnError;

private:
    void LoadFile(const QString& fileName, uint8_t origin);
    void RefreshDynamicPresets();
    void ReportError(int32_t code, const QString& fileName) const;

    QString m_FactoryFile;
    QString m_UserFile;
    TCVImageSizePresets m_Presets;
    bool m_Modified = false;
};

// The one instance; created with the global managers.
extern TCVImageSizePresetManager* ImageSizePresetManager;

// The preset files' comment line and root element.
inline constexpr const char* ImageSizePresetsComment = "<!-- Corvenna New Document Presets -->";
inline constexpr const char* ImageSizePresetsRoot = "Corvenna-NewDocument-Presets";

// The keywords of a new document's unit and background, in the preset files
// and the session file. Unit read ignoring case: "INCH", "CM", "MM",
// "DEFAULT", anything else pixels; written: "INCH", "CM", "MM", any other
// unit "PIXEL" (the preset files write "DEFAULT" themselves). Background:
// "TRANSPARENT" is 1, anything else 0 (the paper colour, written "PAPER").
int32_t UnitFromKeyword(const QString& keyword);
QString UnitToKeyword(int32_t unit);
int32_t BackgroundFromKeyword(const QString& keyword);
QString BackgroundToKeyword(int32_t background);

// 3-byte colour (blue, green, red) to and from the settings-file colour
// (red in bits 16-23).
TRGBTriple SettingsColorToTriple(uint32_t colour);
uint32_t TripleToSettingsColor(TRGBTriple colour);
bool SameTriple(TRGBTriple a, TRGBTriple b);
