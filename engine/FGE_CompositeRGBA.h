#pragma once
// Compositing of 4-byte sources (blue, green, red, alpha; not premultiplied)
// onto grey, colour and colour-with-alpha destinations, in every blend mode.
//
// The pixel routines are plain scalar code. The span routines of the colour
// destinations are vectorised (Highway, chosen at run time for the
// processor); the scalar loops stay in ScalarSpanBlendTable as their
// reference.
