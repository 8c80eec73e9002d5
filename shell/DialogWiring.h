#pragma once

// Wires the dialogs of the About window and start-up splash and the
// notification dialog to the shell and to the subsystems that show them.

// Sets the About form hooks (splash and Help menu), the plug-in host's
// notification and the native writer's compatibility question.
void InstallDialogWiring();
