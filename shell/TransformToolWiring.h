#pragma once

class TMainForm;

// Connects the transform and text tools to the program: registers their
// classes, gives them the locked mode, the shortcuts, the view's focus and
// the replay of their events.
void InstallTransformToolWiring();
// The four transform commands of the Layer menu and the apply and cancel
// items of the two tools' context menus.
void ConnectTransformToolCommands(TMainForm* form);
