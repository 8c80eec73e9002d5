/*
 * Turns the registering calls of a library into entries of the plug-in manager's list, and serves
 * the colour calls of colour selectors. Most registrations run through MayRegister, which checks
 * and converts the arguments, and NewRegisteredItem, which adds what the loader knows about the
 * library; the item is then moved into the manager. RegisterAbout differs, as it completes an
 * entry that already exists. Flags set through SetFlags are copied when an item is created, so
 * they must be set before the registration they are meant for.
 */
#include "files/plugins/PluginRegisterBlock.h"

#include "files/plugins/PluginBlockHolder.h"
#include "files/plugins/PluginDB.h"
#include "files/plugins/PluginLoader.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"

namespace {

// What a registering operation was given, checked.
struct TRegistration
{
    QByteArray Id;
    QString Name;
    // Holds the menu path of a filter or the extensions of a file format; the other registrations
    // pass null for it.
    QString Texts;
};

// Steps 1 and 2 of every registering operation and the checks of what the
// plug-in passed: an id of 1 to 255 bytes, texts of at most 32767 units.
bool MayRegister(const char* id, const uint16_t* name, const uint16_t* texts, TRegistration& out)
{
    TCVPluginManager* manager = PluginManager;
    // Only the value 1 counts as open; any other state refuses the registration before the
    // arguments are read.
    if (manager == nullptr || manager->RegistrationOpen() != 1)
        return false;
    bool ok = true;
    out.Id = PluginText8(id, ok);
    if (!ok || out.Id.isEmpty())
        return false;
    out.Name = PluginText16(name, ok);
    if (!ok)
        return false;
    out.Texts = PluginText16(texts, ok);
    if (!ok)
        return false;
    // Ids are unique in the list: a second registration under a known id is refused and the first
    // entry stays as it is.
    return manager->Plugins().IndexOfId(out.Id) < 0;
}

// Sets the fields that do not depend on the kind of plug-in. Name and texts are not copied from
// the registration; the caller does that where the kind has them.
std::unique_ptr<TCVPluginItem> NewRegisteredItem(const TRegistration& registration, uint8_t kind)
{
    const TCVPluginLoaderStaticData& data = PluginLoaderStaticData;
    std::unique_ptr<TCVPluginItem> item = TCVPluginDB::NewItem();
    item->Id = registration.Id;
    item->FileName = data.LibraryFileName;
    item->Kind = kind;
    item->Flags = data.PendingFlagBits();
    // The module is stored only when the first pending flag is set; otherwise the item has a null
    // Module.
    item->Module = data.PendingFlags[0] != 0 ? data.Module : nullptr;
    // Starts with all four low bits set. RegisterFilter replaces this with the plug-in's own mask.
    item->LayerFormats = 15;
    return item;
}

// Bits are added to those already pending and cannot be cleared from here: a call with 1 followed
// by one with 4 leaves 5. Only the low four bits of the argument count, so 17 acts like 1.
int32_t SetFlags(int32_t flags)
{
    return GuardedPluginCall("Plugin_Register_SetFlags", int32_t(255), [&] {
        PluginLoaderStaticData.SetPendingFlagBits(
            uint8_t(PluginLoaderStaticData.PendingFlagBits() | (uint32_t(flags) & 15u)));
        return int32_t(0);
    });
}

uint8_t RegisterFilter(const char* id, const CVChar16* menuPath, const CVChar16* name, int32_t layerFormats)
{
    return GuardedPluginCall("Plugin_Register_Filter", uint8_t(CV_BYTE_HOST_ERROR), [&] {
        TRegistration r;
        if (!MayRegister(id, name, menuPath, r))
            return uint8_t(CV_BYTE_REFUSED);
        std::unique_ptr<TCVPluginItem> item = NewRegisteredItem(r, CV_KIND_FILTER);
        item->Name = r.Name;
        item->MenuPathOrExtensions = r.Texts;
        item->LayerFormats = uint8_t(layerFormats & 15);
        // The item is moved away here, so the menu call below takes its texts from r and refers to
        // the plug-in by the returned index.
        const int32_t index = PluginManager->AddPlugin(std::move(item));
        if (PluginServices.AddPluginMenuItem)
            PluginServices.AddPluginMenuItem(r.Texts, r.Name, index);
        return uint8_t(CV_BYTE_DONE);
    });
}

// Adds an about caption to a plug-in that is already in the list. MayRegister cannot be used,
// because it refuses exactly the ids that are needed here, so the open check and the id check are
// repeated.
uint8_t RegisterAbout(const char* id, const CVChar16* aboutCaption)
{
    return GuardedPluginCall("Plugin_Register_About", uint8_t(CV_BYTE_HOST_ERROR), [&] {
        TCVPluginManager* manager = PluginManager;
        if (manager == nullptr || manager->RegistrationOpen() != 1)
            return uint8_t(CV_BYTE_REFUSED);
        bool ok = true;
        const QByteArray key = PluginText8(id, ok);
        const QString caption = ok ? PluginText16(aboutCaption, ok) : QString();
        if (!ok || key.isEmpty())
            return uint8_t(CV_BYTE_REFUSED);
        const int32_t index = manager->Plugins().IndexOfId(key);
        TCVPluginItem* item = manager->Plugins().GetItem(index);
        // An unknown id has no item, and a caption already set is not replaced; both are refused.
        if (item == nullptr || !item->AboutCaption.isEmpty())
            return uint8_t(CV_BYTE_REFUSED);
        item->AboutCaption = caption;
        if (PluginServices.AddPluginMenuItem)
            PluginServices.AddPluginMenuItem(QStringLiteral("MENUPATH_INTERNALABOUT"), caption, index);
        // The item was added to the list by an earlier call, so a cache in use is told about the
        // caption separately.
        if (manager->CurrentCache() != nullptr)
            manager->CurrentCache()->UpdateAbout(*item);
        return uint8_t(CV_BYTE_DONE);
    });
}

// Adds an entry with an id but no name or texts. The id is then taken and blocks later
// registrations under it.
uint8_t RegisterDummy(const char* id)
{
    return GuardedPluginCall("Plugin_Register_Dummy", uint8_t(CV_BYTE_HOST_ERROR), [&] {
        TRegistration r;
        if (!MayRegister(id, nullptr, nullptr, r))
            return uint8_t(CV_BYTE_REFUSED);
        PluginManager->AddPlugin(NewRegisteredItem(r, CV_KIND_DUMMY));
        return uint8_t(CV_BYTE_DONE);
    });
}

// Shared by the loader and saver operations. It has no guard of its own, so it must be called from
// inside GuardedPluginCall, as both callers do.
uint8_t RegisterFileFormat(const char* id, const CVChar16* formatName, const CVChar16* extensions, uint8_t kind,
                           int32_t saveCapabilities)
{
    TRegistration r;
    if (!MayRegister(id, formatName, extensions, r))
        return CV_BYTE_REFUSED;
    std::unique_ptr<TCVPluginItem> item = NewRegisteredItem(r, kind);
    item->Name = r.Name;
    item->MenuPathOrExtensions = r.Texts;
    // Keeps three bits for a saver, so 9 is stored as 1; a loader gets 0.
    item->SaveCapabilities = kind == CV_KIND_FILE_SAVER ? uint8_t(saveCapabilities & 7) : 0;
    TCVPluginManager& manager = *PluginManager;
    // The reference is bound before the move because item is null afterwards. It stays usable only
    // as long as AddPlugin keeps this same object rather than a copy.
    const TCVPluginItem& added = *item;
    manager.AddPlugin(std::move(item));
    if (kind == CV_KIND_FILE_LOADER)
        manager.AddFileLoader(added);
    else
        manager.AddFileSaver(added);
    return CV_BYTE_DONE;
}

uint8_t RegisterFileLoader(const char* id, const CVChar16* formatName, const CVChar16* extensions)
{
    return GuardedPluginCall("Plugin_Register_FileLoader", uint8_t(CV_BYTE_HOST_ERROR), [&] {
        return RegisterFileFormat(id, formatName, extensions, CV_KIND_FILE_LOADER, 0);
    });
}

uint8_t RegisterFileSaver(const char* id, const CVChar16* formatName, const CVChar16* extensions,
                          int32_t saveCapabilities)
{
    return GuardedPluginCall("Plugin_Register_FileSaver", uint8_t(CV_BYTE_HOST_ERROR), [&] {
        return RegisterFileFormat(id, formatName, extensions, CV_KIND_FILE_SAVER, saveCapabilities);
    });
}

// Unlike a filter, a colour selector gets no menu item, so the index returned by AddPlugin is not
// needed.
uint8_t RegisterColorSelector(const char* id, const CVChar16* name)
{
    return GuardedPluginCall("Plugin_Register_ColorSelector", uint8_t(CV_BYTE_HOST_ERROR), [&] {
        TRegistration r;
        if (!MayRegister(id, name, nullptr, r))
            return uint8_t(CV_BYTE_REFUSED);
        std::unique_ptr<TCVPluginItem> item = NewRegisteredItem(r, CV_KIND_COLOR_SELECTOR);
        item->Name = r.Name;
        PluginManager->AddPlugin(std::move(item));
        return uint8_t(CV_BYTE_DONE);
    });
}

// Writes exactly three bytes, lowest first: 0x332211 gives 0x11, 0x22, 0x33. Without a colour
// callback the three bytes are 0.
void GetCurrentColor(uint8_t* colorRecord)
{
    GuardedPluginCall("Plugin_ColorSelector_GetCurrentColor", 0, [&] {
        if (colorRecord == nullptr)
            return 0;
        const uint32_t colour = PluginServices.GetSelectorColor ? PluginServices.GetSelectorColor() : 0u;
        colorRecord[0] = uint8_t(colour);
        colorRecord[1] = uint8_t(colour >> 8);
        colorRecord[2] = uint8_t(colour >> 16);
        return 0;
    });
}

// The top byte is cut off before the colour is passed on: 0xFF112233 arrives as 0x112233. The
// result is 0 even when no callback is set.
int32_t SetCurrentColor(int32_t colour)
{
    return GuardedPluginCall("Plugin_ColorSelector_SetCurrentColor", int32_t(-1), [&] {
        if (PluginServices.SetSelectorColor)
            PluginServices.SetSelectorColor(uint32_t(colour) & 0xFFFFFFu);
        return int32_t(0);
    });
}

const CVChar16* GetCaption()
{
    return GuardedPluginCall("Plugin_ColorSelector_GetCaption", static_cast<const CVChar16*>(nullptr), [&] {
        // Without a caption callback an empty text takes its place, so both cases go through the
        // same return path.
        return PluginReturnText(PluginServices.GetSelectorCaption ? PluginServices.GetSelectorCaption() : QString());
    });
}

template<class F>
CVPluginRoutine Routine(F* f)
{
    return reinterpret_cast<CVPluginRoutine>(f);
}

} // namespace

CVPluginBlockHeader* BuildRegistrationBlock()
{
    CVPluginBlockHeader* table = NewPluginBlockTable(6);
    SetPluginBlockOperation(table, CV_REGISTER_SET_FLAGS, Routine(&SetFlags));
    SetPluginBlockOperation(table, CV_REGISTER_FILTER, Routine(&RegisterFilter));
    SetPluginBlockOperation(table, CV_REGISTER_ABOUT, Routine(&RegisterAbout));
    SetPluginBlockOperation(table, CV_REGISTER_DUMMY, Routine(&RegisterDummy));
    SetPluginBlockOperation(table, CV_REGISTER_FILE_LOADER, Routine(&RegisterFileLoader));
    SetPluginBlockOperation(table, CV_REGISTER_FILE_SAVER, Routine(&RegisterFileSaver));
    return table;
}

// Registering a colour selector is an operation of this table, not of the registration table,
// though it follows the same checks.
CVPluginBlockHeader* BuildColorSelectorBlock()
{
    CVPluginBlockHeader* table = NewPluginBlockTable(4);
    SetPluginBlockOperation(table, CV_COLOR_SELECTOR_REGISTER, Routine(&RegisterColorSelector));
    SetPluginBlockOperation(table, CV_COLOR_SELECTOR_GET_CURRENT_COLOR, Routine(&GetCurrentColor));
    SetPluginBlockOperation(table, CV_COLOR_SELECTOR_SET_CURRENT_COLOR, Routine(&SetCurrentColor));
    SetPluginBlockOperation(table, CV_COLOR_SELECTOR_GET_CAPTION, Routine(&GetCaption));
    return table;
}
