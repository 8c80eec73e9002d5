/*
 * Builds three tables of operations that plug-ins call through plain function pointers: their own
 * stored values, the proxy settings and the window of a preferences page. A stored value is found
 * by the calling plug-in's section, worked out anew from the loader's static data on each call,
 * plus the name passed in. The storage operations run inside GuardedPluginCall, which reports an
 * error and returns a failure value, while the proxy and page operations answer failure silently
 * with -1, nullptr, 0 or CV_FALSE.
 */
#include "files/plugins/PluginSettingsBlock.h"

#include "files/plugins/PluginBlockHolder.h"
#include "files/plugins/PluginLoader.h"
#include "files/plugins/PluginServices.h"
#include "foundation/PreferencesManager.h"

#include <QFileInfo>

namespace {

// Operations of different signatures share one table type, so the cast drops the signature; a
// caller must cast back to the operation's exact type before calling it, and the compiler cannot
// notice a mismatch.
template<class F>
CVPluginRoutine Routine(F* f)
{
    return reinterpret_cast<CVPluginRoutine>(f);
}

// A section or value name: no separator of the store's key paths, no
// control character.
bool IsPlainName(const QString& name)
{
    if (name.isEmpty())
        return false;
    // A separator would add a level to the key path, so a\b is refused while a.b passes.
    for (const QChar c : name)
        if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

// The value name a plug-in passed; empty when it is not one.
QString ValueName(const CVChar16* name)
{
    bool ok = true;
    const QString text = PluginText16(name, ok, 255);
    // A null name also ends here as empty: PluginText16 accepts it with ok true, and IsPlainName
    // then refuses the empty text.
    return ok && IsPlainName(text) ? text : QString();
}

struct TStore
{
    QString Section;
    QString Name;
};

// Throws (reported as the operation's error) when there is no store, no
// calling plug-in or no valid name.
TStore StoreFor(const CVChar16* name)
{
    TStore store {PluginSettingsSection(), ValueName(name)};
    if (PreferencesManager == nullptr || store.Section.isEmpty() || store.Name.isEmpty())
        throw std::invalid_argument("no settings store for this value");
    return store;
}

int32_t GetInteger(const CVChar16* name, int32_t def)
{
    // The plug-in's default serves twice, as the default handed to the store and as the answer
    // after an error, so the result alone does not tell the two apart.
    return GuardedPluginCall("Plugin_SettingsStorage_GetInteger", def, [&] {
        const TStore store = StoreFor(name);
        return PreferencesManager->ReadInteger(store.Section, store.Name, def);
    });
}

int32_t SetInteger(const CVChar16* name, int32_t value)
{
    return GuardedPluginCall("Plugin_SettingsStorage_SetInteger", int32_t(-1), [&] {
        const TStore store = StoreFor(name);
        PreferencesManager->WriteInteger(store.Section, store.Name, value);
        return int32_t(0);
    });
}

const CVChar16* GetString(const CVChar16* name, const CVChar16* def)
{
    // After an error the plug-in gets its own def pointer back, whereas a successful read returns
    // a copy in the string ring.
    return GuardedPluginCall("Plugin_SettingsStorage_GetString", def, [&] {
        const TStore store = StoreFor(name);
        bool ok = true;
        const QString fallback = PluginText16(def, ok);
        if (!ok)
            throw std::invalid_argument("default text without an end");
        QString text;
        PreferencesManager->ReadString(store.Section, store.Name, text, fallback);
        return PluginReturnText(text);
    });
}

int32_t SetString(const CVChar16* name, const CVChar16* value)
{
    return GuardedPluginCall("Plugin_SettingsStorage_SetString", int32_t(-1), [&] {
        const TStore store = StoreFor(name);
        bool ok = true;
        const QString text = PluginText16(value, ok);
        // A null value is refused with a plain -1, without the report that a bad name causes; an
        // empty text is stored like any other.
        if (!ok || value == nullptr)
            return int32_t(-1);
        PreferencesManager->WriteString(store.Section, store.Name, text);
        return int32_t(0);
    });
}

int32_t GetBool(const CVChar16* name, int32_t def)
{
    return GuardedPluginCall("Plugin_SettingsStorage_GetBool", def, [&] {
        const TStore store = StoreFor(name);
        // Any nonzero def counts as true, so def 5 is handed to the store as true, but after an
        // error the 5 itself comes back.
        return PreferencesManager->ReadBool(store.Section, store.Name, def != 0) ? CV_TRUE : CV_FALSE;
    });
}

int32_t SetBool(const CVChar16* name, int32_t value)
{
    return GuardedPluginCall("Plugin_SettingsStorage_SetBool", int32_t(-1), [&] {
        const TStore store = StoreFor(name);
        PreferencesManager->WriteBool(store.Section, store.Name, value != 0);
        return int32_t(0);
    });
}

// ---- block 4005: errors are not reported.

TCVPreferences* Preferences()
{
    // Fetched again for each operation and null while there is no manager, so each caller checks
    // it before use.
    return PreferencesManager != nullptr ? PreferencesManager->GetPreferences() : nullptr;
}

// Shared by the proxy's text setters: the text is checked in full before assign runs, so a refused
// one leaves the old setting in place. Null and texts over 1024 characters give -1; an empty text
// is accepted and clears the setting. The catch keeps exceptions from escaping into the plug-in.
template<class F>
int32_t SetText(const CVChar16* text, F&& assign)
{
    try {
        TCVPreferences* preferences = Preferences();
        bool ok = true;
        const QString value = PluginText16(text, ok, 1024);
        if (preferences == nullptr || text == nullptr || !ok)
            return -1;
        assign(*preferences, value);
        return 0;
    } catch (...) {
        return -1;
    }
}

// The readers return a QString by value, which PluginReturnText copies for the plug-in, so the
// pointer does not refer to the preferences themselves.
template<class F>
const CVChar16* GetText(F&& read)
{
    try {
        TCVPreferences* preferences = Preferences();
        return preferences != nullptr ? PluginReturnText(read(*preferences)) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

int32_t GetUseProxy()
{
    TCVPreferences* preferences = Preferences();
    return preferences != nullptr && preferences->UseProxy ? CV_TRUE : CV_FALSE;
}

int32_t SetUseProxy(int32_t value)
{
    TCVPreferences* preferences = Preferences();
    if (preferences == nullptr)
        return -1;
    preferences->UseProxy = value != 0;
    return 0;
}

const CVChar16* GetProxyServer()
{
    return GetText([](TCVPreferences& p) { return p.ProxyServer; });
}

int32_t SetProxyServer(const CVChar16* text)
{
    return SetText(text, [](TCVPreferences& p, const QString& v) { p.ProxyServer = v; });
}

int32_t GetProxyPort()
{
    TCVPreferences* preferences = Preferences();
    return preferences != nullptr ? int32_t(preferences->ProxyPort) : 0;
}

int32_t SetProxyPort(int32_t value)
{
    TCVPreferences* preferences = Preferences();
    if (preferences == nullptr)
        return -1;
    // Keeps the low 16 bits: 8080 stays 8080, 65616 becomes 80 and -1 becomes 65535.
    preferences->ProxyPort = uint16_t(uint32_t(value) & 0xFFFF);
    return 0;
}

const CVChar16* GetProxyUser()
{
    return GetText([](TCVPreferences& p) { return p.ProxyUser; });
}

int32_t SetProxyUser(const CVChar16* text)
{
    return SetText(text, [](TCVPreferences& p, const QString& v) { p.ProxyUser = v; });
}

// The password as the running program holds it (read from the desktop's
// secret store); a new one is kept there when the options are saved, never
// in the options file.
const CVChar16* GetProxyPassword()
{
    return GetText([](TCVPreferences& p) { return p.ProxyPassword; });
}

int32_t SetProxyPassword(const CVChar16* text)
{
    return SetText(text, [](TCVPreferences& p, const QString& v) { p.ProxyPassword = v; });
}

// ---- block 4007

void* GetPreferencesPage(int32_t page)
{
    try {
        if (page < 0 || page > 8 || !PluginServices.PreferencesPage)
            return nullptr;
        // The window id travels as a pointer value, not as an address to read; id 0, given while
        // the dialog is closed, becomes nullptr.
        return reinterpret_cast<void*>(static_cast<uintptr_t>(PluginServices.PreferencesPage(page)));
    } catch (...) {
        return nullptr;
    }
}

} // namespace

QString PluginSettingsSection()
{
    const TCVPluginLoaderStaticData& data = PluginLoaderStaticData;
    // Outside a plug-in call there is no owner, and the empty section makes StoreFor throw.
    if (data.CallingCommand < 0)
        return QString();
    // The fallback drops the folder and the last suffix: a library /x/blur.v2.so gives blur.v2.
    // Values stored under that name during registration are found again later only if the
    // plug-in's id is the same text.
    QString owner = data.CallingId.isEmpty() ? QFileInfo(data.LibraryFileName).completeBaseName()
                                             : QString::fromLatin1(data.CallingId);
    // An id holding a separator would point into a foreign section, so it gets no section at all
    // rather than an altered name.
    if (!IsPlainName(owner) || owner.size() > 255)
        return QString();
    return QStringLiteral("Plugins\\") + owner;
}

CVPluginBlockHeader* BuildSettingsStorageBlock()
{
    // The count matches the operations set below; adding one means raising it as well.
    CVPluginBlockHeader* table = NewPluginBlockTable(6);
    SetPluginBlockOperation(table, CV_SETTINGS_GET_INTEGER, Routine(&GetInteger));
    SetPluginBlockOperation(table, CV_SETTINGS_SET_INTEGER, Routine(&SetInteger));
    SetPluginBlockOperation(table, CV_SETTINGS_GET_STRING, Routine(&GetString));
    SetPluginBlockOperation(table, CV_SETTINGS_SET_STRING, Routine(&SetString));
    SetPluginBlockOperation(table, CV_SETTINGS_GET_BOOL, Routine(&GetBool));
    SetPluginBlockOperation(table, CV_SETTINGS_SET_BOOL, Routine(&SetBool));
    return table;
}

CVPluginBlockHeader* BuildNetworkSettingsBlock()
{
    CVPluginBlockHeader* table = NewPluginBlockTable(10);
    SetPluginBlockOperation(table, CV_NETWORK_GET_USE_PROXY, Routine(&GetUseProxy));
    SetPluginBlockOperation(table, CV_NETWORK_SET_USE_PROXY, Routine(&SetUseProxy));
    SetPluginBlockOperation(table, CV_NETWORK_GET_PROXY_SERVER, Routine(&GetProxyServer));
    SetPluginBlockOperation(table, CV_NETWORK_SET_PROXY_SERVER, Routine(&SetProxyServer));
    SetPluginBlockOperation(table, CV_NETWORK_GET_PROXY_PORT, Routine(&GetProxyPort));
    SetPluginBlockOperation(table, CV_NETWORK_SET_PROXY_PORT, Routine(&SetProxyPort));
    SetPluginBlockOperation(table, CV_NETWORK_GET_PROXY_USER, Routine(&GetProxyUser));
    SetPluginBlockOperation(table, CV_NETWORK_SET_PROXY_USER, Routine(&SetProxyUser));
    SetPluginBlockOperation(table, CV_NETWORK_GET_PROXY_PASSWORD, Routine(&GetProxyPassword));
    SetPluginBlockOperation(table, CV_NETWORK_SET_PROXY_PASSWORD, Routine(&SetProxyPassword));
    return table;
}

CVPluginBlockHeader* BuildGuiHandlesBlock()
{
    CVPluginBlockHeader* table = NewPluginBlockTable(1);
    SetPluginBlockOperation(table, CV_GUI_GET_PREFERENCES_PAGE, Routine(&GetPreferencesPage));
    return table;
}
