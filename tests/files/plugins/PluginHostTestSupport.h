/*
 * The test library asks Query how to behave and reports its calls through Note, while the host
 * under test treats it like a real plug-in. Both functions sit in a table of plain function
 * pointers without an object parameter, so they find the current test through
 * TPluginControl::Current. SetUp builds a fresh host and its globals, TearDown takes them apart,
 * and a test may call both again to get a clean host for its next case.
 */
#pragma once

// A plug-in host for the tests: a private program folder with a "Plug-Ins"
// folder, the test plug-in's control table (block 5999) and a registration
// table (block 1001) that registers items as the host's registration does.

#include "files/plugins/PluginDB.h"
#include "files/plugins/PluginLoader.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"
#include "foundation/HashLib.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <map>

// Comparison covers all four fields, so a test can check a whole list of calls at once, including
// the library behind each.
struct TPluginCall
{
    QString Id;
    int32_t Command;
    int32_t Value;
    QString Library; // file name of the library being called or registered
    bool operator==(const TPluginCall&) const = default;
};

// What the test plug-in reports and is asked.
struct TPluginControl
{
    std::vector<TPluginCall> Calls;
    int32_t RegistrationFlags = 0;
    std::map<int32_t, int32_t> Results;  // command -> value PLGMain returns
    int32_t RaiseAtCommand = -1;
    int32_t ExtraRegistrations = 0;  // bit 0 the filter with its about entry, bit 1 300 dummies
    bool KeepParameters = false;     // runs store and repeated runs read parameters
    int32_t ParameterValue = 1;      // the first parameter byte a run stores
    int32_t FilterScenario = 0;      // the filter a run plays
    bool TryHostServices = false;    // hooks and settings at every call
    std::function<void(const TPluginCall&)> OnCall;

    static TPluginControl* Current;
};

inline TPluginControl* TPluginControl::Current = nullptr;

class PluginHostFixture : public ::testing::Test
{
protected:
    static void Note(const char* id, int32_t command, int32_t value)
    {
        TPluginControl& c = *TPluginControl::Current;
        c.Calls.push_back({id != nullptr ? QString::fromLatin1(id) : QString(), command, value,
                           QFileInfo(PluginLoaderStaticData.LibraryFileName).fileName()});
        // The reference points into Calls, and a nested report may move that vector, so the
        // callback must read its argument before it calls the host again.
        if (c.OnCall)
            c.OnCall(c.Calls.back());
    }
    static int32_t Query(int32_t what, int32_t command)
    {
        TPluginControl& c = *TPluginControl::Current;
        switch (what) {
        case 0: return c.RegistrationFlags;
        // Looks before it indexes, as operator[] on the map would insert an entry for a missing
        // command.
        case 1: return c.Results.count(command) != 0 ? c.Results[command] : 0;
        case 2: return command == c.RaiseAtCommand ? 1 : 0;
        case 3: return c.ExtraRegistrations;
        case 4: return c.KeepParameters ? 1 : 0;
        case 5: return c.ParameterValue;
        case 6: return c.FilterScenario;
        case 7: return c.TryHostServices ? 1 : 0;
        default: return 0;
        }
    }
    // The registration table's two operations the test plug-in uses.
    static int32_t SetFlags(int32_t flags)
    {
        // Adds to the flags already pending and takes only the low four bits: 19 & 15 = 3.
        uint8_t bits = PluginLoaderStaticData.PendingFlagBits();
        PluginLoaderStaticData.SetPendingFlagBits(uint8_t(bits | (flags & 15)));
        return 0;
    }
    // Turns down an id that is already taken, so the first registration wins. The item receives
    // the pending flags, which means the library has to call SetFlags before this.
    static uint8_t Dummy(const char* id)
    {
        TCVPluginManager& manager = *PluginManager;
        if (manager.RegistrationOpen() != 1 || manager.Plugins().IndexOfId(QByteArray(id)) >= 0)
            return CV_BYTE_REFUSED;
        std::unique_ptr<TCVPluginItem> item = TCVPluginDB::NewItem();
        item->Id = id;
        item->FileName = PluginLoaderStaticData.LibraryFileName;
        item->Flags = PluginLoaderStaticData.PendingFlagBits();
        // Only a resident item keeps the library's handle; a null module marks a library that has
        // to be loaded for each call.
        item->Module = item->IsResident() ? PluginLoaderStaticData.Module : nullptr;
        item->LayerFormats = 15;
        manager.AddPlugin(std::move(item));
        return CV_BYTE_DONE;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.isValid());
        m_Program = m_Folder.filePath(QStringLiteral("program"));
        m_PlugIns = m_Program + QStringLiteral("/Plug-Ins");
        ASSERT_TRUE(QDir().mkpath(m_PlugIns));
        TPluginControl::Current = &m_Control;
        PluginServices = TCVPluginServices {};
        PluginServices.ShowFileError = [this](int32_t code, const QString& name) {
            m_FileErrors << QStringLiteral("%1 %2").arg(code).arg(name);
        };
        PluginHostBlockBuilders()[CV_BLOCK_REGISTRATION] = [] {
            CVPluginBlockHeader* table = NewPluginBlockTable(6);
            SetPluginBlockOperation(table, CV_REGISTER_SET_FLAGS, reinterpret_cast<CVPluginRoutine>(&SetFlags));
            SetPluginBlockOperation(table, CV_REGISTER_DUMMY, reinterpret_cast<CVPluginRoutine>(&Dummy));
            return table;
        };
        m_Manager = std::make_unique<TCVPluginManager>();
        m_Manager->SetProgramFolder(m_Program);
        m_Manager->SetUserPluginFolder(m_Folder.filePath(QStringLiteral("user")));
        PluginManager = m_Manager.get();
        m_Manager->RegisterHostBlocks();
        // Matters when a test calls SetUp again: the old reports go, but the other settings in
        // m_Control keep their values.
        m_Control.Calls.clear();
        // Built once and added to each new manager, so the table must outlive them all. It can be
        // shared because its functions hold no test state.
        static CVPluginBlockHeader* control = [] {
            CVPluginBlockHeader* table = NewPluginBlockTable(2);
            SetPluginBlockOperation(table, 1, reinterpret_cast<CVPluginRoutine>(&Note));
            SetPluginBlockOperation(table, 2, reinterpret_cast<CVPluginRoutine>(&Query));
            return table;
        }();
        m_Manager->BlockHolder().Add(5999, control, false);
    }

    // Unloading comes first, while the manager, the services and Current are still there, since a
    // resident plug-in may be sent a last command and report it through Note.
    void TearDown() override
    {
        m_Manager->UnloadPlugins();
        PluginManager = nullptr;
        m_Manager.reset();
        PluginHostBlockBuilders().clear();
        PluginServices = TCVPluginServices {};
        TPluginControl::Current = nullptr;
        PluginLoaderStaticData = TCVPluginLoaderStaticData {};
    }

    // A copy of a library built for the tests, at the path below the program folder.
    QString Install(const QString& relativePath, const QString& library = QStringLiteral("TestPlugin.PLG"))
    {
        const QString target = m_Program + QLatin1Char('/') + relativePath;
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy does not overwrite, and a repeated SetUp keeps the same folder with its
        // files.
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(QStringLiteral(CORVENNA_TEST_PLUGIN_DIR "/") + library, target));
        return target;
    }

    // A null id selects everything, whereas an empty but non-null one would select the reports
    // without an id.
    QStringList Commands(const QString& id = QString()) const
    {
        QStringList commands;
        for (const TPluginCall& call : m_Control.Calls)
            if (id.isNull() || call.Id == id)
                commands << QString::number(call.Command);
        return commands;
    }

    TCVPluginItem* Item(const char* id) { return m_Manager->Plugins().GetItem(m_Manager->Plugins().IndexOfId(id)); }

    QTemporaryDir m_Folder;
    QString m_Program;
    QString m_PlugIns;
    TPluginControl m_Control;
    // Entries read like "10007 x.PLG". SetUp does not clear them.
    QStringList m_FileErrors;
    std::unique_ptr<TCVPluginManager> m_Manager;
};
