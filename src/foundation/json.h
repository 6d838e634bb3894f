#pragma once

// The JSON library as the program includes it. Its two document types are compiled once, in json.cpp,
// instead of in every file that uses them: that was half the compile time of such a file.
#include <nlohmann/json.hpp>

extern template class nlohmann::basic_json<nlohmann::ordered_map>;
extern template class nlohmann::basic_json<>;
