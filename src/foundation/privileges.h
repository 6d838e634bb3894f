#pragma once

namespace tv {

// Whether the process holds the rights the program needs. On this platform the program needs no
// elevated rights, so this is always true.
bool has_admin_rights();

// Asks the platform to start the same program again with elevated rights and the same command line.
// This platform has no such relaunch: nothing is started and the result is false.
bool request_elevated_relaunch(int argc, char** argv);

} // namespace tv
