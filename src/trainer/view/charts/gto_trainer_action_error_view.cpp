/*
 * Draws the hero's and GTO's counts of six actions as pairs of rounded bars over one shared count
 * axis. The setters only store counts; the base class clears the old series, axes and labels and
 * then calls draw, which rebuilds them all from the two stored arrays. New counts therefore show
 * at the next redraw.
 */
#include "trainer/view/charts/gto_trainer_action_error_view.h"

#include "foundation/enums.h"
#include "foundation/palette.h"

#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>

#include <algorithm>

using namespace QtCharts;

namespace tv {

namespace {

// The position here is also the slot in Counts and the whole number on the x axis where the hero's
// bar is centred, so reordering moves all three together.
constexpr BettingAction ACTIONS[] = { BettingAction::FOLD, BettingAction::CHECK, BettingAction::CALL,
    BettingAction::BET, BettingAction::RAISE, BettingAction::ALLIN };
constexpr double BAR_WIDTH = 0.4;
// The bars span -0.2 to 5.6; the x range keeps a margin of a twentieth of that on each side.
constexpr double X_MIN = -0.2 - 0.05 * 5.8;
constexpr double X_MAX = 5.6 + 0.05 * 5.8;

// Reads into a local array first, so a missing key leaves the target exactly as it was instead of
// half overwritten.
bool read_counts(const ActionCounts& counts, GTOTrainerActionErrorView::Counts& into)
{
    GTOTrainerActionErrorView::Counts read {};
    for (int i = 0; i < GTOTrainerActionErrorView::ACTION_KINDS; ++i) {
        const auto found = counts.find(text_of(ACTIONS[i]));
        if (found == counts.end())
            return false;
        read[static_cast<std::size_t>(i)] = found->second;
    }
    into = read;
    return true;
}

} // namespace

GTOTrainerActionErrorView::GTOTrainerActionErrorView(QWidget* parent)
    : GTOTrainerChartView(parent)
{
}

void GTOTrainerActionErrorView::set_hero_data(const ActionCounts& counts)
{
    read_counts(counts, m_hero);
}

void GTOTrainerActionErrorView::set_gto_data(const ActionCounts& counts)
{
    read_counts(counts, m_gto);
}

void GTOTrainerActionErrorView::draw()
{
    QChart* chart = this->chart();
    const int hero_max = *std::max_element(m_hero.begin(), m_hero.end());
    const int gto_max = *std::max_element(m_gto.begin(), m_gto.end());
    const int largest = std::max(hero_max, gto_max);
    const double m = largest > 0 ? largest : 1;
    const double radius_x = 0.1;
    const double radius_y = 0.03 * m;

    auto* x_axis = new QCategoryAxis();
    x_axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x_axis->setRange(X_MIN, X_MAX);
    x_axis->setStartValue(X_MIN);
    // Each name sits at the edge its two bars share: for i = 2 the hero's bar spans 1.8 to 2.2,
    // GTO's 2.2 to 2.6, and the name stands at 2.2.
    for (int i = 0; i < ACTION_KINDS; ++i)
        x_axis->append(QString::fromLatin1(text_of(ACTIONS[i])), i + BAR_WIDTH / 2);
    style_axis(x_axis, QStringLiteral("Actions"), true);
    chart->addAxis(x_axis, Qt::AlignBottom);

    // The headroom keeps space for the counts above the bars: a largest count of 12 gives a top of
    // 12 + 2 + 1 = 15.
    auto* y_axis = count_axis(count_axis_ticks(largest, 1));
    style_axis(y_axis, QStringLiteral("# Counts"), false);
    chart->addAxis(y_axis, Qt::AlignLeft);

    struct Group {
        const Counts& counts;
        // The group's own maximum, not the shared one; it sets how far its counts float above
        // their bars.
        int series_max;
        double offset;
        QColor color;
        const char* name;
    };
    const Group groups[] = { { m_hero, hero_max, 0.0, COLOR_UI_BLUE_2, "Hero" },
        { m_gto, gto_max, BAR_WIDTH, COLOR_UI_BLUE_3, "GTO" } };
    const int label_size = axis_label_size();
    for (const Group& group : groups) {
        // One area per group: zero between the bars, a rounded box over each bar of non-zero count.
        auto* upper = new QLineSeries();
        auto* lower = new QLineSeries();
        for (int i = 0; i < ACTION_KINDS; ++i) {
            const int count = group.counts[static_cast<std::size_t>(i)];
            if (count == 0)
                continue;
            const double left = i + group.offset - BAR_WIDTH / 2;
            const double right = i + group.offset + BAR_WIDTH / 2;
            const RoundedBoxLines box = rounded_box_lines(left, 0, right, count, radius_x, radius_y);
            // Starting and ending at zero makes both lines meet between bars, so the area has
            // nothing to fill there.
            upper->append(left, 0);
            upper->append(box.upper);
            upper->append(right, 0);
            lower->append(left, 0);
            lower->append(box.lower);
            lower->append(right, 0);
        }
        auto* bars = new QAreaSeries(upper, lower);
        // The area becomes the parent of both lines, so they are deleted with it when the chart
        // drops its series.
        upper->setParent(bars);
        lower->setParent(bars);
        bars->setName(QString::fromLatin1(group.name));
        bars->setBrush(group.color);
        bars->setPen(Qt::NoPen);
        chart->addSeries(bars);
        bars->attachAxis(x_axis);
        bars->attachAxis(y_axis);
        count_rounded_boxes(static_cast<int>(
            std::count_if(group.counts.begin(), group.counts.end(), [](int c) { return c != 0; })));
        // Zero counts get a label too, though they have no box; their empty bar rectangle is not
        // treated as an obstacle when labels are fitted.
        for (int i = 0; i < ACTION_KINDS; ++i) {
            const int count = group.counts[static_cast<std::size_t>(i)];
            add_count_label(bars, QPointF(i + group.offset, count + group.series_max / 20.0), count,
                label_size, 0.5, 0.0, QRectF(i + group.offset - BAR_WIDTH / 2, 0, BAR_WIDTH, count));
        }
    }

    // Needs the finished x axis, whose names and font it copies, and an attached series to map
    // positions through; the first one added is the hero's.
    add_category_label(chart->series().value(0), x_axis, QPointF(0, 0));
    set_chart_title(QStringLiteral("Action Distribution"));
    place_legend(Qt::AlignTop, tick_label_size());
}

} // namespace tv
