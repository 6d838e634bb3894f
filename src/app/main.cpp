#include "foundation/logger.h"

int main()
{
    tv::cprint("[MAIN] The interface is not built yet; the foundation start-up is all this program runs.");
    return 0;
}
