#pragma once
// Event recording in the program: the event manager among the global
// managers, the event holders of the document windows, the pointer event of
// the input road, and what the recorded events reach above the history (the
// tool manager, the pointer input, the colour manager, the active document).

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

class TCVMouseEvent;
class TEventSaveOptionsForm;
class TPaintForm;

// Fills the history seams of the shell and the recorded events' services.
void InstallEventWiring();

// The "event recorder" slot of the global managers: makes the event manager
// and connects the input-controller manager's pointer recording to it.
void CreateEventManager();
void FreeEventManager();

// The pointer event the input road captures samples into (nil while the
// event manager does not exist).
TCVMouseEvent* PointerEvent();

// File > Save Events: asks for the protection and the embedding of opened
// image files, then writes the window's events to the file. False without a
// window or when the file could not be written.
bool SaveEventFile(TPaintForm* window, const QString& fileName);

// Plays an event file back into the program (File > Open Event, and every
// ".CVE" file that is opened, dropped or handed over by a second instance or
// the command line). fromOutside: the file did not come through the
// program's own open dialog; it plays only after the user agrees and after
// every record was read once without replaying. False only when the file
// does not exist.
bool PlayEventFile(const QString& fileName, bool fromOutside = false);

// The time a playback took: "1 Sekunden" below a second, whole seconds below
// a minute, minutes with up to two decimals otherwise.
QString FormatPlaybackDuration(int64_t milliseconds);

// The main window's File > Open Event and File > Save Events commands.
void MenuOpenEventClick();
void MenuSaveEventClick();

// What the event commands show. Each hook stays empty until its owner exists
// (or a test sets it); an empty hook takes the plain form written beside it.
struct TCVEventCommandHooks
{
    // The tool-options palette's playback page: shows it at progress 0 and
    // answers the page shown before (-1 without the palette), sets the
    // progress, shows the given page again.                       (nothing)
    std::function<int32_t()> ShowPlaybackToolPage;
    std::function<void(int32_t percent)> SetPlaybackProgress;
    std::function<void(int32_t page)> RestoreToolPage;
    // The notification dialog with the report (caption, text); with a
    // password label it asks for the password and answers what was typed.
    // (a message box, and a masked input box for the password)
    std::function<QString(const QString& caption, const QString& text, const QString& passwordLabel)>
        ShowPlaybackReport;
    // Whether a file from outside may play.              (a Yes/No question)
    std::function<bool(const QString& fileName)> ConfirmOutsideEventFile;
    // The event file open and save dialogs.                (file dialogs)
    std::function<QString()> RunEventOpenDialog;
    std::function<QString()> RunEventSaveDialog;
    // Runs the save-options dialog modally.                 (exec)
    std::function<void(TEventSaveOptionsForm& form)> RunSaveOptionsDialog;
    // A 128 x 128 picture of the window's document for the file's preview.
    // (the document's composite, fitted on white)
    std::function<QImage(TPaintForm* window)> DocumentThumbnail;
};

extern TCVEventCommandHooks EventCommandHooks;
