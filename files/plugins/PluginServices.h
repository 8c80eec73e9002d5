#pragma once

// What the plug-in host needs from the layers above it (message boxes, the
// splash screen, the crash-report form) and from its later units (the plug-in
// cache). The host stays free of widgets; the shell fills these when it starts.
// An empty entry does nothing.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct TCVPluginItem;

// One item as the plug-in cache stores it: enough to register the plug-in
// again without loading its library.
struct TCVPluginCacheRecord
{
    QByteArray Id;
    uint8_t Kind = 4;
    uint8_t Flags = 0;
    QString Name;
    QString MenuPathOrExtensions;
    uint8_t LayerFormats = 15;
    uint8_t SaveCapabilities = 0;
    QString AboutCaption;
};

// The plug-in cache as the collector uses it: the old cache answers FindEntry,
// the new one is filled through BeginEntry, AppendItem and UpdateAbout, and is
// saved when the object goes.
class TCVPluginCacheAccess
{
public:
    virtual ~TCVPluginCacheAccess() = default;
    virtual void BeginEntry(const QString& fileName) = 0;
    // The stored items of the library version with that hash; empty when none.
    virtual std::vector<TCVPluginCacheRecord> FindEntry(int32_t fileHash) = 0;
    virtual void AppendItem(const TCVPluginItem& item) = 0;
    virtual void UpdateAbout(const TCVPluginItem& item) = 0;
};

struct TCVPluginServices
{
    // ShowFileError (code, file name without folder).
    std::function<void(int32_t code, const QString& fileName)> ShowFileError;
    std::function<void(const QString& text)> SetSplashStatusText;
    // ReportCallbackError: shown only with the option ExtendedErrorReporting.
    std::function<void(const QString& text)> ReportCallbackError;
    // Opens the old plug-in cache and starts the new one; empty until the
    // cache exists (then every library registers anew).
    std::function<std::unique_ptr<TCVPluginCacheAccess>()> CreatePluginCache;
};

extern TCVPluginServices PluginServices;

void PluginShowFileError(int32_t code, const QString& fileName);
void PluginSetSplashStatusText(const QString& text);
void PluginReportCallbackError(const QString& text);
