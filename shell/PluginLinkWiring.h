#pragma once
// What the plug-in host's call tables ask of units beside it: the layer
// palette's blend-mode list, the colour manager's working colour and caption
// for a colour-selector plug-in, the preset libraries' item counts, and the
// plug-in list for the colour manager.

// Sets those hooks; each answers as if its owner were absent while the
// owner's global is not there.
void InstallPluginLinkWiring();
