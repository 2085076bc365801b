// The numbers of the progress display as text: two number forms and the overall percentage, from
// the engine's rounding rule (sync/progress_numbers.h). Pure functions, safe on any thread.
#pragma once

#include <cstdint>
#include <string>

namespace brenvale {

// "%d": 0, 1234, -5.
std::string IntToText(std::int32_t n);

// "%.13g": 33.0 gives 33, 0.5 gives 0.5, 1e20 gives 1e+20. Infinities and not-a-number give
// "inf", "-inf" and "nan" on every platform.
std::string RealToText(double x);

// The overall bar's percentage as text, such as "67%": position / maximum, as a percentage, rounded.
std::string OverallPercentText(std::int32_t position, std::int32_t maximum);

} // namespace brenvale
