#pragma once

// Palette layouts: where every palette window stands, which palettes it shows
// and how the docks are filled. A layout is written through a small store
// with two back ends: the options store (section "PalettesWindow", at start-up
// and exit) and the named-layouts XML file.

#include <QString>

#include <cstdint>
#include <functional>

class TCVPaletteManager;
class TCVCustomPaletteFrame;
class TCVPreferencesManager;
class TGenericXMLParserUTF8;

// The base store: writes do nothing, reads give the default.
class TCVCustomPalettePresetStore
{
public:
    TCVCustomPalettePresetStore() = default;
    virtual ~TCVCustomPalettePresetStore() = default;
    TCVCustomPalettePresetStore(const TCVCustomPalettePresetStore&) = delete;
    TCVCustomPalettePresetStore& operator=(const TCVCustomPalettePresetStore&) = delete;

    virtual void WriteInteger(const QString& section, const QString& key, int32_t value);
    virtual void WriteString(const QString& section, const QString& key, const QString& value);
    virtual void WriteBool(const QString& section, const QString& key, bool value);
    virtual int32_t ReadInteger(const QString& section, const QString& key, int32_t defaultValue);
    virtual QString ReadString(const QString& section, const QString& key, const QString& defaultValue);
    virtual bool ReadBool(const QString& section, const QString& key, bool defaultValue);
};

// Passes every call on to the options store; missing values give the default.
class TCVRegistryPalettePresetStore : public TCVCustomPalettePresetStore
{
public:
    // Without a manager the program's one options manager is used.
    explicit TCVRegistryPalettePresetStore(TCVPreferencesManager* manager = nullptr);

    void WriteInteger(const QString& section, const QString& key, int32_t value) override;
    void WriteString(const QString& section, const QString& key, const QString& value) override;
    void WriteBool(const QString& section, const QString& key, bool value) override;
    int32_t ReadInteger(const QString& section, const QString& key, int32_t defaultValue) override;
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) override;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) override;

private:
    TCVPreferencesManager* Manager() const;
    TCVPreferencesManager* m_Manager;
};

// Passes every call on to a settings-file parser set by its user (not owned).
// A stored value that is not a decimal integer raises EConvertError.
class TCVXMLPalettePresetStore : public TCVCustomPalettePresetStore
{
public:
    TGenericXMLParserUTF8* Parser = nullptr;

    void WriteInteger(const QString& section, const QString& key, int32_t value) override;
    void WriteString(const QString& section, const QString& key, const QString& value) override;
    void WriteBool(const QString& section, const QString& key, bool value) override;
    int32_t ReadInteger(const QString& section, const QString& key, int32_t defaultValue) override;
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) override;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) override;
};

// Upper bounds of what a stored layout may ask for: frames in one tabbed
// window or dock item, and frames listed by one window or dock.
inline constexpr int32_t LayoutFramesPerWindow = 3;
inline constexpr int32_t LayoutMaxListedFrames = 1000;

// Writes the whole arrangement of the manager under the section. False when
// anything failed (what was written stays written); never throws.
bool SavePaletteArrangement(TCVCustomPalettePresetStore& store, TCVPaletteManager& manager, const QString& section);

// Adds the stored arrangement to what the manager shows (windows first, then
// the docks; the default dock arrangement when forceDefault is set or the
// section names no docks). False when a value could not be read (what was
// built stays); never throws.
bool LoadPaletteArrangement(TCVCustomPalettePresetStore& store, TCVPaletteManager& manager, const QString& section,
                            bool forceDefault);

// The frame a stored palette ID names: a built-in or existing palette, or,
// for an unknown ID containing "CUSTOM" in any letter case, a custom palette
// made with exactly that ID. nullptr when the ID names nothing.
TCVCustomPaletteFrame* FindLayoutFrame(TCVPaletteManager& manager, const QString& id);

// Whether a window or dock of the manager already shows the frame.
bool LayoutFramePlaced(const TCVPaletteManager& manager, const TCVCustomPaletteFrame* frame);

// One frame of a container: "Item" + number, what afterItem writes, the
// size ("Height"/"Width" + number, only for a resizable frame) and the
// frame's own state. The first custom palette of a container (customWritten
// still false, then set) also writes its contents under the bare prefix, as
// older layouts have them.
void SaveLayoutFrame(TCVCustomPalettePresetStore& store, const QString& section, const QString& prefix, int32_t number,
                     TCVCustomPaletteFrame* frame, bool& customWritten,
                     const std::function<void()>& afterItem = {});
void LoadLayoutFrame(TCVCustomPalettePresetStore& store, const QString& section, const QString& prefix, int32_t number,
                     TCVCustomPaletteFrame* frame);
