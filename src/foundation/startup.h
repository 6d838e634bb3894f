#pragma once

#include <functional>
#include <string>

namespace tv {

// The start-up work that belongs to higher layers, handed in by the entry point. A step left empty
// is skipped.
struct StartupSteps {
    // Load time, first, before anything reads the program folder: undoes an install cut short.
    std::function<void()> undo_interrupted_install;
    // Load time, after the token key: reads the three preflop catalogues; false stops the start.
    std::function<bool()> read_preflop_catalogues;
    // Load time, last: looks up the server's host name.
    std::function<void()> resolve_server_host;
    // Start step: selects the credential store.
    std::function<void()> select_credential_store;
    // Start step: hands the settings file's path to the solver settings, which read their keys.
    std::function<void(const std::string& settings_path)> init_solver_settings;
    // Last start step: creates the interface and runs its event loop; returns the exit code.
    std::function<int()> start_gui;
};

// Load-time work, in order: folders and layout line, an interrupted install undone, token public key,
// preflop catalogues, language, server host. Returns 0, or the exit code after a clear console message
// when a required file is missing; nothing else is written to any file here.
int load_program(const std::string& program_path, const StartupSteps& steps);

// The start order after loading, ending with start_gui. Returns the process's exit code.
int start_program(const StartupSteps& steps);

// Both, with the rights check between them: a process without the needed rights asks for an elevated
// relaunch and does nothing else.
int run_program(int argc, char** argv, const StartupSteps& steps);

} // namespace tv
