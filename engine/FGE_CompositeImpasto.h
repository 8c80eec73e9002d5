#pragma once
// Compositing of relief maps (normal x, normal y, weight). The weight in
// byte 2 plays the part of alpha, the two normal bytes that of colours.
//
// The pixel routines are plain scalar code; the span routines are vectorised
// (Highway, chosen at run time) and the scalar loops stay in
// ScalarSpanBlendTable as their reference.
