// Text inside the program. Every text is UTF-8, on every system: its own texts, names from
// listings, paths, what the user typed. On Windows the system's edges convert to and from UTF-16
// (the wide functions); on Linux a name that is not valid UTF-8 passes through as its bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// One of the program's own texts, kept for the life of the program: platform::Literal<"文件同步完成!">().
template <std::size_t N> struct Utf8Literal {
    char text[N];
    constexpr Utf8Literal(const char (&utf8)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = utf8[i];
    }
};
template <Utf8Literal literal> const std::string& Literal() {
    static const std::string kept = literal.text;
    return kept;
}

// The program's arguments as UTF-8 (Windows: from the wide command line, which can hold any name;
// Linux: argv as it is), without the program's own name.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

} // namespace platform
