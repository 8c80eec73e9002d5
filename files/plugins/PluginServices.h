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
class TFGEMemoryManager;
class TCVDDocument;
class TCVDocumentContext;
class TCVDocumentWindowAccess;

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
    int32_t Reserved = 0;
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

// The program's message dialog as block 4003 builds it for a plug-in.
class TCVPluginNotificationDialog
{
public:
    virtual ~TCVPluginNotificationDialog() = default;
    // Icon 0 none, 1 information, 2 warning, 3 error.
    virtual void SetCaptionAndIcon(const QString& caption, int32_t icon) = 0;
    // Options: 1 above the message, 2 below it; 4 ticked, 8 not ticked.
    virtual void SetCheckBox(const QString& text, int32_t options) = 0;
    virtual void AddMessageLine(const QString& text) = 0;
    virtual bool CheckBoxChecked() const = 0;
    // Modal; true when closed with OK.
    virtual bool ShowModal() = 0;
};

// What block 1014 hands out of a preset library's active item.
struct TCVPluginPresetItem
{
    QString Name;
    const void* Data = nullptr;  // the library's own record, valid during the call
    int64_t Size = 0;
    int32_t Index = -1;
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

    // ---- the main window and its command frame
    std::function<void()> BeginCommand;
    std::function<void()> EndCommand;
    std::function<void()> DisableInterface;
    std::function<void()> EnableInterface;
    std::function<void()> ProcessMessages;
    std::function<void()> ShowCommandError;
    std::function<void()> BeginWaitCursor;
    std::function<void()> EndWaitCursor;
    std::function<void()> ResetWaitCursor;
    std::function<void()> EndProgress;
    std::function<bool()> IsPlayingEvents;                                // false
    // The notification dialog owned by the main window, modal; icon 0
    // information, 1 error.
    std::function<void(const QString& caption, const QString& text, int32_t icon)> ShowNotification;
    // An error message box with an OK button.
    std::function<void(const QString& text)> ShowErrorMessage;
    // A warning with Yes and No; true for Yes (false when not set).
    std::function<bool(const QString& text)> AskWarningYesNo;
    std::function<void(const QString& title, const QString& notice, const QString& text)> ShowPluginAboutBox;
    // The plug-in menus (a filter's item, an about entry); empty until the
    // plug-in menus exist: no menu item is made.
    std::function<void(const QString& menuPath, const QString& caption, int32_t pluginIndex)> AddPluginMenuItem;
    // The selection palette's check of the selection.
    std::function<void()> ValidateSelection;
    // A plug-in run as a recorded event (index, run profile); empty:
    // nothing is recorded.
    std::function<void(int32_t pluginIndex, uint16_t profile)> RecordPluginRun;
    // The load event of a freshly opened document; empty: nothing is
    // recorded.
    std::function<void(TCVDocumentWindowAccess* window)> RecordLoadEvent;
    // The colour selector's working colour (0x00RRGGBB) and caption.
    std::function<uint32_t()> GetSelectorColor;
    std::function<void(uint32_t colour)> SetSelectorColor;
    std::function<QString()> GetSelectorCaption;
    // The colour manager's foreground and background colours (0x00RRGGBB).
    std::function<uint32_t()> GetForegroundColor;
    std::function<uint32_t()> GetBackgroundColor;
    // While a recorded plug-in event is played back: the colours stored in
    // it (true); false otherwise.
    std::function<bool(uint32_t& foreground, uint32_t& background)> PlaybackEventColors;
    // The colour manager's colour selection (the user's chosen selector)
    // with the caption, starting from the colour (0x00RRGGBB); true when a
    // colour was chosen (it is then in colour).
    std::function<bool(const QString& caption, uint32_t& colour)> SelectColor;
    // The main window's window id, taken when block 1000 is built.
    std::function<uint64_t()> MainWindowHandle;
    // The engine's memory manager (the main window's).
    std::function<TFGEMemoryManager*()> GetMemoryManager;

    // ---- the document windows
    std::function<int32_t()> DocumentCount;                               // 0
    // By position in the main window's order.
    std::function<TCVDocumentWindowAccess*(int32_t index)> DocumentAt;    // nullptr
    std::function<TCVDocumentWindowAccess*()> ActiveDocument;             // nullptr
    std::function<TCVDocumentContext*(TCVDocumentWindowAccess*)> DocumentContext;
    std::function<QString(TCVDocumentWindowAccess*)> DocumentFileName;
    std::function<void(TCVDocumentWindowAccess*, const QString&)> SetDocumentFileName;
    std::function<void(TCVDocumentWindowAccess*)> BringToFront;
    // Closes the window as the user would (the save question included).
    std::function<void(TCVDocumentWindowAccess*)> CloseDocument;
    std::function<void(TCVDocumentWindowAccess*, int32_t mode)> RefreshView;
    std::function<void(TCVDocumentWindowAccess*, uint8_t palettes, uint8_t detail)> UpdatePalettes;
    // CreateDocumentWindow: first-layer kind 2 a background in the paper
    // colour, 3 a transparent layer; nullptr when it failed.
    std::function<TCVDocumentWindowAccess*(const QString& name, int32_t width, int32_t height, int32_t firstLayerKind,
                                           const QString& historyCaption, int32_t resolution)>
        CreateDocument;
    // A document read from a file becomes a new active window named after
    // the file; nullptr when it could not be made.
    std::function<TCVDocumentWindowAccess*(std::unique_ptr<TCVDDocument> document, const QString& fileName)>
        AdoptDocument;
    std::function<void()> CountOpenedDocument;
    std::function<QString()> MakeUntitledName;

    // ---- the layer palette's blend-mode list (layer block); empty until the
    // layer palette wires it: the blend-mode operations then fail with -1.
    std::function<int32_t(uint8_t blendMode)> BlendModeToListIndex;
    std::function<uint8_t(int32_t listIndex)> ListIndexToBlendMode;

    // ---- the notification dialog (block 4003): a new dialog owned by the
    // main window; empty until the notification dialog is wired (CreateDialog
    // then answers nil).
    std::function<std::unique_ptr<TCVPluginNotificationDialog>()> CreateNotificationDialog;
    // ---- the preferences dialog's pages (block 4007): the X11 window id of
    // page 0..8's container while the dialog exists, 0 otherwise; empty until
    // the preferences dialog is wired.
    std::function<uint64_t(int32_t page)> PreferencesPage;
    // ---- the preset libraries (block 1014), kinds 1 paper, 2 captured tip,
    // 3 image stamp, 4 gradient, 5 custom shape: the active item (false when
    // the library has none) and the item count. Empty until the preset
    // libraries are wired: nil and 0.
    std::function<bool(int32_t kind, TCVPluginPresetItem& item)> ActivePreset;
    std::function<int32_t(int32_t kind)> PresetCount;
};

extern TCVPluginServices PluginServices;

void PluginShowFileError(int32_t code, const QString& fileName);
void PluginSetSplashStatusText(const QString& text);
void PluginReportCallbackError(const QString& text);

// Runs a host block operation: an escaping error is reported under the
// operation's error name and the failure value returned.
template<class R, class F>
R GuardedPluginCall(const char* errorName, R failure, F&& body)
{
    try {
        return body();
    } catch (...) {
        PluginReportCallbackError(QString::fromLatin1(errorName));
        return failure;
    }
}

// A zero-terminated text handed in by a plug-in; a null text gives a null
// QString. Texts longer than the limit (no terminator within it) are refused:
// ok becomes false.
QString PluginText16(const uint16_t* text, bool& ok, int32_t limit = 32767);
QByteArray PluginText8(const char* text, bool& ok, int32_t limit = 255);
// A text returned to a plug-in, in the string ring; nullptr without a ring.
const uint16_t* PluginReturnText(const QString& text);
