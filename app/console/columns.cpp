// Display columns of UTF-8 text on a terminal.
#include "app/console/columns.h"

namespace brenvale::console {

std::size_t CutToColumns(const std::string& text, std::size_t columns, std::size_t& used) {
    std::size_t i = 0;
    used = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 1, width = 1;
        if (byte >= 0xC0) {
            length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            width = byte >= 0xE1 ? 2 : 1; // U+1000 and above: CJK and the like, near enough
        }
        if (used + width > columns || i + length > text.size())
            break;
        used += width;
        i += length;
    }
    return i;
}

} // namespace brenvale::console
