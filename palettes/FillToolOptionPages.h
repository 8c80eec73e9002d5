#pragma once

// The option pages of the gradient and bucket fill tools. Their opacities are
// bytes shown as percentages; the gradient page also chooses the active
// gradient and its kind, sharing the gradient picker of the brushes palette.

#include <cstdint>
#include <memory>

class TToolOptionPage;

std::unique_ptr<TToolOptionPage> NewGradientOptionPage();
std::unique_ptr<TToolOptionPage> NewBucketFillOptionPage();

// Stores a percentage shown in an edit into a byte 0..255 (Round(percent x
// 2.55), halves to even). The byte is kept while it already shows as that
// percentage, so that showing a stored byte does not change it.
void StorePercentAsByte(uint8_t& stored, int32_t percent);
