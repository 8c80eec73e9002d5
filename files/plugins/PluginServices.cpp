/*
 * Gives the plug-in host one global table of optional hooks and small wrappers that call them,
 * each doing nothing while its hook is empty. It also turns a plug-in's zero-terminated texts into
 * Qt strings within a length limit, and hands texts back through the string ring.
 */
#include "files/plugins/PluginServices.h"

#include "foundation/CVUtilsLib.h"

TCVPluginServices PluginServices;

void PluginShowFileError(int32_t code, const QString& fileName)
{
    if (PluginServices.ShowFileError)
        PluginServices.ShowFileError(code, fileName);
}

void PluginSetSplashStatusText(const QString& text)
{
    if (PluginServices.SetSplashStatusText)
        PluginServices.SetSplashStatusText(text);
}

void PluginReportCallbackError(const QString& text)
{
    if (PluginServices.ReportCallbackError)
        PluginServices.ReportCallbackError(text);
}

QString PluginText16(const uint16_t* text, bool& ok, int32_t limit)
{
    ok = true;
    if (text == nullptr)
        return QString();
    int32_t length = 0;
    // The terminator may stand at index limit at the latest: with limit 255, 255 characters pass,
    // while 256 without a zero end the loop at length 256 and are refused.
    while (length <= limit && text[length] != 0)
        ++length;
    if (length > limit) {
        ok = false;
        return QString();
    }
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

QByteArray PluginText8(const char* text, bool& ok, int32_t limit)
{
    ok = true;
    if (text == nullptr)
        return QByteArray();
    int32_t length = 0;
    while (length <= limit && text[length] != 0)
        ++length;
    if (length > limit) {
        ok = false;
        return QByteArray();
    }
    return QByteArray(text, length);
}

const uint16_t* PluginReturnText(const QString& text)
{
    return reinterpret_cast<const uint16_t*>(CopyToStringBuffer(text));
}
