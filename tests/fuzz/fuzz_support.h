#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace tv::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size)
{
    return { reinterpret_cast<const char*>(data), size };
}

// Stops the run with a message: libFuzzer records the input that got here.
[[noreturn]] inline void finding(const char* what)
{
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

inline void check(bool condition, const char* what)
{
    if (!condition)
        finding(what);
}

// A folder of this process for readers that take a path; removed at exit.
inline const std::string& scratch_folder()
{
    static const std::string folder = [] {
        std::string pattern = "/tmp/tarnvale-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            finding("no scratch folder");
        static std::string removal = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removal, ignored);
        });
        return pattern;
    }();
    return folder;
}

// Writes the bytes to the named file of the scratch folder and returns its path.
inline std::string write_scratch_file(const std::string& name, std::string_view bytes)
{
    const std::string path = scratch_folder() + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        finding("scratch file not writable");
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        finding("scratch file not written");
    std::fclose(file);
    return path;
}

// The input cut at newlines, each line keeping its end.
inline std::vector<std::string> lines_of(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end + 1;
        lines.emplace_back(text.substr(start, stop - start));
        start = stop;
    }
    return lines;
}

} // namespace tv::fuzz
