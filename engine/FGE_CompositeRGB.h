#pragma once
// Compositing of 3-byte colour sources (blue, green, red; opaque) onto grey,
// colour and colour with alpha destinations.
