// Display columns of UTF-8 text on a terminal.
#pragma once

#include <cstddef>
#include <string>

namespace brenvale::console {

// The longest start of `text` that fits in `columns` display columns, an East Asian character
// counting as two, never ending inside a character. `used` is set to the columns it takes.
std::size_t CutToColumns(const std::string& text, std::size_t columns, std::size_t& used);

} // namespace brenvale::console
