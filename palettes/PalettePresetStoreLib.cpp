/*
 * Turns the arrangement of palette windows and docks into flat key and value pairs and builds it
 * again from them. Saving numbers the windows Palette0, Palette1 and so on, writes their frames as
 * numbered items under that prefix, and then lets three docks write themselves; loading walks the
 * same keys in the same order. Both directions go through the abstract store, so the same code
 * serves the preferences and the XML file, and a read carries a default for a missing value. The
 * key names and type numbers are the stored format: changing only one side makes saved layouts
 * unreadable.
 */
#include "palettes/PalettePresetStoreLib.h"

#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/PreferencesManager.h"
#include "palettes/CVPaletteFrame.h"
#include "palettes/CVPaletteFrameHolder.h"
#include "palettes/CustomPaletteFrameUnit.h"
#include "palettes/CustomPaletteManagerUnit.h"
#include "palettes/PaletteManagerUnit.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <vector>

// ---- Stores

void TCVCustomPalettePresetStore::WriteInteger(const QString&, const QString&, int32_t) {}
void TCVCustomPalettePresetStore::WriteString(const QString&, const QString&, const QString&) {}
void TCVCustomPalettePresetStore::WriteBool(const QString&, const QString&, bool) {}
// Giving the default back makes loading from a bare store act like loading an empty section:
// PaletteCount and DockCount read as 0, so no window is built and the docks get their default
// arrangement.
int32_t TCVCustomPalettePresetStore::ReadInteger(const QString&, const QString&, int32_t defaultValue)
{
    return defaultValue;
}
QString TCVCustomPalettePresetStore::ReadString(const QString&, const QString&, const QString& defaultValue)
{
    return defaultValue;
}
bool TCVCustomPalettePresetStore::ReadBool(const QString&, const QString&, bool defaultValue) { return defaultValue; }

TCVRegistryPalettePresetStore::TCVRegistryPalettePresetStore(TCVPreferencesManager* manager) : m_Manager(manager) {}

TCVPreferencesManager* TCVRegistryPalettePresetStore::Manager() const
{
    // Resolved on each call, so a store made without a manager picks up the global one even if
    // that is created later.
    return m_Manager != nullptr ? m_Manager : PreferencesManager;
}

void TCVRegistryPalettePresetStore::WriteInteger(const QString& section, const QString& key, int32_t value)
{
    // With neither manager present the value is dropped without an error, and the reads give their
    // default.
    if (TCVPreferencesManager* manager = Manager())
        manager->WriteInteger(section, key, value);
}

void TCVRegistryPalettePresetStore::WriteString(const QString& section, const QString& key, const QString& value)
{
    if (TCVPreferencesManager* manager = Manager())
        manager->WriteString(section, key, value);
}

void TCVRegistryPalettePresetStore::WriteBool(const QString& section, const QString& key, bool value)
{
    if (TCVPreferencesManager* manager = Manager())
        manager->WriteBool(section, key, value);
}

int32_t TCVRegistryPalettePresetStore::ReadInteger(const QString& section, const QString& key, int32_t defaultValue)
{
    TCVPreferencesManager* manager = Manager();
    return manager != nullptr ? manager->ReadInteger(section, key, defaultValue) : defaultValue;
}

QString TCVRegistryPalettePresetStore::ReadString(const QString& section, const QString& key,
                                                  const QString& defaultValue)
{
    TCVPreferencesManager* manager = Manager();
    if (manager == nullptr)
        return defaultValue;
    // This read hands its text back through a parameter, unlike the integer and bool reads, hence
    // the early return for a missing manager.
    QString text;
    manager->ReadString(section, key, text, defaultValue);
    return text;
}

bool TCVRegistryPalettePresetStore::ReadBool(const QString& section, const QString& key, bool defaultValue)
{
    TCVPreferencesManager* manager = Manager();
    return manager != nullptr ? manager->ReadBool(section, key, defaultValue) : defaultValue;
}

void TCVXMLPalettePresetStore::WriteInteger(const QString& section, const QString& key, int32_t value)
{
    // The parser is tested on each call, so a store whose Parser has not been set yet behaves like
    // the base class.
    if (Parser != nullptr)
        Parser->WriteInteger(section, key, value);
}

void TCVXMLPalettePresetStore::WriteString(const QString& section, const QString& key, const QString& value)
{
    if (Parser != nullptr)
        Parser->WriteString(section, key, value);
}

void TCVXMLPalettePresetStore::WriteBool(const QString& section, const QString& key, bool value)
{
    if (Parser != nullptr)
        Parser->WriteBool(section, key, value);
}

int32_t TCVXMLPalettePresetStore::ReadInteger(const QString& section, const QString& key, int32_t defaultValue)
{
    return Parser != nullptr ? Parser->ReadInteger(section, key, defaultValue) : defaultValue;
}

QString TCVXMLPalettePresetStore::ReadString(const QString& section, const QString& key, const QString& defaultValue)
{
    return Parser != nullptr ? Parser->ReadString(section, key, defaultValue) : defaultValue;
}

bool TCVXMLPalettePresetStore::ReadBool(const QString& section, const QString& key, bool defaultValue)
{
    return Parser != nullptr ? Parser->ReadBool(section, key, defaultValue) : defaultValue;
}

// ---- Frames of a layout

TCVCustomPaletteFrame* FindLayoutFrame(TCVPaletteManager& manager, const QString& id)
{
    int32_t index = manager.IndexOfPalette(id);
    if (index == -1 && id.toUpper().contains(QStringLiteral("CUSTOM"))) {
        manager.CustomPalettes().CreateCustomPalette(QString(), id);
        // The ID is looked up again after the creation. If no palette is registered under it even
        // now, the index stays -1 and the caller gets nullptr.
        index = manager.IndexOfPalette(id);
    }
    return index >= 0 ? manager.GetFrame(index) : nullptr;
}

bool LayoutFramePlaced(const TCVPaletteManager& manager, const TCVCustomPaletteFrame* frame)
{
    // A frame belongs to one container at a time. LoadWindows asks this before it adds a frame,
    // and UnplacedCustomPalettes uses it to find the palettes that need a window of their own.
    return manager.FindHolderOfFrame(frame) != nullptr || manager.FindDockOfFrame(frame) != nullptr;
}

void SaveLayoutFrame(TCVCustomPalettePresetStore& store, const QString& section, const QString& prefix, int32_t number,
                     TCVCustomPaletteFrame* frame, bool& customWritten, const std::function<void()>& afterItem)
{
    // Keys are made of prefix, word and number: frame 1 of window 2 is stored as Palette2Item1.
    const QString n = QString::number(number);
    store.WriteString(section, prefix + QStringLiteral("Item") + n, frame->PaletteID());
    if (afterItem)
        afterItem();
    if (frame->PaletteResizeable()) {
        store.WriteInteger(section, prefix + QStringLiteral("Height") + n, frame->height());
        store.WriteInteger(section, prefix + QStringLiteral("Width") + n, frame->width());
    }
    frame->SaveState(section, prefix, store);
    // Older readers find one custom palette a container under the bare prefix.
    if (auto* custom = qobject_cast<TCustomPaletteFrame*>(frame); custom != nullptr && !customWritten) {
        // These keys carry no frame number, so a second custom palette in the same container would
        // overwrite the first one's contents. The caller's flag prevents that.
        custom->WriteItems(section, prefix, store);
        customWritten = true;
    }
}

void LoadLayoutFrame(TCVCustomPalettePresetStore& store, const QString& section, const QString& prefix, int32_t number,
                     TCVCustomPaletteFrame* frame)
{
    const QString n = QString::number(number);
    if (frame->PaletteResizeable()) {
        // The current size is the default, so a missing key leaves that side as it is. A stored
        // side of zero or less drops both: height 300 with width 0 resizes nothing.
        const int32_t height = store.ReadInteger(section, prefix + QStringLiteral("Height") + n, frame->height());
        const int32_t width = store.ReadInteger(section, prefix + QStringLiteral("Width") + n, frame->width());
        if (height > 0 && width > 0)
            frame->resize(width, height);
    }
    frame->LoadState(section, prefix, store);
}

namespace {

// The type stored for a window kind: 0 tabbed, 1 tool palette, 2 tool
// options; -1 for the plain base kind, which stores none.
int32_t StoredHolderType(const TCVCustomPaletteFrameHolder* holder)
{
    // Window kinds count from 1 but stored types from 0, so kind 2 is stored as 1. LoadWindows
    // maps the number back to the matching holder; a window stored without a type is read as 0 and
    // comes back tabbed.
    switch (holder->HolderKind()) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    default: return -1;
    }
}

// A stored window position moved so that the window's corner lies on the
// screens that exist now (a monitor may be gone).
QPoint ClampIntoVirtualScreen(QPoint at)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return at;
    // The virtual geometry spans all the screens of one desktop and may begin at negative
    // coordinates, when a screen stands to the left of the primary one.
    const QRect area = screen->virtualGeometry();
    if (area.isEmpty())
        return at;
    constexpr int32_t Visible = 40;
    // On a single screen 1920 pixels wide right() is 1919, so a stored x of 2500 becomes 1879. The
    // inner max keeps the upper bound from falling below the lower one on a very small area, which
    // std::clamp does not allow.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - Visible)));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - Visible)));
    return at;
}

// The custom palettes that no window or dock shows. They are the user's
// own content and live until the user deletes them, so a layout keeps each
// of them in a hidden window of its own.
std::vector<TCustomPaletteFrame*> UnplacedCustomPalettes(TCVPaletteManager& manager)
{
    std::vector<TCustomPaletteFrame*> unplaced;
    const TCVCustomPaletteManager& palettes = manager.CustomPalettes();
    for (int32_t i = 0; i < palettes.Count(); ++i)
        if (TCustomPaletteFrame* custom = palettes.GetPalette(i); !LayoutFramePlaced(manager, custom))
            unplaced.push_back(custom);
    return unplaced;
}

// Writes the same keys that SaveWindows writes for a real window, so LoadWindows needs no special
// case: it finds a tabbed window with one frame that is not visible.
void SaveHiddenCustomWindow(TCVCustomPalettePresetStore& store, TCVPaletteManager& manager, const QString& section,
                            int32_t index, TCustomPaletteFrame* custom)
{
    const QString p = QStringLiteral("Palette") + QString::number(index);
    const QWidget* main = manager.MainWindow();
    const QRect mainRect = main != nullptr ? main->frameGeometry() : QRect();
    // The palette has no position of its own, so the middle of the main window is stored: top 100
    // and height 800 give 500. Without a main window the rectangle is empty and both values are 0.
    store.WriteInteger(section, p + QStringLiteral("Top"), mainRect.top() + mainRect.height() / 2);
    store.WriteInteger(section, p + QStringLiteral("Left"), mainRect.left() + mainRect.width() / 2);
    store.WriteBool(section, p + QStringLiteral("Visible"), false);
    store.WriteInteger(section, p + QStringLiteral("Count"), 1);
    store.WriteInteger(section, p + QStringLiteral("Type"), 0);
    bool customWritten = false;
    SaveLayoutFrame(store, section, p, 0, custom, customWritten);
    store.WriteInteger(section, p + QStringLiteral("Active"), 0);
}

void SaveWindows(TCVCustomPalettePresetStore& store, TCVPaletteManager& manager, const QString& section)
{
    const std::vector<TCustomPaletteFrame*> unplaced = UnplacedCustomPalettes(manager);
    // Counts real and hidden windows together: four holders and two unplaced palettes give 6, and
    // the hidden windows take the numbers 4 and 5 after the loop.
    store.WriteInteger(section, QStringLiteral("PaletteCount"), manager.HolderCount() + int32_t(unplaced.size()));
    for (int32_t i = 0; i < manager.HolderCount(); ++i) {
        TCVCustomPaletteFrameHolder* holder = manager.Holder(i);
        const QString p = QStringLiteral("Palette") + QString::number(i);
        if (holder == nullptr) {
            // An empty slot keeps its number so that the later windows still match the count; the
            // loader skips an entry with fewer than one frame.
            store.WriteInteger(section, p + QStringLiteral("Count"), 0);
            continue;
        }
        store.WriteInteger(section, p + QStringLiteral("Top"), holder->y());
        store.WriteInteger(section, p + QStringLiteral("Left"), holder->x());
        store.WriteBool(section, p + QStringLiteral("Visible"), holder->Shown());
        store.WriteInteger(section, p + QStringLiteral("Count"), holder->FrameCount());
        const int32_t type = StoredHolderType(holder);
        if (type >= 0)
            store.WriteInteger(section, p + QStringLiteral("Type"), type);
        // Starts anew for each window, because each window has its own prefix.
        bool customWritten = false;
        for (int32_t j = 0; j < holder->FrameCount(); ++j) {
            SaveLayoutFrame(store, section, p, j, holder->Frame(j), customWritten);
        }
        if (holder->FrameCount() > 0)
            store.WriteInteger(section, p + QStringLiteral("Active"), holder->ActiveIndex());
    }
    for (size_t k = 0; k < unplaced.size(); ++k)
        SaveHiddenCustomWindow(store, manager, section, manager.HolderCount() + int32_t(k), unplaced[k]);
}

// Rebuilds the windows one by one and leaves out what does not fit: entries with an unknown type
// or no frames, IDs that name nothing, and frames already shown elsewhere. The window count is
// limited too: with 20 frames present at most 1020 entries are walked, however large the stored
// number is.
void LoadWindows(TCVCustomPalettePresetStore& store, TCVPaletteManager& manager, const QString& section)
{
    // Every window holds at least one frame: more windows than frames (those
    // there now and the custom palettes a layout may bring) is not a layout
    // this program wrote.
    const int32_t count = std::min(store.ReadInteger(section, QStringLiteral("PaletteCount"), 0),
                                   std::max(manager.FrameCount(), 1) + LayoutMaxListedFrames);
    const QWidget* main = manager.MainWindow();
    const QRect mainRect = main != nullptr ? main->frameGeometry() : QRect();
    for (int32_t i = 0; i < count; ++i) {
        const QString p = QStringLiteral("Palette") + QString::number(i);
        const int32_t frames = std::min(store.ReadInteger(section, p + QStringLiteral("Count"), 0), LayoutMaxListedFrames);
        const int32_t type = store.ReadInteger(section, p + QStringLiteral("Type"), 0);
        // Checked before a holder is made, so a rejected entry leaves nothing to free.
        if (frames < 1 || type < 0 || type > 2)
            continue;
        TCVCustomPaletteFrameHolder* holder = nullptr;
        if (type == 0)
            holder = manager.NewFrameHolder(false);
        else if (type == 1)
            holder = manager.NewToolHolder(false);
        else
            holder = manager.NewPropertiesHolder(false);
        const int32_t top = store.ReadInteger(section, p + QStringLiteral("Top"), mainRect.top() + mainRect.height() / 2);
        const int32_t left =
            store.ReadInteger(section, p + QStringLiteral("Left"), mainRect.left() + mainRect.width() / 2);
        holder->move(ClampIntoVirtualScreen(QPoint(left, top)));
        // Only a stored false hides the window; a layout without the key leaves it as it was
        // created.
        if (!store.ReadBool(section, p + QStringLiteral("Visible"), true))
            holder->SetShown(false);
        for (int32_t j = 0; j < frames; ++j) {
            const QString id = store.ReadString(section, p + QStringLiteral("Item") + QString::number(j), QString());
            TCVCustomPaletteFrame* frame = FindLayoutFrame(manager, id);
            // A palette listed twice stays where it was put first, and the later entry is passed
            // over.
            if (frame == nullptr || LayoutFramePlaced(manager, frame))
                continue;
            LoadLayoutFrame(store, section, p, j, frame);
            // A frame beyond the third gets its size and state but no place in this window, so a
            // later window entry can still take it.
            if (holder->FrameCount() < LayoutFramesPerWindow)
                holder->AddFrame(frame);
        }
        if (holder->FrameCount() == 0) {
            // All frames of the entry may have been skipped, and an empty window is not kept. The
            // holder must not be used after this, so the pass ends here.
            manager.FreeHolder(manager.IndexOfHolder(holder));
            continue;
        }
        // Comes after the loop, because the index refers to frames that are already in the window.
        holder->ActivateFrame(store.ReadInteger(section, p + QStringLiteral("Active"), 0));
    }
}

} // namespace

bool SavePaletteArrangement(TCVCustomPalettePresetStore& store, TCVPaletteManager& manager, const QString& section)
{
    try {
        SaveWindows(store, manager, section);
        // The number is stored although it is fixed, because the loader takes a count below 1 as a
        // section without a dock layout.
        store.WriteInteger(section, QStringLiteral("DockCount"), 3);
        for (int32_t k = 0; k < 3; ++k) {
            // A dock that does not exist is left out, but the others keep their own numbers.
            if (TCVPaletteDockAccess* dock = manager.Dock(k))
                dock->SaveLayout(section, QStringLiteral("Dock") + QString::number(k), store);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool LoadPaletteArrangement(TCVCustomPalettePresetStore& store, TCVPaletteManager& manager, const QString& section,
                            bool forceDefault)
{
    try {
        // With forceDefault the stored windows are passed over as well, so only the docks are set
        // up.
        if (!forceDefault)
            LoadWindows(store, manager, section);
        // A larger stored count is cut to 3 while a smaller one is kept: DockCount 2 loads Dock0
        // and Dock1 only.
        const int32_t docks = std::min(store.ReadInteger(section, QStringLiteral("DockCount"), 0), 3);
        if (forceDefault || docks < 1) {
            manager.ApplyDefaultDockLayout();
        } else {
            for (int32_t k = 0; k < docks; ++k) {
                if (TCVPaletteDockAccess* dock = manager.Dock(k))
                    dock->LoadLayout(section, QStringLiteral("Dock") + QString::number(k), store);
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}
