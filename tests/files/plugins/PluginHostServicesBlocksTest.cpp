/*
 * Calls the host's operation tables the way a plug-in does, fetching each operation by block and
 * slot number and calling it through a raw function pointer. One test loads the test library and
 * lets it use hooks and settings itself; the others call the operations directly and, where the
 * caller matters, pretend through PluginLoaderStaticData that a plug-in is running. The results
 * are checked against global state: the preferences, the callbacks in PluginServices and the math
 * routines.
 */
#include "PluginHostTestSupport.h"

#include "engine/FGE_Types.h"
#include "files/plugins/PluginCollector.h"
#include "files/plugins/ProcessPlugInLib.h"
#include "files/plugins/StringBufferManager.h"
#include "foundation/CVSecretStore.h"
#include "foundation/FastRoutines.h"
#include "foundation/PreferencesManager.h"

namespace {

const CVChar16* U(const char16_t* text)
{
    return reinterpret_cast<const CVChar16*>(text);
}

// Turns null into "<nil>" so that a missing text differs from an empty one in a comparison.
// Otherwise the text is read up to its terminating zero.
QString Text(const CVChar16* text)
{
    return text != nullptr ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text)) : QStringLiteral("<nil>");
}

// Records what the block asks of the dialog.
struct TFakeDialog : TCVPluginNotificationDialog
{
    QString Caption;
    // Stays -1 until SetCaptionAndIcon is called, which is how a test sees that the host left
    // caption and icon alone.
    int32_t Icon = -1;
    QString CheckText;
    int32_t CheckOptions = 0;
    QStringList Lines;
    bool Checked = false;
    bool Ok = true;
    bool* Freed = nullptr;
    ~TFakeDialog() override
    {
        if (Freed != nullptr)
            *Freed = true;
    }
    void SetCaptionAndIcon(const QString& caption, int32_t icon) override
    {
        Caption = caption;
        Icon = icon;
    }
    void SetCheckBox(const QString& text, int32_t options) override
    {
        CheckText = text;
        CheckOptions = options;
    }
    void AddMessageLine(const QString& text) override { Lines << text; }
    bool CheckBoxChecked() const override { return Checked; }
    bool ShowModal() override { return Ok; }
};

} // namespace

// Settings, network, GUI, preset, notification and hook blocks.
class PluginHostServicesBlocksTest : public PluginHostFixture
{
protected:
    void SetUp() override
    {
        PluginHostFixture::SetUp();
        CreateStringBufferManager();
        m_Preferences = std::make_unique<TCVPreferencesManager>(std::make_unique<TCVNoSecretStore>());
        m_SavedPreferences = PreferencesManager;
        PreferencesManager = m_Preferences.get();
    }
    // The collector is emptied first because it belongs to m_Manager, which the base teardown
    // destroys. The string buffers and the private preferences stay until the plug-ins have been
    // unloaded there, and the math routines are initialised last, after the plug-ins that may have
    // hooked them.
    void TearDown() override
    {
        m_Manager->ObjectCollector().Release();
        PluginHostFixture::TearDown();
        PreferencesManager = m_SavedPreferences;
        FreeStringBufferManager();
        InitFastMathRoutines();
    }
    // Looks the operation up by number and casts it to F. Nothing checks the signature, so F must
    // be the function type that belongs to this slot.
    template<class F>
    F Op(int32_t block, int32_t slot)
    {
        return reinterpret_cast<F>(CVPluginBlockOperation(HostGetBlock(block), slot));
    }
    // As if the plug-in with the id were handling the command.
    void Calling(int32_t command, const char* id)
    {
        PluginLoaderStaticData.CallingCommand = command;
        PluginLoaderStaticData.CallingId = id;
    }
    // Picks the reports with this id, in the order they came. The test library files the results
    // of its service calls under names such as "hook" and "setting" instead of a plug-in id.
    std::vector<int32_t> Told(const char* what) const
    {
        std::vector<int32_t> values;
        for (const TPluginCall& call : m_Control.Calls)
            if (call.Id == QLatin1String(what))
                values.push_back(call.Value);
        return values;
    }

    std::unique_ptr<TCVPreferencesManager> m_Preferences;
    TCVPreferencesManager* m_SavedPreferences = nullptr;
};

// Follows one resident library through registration, start-up, a run and unloading. A hook is
// answered 0 when taken and -1 when refused. The number stored as a setting is 100 plus the
// command: 110 for command 10, 116 for command 16.
TEST_F(PluginHostServicesBlocksTest, PluginsKeepSettingsInTheirOwnSectionAndHookOnlyWhileResidentAndStarting)
{
    m_Control.RegistrationFlags = CV_FLAG_RESIDENT | CV_FLAG_NOTIFICATIONS;
    m_Control.TryHostServices = true;
    TCVPluginCollector collector;
    collector.SetManager(m_Manager.get());
    ASSERT_TRUE(collector.LoadFile(Install(QStringLiteral("Plug-Ins/hooks.PLG"))));
    // At registration no item exists yet: no hook, and the values go under
    // the library's name. The collector then tells both items command 10.
    EXPECT_EQ(Told("hook"), (std::vector<int32_t> {-1, 0, 0}));
    EXPECT_EQ(Told("setting"), (std::vector<int32_t> {100, 110, 110}));
    EXPECT_EQ(m_Preferences->ReadInteger(QStringLiteral("Plugins\\hooks"), QStringLiteral("Zahl"), 0), 100);
    EXPECT_EQ(m_Preferences->ReadInteger(QStringLiteral("Plugins\\TEST_PLUGIN_A"), QStringLiteral("Zahl"), 0), 110);

    m_Control.Calls.clear();
    m_Manager->BroadcastCommand(CV_COMMAND_STARTUP_FINISHED);
    EXPECT_EQ(Told("hook"), (std::vector<int32_t> {0, 0}));
    EXPECT_EQ(m_Preferences->ReadInteger(QStringLiteral("Plugins\\TEST_PLUGIN_B"), QStringLiteral("Zahl"), 0), 116);
    EXPECT_EQ(m_Preferences->ReadInteger(QStringLiteral("Settings"), QStringLiteral("Zahl"), -5), -5);
    EXPECT_EQ(FastSqrt(4.0f), 42.0f);

    // During a run: refused.
    m_Control.Calls.clear();
    TCVPlugInProcessor(nullptr).Execute(m_Manager->Plugins().IndexOfId("TEST_PLUGIN_A"), CV_COMMAND_RUN, false, 0);
    EXPECT_EQ(Told("hook"), (std::vector<int32_t> {-1}));
    EXPECT_EQ(Told("setting"), (std::vector<int32_t> {102}));

    // Unloading puts the program's routine back before the library goes.
    m_Manager->UnloadPlugins();
    EXPECT_EQ(FastSqrt(4.0f), 2.0f);
}

// Calls the settings operations directly under a pretended caller. Setters answer 0 or -1, while
// getters have no error code and hand back the caller's default, so each failing read is given a
// default that would be noticed.
TEST_F(PluginHostServicesBlocksTest, SettingNamesAreCheckedAndNeverReachTheProgramsOptions)
{
    auto getInt = Op<CVSettingsGetIntFunc>(CV_BLOCK_SETTINGS_STORAGE, CV_SETTINGS_GET_INTEGER);
    auto setInt = Op<CVSettingsSetIntFunc>(CV_BLOCK_SETTINGS_STORAGE, CV_SETTINGS_SET_INTEGER);
    auto getString = Op<CVSettingsGetStringFunc>(CV_BLOCK_SETTINGS_STORAGE, CV_SETTINGS_GET_STRING);
    auto setString = Op<CVSettingsSetStringFunc>(CV_BLOCK_SETTINGS_STORAGE, CV_SETTINGS_SET_STRING);
    auto getBool = Op<CVSettingsGetIntFunc>(CV_BLOCK_SETTINGS_STORAGE, CV_SETTINGS_GET_BOOL);
    auto setBool = Op<CVSettingsSetIntFunc>(CV_BLOCK_SETTINGS_STORAGE, CV_SETTINGS_SET_BOOL);

    // Outside a plug-in call there is no section.
    EXPECT_EQ(setInt(U(u"Wert"), 5), -1);
    EXPECT_EQ(getInt(U(u"Wert"), 9), 9);

    // A plug-in id of its own for every run of the test: the options file
    // outlives one run when tests repeat.
    static int runs = 0;
    const QByteArray id = "MY_FILTER_" + QByteArray::number(++runs);
    Calling(CV_COMMAND_RUN, id.constData());
    EXPECT_EQ(getInt(U(u"Wert"), 9), 9);
    EXPECT_EQ(setInt(U(u"Wert"), 5), 0);
    EXPECT_EQ(getInt(U(u"Wert"), 9), 5);
    // A value named like one of the program's options is the plug-in's own.
    m_Preferences->WriteBool(QStringLiteral("Settings"), QStringLiteral("UseProxy"), false);
    // The same name now holds true in the plug-in's section and false in the program's, so the two
    // reads below must differ.
    EXPECT_EQ(setBool(U(u"UseProxy"), 1), 0);
    EXPECT_EQ(getBool(U(u"UseProxy"), 0), CV_TRUE);
    EXPECT_FALSE(m_Preferences->ReadBool(QStringLiteral("Settings"), QStringLiteral("UseProxy"), false));
    EXPECT_EQ(setString(U(u"Text"), U(u"Grün")), 0);
    EXPECT_EQ(Text(getString(U(u"Text"), nullptr)), QStringLiteral("Grün"));
    EXPECT_EQ(Text(getString(U(u"Fehlt"), U(u"vorgabe"))), QStringLiteral("vorgabe"));

    // Names that would leave the section, empty or missing names: the
    // failure values, nothing stored.
    const CVChar16 fallback[] = {'d', 0};
    // One name climbs out with backslashes, one has a slash, one is empty and one holds a control
    // character.
    for (const char16_t* name : {u"..\\Settings\\UseProxy", u"a/b", u"", u"tab\there"}) {
        SCOPED_TRACE(QString::fromUtf16(name).toStdString());
        EXPECT_EQ(setInt(U(name), 1), -1);
        EXPECT_EQ(getInt(U(name), 77), 77);
        // Compares addresses: the caller's own pointer must come back, not a copy of its text.
        EXPECT_EQ(getString(U(name), fallback), fallback);
        EXPECT_EQ(getBool(U(name), 3), 3);
    }
    EXPECT_EQ(setBool(nullptr, 1), -1);
    EXPECT_EQ(setString(U(u"Text"), nullptr), -1);
    // An id that cannot name a section.
    Calling(CV_COMMAND_RUN, "EVIL\\..\\Settings");
    EXPECT_EQ(setInt(U(u"Wert"), 5), -1);
}

// No calling plug-in is set up here, so these operations work without one. They write straight to
// the program's options, which the test reads through a reference into the same preferences
// object.
TEST_F(PluginHostServicesBlocksTest, NetworkSettingsChangeTheProgramsProxyOptions)
{
    TCVPreferences& options = *m_Preferences->GetPreferences();
    auto setPort = Op<CVNetworkSetIntFunc>(CV_BLOCK_NETWORK_SETTINGS, CV_NETWORK_SET_PROXY_PORT);
    auto getPort = Op<CVNetworkGetIntFunc>(CV_BLOCK_NETWORK_SETTINGS, CV_NETWORK_GET_PROXY_PORT);
    // The port keeps its low 16 bits and the call still reports success: 70000 - 65536 = 4464.
    EXPECT_EQ(setPort(70000), 0);
    EXPECT_EQ(getPort(), 4464);
    EXPECT_EQ(options.ProxyPort, 4464);
    EXPECT_EQ(Op<CVNetworkSetIntFunc>(CV_BLOCK_NETWORK_SETTINGS, CV_NETWORK_SET_USE_PROXY)(7), 0);
    EXPECT_TRUE(options.UseProxy);
    EXPECT_EQ(Op<CVNetworkGetIntFunc>(CV_BLOCK_NETWORK_SETTINGS, CV_NETWORK_GET_USE_PROXY)(), CV_TRUE);
    EXPECT_EQ(Op<CVNetworkSetTextFunc>(CV_BLOCK_NETWORK_SETTINGS, CV_NETWORK_SET_PROXY_SERVER)(U(u"proxy.example")), 0);
    EXPECT_EQ(Text(Op<CVNetworkGetTextFunc>(CV_BLOCK_NETWORK_SETTINGS, CV_NETWORK_GET_PROXY_SERVER)()),
              QStringLiteral("proxy.example"));
    EXPECT_EQ(Op<CVNetworkSetTextFunc>(CV_BLOCK_NETWORK_SETTINGS, CV_NETWORK_SET_PROXY_USER)(nullptr), -1);
    EXPECT_EQ(Op<CVNetworkSetTextFunc>(CV_BLOCK_NETWORK_SETTINGS, CV_NETWORK_SET_PROXY_PASSWORD)(U(u"geheim")), 0);
    EXPECT_EQ(options.ProxyPassword, QStringLiteral("geheim"));
    EXPECT_EQ(Text(Op<CVNetworkGetTextFunc>(CV_BLOCK_NETWORK_SETTINGS, CV_NETWORK_GET_PROXY_PASSWORD)()),
              QStringLiteral("geheim"));
    // Without the options the setters fail.
    PreferencesManager = nullptr;
    EXPECT_EQ(setPort(1), -1);
    // Without the options the getter answers 0, not the 4464 set before. TearDown puts the saved
    // pointer back.
    EXPECT_EQ(getPort(), 0);
}

// Each block passes the question on to a callback in PluginServices. It is asked first with the
// callback unset, as SetUp leaves it, and then with a fake in place.
TEST_F(PluginHostServicesBlocksTest, PagesPresetsAndDialogsComeFromTheirOwners)
{
    auto page = Op<CVGuiGetPreferencesPageFunc>(CV_BLOCK_GUI_HANDLES, CV_GUI_GET_PREFERENCES_PAGE);
    EXPECT_EQ(page(3), nullptr);  // no dialog
    PluginServices.PreferencesPage = [](int32_t p) { return uint64_t(0x5000 + p); };
    EXPECT_EQ(page(3), reinterpret_cast<void*>(0x5003));
    // The fake would give 0x5009 for page 9 and 0x4FFF for page -1, so null means the host turned
    // the number down itself.
    EXPECT_EQ(page(9), nullptr);
    EXPECT_EQ(page(-1), nullptr);

    auto getActive = Op<CVPresetGetActiveFunc>(CV_BLOCK_PRESETS, CV_PRESET_GET_ACTIVE);
    auto getCount = Op<CVPresetGetCountFunc>(CV_BLOCK_PRESETS, CV_PRESET_GET_COUNT);
    EXPECT_EQ(getActive(1), nullptr);
    static const uint8_t gradient[56] = {1};
    // Kind 1 is the fake's own refusal. For every other kind it delivers the gradient, so the null
    // for kind 6 below comes from the host.
    PluginServices.ActivePreset = [](int32_t kind, TCVPluginPresetItem& item) {
        if (kind == 1)
            return false;  // no active paper
        item = {QStringLiteral("Verlauf"), gradient, sizeof gradient, 3};
        return true;
    };
    PluginServices.PresetCount = [](int32_t kind) { return kind * 10; };
    EXPECT_EQ(getActive(6), nullptr);
    EXPECT_EQ(getActive(1), nullptr);
    const CVPluginPreset* preset = getActive(4);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->Kind, 4);
    EXPECT_EQ(preset->Index, 3);
    EXPECT_EQ(Text(preset->Name), QStringLiteral("Verlauf"));
    // The same address, so the plug-in sees the owner's bytes and not a copy.
    EXPECT_EQ(preset->Data, gradient);
    EXPECT_EQ(preset->Size, 56);
    EXPECT_EQ(getCount(5), 50);
    EXPECT_EQ(getCount(0), 0);
    EXPECT_EQ(getCount(6), 0);

    auto create = Op<CVNotifyCreateDialogFunc>(CV_BLOCK_NOTIFICATION_DIALOG, CV_NOTIFY_CREATE_DIALOG);
    auto checkBox = Op<CVNotifySetCheckBoxFunc>(CV_BLOCK_NOTIFICATION_DIALOG, CV_NOTIFY_SET_CHECK_BOX);
    auto addLine = Op<CVNotifyAddMessageLineFunc>(CV_BLOCK_NOTIFICATION_DIALOG, CV_NOTIFY_ADD_MESSAGE_LINE);
    auto checked = Op<CVNotifyDialogFunc>(CV_BLOCK_NOTIFICATION_DIALOG, CV_NOTIFY_GET_CHECK_BOX_CHECKED);
    auto show = Op<CVNotifyDialogFunc>(CV_BLOCK_NOTIFICATION_DIALOG, CV_NOTIFY_SHOW_MODAL);
    EXPECT_EQ(create(U(u"Titel"), 1), nullptr);  // the dialog is not wired
    TFakeDialog* last = nullptr;
    bool freed = false;
    PluginServices.CreateNotificationDialog = [&]() -> std::unique_ptr<TCVPluginNotificationDialog> {
        auto dialog = std::make_unique<TFakeDialog>();
        last = dialog.get();
        dialog->Freed = &freed;
        return dialog;
    };
    void* other = create(U(u"Ohne"), 7);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(last->Icon, -1);  // neither caption nor icon for icon 7
    void* dialog = create(U(u"Titel"), 2);
    // The handle a plug-in gets is the address of the dialog object itself.
    ASSERT_EQ(dialog, last);
    EXPECT_EQ(std::make_pair(last->Caption, last->Icon), std::make_pair(QStringLiteral("Titel"), 2));
    EXPECT_EQ(checkBox(dialog, U(u"Nicht mehr zeigen"), 1, 1), CV_BYTE_DONE);
    // Each of the two numbers selects one of two option bits: 1 and 1 give 1 + 4 = 5, 0 and 0 give
    // 2 + 8 = 10.
    EXPECT_EQ(last->CheckOptions, 1 + 4);
    EXPECT_EQ(checkBox(dialog, U(u"Nicht mehr zeigen"), 0, 0), CV_BYTE_DONE);
    EXPECT_EQ(last->CheckOptions, 2 + 8);
    EXPECT_EQ(addLine(dialog, U(u"Zeile")), CV_BYTE_DONE);
    EXPECT_EQ(last->Lines, QStringList {QStringLiteral("Zeile")});
    last->Checked = true;
    EXPECT_EQ(checked(dialog), CV_TRUE);
    EXPECT_EQ(show(dialog), 0);
    last->Ok = false;
    EXPECT_EQ(show(dialog), -4);
    // Pointers the host did not hand out.
    int32_t foreign[4] = {};
    EXPECT_EQ(checkBox(foreign, U(u"x"), 1, 1), CV_BYTE_NO_DIALOG);
    EXPECT_EQ(addLine(nullptr, U(u"x")), CV_BYTE_NO_DIALOG);
    EXPECT_EQ(checked(foreign), 0);
    EXPECT_EQ(show(foreign), -4);
    // Dialogs never shown are freed when the call's objects go, and are then
    // no dialogs any more.
    m_Manager->ObjectCollector().Release();
    EXPECT_TRUE(freed);
    // The object is gone, so the host has to recognise the old address without reading through it.
    EXPECT_EQ(addLine(dialog, U(u"x")), CV_BYTE_NO_DIALOG);
}

// The arguments are checked before the caller: no plug-in is calling at first, yet a bad kind
// gives -4 and a null routine -2. The program's routines and the engine's have separate numbers,
// so 8 is known to one pair of operations and refused by the other.
TEST_F(PluginHostServicesBlocksTest, HookKindsAndArguments)
{
    auto set = Op<CVHookSetRoutineFunc>(CV_BLOCK_HOST_HOOKS, CV_HOOK_SET_ROUTINE);
    auto get = Op<CVHookGetRoutineFunc>(CV_BLOCK_HOST_HOOKS, CV_HOOK_GET_ROUTINE);
    auto setEngine = Op<CVHookSetRoutineFunc>(CV_BLOCK_HOST_HOOKS, CV_HOOK_SET_ENGINE_ROUTINE);
    auto getEngine = Op<CVHookGetRoutineFunc>(CV_BLOCK_HOST_HOOKS, CV_HOOK_GET_ENGINE_ROUTINE);
    // Serves only as a non-null address; the host refuses it in every call here, so it is never
    // installed.
    const auto routine = reinterpret_cast<CVPluginRoutine>(&InitFastMathRoutines);
    EXPECT_EQ(set(15, routine), -4);
    EXPECT_EQ(get(15), nullptr);
    EXPECT_EQ(set(8, nullptr), -2);
    EXPECT_EQ(setEngine(49, routine), -4);
    EXPECT_EQ(setEngine(8, routine), -4);
    EXPECT_EQ(getEngine(59), nullptr);
    EXPECT_EQ(get(8), reinterpret_cast<CVPluginRoutine>(FastSqrt));
    EXPECT_EQ(getEngine(50), reinterpret_cast<CVPluginRoutine>(EngineMove));
    // Not from a plug-in that is not resident and starting.
    Calling(CV_COMMAND_LOADED, "NOT_REGISTERED");
    EXPECT_EQ(set(8, routine), -1);
    EXPECT_EQ(get(8), reinterpret_cast<CVPluginRoutine>(FastSqrt));
}
