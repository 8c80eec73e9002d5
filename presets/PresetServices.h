#pragma once

// What the preset libraries need from the layers above them (message boxes,
// the splash screen, the colour dialog, the keyboard-shortcut manager, the
// progress bar, plug-ins, document windows). The libraries stay free of
// widgets; the shell fills these when it starts. An empty entry does nothing
// and, where a result is asked for, answers the neutral value noted beside it.

#include "foundation/ColorConversionLib.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// Pixels of a document area as a layer hands them out: width x height pixels
// of BytesPerPixel bytes, row by row (blue, green, red[, alpha]).
struct TCVSelectedPixels
{
    std::vector<uint8_t> Pixels;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t BytesPerPixel = 0;
};

struct TCVPresetServices
{
    // ShowUnknownError (terminate, code).
    std::function<void(bool terminate, int32_t code)> ShowUnknownError;
    // ShowUnknownErrorText (text, terminate); the text is already translated.
    std::function<void(const QString& text, bool terminate)> ShowUnknownErrorText;
    // ShowUnknownFileError (terminate, code, file name).
    std::function<void(bool terminate, int32_t code, const QString& fileName)> ShowUnknownFileError;
    // ShowFileError (code, first name, second name).
    std::function<void(int32_t code, const QString& firstName, const QString& secondName)> ShowFileError;
    // A warning message box with an OK button; the text is already translated.
    std::function<void(const QString& text)> ShowWarning;
    // ShowCommandError for the exception being handled.
    std::function<void()> ShowCommandError;
    // The splash window's status line.
    std::function<void(const QString& text)> SetSplashStatusText;

    // The colour dialog: false (nothing chosen) when empty.
    std::function<bool(const QString& prompt, bool showAddSwatch, TColor& colour)> ShowColorDialog;
    // Index of the first plug-in of the kind whose name equals the text; -1 when empty.
    std::function<int32_t(const QString& name, uint8_t kind)> PluginIndexOfKindName;
    // Registers a keyboard command without a menu item.
    std::function<void(int32_t index, const QString& caption, std::function<void()> handler)>
        RegisterCustomCommand;
    // IsReadyForUserAction: false when empty.
    std::function<bool()> IsReadyForUserAction;
    // The session's busy flag (a pointer action runs on a document): false when empty.
    std::function<bool()> IsBusy;

    // The progress display of a document's status bar (-1: the active document).
    std::function<void(int32_t documentId)> BeginProgress;
    std::function<void(int32_t steps)> SetProgressStepCount;
    std::function<void()> StepProgress;
    std::function<void()> EndProgress;

    // CopySelectedLayerPixels of a document window: false when the window has
    // no layer or no selection (and when empty).
    std::function<bool(void* documentWindow, TCVSelectedPixels& pixels)> CopySelectedLayerPixels;
    // ConvertPixelBuffer (pixels, count, source kind 2 or 3, invert, target
    // kind 1): the grey pixels; empty when unset.
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>& pixels, int64_t count, int32_t sourceKind,
                                       bool invert, int32_t targetKind)>
        ConvertPixelBuffer;
};

extern TCVPresetServices PresetServices;

// Helpers that call an entry only when it is set.
void PresetShowUnknownError(bool terminate, int32_t code);
void PresetShowUnknownErrorText(const QString& text, bool terminate);
void PresetShowUnknownFileError(bool terminate, int32_t code, const QString& fileName);
void PresetShowFileError(int32_t code, const QString& firstName, const QString& secondName = QString());
void PresetShowWarning(const QString& text);
void PresetShowCommandError();
void PresetSetSplashStatusText(const QString& text);

