/*
 * Defines the global callback table and the forwarding helpers that guard it. Each helper tests
 * its own entry first, because calling an empty std::function throws std::bad_function_call.
 * Nothing is queued: a message sent before the shell has filled its entry is dropped, and a filled
 * entry runs at once in the caller's thread, with the arguments passed on unchanged.
 */
#include "presets/PresetServices.h"

#include <QStringList>

TCVPresetServices PresetServices;

void PresetShowUnknownError(bool terminate, int32_t code)
{
    if (PresetServices.ShowUnknownError)
        PresetServices.ShowUnknownError(terminate, code);
}

void PresetShowUnknownErrorText(const QString& text, bool terminate)
{
    if (PresetServices.ShowUnknownErrorText)
        PresetServices.ShowUnknownErrorText(text, terminate);
}

void PresetShowUnknownFileError(bool terminate, int32_t code, const QString& fileName)
{
    if (PresetServices.ShowUnknownFileError)
        PresetServices.ShowUnknownFileError(terminate, code, fileName);
}

void PresetShowFileError(int32_t code, const QString& firstName, const QString& secondName)
{
    if (PresetServices.ShowFileError)
        PresetServices.ShowFileError(code, firstName, secondName);
}

void PresetShowWarning(const QString& text)
{
    if (PresetServices.ShowWarning)
        PresetServices.ShowWarning(text);
}

void PresetShowCommandError()
{
    if (PresetServices.ShowCommandError)
        PresetServices.ShowCommandError();
}

void PresetSetSplashStatusText(const QString& text)
{
    if (PresetServices.SetSplashStatusText)
        PresetServices.SetSplashStatusText(text);
}

