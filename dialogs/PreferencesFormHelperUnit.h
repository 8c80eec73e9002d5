#pragma once

// Pictures and values of the preferences dialog that stand on their own:
// the pen-pressure curve preview, the checkerboard preview, the memory
// label, the proxy port, the grid colour list and the folder checks.

#include "foundation/ColorConversionLib.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>

// The curve preview of the pressure calibration (value: the curve's exponent
// in percent, minimum and maximum in percent) drawn into the image.
void DrawPressureCurvePreview(QImage& image, int32_t value, int32_t minimum, int32_t maximum);
// The curve's height at step i (1..168) of the preview.
int32_t PressureCurveHeight(int32_t i, int32_t value, int32_t minimum, int32_t maximum);

// The checker preview: cells of 1 << size pixels in the colours of the style,
// framed by a 1-pixel line in grey 129.
void DrawCheckerPreview(QImage& image, int32_t size, int32_t style);

// The total physical memory in bytes, 64 bits wide (0 when unknown).
uint64_t GetTotalPhysicalMemory();
// The Speed page's memory label for a total, the percent chosen and the
// largest limit the image memory manager accepts: "%  (U MB von insgesamt T MB)".
QString MemoryUsageLabel(uint64_t totalBytes, int32_t percent, uint64_t maxAllowedBytes);

// The proxy port typed: clamped to 20..65535, 3128 when the text is not a number.
uint16_t ProxyPortFromText(const QString& text);

// The grid and guide colour list: item 0 is the user's colour, items 1..9
// these fixed colours.
extern const std::array<TColor, 10> GridColorItems;
// The item 1..9 whose colour equals the colour, else 0.
int32_t GridColorItemOf(TColor colour);

// A default folder as typed: without a trailing separator; accepted when it
// exists or the text is empty (an empty result then clears the default).
bool AcceptDefaultFolder(const QString& text, QString& folder);
// The swap folder as typed: accepted only when it is an existing folder of
// this user and not a link.
bool AcceptSwapFolder(const QString& text);
