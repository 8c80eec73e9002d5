#pragma once

// The list of registered plug-ins. An item's index in the list is the
// plug-in's number everywhere else (menu tags, the last filter, recorded runs).

#include "files/plugins/PluginInterface.h"

#include <QAction>
#include <QByteArray>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct TCVPluginItem
{
    QByteArray Id;                    // 8-bit text, passed back to PLGMain
    uint32_t IdHash = 0;              // HashAnsiString(Id); items are told apart by it
    QString FileName;                 // full path of the library; empty for internal entries
    CVPluginMainFunc EntryRoutine = nullptr;  // internal entries: stands for PLGMain
    std::unique_ptr<uint8_t[]> Parameters;    // stored parameters of a library plug-in
    uint16_t ParameterSize = 0;
    uint8_t Kind = CV_KIND_DUMMY;
    uint8_t Flags = 0;
    void* Module = nullptr;           // loaded library, nullptr when not loaded
    QString Name;
    QString AboutCaption;
    QString MenuPathOrExtensions;
    uint8_t LayerFormats = 0;
    uint8_t SaveCapabilities = 0;
    QPointer<QAction> MenuItem;       // the filter's own main-menu item
    int32_t Reserved = 0;
    // A fault inside the library's code ended one of its calls: none of its
    // plug-ins is called again in this session.
    bool Faulted = false;

    bool IsResident() const { return (Flags & CV_FLAG_RESIDENT) != 0; }
    bool IsInternal() const { return (Flags & CV_FLAG_INTERNAL) != 0; }
};

class TCVPluginDB
{
public:
    static std::unique_ptr<TCVPluginItem> NewItem() { return std::make_unique<TCVPluginItem>(); }

    int32_t Add(std::unique_ptr<TCVPluginItem> item);
    void Clear();
    int32_t IndexOfHash(uint32_t hash) const;
    int32_t IndexOfId(const QByteArray& id) const;
    // Exact, case-sensitive name among the items of that kind; -1 for a null name.
    int32_t IndexOfKindName(const QString& name, uint8_t kind) const;
    TCVPluginItem* GetItem(int32_t index) const;
    int32_t GetCount() const { return int32_t(m_Items.size()); }

private:
    std::vector<std::unique_ptr<TCVPluginItem>> m_Items;
};
