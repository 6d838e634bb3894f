/*
 * Checks the hand tables while compiling; "AsAh" is cards 51 and 50, so 51 * 50 / 2 + 50 = 1325.
 */
#include "foundation/hand_tables.h"

namespace tv {

static_assert(pio_hand_order.front() == "2d2c" && pio_hand_order.back() == "AsAh");
static_assert(combination_index("AsAh") == 1325 && combination_index("2c2d") == 0);
static_assert(HAND_MATRIX_SEQUENCE[1] == "AKs" && HAND_MATRIX_SEQUENCE[13] == "AKo");

} // namespace tv
