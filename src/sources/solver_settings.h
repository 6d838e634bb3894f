#pragma once

#include <string>

namespace tv {

// Keys of the local solver in the settings file.
inline constexpr const char* CONFIG_KEY_SOLVER_LOCAL_PATH = "solver_local_path";
inline constexpr const char* CONFIG_KEY_PIO_VERSION = "pio_version";
inline constexpr const char* CONFIG_KEY_TEST_TREE_LOCAL_PATH = "test_tree_local_path";
// Seconds the bridge waits for one answer before it fails it.
inline constexpr const char* CONFIG_KEY_SOLVER_ANSWER_TIMEOUT = "solver_answer_timeout";

inline constexpr const char* TREE_POSTFIX = ".cfr";
inline constexpr int DEFAULT_SOLVER_ANSWER_TIMEOUT_SECONDS = 120;

// The settings file the solver keys are read from (the program's one settings file).
void set_config_file(const std::string& path);
// Reads the solver keys once at start.
void init_constants_from_config();
// Called at every solver start; the local source reads its folder and tree root again.
void init_solver_path_and_tree(bool server_active);

// The values as last read (empty until read).
std::string solver_path(); // may be written in double quotes
std::string pio_version();
std::string test_tree_path(); // used as written, quotes kept
int solver_answer_timeout_seconds();

} // namespace tv
