/*
 * Fills a four-row statistics card through its base class: the constructor passes on title, row
 * labels and height factor, and each setter writes one row by its index.
 */
#include "trainer/view/window/ev_loss_cell.h"
#include "foundation/text_format.h"

namespace tv {

namespace {

constexpr qreal HEIGHT_FACTOR = 0.65;

} // namespace

EVLossCell::EVLossCell(QGraphicsItem* parent)
    : SessionStatsCell(QStringLiteral("EV Loss"),
        { QStringLiteral("Current Hand:"), QStringLiteral("Ø Action:"), QStringLiteral("Ø Hand:"),
            QStringLiteral("Total:") },
        HEIGHT_FACTOR, parent)
{
}

void EVLossCell::set_current_hand_value(double value)
{
    // Rows count from 0 in the order of the constructor's labels, so moving a label means changing
    // these indices too.
    set_value_text(0, decimal_text(value, 2));
}

void EVLossCell::set_avg_action_value(double value)
{
    set_value_text(1, decimal_text(value, 2));
}

void EVLossCell::set_avg_hand_value(double value)
{
    set_value_text(2, decimal_text(value, 2));
}

void EVLossCell::set_total_value(double value)
{
    set_value_text(3, decimal_text(value, 2));
}

} // namespace tv
