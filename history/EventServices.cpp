/*
 * Defines the shared hook table and sets recorded colours through it.
 */
#include "history/EventServices.h"

TCVEventServices EventServices;

void SetRecordedColors(const TRGBTriple& foreground, const TRGBTriple& background)
{
    if (!EventServices.SetColorsSilently)
        return;
    // Only the clone mode is used from this query; without GetColors it is false.
    TRGBTriple currentForeground {}, currentBackground {};
    bool clone = false;
    if (EventServices.GetColors)
        EventServices.GetColors(currentForeground, currentBackground, clone);
    EventServices.SetColorsSilently(foreground, background, clone);
}
