#pragma once

class TMainForm;

// Connects the transform tool to the program: registers its class, gives it
// the transform mode, the view's focus and the replay of its events.
void InstallTransformToolWiring();
// The four transform commands of the Layer menu and the apply and cancel
// items of the tool's context menu.
void ConnectTransformToolCommands(TMainForm* form);
