/*
 * Implements the five operations through which a plug-in builds and shows a message dialog.
 * CreateDialog gives the dialog to the manager's object collector and enters its address in a list
 * of live dialogs; the other operations look the handle up there before they touch it. When the
 * collector frees the holder, the address leaves the list, so a handle kept beyond that point is
 * no longer found. Each operation runs inside GuardedPluginCall, with its own error value as an
 * argument.
 */
#include "files/plugins/PluginNotificationBlock.h"

#include "files/plugins/PluginBlockHolder.h"
#include "files/plugins/PluginManager.h"
#include "files/plugins/PluginServices.h"

#include <algorithm>
#include <vector>

namespace {

// All slots of a table share one pointer type, so the caller must convert a slot back to the
// operation's real signature before calling it.
template<class F>
CVPluginRoutine Routine(F* f)
{
    return reinterpret_cast<CVPluginRoutine>(f);
}

// The dialogs handed out and not yet freed: a plug-in gets back only these.
std::vector<TCVPluginNotificationDialog*>& LiveDialogs()
{
    static std::vector<TCVPluginNotificationDialog*> dialogs;
    return dialogs;
}

// Owned by the call's collector; takes the dialog off the list when freed.
struct TDialogHolder
{
    std::unique_ptr<TCVPluginNotificationDialog> Dialog;
    // The body runs before the Dialog member is destroyed, so get() still yields the address that
    // has to leave the list.
    ~TDialogHolder() { std::erase(LiveDialogs(), Dialog.get()); }
};

// Compares addresses only and never reads through the handle, so a stale or foreign pointer gives
// nullptr.
TCVPluginNotificationDialog* DialogOf(void* dialog)
{
    auto& live = LiveDialogs();
    auto it = std::find(live.begin(), live.end(), static_cast<TCVPluginNotificationDialog*>(dialog));
    return dialog != nullptr && it != live.end() ? *it : nullptr;
}

void* CreateDialog(const CVChar16* caption, int32_t icon)
{
    return GuardedPluginCall("Plugin_NotificationDialog_CreateDialog", static_cast<void*>(nullptr), [&]() -> void* {
        bool ok = true;
        const QString text = PluginText16(caption, ok);
        if (!ok || PluginManager == nullptr || !PluginServices.CreateNotificationDialog)
            return nullptr;
        std::unique_ptr<TCVPluginNotificationDialog> dialog = PluginServices.CreateNotificationDialog();
        if (dialog == nullptr)
            return nullptr;
        if (icon >= 0 && icon <= 3)
            dialog->SetCaptionAndIcon(text, icon);
        // Keep the raw pointer before the moves below; it is both the handle and the list entry.
        TCVPluginNotificationDialog* raw = dialog.get();
        auto holder = std::make_unique<TDialogHolder>();
        holder->Dialog = std::move(dialog);
        // The collector owns the dialog before it is listed, so a failure while the list grows
        // leaves no entry without an owner.
        PluginManager->ObjectCollector().AddObject(std::move(holder));
        LiveDialogs().push_back(raw);
        return raw;
    });
}

// A text operation on a dialog: 252 without one, 255 on an error.
template<class F>
uint8_t WithDialogText(const char* errorName, void* handle, const CVChar16* text, F&& apply)
{
    return GuardedPluginCall(errorName, uint8_t(CV_BYTE_HOST_ERROR), [&] {
        TCVPluginNotificationDialog* dialog = DialogOf(handle);
        if (dialog == nullptr)
            return uint8_t(CV_BYTE_NO_DIALOG);
        bool ok = true;
        const QString value = PluginText16(text, ok);
        if (!ok)
            return uint8_t(CV_BYTE_HOST_ERROR);
        apply(*dialog, value);
        return uint8_t(CV_BYTE_DONE);
    });
}

uint8_t SetCheckBox(void* handle, const CVChar16* text, int32_t above, int32_t ticked)
{
    return WithDialogText("Plugin_NotificationDialog_SetCheckBox", handle, text,
                          [&](TCVPluginNotificationDialog& dialog, const QString& value) {
                              // Two independent choices are added into one value: 1 or 2 for the
                              // position, 4 or 8 for the tick. Above and ticked gives 1 + 4 = 5,
                              // below and not ticked gives 2 + 8 = 10.
                              dialog.SetCheckBox(value, (above != 0 ? 1 : 2) + (ticked != 0 ? 4 : 8));
                          });
}

uint8_t AddMessageLine(void* handle, const CVChar16* text)
{
    return WithDialogText("Plugin_NotificationDialog_AddMessageLine", handle, text,
                          [](TCVPluginNotificationDialog& dialog, const QString& value) { dialog.AddMessageLine(value); });
}

// An unknown handle gives CV_FALSE, the same answer as an unticked box.
int32_t GetCheckBoxChecked(void* handle)
{
    return GuardedPluginCall("Plugin_NotificationDialog_GetCheckBoxChecked", int32_t(0), [&] {
        TCVPluginNotificationDialog* dialog = DialogOf(handle);
        return dialog != nullptr && dialog->CheckBoxChecked() ? CV_TRUE : CV_FALSE;
    });
}

// The result -4 stands both for an unknown handle and for a dialog whose ShowModal returned false;
// 0 means it returned true.
int32_t ShowModal(void* handle)
{
    return GuardedPluginCall("Plugin_NotificationDialog_ShowModal", int32_t(-1), [&] {
        TCVPluginNotificationDialog* dialog = DialogOf(handle);
        if (dialog == nullptr)
            return int32_t(-4);
        if (PluginServices.ProcessMessages)
            PluginServices.ProcessMessages();
        return dialog->ShowModal() ? int32_t(0) : int32_t(-4);
    });
}

} // namespace

CVPluginBlockHeader* BuildNotificationDialogBlock()
{
    // The count must cover each slot set below, so a new operation needs a larger table as well as
    // its own line.
    CVPluginBlockHeader* table = NewPluginBlockTable(5);
    SetPluginBlockOperation(table, CV_NOTIFY_CREATE_DIALOG, Routine(&CreateDialog));
    SetPluginBlockOperation(table, CV_NOTIFY_SET_CHECK_BOX, Routine(&SetCheckBox));
    SetPluginBlockOperation(table, CV_NOTIFY_ADD_MESSAGE_LINE, Routine(&AddMessageLine));
    SetPluginBlockOperation(table, CV_NOTIFY_GET_CHECK_BOX_CHECKED, Routine(&GetCheckBoxChecked));
    SetPluginBlockOperation(table, CV_NOTIFY_SHOW_MODAL, Routine(&ShowModal));
    return table;
}
