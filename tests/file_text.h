// A file's bytes as a string, and back: what the tests compare and the fixtures they write.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace calcframe_test {

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void Spit(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace calcframe_test
