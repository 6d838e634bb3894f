#pragma once

#include "trainer/view/window/session_stats_cell.h"

namespace tv {

// The EV Loss card of a trainer window's session statistics: the EV loss of the last hand, the averages
// per decision and per hand, the total.
class EVLossCell : public SessionStatsCell {
    Q_OBJECT
public:
    explicit EVLossCell(QGraphicsItem* parent = nullptr);

    // Each value is written with two decimals.
    void set_current_hand_value(double value);
    void set_avg_action_value(double value);
    void set_avg_hand_value(double value);
    void set_total_value(double value);
};

} // namespace tv
