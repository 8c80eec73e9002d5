#pragma once

// The calls of "PLGMain": registering a library, running a plug-in, sending a
// notification. Every call holds the plug-in manager's lock and runs inside the
// object collector's call bracket.

#include "files/plugins/PluginInterface.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>

class TCVPluginManager;
class TCVPluginDB;
struct TCVPluginItem;

// The loader's process-wide state; changed only while the manager's lock is held.
struct TCVPluginLoaderStaticData
{
    int32_t CallDepth = 0;
    void* Module = nullptr;                 // library being called or registered
    std::array<uint8_t, 4> PendingFlags {}; // plug-in flag bits 0 to 3 for items registered now
    QString LibraryFileName;
    TCVPluginItem* CurrentPlugin = nullptr;
    // The library whose PLGMain is executing right now (innermost call); the
    // tables it adds are recorded as its own.
    void* CallingModule = nullptr;
    // The command and the plug-in id of the innermost PLGMain call (-1 and
    // empty outside one; the id is empty while a library registers).
    int32_t CallingCommand = -1;
    QByteArray CallingId;
    // Set by host routines when the plug-in's code failed on the way (a fault
    // in a block routine, a write past a block buffer): the innermost call of
    // PLGMain then counts as a fault whatever it returns.
    bool CallFaulted = false;

    // The pending flags as plug-in flag bits.
    uint8_t PendingFlagBits() const;
    void SetPendingFlagBits(uint8_t flags);
};

extern TCVPluginLoaderStaticData PluginLoaderStaticData;

// Whether the bytes start a shared object this process can load: 64-bit ELF,
// little-endian, current ELF version, a shared object for this machine.
bool IsLoadablePluginImage(const uint8_t* data, size_t size);

// Opens a library only when its real path lies inside one of the trusted
// folders, the file and every folder from it up to that trusted folder belong
// to the user or to root and are not writable by group or others, and its
// header fits this process (IsLoadablePluginImage). nullptr with the reason
// otherwise.
void* OpenPluginLibrary(const QString& path, const QStringList& trustedFolders, QString* reason = nullptr);

// Fills the host record; bit 0 of which adds block 1001, bit 1 block 1000,
// bit 2 block 1002.
void BuildHostRecord(CVPluginHostRecord& record, uint32_t which);

extern "C" {
void* HostGetBlock(int32_t id);
int32_t HostAddBlock(int32_t id, void* table);
}

class TCVPluginLoader
{
public:
    explicit TCVPluginLoader(TCVPluginManager& manager) : m_Manager(manager) {}

    // Only the outermost call may load, register or run.
    bool IsLoadAllowed() const { return PluginLoaderStaticData.CallDepth < 2; }
    // True when PLGMain returned 0.
    bool LoadAndRegister(int32_t command, const QString& fileName);
    // PLGMain's (or the internal entry's) value; -1 when nothing was called.
    int32_t Run(int32_t command, TCVPluginItem& item);
    // True when PLGMain returned 0; only resident plug-ins with notifications
    // that are loaded are reached, and commands 13 to 15 are not passed on.
    bool SendCommand(TCVPluginItem& item, int32_t command);
    // SendCommand for every item in list order; true when every call was.
    bool Broadcast(const TCVPluginDB& list, int32_t command);
    // Frees the library of every resident item; false when a library could not be freed.
    bool UnloadResident(TCVPluginDB& list);

    // Loads a library for the host (checked as OpenPluginLibrary does, against
    // the manager's plug-in folders); reports file error 10007 on failure.
    void* LoadLibrary(const QString& fileName);
    // Frees a library and forgets the tables it added.
    bool FreeLibrary(void* module);

private:
    // faulted: a fault inside the library's code ended the call (reported;
    // the library's plug-ins are marked and the library stays loaded).
    int32_t CallEntry(void* module, const QByteArray& id, int32_t command, const QString& fileName,
                      bool& called, bool& faulted);
    // Marks every plug-in of the library as not to be called again.
    void MarkLibraryFaulted(const QString& fileName);

    TCVPluginManager& m_Manager;
};
