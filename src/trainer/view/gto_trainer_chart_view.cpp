#include "trainer/view/gto_trainer_chart_view.h"

#include "foundation/constants.h"
#include "foundation/palette.h"
#include "trainer/view/panel_view.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLegendMarker>
#include <QResizeEvent>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace QtCharts;

namespace tv {

namespace {

constexpr const char* CHART_FAMILY = "Montserrat";
// Segments of each quarter arc of a rounded corner.
constexpr int CORNER_STEPS = 8;
// Room between a horizontal axis line and the category names below it: tick length and a little air.
constexpr qreal CATEGORY_LABEL_GAP = 7.0;
// Least air between two category names side by side, in word spaces of their font.
constexpr qreal CATEGORY_NAME_AIR = 1.5;
// Names stand upright when side by side they would not fit, and lie down again only with this much
// more room, so that the small change of the plot area that turning them causes cannot flip them back.
constexpr qreal UPRIGHT_HYSTERESIS = 1.1;

bool g_chart_fonts_registered = false;

bool family_known()
{
    return QFontDatabase().families().contains(QString::fromLatin1(CHART_FAMILY));
}

} // namespace

bool register_chart_fonts()
{
    if (!family_known())
        load_fonts();
    g_chart_fonts_registered = family_known();
    return g_chart_fonts_registered;
}

QString chart_font_family()
{
    return g_chart_fonts_registered ? QString::fromLatin1(CHART_FAMILY) : QApplication::font().family();
}

std::vector<int> count_axis_ticks(int largest, int headroom)
{
    largest = std::max(0, largest);
    const int top = largest + largest / 6 + headroom;
    const int step = top / 8 + 1;
    std::vector<int> ticks;
    for (int tick = 0; tick < top; tick += step)
        ticks.push_back(tick);
    if (ticks.size() < 2)
        ticks = { 0, 1 };
    if (std::find(ticks.begin(), ticks.end(), top) == ticks.end() && top > ticks.back())
        ticks.push_back(top);
    return ticks;
}

RoundedBoxLines rounded_box_lines(
    double left, double bottom, double right, double top, double radius_x, double radius_y)
{
    if (right < left)
        std::swap(left, right);
    if (top < bottom)
        std::swap(top, bottom);
    const double rx = std::clamp(radius_x, 0.0, (right - left) / 2);
    const double ry = std::clamp(radius_y, 0.0, (top - bottom) / 2);
    RoundedBoxLines lines;
    // Left corners from the side to the middle, then right corners from the middle to the side.
    for (int k = 0; k <= CORNER_STEPS; ++k) {
        const double angle = M_PI / 2 * k / CORNER_STEPS;
        const double x = left + rx - rx * std::cos(angle);
        const double rise = ry * std::sin(angle);
        lines.upper.append({ x, top - ry + rise });
        lines.lower.append({ x, bottom + ry - rise });
    }
    for (int k = CORNER_STEPS; k >= 0; --k) {
        const double angle = M_PI / 2 * k / CORNER_STEPS;
        const double x = right - rx + rx * std::cos(angle);
        const double rise = ry * std::sin(angle);
        lines.upper.append({ x, top - ry + rise });
        lines.lower.append({ x, bottom + ry - rise });
    }
    return lines;
}

GTOTrainerChartView::GTOTrainerChartView(QWidget* parent)
    : QGraphicsView(parent)
{
    set_up_panel_view(this);
    setBackgroundBrush(Qt::NoBrush);

    setScene(new QGraphicsScene(this));
    m_chart = new QChart();
    m_chart->setBackgroundVisible(false);
    m_chart->setDropShadowEnabled(false);
    m_chart->setPlotAreaBackgroundBrush(COLOR_UI_GRAY_0);
    m_chart->setPlotAreaBackgroundPen(Qt::NoPen);
    m_chart->setPlotAreaBackgroundVisible(true);
    m_chart->setAnimationOptions(QChart::NoAnimation);
    scene()->addItem(m_chart);
    connect(m_chart, &QChart::plotAreaChanged, this, [this] { place_overlays(); });
}

GTOTrainerChartView::~GTOTrainerChartView() = default;

QList<QRectF> GTOTrainerChartView::category_label_rects() const
{
    QList<QRectF> rects;
    for (const auto& label : m_labels)
        if (!label.is_value)
            rects << label.item->sceneBoundingRect();
    return rects;
}

QStringList GTOTrainerChartView::value_label_texts() const
{
    QStringList texts;
    for (const auto& label : m_labels)
        if (label.is_value)
            texts << label.item->text();
    return texts;
}

void GTOTrainerChartView::update_scene()
{
    const qreal w = width();
    const qreal h = height();
    m_chart->setGeometry(QRectF(0.05 * w, 0.1 * h, 0.8 * w, 0.8 * h));
    request_redraw();
}

void GTOTrainerChartView::update_plot()
{
    for (auto& label : m_labels)
        delete label.item;
    m_labels.clear();
    m_chart->removeAllSeries();
    for (QAbstractAxis* axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    m_category_axis = nullptr;
    m_upright_categories = false;
    m_rounded_boxes = 0;
    m_chart->legend()->setVisible(false);

    draw();

    ++m_plot_count;
    // Lay the chart out now: the legend and the axes of this drawing decide the plot area, and the
    // labels are placed on it in this same pass.
    if (QGraphicsLayout* layout = m_chart->layout())
        layout->activate();
    place_overlays();
    m_chart->update();
}

void GTOTrainerChartView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    scene()->setSceneRect(0, 0, event->size().width(), event->size().height());
    update_scene();
}

void GTOTrainerChartView::request_redraw()
{
    // Requests made while one is pending are served by that one, which draws the newest data.
    if (m_redraw_pending)
        return;
    m_redraw_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_redraw_pending = false;
            update_plot();
        },
        Qt::QueuedConnection);
}

QFont GTOTrainerChartView::chart_font(int point_size, bool bold) const
{
    QFont font(chart_font_family());
    font.setPointSize(std::max(1, point_size));
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

int GTOTrainerChartView::tick_label_size() const
{
    return int(height() / 45.0) + 1;
}

int GTOTrainerChartView::title_size() const
{
    return int(height() / 30.0) + 1;
}

int GTOTrainerChartView::axis_label_size() const
{
    return int(height() / 42.0) + 1;
}

void GTOTrainerChartView::style_axis(QAbstractAxis* axis, const QString& title, bool grid) const
{
    axis->setLabelsFont(chart_font(tick_label_size(), false));
    axis->setLabelsColor(COLOR_BLACK);
    axis->setTitleText(title);
    axis->setTitleFont(chart_font(axis_label_size(), true));
    axis->setTitleBrush(COLOR_UI_BLUE_2);
    axis->setLinePen(QPen(COLOR_BLACK, 1));
    axis->setGridLineVisible(grid);
    axis->setGridLinePen(QPen(COLOR_WHITE, 1));
    axis->setMinorGridLineVisible(false);
    axis->setShadesVisible(false);
}

void GTOTrainerChartView::set_chart_title(const QString& title)
{
    m_chart->setTitle(title);
    m_chart->setTitleFont(chart_font(title_size(), true));
    m_chart->setTitleBrush(COLOR_UI_BLUE_3);
}

QCategoryAxis* GTOTrainerChartView::count_axis(const std::vector<int>& ticks) const
{
    auto* axis = new QCategoryAxis();
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(ticks.front(), ticks.back());
    // Labels sit on category ends: a start just below the first tick gives that tick a label too.
    axis->setStartValue(ticks.front() - 1e-6 * (ticks.back() - ticks.front()));
    for (int tick : ticks)
        axis->append(QString::number(tick), tick);
    return axis;
}

void GTOTrainerChartView::hide_legend_markers(QAbstractSeries* series)
{
    for (QLegendMarker* marker : m_chart->legend()->markers(series))
        marker->setVisible(false);
}

void GTOTrainerChartView::add_value_label(QAbstractSeries* series, QPointF point, const QString& text,
    int point_size, qreal horizontal, qreal vertical)
{
    auto* item = new QGraphicsSimpleTextItem(text, m_chart);
    item->setFont(chart_font(point_size, true));
    item->setBrush(COLOR_UI_GRAY_3);
    item->setZValue(10);
    m_labels.push_back({ series, point, item, horizontal, vertical, 0.0, true });
}

void GTOTrainerChartView::add_category_label(
    QAbstractSeries* series, QtCharts::QAbstractAxis* axis, QPointF point)
{
    auto* categories = qobject_cast<QCategoryAxis*>(axis);
    if (!categories)
        return;
    // The axis keeps its own labels, see-through, so it still makes room for them (also when they are
    // turned upright); ours are never cut short.
    categories->setLabelsColor(COLOR_UI_TRANSPARENT);
    categories->setLabelsAngle(0);
    m_category_axis = categories;
    const QStringList names = categories->categoriesLabels();
    for (const QString& name : names) {
        const qreal at = categories->endValue(name);
        auto* item = new QGraphicsSimpleTextItem(name, m_chart);
        item->setFont(categories->labelsFont());
        item->setBrush(COLOR_BLACK);
        item->setZValue(10);
        const QPointF anchor
            = axis->orientation() == Qt::Horizontal ? QPointF(at, point.y()) : QPointF(point.x(), at);
        m_labels.push_back({ series, anchor, item, 0.5, 1.0, CATEGORY_LABEL_GAP, false });
    }
}

void GTOTrainerChartView::place_legend(Qt::Alignment side, int point_size)
{
    QLegend* legend = m_chart->legend();
    legend->setFont(chart_font(point_size, false));
    legend->setLabelColor(COLOR_BLACK);
    legend->setBackgroundVisible(false);
    legend->attachToChart();
    legend->setAlignment(side);
    legend->setVisible(true);
}

void GTOTrainerChartView::choose_category_orientation()
{
    if (!m_category_axis)
        return;
    std::vector<const ValueLabel*> names;
    for (const auto& label : m_labels)
        if (!label.is_value)
            names.push_back(&label);
    if (names.size() < 2)
        return;
    // Side by side two neighbours need half of each one's width and some air between their ticks.
    const qreal air = CATEGORY_NAME_AIR * QFontMetricsF(m_category_axis->labelsFont()).horizontalAdvance(QLatin1Char(' '));
    qreal needed = 0; // the largest share of the room between two ticks that a pair takes
    for (std::size_t i = 1; i < names.size(); ++i) {
        const qreal a = m_chart->mapToPosition(names[i - 1]->point, names[i - 1]->series).x();
        const qreal b = m_chart->mapToPosition(names[i]->point, names[i]->series).x();
        const qreal pair = (names[i - 1]->item->boundingRect().width() + names[i]->item->boundingRect().width()) / 2 + air;
        needed = std::max(needed, std::abs(b - a) > 0 ? pair / std::abs(b - a) : std::numeric_limits<qreal>::max());
    }
    const bool upright = m_upright_categories ? needed > 1.0 / UPRIGHT_HYSTERESIS : needed > 1.0;
    if (upright == m_upright_categories)
        return;
    m_upright_categories = upright;
    // The axis makes room for its own (see-through) labels at the same angle: the plot area shrinks
    // to leave the upright names their height, and plotAreaChanged places them again.
    m_category_axis->setLabelsAngle(upright ? -90 : 0);
    if (QGraphicsLayout* layout = m_chart->layout())
        layout->activate();
}

void GTOTrainerChartView::place_overlays()
{
    choose_category_orientation();
    for (const auto& label : m_labels) {
        const QPointF anchor = m_chart->mapToPosition(label.point, label.series);
        const QRectF box = label.item->boundingRect();
        if (!label.is_value && m_upright_categories) {
            // Turned a quarter anticlockwise about its top left corner: the text's end is on top,
            // just under the axis, and the name is centred on its tick.
            label.item->setRotation(-90);
            label.item->setPos(anchor.x() - box.height() / 2, anchor.y() + label.gap + box.width());
            continue;
        }
        label.item->setRotation(0);
        label.item->setPos(anchor.x() - label.horizontal * box.width(),
            anchor.y() - (1.0 - label.vertical) * box.height() + label.gap);
    }
}

} // namespace tv
