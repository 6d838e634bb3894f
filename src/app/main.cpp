#include "foundation/constants.h"
#include "foundation/enums.h"
#include "foundation/logger.h"
#include "foundation/startup.h"
#include "sources/preflop_files.h"

#include <cstdio>

namespace {

// Load step: the three preflop catalogues of the program data folder into the shared tables.
bool read_preflop_catalogues()
{
    return tv::read_preflop_catalogues();
}

// The server's host name is looked up by the server client at every connection.
void resolve_server_host() { }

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
    steps.start_gui = start_gui;
    return tv::run_program(argc, argv, steps);
}
