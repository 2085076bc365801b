// The arithmetic of the progress numbers a run tells: one rounding rule, one truncation rule, and
// the file's percentage built from them. Pure functions, safe on any thread; the front ends word
// the numbers (app/report/number_text.h).
#pragma once

#include <cstdint>

namespace brenvale {

// Rounds half away from zero after nudging the magnitude up by 1e-12, so 12.4999999999995 gives 13.
// 0 and not-a-number come back unchanged; magnitudes of 2^52 and above are already whole.
double RoundToWhole(double x);

// Truncates toward zero to 64 bits and keeps the low 32 bits, signed. Not-a-number, infinities and
// values outside the 64-bit range give 0.
std::int32_t TruncateToInt(double x);

// The percentage of one file copied so far, 0 to 100 for transferred <= total; 0 for an empty file.
std::int32_t FilePercent(std::int64_t total, std::int64_t transferred);

} // namespace brenvale
