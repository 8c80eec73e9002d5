#include "files/plugins/PluginServices.h"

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
