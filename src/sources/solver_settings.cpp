/*
 * Keeps one process-wide copy of the solver settings, so that getters do not read the
 * configuration each time. The init functions read the values, trim them and store them under one
 * mutex; the getters return copies taken under the same mutex. Before the first init the texts are
 * empty and the time-out is the default.
 */
#include "sources/solver_settings.h"

#include "foundation/settings.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace tv {
namespace {

struct SolverSettings {
    std::string solver_path;
    std::string pio_version;
    std::string test_tree_path;
    int answer_timeout = DEFAULT_SOLVER_ANSWER_TIMEOUT_SECONDS;
};

std::mutex& settings_mutex()
{
    static std::mutex mutex;
    return mutex;
}

// Callers hold settings_mutex for as long as they use the returned reference.
SolverSettings& settings()
{
    static SolverSettings values;
    return values;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // For " a b " first is 1 and the last match is 3, so 3 characters remain: "a b".
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string read_text(const char* key)
{
    return trimmed(read_config_value(key).value_or(""));
}

int read_timeout()
{
    const std::string text = read_text(CONFIG_KEY_SOLVER_ANSWER_TIMEOUT);
    if (text.empty())
        return DEFAULT_SOLVER_ANSWER_TIMEOUT_SECONDS;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The end test refuses trailing text such as "30s", and errno catches overflow. Accepted
    // values run from 1 to 86400 seconds; others give the default.
    if (errno != 0 || end != text.c_str() + text.size() || value <= 0 || value > 24 * 3600)
        return DEFAULT_SOLVER_ANSWER_TIMEOUT_SECONDS;
    return static_cast<int>(value);
}

} // namespace

void set_config_file(const std::string& path)
{
    if (config_file_path() != path)
        set_config_file_path(path);
}

void init_constants_from_config()
{
    SolverSettings values;
    values.solver_path = read_text(CONFIG_KEY_SOLVER_LOCAL_PATH);
    values.pio_version = read_text(CONFIG_KEY_PIO_VERSION);
    values.test_tree_path = read_text(CONFIG_KEY_TEST_TREE_LOCAL_PATH);
    values.answer_timeout = read_timeout();
    // The configuration is read before locking, so getters wait only for the assignment and see
    // all four values change together.
    std::lock_guard<std::mutex> lock(settings_mutex());
    settings() = values;
}

void init_solver_path_and_tree(bool server_active)
{
    // With an active server the stored values stay as they are.
    if (server_active)
        return;
    const std::string path = read_text(CONFIG_KEY_SOLVER_LOCAL_PATH);
    const std::string tree = read_text(CONFIG_KEY_TEST_TREE_LOCAL_PATH);
    const int timeout = read_timeout();
    std::lock_guard<std::mutex> lock(settings_mutex());
    settings().solver_path = path;
    settings().test_tree_path = tree;
    settings().answer_timeout = timeout;
}

std::string solver_path()
{
    std::lock_guard<std::mutex> lock(settings_mutex());
    return settings().solver_path;
}

std::string pio_version()
{
    std::lock_guard<std::mutex> lock(settings_mutex());
    return settings().pio_version;
}

std::string test_tree_path()
{
    std::lock_guard<std::mutex> lock(settings_mutex());
    return settings().test_tree_path;
}

int solver_answer_timeout_seconds()
{
    std::lock_guard<std::mutex> lock(settings_mutex());
    return settings().answer_timeout;
}

} // namespace tv
