// Starts the stand-in through the test fixture, prints the server's process id, then ends without
// stopping it, as its first argument says: "abort", "kill" (SIGKILL to itself) or "exit" (no clean-up).
#include "support/devserver_fixture.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const char* how = argc > 1 ? argv[1] : "abort";
    tv::test::DevServerFixture server;
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 2;
    }
    std::printf("server %lld\n", static_cast<long long>(server.process_id()));
    std::fflush(stdout);
    if (std::strcmp(how, "kill") == 0)
        std::raise(SIGKILL);
    if (std::strcmp(how, "exit") == 0)
        std::_Exit(3);
    std::abort();
}
