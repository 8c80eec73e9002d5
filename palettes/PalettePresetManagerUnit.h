#pragma once

// Named palette layouts: saved, applied and deleted from the Window menu,
// kept in "Palette Layout Presets.xml" in the user's profile folder.

#include "presets/PresetFileParser.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>

class QAction;
class QListWidget;
class QMenu;

// The named-layout file: its own comment line and root element.
class TPalettePresetFileParser : public TPresetFileParser
{
public:
    TPalettePresetFileParser(const QString& fileName, bool load);
};

class TCVPalettePresetManager
{
public:
    TCVPalettePresetManager() = default;
    ~TCVPalettePresetManager() = default;
    TCVPalettePresetManager(const TCVPalettePresetManager&) = delete;
    TCVPalettePresetManager& operator=(const TCVPalettePresetManager&) = delete;

    // The menu the layout items are appended to (the Window menu's layouts
    // menu); set before LoadPresetList.
    void SetMenu(QMenu* menu);
    // fileName: where the layouts live (the profile folder's file when empty).
    void LoadPresetList(const QString& fileName = QString());
    // Index of the first name equal to the given one with full case folding.
    int32_t IndexOfPreset(const QString& name) const;
    bool SavePreset(const QString& name);
    bool DeletePreset(int32_t index);
    // The click handler of a layout menu item.
    void ApplyPreset(QAction* sender);
    int32_t GetPresetCount() const { return static_cast<int32_t>(m_Names.size()); }
    void FillListBox(QListWidget* listBox) const;

    const QStringList& Names() const { return m_Names; }
    const QString& FileName() const { return m_FileName; }
    int32_t FirstMenuPosition() const { return m_FirstMenuPosition; }
    static QString DefaultFileName();

private:
    void AddMenuItem(int32_t index);

    QStringList m_Names;
    QString m_FileName;
    int32_t m_FirstMenuPosition = -1;
    QPointer<QMenu> m_Menu;
};

// The one named-layout manager, set while it exists.
extern TCVPalettePresetManager* PalettePresetManager;
