#include "palettes/CVPaletteFormMgr.h"

#include <QApplication>
#include <QWidget>

TCVPaletteFormMgr PaletteFormMgr;

void TCVPaletteFormMgr::FormCreated(QWidget*) {}

void TCVPaletteFormMgr::FormDestroyed(QWidget*) {}

void TCVPaletteFormMgr::FormActivated(QWidget*) {}

void TCVPaletteFormMgr::AppActivated() {}

void TCVPaletteFormMgr::AppDeactivated() {}

void TCVPaletteFormMgr::RestoreTopMosts() {}

void TCVPaletteFormMgr::NormalizeTopMosts()
{
    try {
        // The palette windows are tool windows of the main window and carry
        // no stay-on-top flag of their own, so handing the focus back to the
        // main window is all that is left to do.
        if (QWidget* active = QApplication::activeWindow(); active != nullptr && active->parentWidget() != nullptr)
            active->parentWidget()->window()->activateWindow();
    } catch (...) {
    }
}
