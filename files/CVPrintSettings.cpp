/*
 * Fills every field of the print settings with starting values, so whatever was there before is
 * lost.
 */
#include "files/CVPrintSettings.h"

void InitPrintSettings(TCVPrintSettings& Settings)
{
    Settings.Set = 1;
    Settings.Top = 0;
    Settings.Left = 0;
    Settings.Scale = 100;
    Settings.Flags = kPrintCentered | kPrintCustomScale;
    Settings.BackgroundBlue = 255;
    Settings.BackgroundGreen = 255;
    Settings.BackgroundRed = 255;
}
