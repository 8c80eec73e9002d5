#pragma once
// Event recording in the program: the event manager among the global
// managers, the event holders of the document windows, the pointer event of
// the input road, and what the recorded events reach above the history (the
// tool manager, the pointer input, the colour manager, the active document).

class TCVMouseEvent;

// Fills the history seams of the shell and the recorded events' services.
void InstallEventWiring();

// The "event recorder" slot of the global managers: makes the event manager
// and connects the input-controller manager's pointer recording to it.
void CreateEventManager();
void FreeEventManager();

// The pointer event the input road captures samples into (nil while the
// event manager does not exist).
TCVMouseEvent* PointerEvent();
