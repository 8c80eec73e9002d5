#include "palettes/PaletteCommandServices.h"

// ready() runs after BeginCommand and inside the try, so it sees the state that hook leaves and
// its exceptions are reported too. Hooks are tested first because calling an empty std::function
// throws.
void RunPaletteCommand(const TPaletteCommandServices& services, const std::function<bool()>& ready,
                       const std::function<void()>& command)
{
    if (services.BeginCommand)
        services.BeginCommand();
    try {
        if (ready())
            command();
    } catch (...) {
        if (services.ShowCommandError)
            services.ShowCommandError();
    }
    if (services.EndCommand)
        services.EndCommand();
}

// Only a reference is kept, so the services must outlive this object.
TPaletteWaitCursor::TPaletteWaitCursor(const TPaletteCommandServices& services) : m_Services(services)
{
    if (m_Services.BeginWaitCursor)
        m_Services.BeginWaitCursor();
}

TPaletteWaitCursor::~TPaletteWaitCursor()
{
    if (m_Services.EndWaitCursor)
        m_Services.EndWaitCursor();
}
