#pragma once

// The Image menu's whole-image commands (Duplicate Image, Canvas Size, Image
// Size, the rotations and flips) and the layer mirrors of Layer >
// Transform: the dialogs' commands run in the main window's command
// bracket, with the shell's services they call.

#include <QString>

class TMainForm;
class TPaintForm;

// Fills the commands' shell services.
void InstallImageCommands();
// Connects the menu items to the commands.
void ConnectImageCommands(TMainForm* form);

// Copies the document window into a new one named Name whose first history
// entry is HistoryCaption: its layers (or, flattened, its composite), its
// relief lighting, guides, grid and perspective-grid settings and saved
// selections. The new window becomes the active one; nullptr when it could
// not be made.
TPaintForm* DuplicateImage(TPaintForm* Form, const QString& Name, bool Flatten, const QString& HistoryCaption);
