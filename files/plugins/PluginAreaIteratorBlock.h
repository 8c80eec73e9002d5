#pragma once

// Block 4002: a filter processes a whole layer, or the part the selection
// covers, in blocks of at most 64 x 64 pixels through the host's area
// iterators, with the undo snapshot, the progress display and the selection
// mixing done by the host.

#include "files/plugins/PluginInterface.h"

// Flag bits of ProcessNoSel and ProcessWidthSel.
enum : int32_t {
    kIteratorManyThreads = 1,
    kIteratorColor = 2,
    kIteratorRelief = 4,
    kIteratorOutputOnly = 8,
    kIteratorInputOnly = 16,
    kIteratorTwoPasses = 32,
    kIteratorNoUndo = 64,
    kIteratorComposite = 128
};

CVPluginBlockHeader* BuildAreaIteratorBlock();
