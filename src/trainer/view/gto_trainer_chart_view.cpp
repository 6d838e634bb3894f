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

using namespace QtCharts;

namespace tv {

namespace {

constexpr const char* CHART_FAMILY = "Montserrat";
// Segments of each quarter arc of a rounded corner.
constexpr int CORNER_STEPS = 8;
// Room between a horizontal axis line and the category names below it: tick length and a little air.
constexpr qreal CATEGORY_LABEL_GAP = 7.0;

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
    m_legend_corner = {};
    m_hidden_markers = 0;
    m_rounded_boxes = 0;
    m_chart->legend()->attachToChart();
    m_chart->legend()->setVisible(false);

    draw();

    ++m_plot_count;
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
    for (QLegendMarker* marker : m_chart->legend()->markers(series)) {
        marker->setVisible(false);
        ++m_hidden_markers;
    }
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
    // The axis keeps its own labels, see-through, so it still makes room for them; ours are never cut short.
    categories->setLabelsColor(COLOR_UI_TRANSPARENT);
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

void GTOTrainerChartView::place_legend_inside(Qt::Alignment corner, int point_size)
{
    QLegend* legend = m_chart->legend();
    legend->setFont(chart_font(point_size, false));
    legend->setLabelColor(COLOR_BLACK);
    legend->setBackgroundVisible(true);
    legend->setBrush(QColor(255, 255, 255, 200));
    legend->setPen(Qt::NoPen);
    // Markers one under the other; set before the legend leaves the chart's layout.
    legend->setAlignment(Qt::AlignLeft);
    legend->setVisible(true);
    legend->detachFromChart();
    legend->setZValue(11);
    m_legend_corner = corner;
}

void GTOTrainerChartView::place_overlays()
{
    for (const auto& label : m_labels) {
        const QPointF anchor = m_chart->mapToPosition(label.point, label.series);
        const QRectF box = label.item->boundingRect();
        label.item->setPos(anchor.x() - label.horizontal * box.width(),
            anchor.y() - (1.0 - label.vertical) * box.height() + label.gap);
    }
    if (m_legend_corner == Qt::Alignment())
        return;
    QLegend* legend = m_chart->legend();
    const QRectF plot = m_chart->plotArea();
    // Each marker item is given the legend's rectangle less its margins and shortens its label to "…"
    // when it needs more, and the rectangle clips what does not fit: a size reckoned from the label's
    // text alone cut "Hero" and "GTO" short. The legend's size hint is that of its largest item with
    // the margins. The items stand one under the other; the detached column layout starts a new
    // column unless the next item and one more bottom margin of the layout fit.
    // The markers' own visibility is settled only later: counted are those not hidden on purpose.
    const int rows = std::max(1, int(legend->markers().size()) - m_hidden_markers);
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;
    legend->getContentsMargins(&left, &top, &right, &bottom);
    qreal layout_left = 0;
    qreal layout_top = 0;
    qreal layout_right = 0;
    qreal layout_bottom = 0;
    if (QGraphicsLayout* layout = legend->layout())
        layout->getContentsMargins(&layout_left, &layout_top, &layout_right, &layout_bottom);
    const QSizeF hint = legend->effectiveSizeHint(Qt::PreferredSize);
    const qreal item_height = std::max(0.0, hint.height() - top - bottom - layout_top - layout_bottom);
    const qreal height = rows * item_height
        + std::max(top + layout_top, bottom + 2.0 * layout_bottom);
    const QSizeF size(std::min(std::ceil(hint.width()) + 1.0, std::max(0.0, plot.width())),
        std::min(std::ceil(height) + 1.0, std::max(0.0, plot.height())));
    const qreal gap = 0.02 * plot.height();
    const qreal x
        = (m_legend_corner & Qt::AlignRight) ? plot.right() - size.width() - gap : plot.left() + gap;
    const qreal y
        = (m_legend_corner & Qt::AlignBottom) ? plot.bottom() - size.height() - gap : plot.top() + gap;
    legend->setGeometry(QRectF(QPointF(x, y), size));
    legend->update();
}

} // namespace tv
