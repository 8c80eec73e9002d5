/*
 * Shows a plug-in's about box and error messages through callbacks held in PluginServices. The
 * block is a table of three routines; the two that show something first turn the plug-in's texts
 * into QString and give -1 when that fails or when the guard around the call catches an error.
 * Otherwise they give 0, also when no callback is set and nothing appears.
 */
#include "files/plugins/PluginDialogBlock.h"

#include "files/plugins/PluginBlockHolder.h"
#include "files/plugins/PluginServices.h"
#include "foundation/LanguageManager.h"

namespace {

int32_t About(const CVChar16* title, const CVChar16* notice, const CVChar16* text)
{
    return GuardedPluginCall("Plugin_Dialog_About", int32_t(-1), [&] {
        bool ok1 = true, ok2 = true, ok3 = true;
        const QString a = PluginText16(title, ok1), b = PluginText16(notice, ok2), c = PluginText16(text, ok3);
        // The check comes after all three conversions, so one bad text stops the whole box instead
        // of showing it with a part missing.
        if (!ok1 || !ok2 || !ok3)
            return int32_t(-1);
        if (PluginServices.ShowPluginAboutBox)
            PluginServices.ShowPluginAboutBox(a, b, c);
        return int32_t(0);
    });
}

int32_t Error(const CVChar16* text)
{
    return GuardedPluginCall("Plugin_Dialog_Error", int32_t(-1), [&] {
        bool ok = true;
        QString message = PluginText16(text, ok);
        if (!ok)
            return int32_t(-1);
        // A plug-in may send one of these keys instead of a message. ERRORMESSAGE_READERROR, for
        // example, is replaced by the translation of its German sentence, while a text that
        // matches no key is shown as it came.
        static const std::pair<const char*, const char*> keys[] = {
            {"ERRORMESSAGE_UNKNOWNERROR", "Beim Ausführen des Befehls ist ein unbekannter Fehler aufgetreten."},
            {"ERRORMESSAGE_READERROR", "Beim Lesen ist ein unbekannter Fehler aufgetreten."},
            {"ERRORMESSAGE_WRITEERROR", "Beim Schreiben ist ein unbekannter Fehler aufgetreten."},
            {"ERRORMESSAGE_SAVELAYERWARNING",
             "Dieses Dateiformat unterstützt keine Ebenen. Es wird daher ein\rzusammengefügtes Bild gespeichert."},
        };
        for (const auto& [key, german] : keys)
            if (message == QLatin1String(key))
                message = TranslateText(QString::fromUtf8(german));
        if (PluginServices.ShowErrorMessage)
            PluginServices.ShowErrorMessage(message);
        return int32_t(0);
    });
}

// Fills slot 3 of the table, so a call through that slot has a routine to land in and gets 0.
int32_t Nothing()
{
    return 0;
}

} // namespace

CVPluginBlockHeader* BuildDialogBlock()
{
    CVPluginBlockHeader* table = NewPluginBlockTable(3);
    SetPluginBlockOperation(table, CV_DIALOG_ABOUT, reinterpret_cast<CVPluginRoutine>(&About));
    SetPluginBlockOperation(table, CV_DIALOG_ERROR, reinterpret_cast<CVPluginRoutine>(&Error));
    SetPluginBlockOperation(table, 3, reinterpret_cast<CVPluginRoutine>(&Nothing));
    return table;
}
