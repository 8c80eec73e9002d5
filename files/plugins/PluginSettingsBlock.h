#pragma once

// Block 4004 (a plug-in's own values in the options store), block 4005 (the
// program's proxy settings) and block 4007 (the pages of the open
// preferences dialog).
//
// A plug-in's values live in a section of its own, "Plugins\<id>", named by
// the plug-in that is calling (during registration, when no item exists yet,
// by its library's file name), so that no plug-in can read or rewrite the
// program's options or another plug-in's values.

#include "files/plugins/PluginInterface.h"

#include <QString>

CVPluginBlockHeader* BuildSettingsStorageBlock();
CVPluginBlockHeader* BuildNetworkSettingsBlock();
CVPluginBlockHeader* BuildGuiHandlesBlock();

// The options-store section of the calling plug-in; empty outside a call or
// for an id that cannot name a section.
QString PluginSettingsSection();
