#pragma once
// The event commands' playback report in the notification dialog and the
// main window's event-file dialogs.

// Sets the event commands' report and dialog hooks.
void InstallEventDialogWiring();
