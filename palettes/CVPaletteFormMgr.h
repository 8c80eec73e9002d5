#pragma once

// The hooks that the palette windows and the main window call as windows are
// created, destroyed and activated and as the application gains or loses the
// focus. One instance lives from start to end of the program.

class QWidget;

class TCVPaletteFormMgr
{
public:
    void FormCreated(QWidget* form);
    void FormDestroyed(QWidget* form);
    void FormActivated(QWidget* form);
    void AppActivated();
    void AppDeactivated();
    void RestoreTopMosts();
    // Gives the focus to the application's main window and lowers the
    // stay-on-top windows back to normal; failures are ignored.
    void NormalizeTopMosts();
};

extern TCVPaletteFormMgr PaletteFormMgr;
