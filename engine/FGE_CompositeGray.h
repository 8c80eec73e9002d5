#pragma once
// Compositing of 1-byte (grey or mask) sources onto grey, colour and colour
// with alpha destinations. A grey source stands for the same value in every
// colour channel.
