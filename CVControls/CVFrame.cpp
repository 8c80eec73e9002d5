/*
 * Fires the creation and destruction callbacks at most once each, guarded by a flag set before the
 * call.
 */
#include "CVControls/CVFrame.h"

#include "CVControls/CVControlsLib.h"

#include <exception>

TCVCustomFrame::TCVCustomFrame(QWidget* parent) : QFrame(parent) {}

TCVCustomFrame::~TCVCustomFrame()
{
    // By now derived members are gone; a handler that needs them requires an earlier call from the
    // derived destructor.
    BeforeDestruction();
}

void TCVCustomFrame::AfterConstruction()
{
    if (m_Created)
        return;
    m_Created = true;
    if (OnCreate)
        OnCreate(this);
}

void TCVCustomFrame::BeforeDestruction() noexcept
{
    if (m_Destroying)
        return;
    m_Destroying = true;
    if (!OnDestroy)
        return;
    try {
        OnDestroy(this);
    } catch (const std::exception& error) {
        HandleApplicationException(QString::fromUtf8(error.what()));
    } catch (...) {
        HandleApplicationException(QStringLiteral("Unknown exception"));
    }
}
