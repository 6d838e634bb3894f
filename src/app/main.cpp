#include "foundation/constants.h"
#include "foundation/enums.h"
#include "foundation/logger.h"
#include "foundation/startup.h"
#include "server/server_settings.h"
#include "sources/preflop_files.h"
#include "sources/solver_settings.h"

#include <cstdio>

namespace {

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

int start_gui()
{
    tv::register_enum_metatypes();
    const char* message
        = "[MAIN] The interface is not built yet: the foundation start-up ran and the program "
          "ends here.";
    tv::cprint(message);
    // Standard output now goes to stdout.txt; say it where the user is looking, too.
    std::fprintf(stderr, "%s\n", message);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    tv::StartupSteps steps;
    steps.read_preflop_catalogues = read_preflop_catalogues;
    steps.resolve_server_host = resolve_server_host;
    steps.init_solver_settings = init_solver_settings;
    steps.start_gui = start_gui;
    return tv::run_program(argc, argv, steps);
}
