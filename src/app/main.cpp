#include "foundation/constants.h"
#include "foundation/enums.h"
#include "foundation/heap_policy.h"
#include "foundation/logger.h"
#include "foundation/startup.h"
#include "server/server_settings.h"
#include "shell/my_app_view.h"
#include "shell/updater_client.h"
#include "sources/preflop_files.h"
#include "sources/solver_settings.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Load step, first: files an install cut short had set aside go back before anything reads them.
void undo_interrupted_install()
{
    tv::undo_interrupted_install(tv::root_dir());
}

// Load step: the three preflop catalogues of the program data folder into the shared tables.
bool read_preflop_catalogues()
{
    return tv::read_preflop_catalogues();
}

// Load step: where the server is. Its host name is looked up again at every connection, so a
// failed look-up does not outlast a Reconnect.
void resolve_server_host()
{
    tv::set_server_settings(tv::read_server_settings(tv::basedir() + "/client_config.txt"));
}

// Start step: the solver settings learn the settings file and read their keys.
void init_solver_settings(const std::string& settings_path)
{
    tv::set_config_file(settings_path);
    tv::init_constants_from_config();
}

// The start-up tests run the program up to the interface and stop there.
constexpr const char* STARTUP_ONLY_VARIABLE = "TARNVALE_STARTUP_ONLY";

int start_gui(int& argc, char** argv)
{
    tv::register_enum_metatypes();
    if (std::getenv(STARTUP_ONLY_VARIABLE)) {
        const char* message = "[MAIN] Start-up done; the interface is not started in this run.";
        tv::cprint(message);
        std::fprintf(stderr, "%s\n", message);
        return 0;
    }
    return tv::start_gui(argc, argv);
}

} // namespace

int main(int argc, char** argv)
{
    tv::keep_freed_heap();
    tv::StartupSteps steps;
    steps.undo_interrupted_install = undo_interrupted_install;
    steps.read_preflop_catalogues = read_preflop_catalogues;
    steps.resolve_server_host = resolve_server_host;
    steps.init_solver_settings = init_solver_settings;
    steps.start_gui = [&argc, argv] { return start_gui(argc, argv); };
    return tv::run_program(argc, argv, steps);
}
