#pragma once

// Connects the single-instance receiver, the queue of names from outside,
// the start-up switches and dropped files to the main window.

class QWidget;

// Fills the shell's hooks for the switches, the queue, file drop and the
// single-instance lock; names forwarded by second starts join the queue.
void InstallInstanceWiring();

// The process manager of the queue (created among the managers, freed in
// reverse order).
void CreateDDEManager();
void FreeDDEManager();

// A minimized window is restored; the window comes to the front.
void RestoreAndBringToFront(QWidget* window);
