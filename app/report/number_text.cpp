// Number text of the progress display.
#include "app/report/number_text.h"

#include "sync/progress_numbers.h"

#include <cmath>
#include <cstdio>

namespace brenvale {

std::string IntToText(std::int32_t n) { return std::to_string(n); }

std::string RealToText(double x) {
    if (std::isnan(x))
        return "nan";
    if (std::isinf(x))
        return x < 0 ? "-inf" : "inf";
    char text[32];
    // Thirteen significant digits with trailing zeros dropped: 67.0 gives "67" and 12.5 gives
    // "12.5". A negative length from snprintf gives an empty text.
    const int length = std::snprintf(text, sizeof text, "%.13g", x);
    return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

std::string OverallPercentText(std::int32_t position, std::int32_t maximum) {
    const double ratio = static_cast<double>(position) / static_cast<double>(maximum);
    // Two of three gives 66.666…, rounded to 67, so "67%".
    return RealToText(RoundToWhole(ratio * 100.0)) + "%";
}

} // namespace brenvale
