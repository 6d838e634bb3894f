/*
 * Draws four grade counts as horizontal rounded bars, each with its number beside it. New counts
 * are stored first and a redraw is queued; the base class then clears the old series, axes and
 * labels and calls draw(), which rebuilds everything from the stored counts. A grade's position in
 * the order table is at once its index in the counts and its y coordinate, so the two must stay in
 * step.
 */
#include "trainer/view/charts/gto_trainer_rankings_view.h"

#include "foundation/palette.h"

#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>

#include <algorithm>

using namespace QtCharts;

namespace tv {

namespace {

constexpr GTOTrainerActionRanking GRADE_ORDER[] = { GTOTrainerActionRanking::BEST,
    GTOTrainerActionRanking::OK, GTOTrainerActionRanking::MISTAKE, GTOTrainerActionRanking::BLUNDER };
// In y axis units, where neighbouring grades are 1 apart: bar 0 spans -0.35 to 0.35, and 0.3 stays
// free before bar 1.
constexpr double BAR_THICKNESS = 0.7;
// The bars span -0.35 to 3.35; the y range keeps a margin of a twentieth of that on each side.
constexpr double Y_MIN = -0.35 - 0.05 * 3.7;
constexpr double Y_MAX = 3.35 + 0.05 * 3.7;

QColor grade_color(GTOTrainerActionRanking grade)
{
    switch (grade) {
    case GTOTrainerActionRanking::BEST: return COLOR_UI_RANKING_BEST;
    case GTOTrainerActionRanking::OK: return COLOR_UI_RANKING_OK;
    case GTOTrainerActionRanking::MISTAKE: return COLOR_UI_RANKING_MISTAKE;
    case GTOTrainerActionRanking::BLUNDER: return COLOR_UI_RANKING_BLUNDER;
    }
    return COLOR_UI_RANKING_BEST;
}

} // namespace

GTOTrainerRankingsView::GTOTrainerRankingsView(QWidget* parent)
    : GTOTrainerChartView(parent)
{
}

void GTOTrainerRankingsView::set_rankings(const RankingCounts& counts)
{
    // Filled aside first, so that a missing grade leaves the old counts whole instead of half
    // replaced.
    Counts read {};
    for (int i = 0; i < GRADES; ++i) {
        const auto found = counts.find(GRADE_ORDER[i]);
        if (found == counts.end())
            return;
        read[static_cast<std::size_t>(i)] = found->second;
    }
    m_counts = read;
    request_redraw();
}

void GTOTrainerRankingsView::draw()
{
    QChart* chart = this->chart();
    const int largest = *std::max_element(m_counts.begin(), m_counts.end());
    const double m = largest > 0 ? largest : 1;
    // Radii are in axis units, so the horizontal one grows with the largest count to keep the
    // corners' look at any scale.
    const double radius_x = m / 50;
    const double radius_y = 0.08;

    // A largest count of 12 gives a top of 14 and a step of 2: ticks 0, 2, up to 14.
    auto* x_axis = count_axis(count_axis_ticks(largest, 0));
    style_axis(x_axis, QStringLiteral("# Ranked Actions"), true);
    chart->addAxis(x_axis, Qt::AlignBottom);

    auto* y_axis = new QCategoryAxis();
    y_axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    y_axis->setRange(Y_MIN, Y_MAX);
    // The first category ends at 0, so the start must lie below it.
    y_axis->setStartValue(Y_MIN);
    // Puts the first grade at the top.
    y_axis->setReverse(true);
    for (int i = 0; i < GRADES; ++i)
        y_axis->append(QString::fromLatin1(text_of(GRADE_ORDER[i])), i);
    style_axis(y_axis, QStringLiteral("Rank"), false);
    chart->addAxis(y_axis, Qt::AlignLeft);

    // An empty series on the two axes: the value labels map through it, also when no bar is drawn.
    auto* anchor = new QLineSeries();
    chart->addSeries(anchor);
    anchor->attachAxis(x_axis);
    anchor->attachAxis(y_axis);

    const int label_size = axis_label_size();
    for (int i = 0; i < GRADES; ++i) {
        const int count = m_counts[static_cast<std::size_t>(i)];
        if (count != 0) {
            const RoundedBoxLines box = rounded_box_lines(
                0, i - BAR_THICKNESS / 2, count, i + BAR_THICKNESS / 2, radius_x, radius_y);
            auto* upper = new QLineSeries();
            auto* lower = new QLineSeries();
            upper->append(box.upper);
            lower->append(box.lower);
            auto* bar = new QAreaSeries(upper, lower);
            // The area series does not own its boundary lines; as its children they are deleted
            // with it.
            upper->setParent(bar);
            lower->setParent(bar);
            bar->setBrush(grade_color(GRADE_ORDER[i]));
            bar->setPen(Qt::NoPen);
            chart->addSeries(bar);
            bar->attachAxis(x_axis);
            bar->attachAxis(y_axis);
            count_rounded_boxes(1);
        }
        // Zero counts get a label too. With a largest count of 40, a count of 10 has its label
        // anchored at x = 12.
        add_count_label(anchor, QPointF(count + largest / 20.0, i), count, label_size, 0.0, 0.5,
            QRectF(0, i - BAR_THICKNESS / 2, count, BAR_THICKNESS));
    }
    set_chart_title(QStringLiteral("Rankings"));
}

} // namespace tv
