#include "trainer/view/charts/gto_trainer_ev_loss_view.h"

#include "foundation/palette.h"
#include "foundation/text_format.h"

#include <QVector>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace QtCharts;

namespace tv {

namespace {

QColor with_alpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

GTOTrainerEVLossView::GTOTrainerEVLossView(QWidget* parent)
    : GTOTrainerChartView(parent)
{
}

namespace {

// The points to draw: all of them when they are few; otherwise, per bucket of neighbouring hands,
// its first, lowest, highest and last point in hand order, so the line passes through the same
// pixels as the line through every point, and the area under it is the same.
QVector<QPointF> drawn_curve(const std::vector<double>& series, int buckets)
{
    const std::size_t count = series.size();
    QVector<QPointF> curve;
    if (count <= std::size_t(4 * buckets)) {
        curve.reserve(int(count));
        for (std::size_t i = 0; i < count; ++i)
            curve.append(QPointF(double(i), series[i]));
        return curve;
    }
    curve.reserve(4 * buckets);
    for (int b = 0; b < buckets; ++b) {
        const std::size_t first = count * std::size_t(b) / std::size_t(buckets);
        const std::size_t last = count * std::size_t(b + 1) / std::size_t(buckets) - 1;
        std::size_t low = first;
        std::size_t high = first;
        for (std::size_t i = first; i <= last; ++i) {
            if (series[i] < series[low])
                low = i;
            if (series[i] > series[high])
                high = i;
        }
        std::size_t picks[] = { first, std::min(low, high), std::max(low, high), last };
        std::size_t previous = count;
        for (std::size_t i : picks)
            if (i != previous) {
                curve.append(QPointF(double(i), series[i]));
                previous = i;
            }
    }
    return curve;
}

} // namespace

void GTOTrainerEVLossView::set_ev_loss_data(const std::vector<double>& losses)
{
    m_series.assign(1, 0.0);
    for (double loss : losses)
        m_series.push_back(m_series.back() + loss);
    m_average = losses.empty() ? 0.0 : std::accumulate(losses.begin(), losses.end(), 0.0) / losses.size();
    request_redraw();
}

QString GTOTrainerEVLossView::average_legend_text() const
{
    return QStringLiteral("Avg. Hand EV Loss: ") + decimal_text(m_average, 2);
}

void GTOTrainerEVLossView::draw()
{
    QChart* chart = this->chart();
    const int points = static_cast<int>(m_series.size());
    const double x_max = points > 1 ? points - 1 : 1;
    const double smallest = *std::min_element(m_series.begin(), m_series.end());

    // Whole hands; the labels are chosen to fit once the chart is laid out.
    auto* x_axis = value_axis(0, x_max, 0, 1.0);
    style_axis(x_axis, QStringLiteral("Hands"), true);
    chart->addAxis(x_axis, Qt::AlignBottom);

    auto* y_axis = value_axis(smallest < 0 ? smallest : -1.0, 0, 2, 0.0);
    style_axis(y_axis, QStringLiteral("EV Loss (BB)"), false);
    chart->addAxis(y_axis, Qt::AlignLeft);

    const double a = std::min(m_average, 0.0);
    auto* average_axis = value_axis(a > -3 ? -3.0 : 1.2 * a, 0, 2, 0.0);
    style_axis(average_axis, QStringLiteral("Ø EV Loss (BB)"), false);
    chart->addAxis(average_axis, Qt::AlignRight);

    // Handed over whole: a point appended one by one costs a signal each, which tells with many hands.
    // The chart is never wider than the view: two buckets a pixel keep the drawn line as it was.
    const QVector<QPointF> curve = drawn_curve(m_series, 2 * std::max(1, width()));
    const QVector<QPointF> zero { QPointF(0, 0), QPointF(curve.back().x(), 0) };

    // The area under the line, filled twice: a grey and a blue veil.
    for (const QColor& veil : { with_alpha(COLOR_UI_GRAY_4, 0.1), with_alpha(COLOR_UI_BLUE_3, 0.1) }) {
        auto* upper = new QLineSeries();
        auto* lower = new QLineSeries();
        upper->replace(curve);
        lower->replace(zero);
        auto* area = new QAreaSeries(upper, lower);
        upper->setParent(area);
        lower->setParent(area);
        area->setBrush(veil);
        area->setPen(Qt::NoPen);
        chart->addSeries(area);
        area->attachAxis(x_axis);
        area->attachAxis(y_axis);
        hide_legend_markers(area);
    }

    auto* line = new QLineSeries();
    line->replace(curve);
    line->setName(QStringLiteral("EV Loss (BB)"));
    line->setPen(QPen(COLOR_UI_BLUE_3, 2));
    chart->addSeries(line);
    line->attachAxis(x_axis);
    line->attachAxis(y_axis);

    auto* average = new QLineSeries();
    average->append(0, m_average);
    average->append(x_max, m_average);
    average->setName(average_legend_text());
    average->setPen(QPen(COLOR_UI_BLUE_1, 2, Qt::DashLine));
    chart->addSeries(average);
    average->attachAxis(x_axis);
    average->attachAxis(average_axis);

    set_chart_title(QStringLiteral("EV Loss History"));
    place_legend(Qt::AlignBottom, int(height() / 55.0) + 1);
}

} // namespace tv
