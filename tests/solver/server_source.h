#pragma once

#include "sources/solver_backend.h"

#include <memory>
#include <string>

namespace tv::test {

class DevServerFixture;

// The server source on the stand-in server: a program folder with its key, a logged-in account client
// and a remote solver on that client's connection. Kept in a file of its own: the server client's
// headers and the answer layout's headers do not meet in one file.
class ServerSource {
public:
    ServerSource();
    ~ServerSource();
    // Sets up the folder and the connection; false with `error` on failure.
    bool set_up(DevServerFixture& server, std::string& error);
    // The remote solver (owned by the caller from then on).
    std::unique_ptr<SolverBackend> take_solver();
    // The settings file of the program folder, for the local source's keys.
    std::string settings_file() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace tv::test
