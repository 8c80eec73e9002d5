#pragma once

// Connects document files to the shell: the plug-in host's view of the main
// window and its document windows, the native reader's new window, the
// native writer's document, and the main window's open and save seams with
// the dialog filters the file-format table gives.

#include <QString>

void InstallFileWiring();

// The open and save dialogs' filters: the native format, then every format
// the plug-ins registered (filled at the end of the plug-in start-up).
QString DocumentOpenDialogFilter();
QString DocumentSaveDialogFilter();
void FillDocumentDialogFilters();
