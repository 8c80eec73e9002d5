#pragma once
// The records of the document, layer, selection and plug-in events in the
// program: what records them (the File and Image commands, the Fill
// dialog, the clipboard commands, the layer palette, the plug-in runs and
// the open routine), what their dialogs take from the event being replayed,
// and what their replay reaches (the main window's commands in their
// bracket, the layer palette, the plug-in list).

#include <QString>

#include <functional>

// Fills the recorders, the dialogs' played-event hooks and the replay
// services of these events.
void InstallDocumentEventWiring();

struct TCVDocumentEventHooks
{
    // Whether the file a load-image record names may be opened. Empty: a
    // Yes/No question.
    std::function<bool(const QString& fileName)> ConfirmRecordedFile;
};

extern TCVDocumentEventHooks DocumentEventHooks;
