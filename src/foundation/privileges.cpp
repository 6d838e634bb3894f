/*
 * Both answers are constants; no system call or process start happens.
 */
#include "foundation/privileges.h"

namespace tv {

bool has_admin_rights()
{
    return true;
}

bool request_elevated_relaunch(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    return false;
}

} // namespace tv
