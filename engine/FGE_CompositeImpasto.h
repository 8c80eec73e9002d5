#pragma once
// Compositing of relief maps (normal x, normal y, weight). The weight in
// byte 2 plays the part of alpha, the two normal bytes that of colours.
