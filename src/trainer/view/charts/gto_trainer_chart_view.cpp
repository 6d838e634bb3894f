#include "trainer/view/charts/gto_trainer_chart_view.h"

#include "foundation/constants.h"
#include "foundation/palette.h"
#include "trainer/view/window/panel_view.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLegendMarker>
#include <QResizeEvent>
#include <QTextDocument>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>

using namespace QtCharts;

namespace tv {

namespace {

constexpr const char* CHART_FAMILY = "Montserrat";
// Segments of each quarter arc of a rounded corner.
constexpr int CORNER_STEPS = 8;
// Room between a horizontal axis line and the category names below it: tick length and a pixel of air.
constexpr qreal CATEGORY_LABEL_GAP = 6.0;
// Least air between two category names side by side, in word spaces of their font.
constexpr qreal CATEGORY_NAME_AIR = 1.5;
// The names go back to a roomier layout only with this much more room than it needs.
constexpr qreal LAYOUT_HYSTERESIS = 1.1;

// Least air between two axis labels side by side, in word spaces of their font, and one over the other,
// in line heights.
constexpr qreal AXIS_LABEL_AIR = 1.5;
constexpr qreal AXIS_LABEL_LINE_AIR = 0.3;
// A label of a vertical axis is at most this share of the chart's width: wider ones the chart would cut.
constexpr qreal VERTICAL_LABEL_SHARE = 0.09;
// The chart gives each label of a horizontal axis an equal share of the axis, less its padding on both
// sides, and shortens a longer one.
constexpr qreal HORIZONTAL_LABEL_PADDING = 10.0;
// The chart sets each axis label as rich text with this margin around it, and gives each label of an
// axis one share of the axis's length, a share for one more label than there are, less this padding on
// either side: a label whose box is longer (wider on a horizontal axis, higher on a vertical one) it
// cuts short, whatever the room between the ticks.
constexpr qreal LABEL_TEXT_MARGIN = 0.5;
constexpr qreal LABEL_SHARE_PADDING = 4.0;
// The vertical axes of a chart together take at most this share of its width; beside its labels an
// axis takes its title's height and this much for paddings and tick (and a pixel of rounding).
constexpr qreal VERTICAL_AXES_SHARE = 0.4;
constexpr qreal VERTICAL_AXIS_CHROME = 2 * 2.0 + 4.0 + 1.0 + 1.0;
// Counts shrink to at most this share of their size before they are left out, and never below the
// smallest size that still reads.
constexpr qreal SMALLEST_COUNT_SHARE = 0.6;
constexpr int SMALLEST_READABLE_POINTS = 6;
constexpr NumberForm FORMS[] = { NumberForm::EXACT, NumberForm::THREE_DIGITS, NumberForm::TWO_DIGITS };

// The chart library's own margin around the chart's contents, and the share of the view's height a
// margin takes at most.
constexpr int LIBRARY_MARGIN = 20;
constexpr qreal CHART_MARGIN_SHARE = 0.05;
// A view lower than this gives its chart all of itself: the bands around the chart would take the
// room its axes need.
constexpr qreal SMALL_VIEW_HEIGHT = 240;

bool g_chart_fonts_registered = false;

QString grouped(long long whole)
{
    QString digits = QString::number(whole < 0 ? -whole : whole);
    if (digits.size() >= 5)
        for (int at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, QLatin1Char(','));
    return whole < 0 ? QLatin1Char('-') + digits : digits;
}

// The numbers of an axis as written in one form: equal texts for different ticks make the form unusable.
QStringList texts_of(const std::vector<double>& ticks, NumberForm form, int decimals)
{
    QStringList texts;
    for (double tick : ticks) {
        const QString text = chart_number_text(tick, form, decimals);
        if (texts.contains(text))
            return {};
        texts << text;
    }
    return texts;
}

// The fewest decimals, at most `most`, that write every tick within `tolerance` of its value.
int decimals_within(const std::vector<double>& ticks, int most, double tolerance)
{
    for (int decimals = 0; decimals < most; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        if (std::all_of(ticks.begin(), ticks.end(), [&](double tick) {
                return std::abs(tick * scale - std::round(tick * scale)) <= tolerance * scale;
            }))
            return decimals;
    }
    return std::max(0, most);
}

int exact_decimals(const std::vector<double>& ticks, int most)
{
    return decimals_within(ticks, most, 1e-9);
}

// The box the chart lays an axis label out in.
QSizeF label_box(const QFont& font, const QString& text)
{
    QTextDocument document;
    document.setDocumentMargin(LABEL_TEXT_MARGIN);
    document.setDefaultFont(font);
    document.setHtml(text);
    return document.size();
}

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

QString chart_number_text(double value, NumberForm form, int decimals)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (form == NumberForm::EXACT || std::abs(value) < 1000) {
        if (decimals > 0) {
            const QString text = QString::number(value, 'f', decimals);
            // No "-0.00": a tick at zero reads 0.
            return text.toDouble() == 0.0 ? QString::number(0.0, 'f', decimals) : text;
        }
        const long long whole = std::llround(value);
        return grouped(whole == 0 ? 0 : whole);
    }
    const int significant = form == NumberForm::THREE_DIGITS ? 3 : 2;
    static const std::pair<double, char> UNITS[] = { { 1e9, 'B' }, { 1e6, 'M' }, { 1e3, 'k' } };
    for (std::size_t u = 0; u < std::size(UNITS); ++u) {
        if (std::abs(value) < UNITS[u].first)
            continue;
        const double scaled = value / UNITS[u].first;
        const int before_point = int(std::floor(std::log10(std::abs(scaled)))) + 1;
        const int places = std::max(0, significant - before_point);
        QString text = QString::number(scaled, 'f', places);
        // Rounding up may reach the next unit: 999,999 is "1.00M", not "1000k".
        if (u > 0 && std::abs(text.toDouble()) >= 1000)
            return chart_number_text(value >= 0 ? UNITS[u - 1].first : -UNITS[u - 1].first, form, decimals);
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
        return text + QLatin1Char(UNITS[u].second);
    }
    return grouped(std::llround(value));
}

std::vector<double> round_ticks(double low, double high, int most, double least_step)
{
    if (!(high > low) || most < 1)
        return { low };
    const double span = high - low;
    double power = std::pow(10.0, std::floor(std::log10(span / std::max(1, most))) - 1);
    for (int guard = 0; guard < 64; ++guard, power *= 10) {
        for (double factor : { 1.0, 2.0, 5.0 }) {
            const double step = factor * power;
            if (step < least_step)
                continue;
            const double first = std::ceil(low / step - 1e-9);
            const double last = std::floor(high / step + 1e-9);
            if (last - first + 1 > most)
                continue;
            std::vector<double> ticks;
            for (double k = first; k <= last; ++k)
                ticks.push_back(k * step == 0.0 ? 0.0 : k * step);
            if (ticks.empty())
                ticks.push_back(low);
            return ticks;
        }
    }
    return { low, high };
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

QList<const QGraphicsSimpleTextItem*> GTOTrainerChartView::count_label_items() const
{
    QList<const QGraphicsSimpleTextItem*> items;
    for (const CountLabel& count : m_count_labels)
        items << m_labels[count.label].item;
    return items;
}

void GTOTrainerChartView::update_scene()
{
    const qreal w = width();
    const qreal h = height();
    if (h < SMALL_VIEW_HEIGHT)
        m_chart->setGeometry(QRectF(0, 0, w, h));
    else
        m_chart->setGeometry(QRectF(0.05 * w, 0.1 * h, 0.8 * w, 0.8 * h));
    set_margins();
    request_redraw();
}

int GTOTrainerChartView::margin() const
{
    // A tight layout: the library's fixed margins would take a quarter of a small chart.
    return std::min(LIBRARY_MARGIN, int(height() * CHART_MARGIN_SHARE));
}

void GTOTrainerChartView::set_margins()
{
    const int m = margin();
    m_chart->setMargins(QMargins(m, m, m, m));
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
    m_fitted_axes.clear();
    m_count_labels.clear();
    m_category_layout = CategoryLayout::SIDE_BY_SIDE;
    m_rounded_boxes = 0;
    m_chart->legend()->setVisible(false);
    set_margins();

    draw();

    ++m_plot_count;
    // Lay the chart out now: the legend and the axes of this drawing decide the plot area, and the
    // labels are placed on it in this same pass.
    if (QGraphicsLayout* layout = m_chart->layout())
        layout->activate();
    // Labels that fit depend on the plot area, which depends on the labels: a few rounds settle it.
    for (int round = 0; round < 3 && fit_axes(); ++round)
        if (QGraphicsLayout* layout = m_chart->layout())
            layout->activate();
    // A legend whose entries do not fit in one line takes a line for each, and an entry the chart
    // still cuts short is set smaller, as far as it still reads.
    if (legend_cut_short())
        stack_legend();
    for (int round = 0; round < 4 && legend_cut_short(); ++round) {
        QFont font = m_chart->legend()->font();
        if (font.pointSize() <= SMALLEST_READABLE_POINTS)
            break;
        font.setPointSize(font.pointSize() - 1);
        m_chart->legend()->setFont(font);
        if (QGraphicsLayout* layout = m_chart->layout())
            layout->activate();
        if (!m_chart->legend()->isAttachedToChart())
            place_stacked_legend();
    }
    fit_count_labels();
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

namespace {

void set_categories(QCategoryAxis* axis, const std::vector<double>& ticks, const QStringList& texts)
{
    for (const QString& label : axis->categoriesLabels())
        axis->remove(label);
    const double span = std::max(1e-12, axis->max() - axis->min());
    // Labels sit on category ends: a start just below the first tick gives that tick a label too.
    axis->setStartValue(std::min(axis->min(), ticks.empty() ? axis->min() : ticks.front()) - 1e-6 * span);
    for (std::size_t i = 0; i < ticks.size(); ++i)
        axis->append(texts[int(i)], ticks[i]);
}

} // namespace

QCategoryAxis* GTOTrainerChartView::count_axis(const std::vector<int>& ticks)
{
    auto* axis = new QCategoryAxis();
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(ticks.front(), ticks.back());
    const std::vector<double> values(ticks.begin(), ticks.end());
    set_categories(axis, values, texts_of(values, NumberForm::EXACT, 0));
    m_fitted_axes.push_back({ axis, values, double(ticks.front()), double(ticks.back()), 0, 1.0 });
    return axis;
}

QCategoryAxis* GTOTrainerChartView::value_axis(double low, double high, int decimals, double least_step)
{
    auto* axis = new QCategoryAxis();
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(low, high);
    const auto ticks = round_ticks(low, high, 8, least_step);
    set_categories(axis, ticks, texts_of(ticks, NumberForm::EXACT, decimals));
    m_fitted_axes.push_back({ axis, {}, low, high, decimals, least_step });
    return axis;
}

bool GTOTrainerChartView::fit_axes()
{
    const QRectF plot = m_chart->plotArea();
    bool changed = false;
    for (const FittedAxis& fitted : m_fitted_axes) {
        QCategoryAxis* axis = fitted.axis;
        const bool horizontal = axis->orientation() == Qt::Horizontal;
        const double span = fitted.high - fitted.low;
        const double length = horizontal ? plot.width() : plot.height();
        if (!(span > 0) || length <= 0)
            continue;
        const double per_unit = length / span;
        const QFontMetricsF metrics(axis->labelsFont());
        const qreal air = horizontal ? AXIS_LABEL_AIR * metrics.horizontalAdvance(QLatin1Char(' '))
                                     : AXIS_LABEL_LINE_AIR * metrics.height();
        const qreal widest_allowed = VERTICAL_LABEL_SHARE * m_chart->size().width();
        // The labels of an axis right of the plot stay clear of its bottom edge, where the labels under
        // the plot end.
        const bool right_of_plot = !horizontal && axis->alignment() == Qt::AlignRight;
        // Left of the plot likewise when the axis under the plot has a label at the corner.
        bool corner_taken = false;
        if (!horizontal && axis->alignment() == Qt::AlignLeft)
            for (const FittedAxis& other : m_fitted_axes)
                if (other.axis->orientation() == Qt::Horizontal && other.axis->alignment() == Qt::AlignBottom
                    && !other.axis->categoriesLabels().isEmpty()
                    && other.axis->endValue(other.axis->categoriesLabels().first()) <= other.low)
                    corner_taken = true;
        const auto trimmed = [&](std::vector<double>& ticks, QStringList& texts) {
            while ((right_of_plot || corner_taken) && ticks.size() > 2
                && (ticks.front() - fitted.low) * per_unit < metrics.height() / 2 + air) {
                ticks.erase(ticks.begin());
                texts.removeFirst();
            }
        };
        // The length the chart shares out among an axis's labels: at least the plot's; a vertical axis
        // is as long as the chart's contents down to the plot's lower edge.
        const qreal shared_length = horizontal ? plot.width() : plot.bottom();
        // The chart gives its vertical axes together at most a share of its width and narrows a wider
        // one, labels and all: a label keeps clear of that, less what the axis's title and paddings take.
        int vertical_axes = 0;
        for (QAbstractAxis* other : m_chart->axes())
            vertical_axes += other->orientation() == Qt::Vertical && other->isVisible() ? 1 : 0;
        const QMarginsF margins = m_chart->margins();
        const qreal side_room
            = std::floor(VERTICAL_AXES_SHARE * (m_chart->size().width() - margins.left() - margins.right())
                  / std::max(1, vertical_axes))
            - label_box(axis->titleFont(), axis->titleText()).height() - VERTICAL_AXIS_CHROME;
        const qreal widest_box = horizontal ? std::numeric_limits<qreal>::max() : side_room;
        const auto fits = [&](const std::vector<double>& ticks, const QStringList& texts) {
            // One label alone does not tell the axis's scale.
            if (texts.size() != int(ticks.size()) || ticks.size() < 2)
                return false;
            const qreal share = shared_length / double(ticks.size() + 1) - 2 * LABEL_SHARE_PADDING;
            for (std::size_t i = 0; i < ticks.size(); ++i) {
                const qreal width = metrics.horizontalAdvance(texts[int(i)]);
                const QSizeF box = label_box(axis->labelsFont(), texts[int(i)]);
                if ((horizontal ? box.width() : box.height()) > share || box.width() > widest_box)
                    return false;
                if (!horizontal && width > widest_allowed)
                    return false;
                if (horizontal && width > length / double(ticks.size()) - HORIZONTAL_LABEL_PADDING)
                    return false;
                if (i == 0)
                    continue;
                const qreal gap = std::abs(ticks[i] - ticks[i - 1]) * per_unit;
                const qreal needed = horizontal
                    ? (width + metrics.horizontalAdvance(texts[int(i) - 1])) / 2 + air
                    : metrics.height() + air;
                if (needed > gap)
                    return false;
            }
            return true;
        };

        std::vector<double> chosen;
        QStringList chosen_texts;
        for (NumberForm form : FORMS) {
            if (!fitted.ticks.empty()) {
                // The count axis's own ticks, every one, or every second, third ... and the top.
                const std::size_t n = fitted.ticks.size();
                for (std::size_t every = 1; every < n && chosen.empty(); ++every) {
                    std::vector<double> ticks;
                    for (std::size_t i = 0; i < n; i += every)
                        ticks.push_back(fitted.ticks[i]);
                    if (ticks.back() != fitted.ticks.back()) {
                        // The top closes the axis; a tick too near it gives way.
                        if (ticks.size() > 1
                            && (fitted.ticks.back() - ticks.back()) * 2
                                < fitted.ticks[every] - fitted.ticks[0])
                            ticks.pop_back();
                        ticks.push_back(fitted.ticks.back());
                    }
                    QStringList texts = texts_of(ticks, form, 0);
                    trimmed(ticks, texts);
                    if (fits(ticks, texts)) {
                        chosen = ticks;
                        chosen_texts = texts;
                    }
                }
            } else {
                for (int most = 8; most >= 2 && chosen.empty(); --most) {
                    auto ticks = round_ticks(fitted.low, fitted.high, most, fitted.least_step);
                    const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1.0;
                    const double largest = std::max(std::abs(fitted.low), std::abs(fitted.high));
                    // Large whole steps need no decimals; small ones keep the axis's.
                    const int decimals = step >= 1 && largest >= 1000 ? 0 : fitted.decimals;
                    QStringList texts = texts_of(ticks, form, decimals);
                    trimmed(ticks, texts);
                    if (fits(ticks, texts)) {
                        chosen = ticks;
                        chosen_texts = texts;
                    }
                }
            }
            if (!chosen.empty())
                break;
        }
        // Round steps with no more decimals than the step needs ("-0.5", not "-0.50"), then whole steps
        // written without the decimals that made them too wide, before the bare two ends.
        for (NumberForm form : FORMS) {
            for (int most = 8; most >= 2 && chosen.empty() && fitted.ticks.empty() && fitted.decimals > 0;
                 --most) {
                auto ticks = round_ticks(fitted.low, fitted.high, most, fitted.least_step);
                QStringList texts = texts_of(ticks, form, exact_decimals(ticks, fitted.decimals));
                trimmed(ticks, texts);
                if (fits(ticks, texts)) {
                    chosen = ticks;
                    chosen_texts = texts;
                }
            }
        }
        for (NumberForm form : FORMS) {
            for (int most = 8; most >= 2 && chosen.empty() && fitted.ticks.empty() && fitted.decimals > 0;
                 --most) {
                auto ticks = round_ticks(fitted.low, fitted.high, most, std::max(1.0, fitted.least_step));
                QStringList texts = texts_of(ticks, form, 0);
                trimmed(ticks, texts);
                if (fits(ticks, texts)) {
                    chosen = ticks;
                    chosen_texts = texts;
                }
            }
        }
        if (chosen.empty()) {
            // Nothing fits: the two ends alone, as short as they can be written; an end at a corner
            // another axis's label takes gives way to the nearest round tick whose label has room.
            // An end keeps the decimals it needs to be read within a hundredth of the axis: -0.74
            // written as "-1" would lie, -336.12 as "-336" does not.
            chosen = { fitted.low, fitted.high };
            if ((right_of_plot || corner_taken) && !horizontal)
                for (double tick : round_ticks(fitted.low, fitted.high, 4, fitted.least_step)) {
                    const QString text = chart_number_text(
                        tick, NumberForm::TWO_DIGITS, exact_decimals({ tick, fitted.high }, fitted.decimals));
                    if ((tick - fitted.low) * per_unit >= metrics.height() / 2 + air && tick < fitted.high
                        && label_box(axis->labelsFont(), text).width() <= widest_box
                        && metrics.horizontalAdvance(text) <= widest_allowed) {
                        chosen.front() = tick;
                        break;
                    }
                }
            chosen_texts = texts_of(
                chosen, NumberForm::TWO_DIGITS, decimals_within(chosen, fitted.decimals, span / 100));
            if (chosen_texts.isEmpty()) {
                chosen = { fitted.high };
                chosen_texts = texts_of(chosen, NumberForm::TWO_DIGITS, 0);
            }
        }
        if (chosen_texts == axis->categoriesLabels())
            continue;
        set_categories(axis, chosen, chosen_texts);
        changed = true;
    }
    // An axis title longer than its axis is set smaller rather than cut short.
    for (QAbstractAxis* axis : m_chart->axes()) {
        const qreal length = axis->orientation() == Qt::Horizontal ? plot.width() : plot.height();
        QFont font = axis->titleFont();
        const int before = font.pointSize();
        while (font.pointSize() > 1
            && QFontMetricsF(font).horizontalAdvance(axis->titleText()) > length - HORIZONTAL_LABEL_PADDING)
            font.setPointSize(font.pointSize() - 1);
        if (font.pointSize() != before) {
            axis->setTitleFont(font);
            changed = true;
        }
    }
    return changed;
}

void GTOTrainerChartView::fit_count_labels()
{
    if (m_count_labels.empty())
        return;
    // Where the view ends, in the chart's coordinates: a label must end before it, and stay below the
    // plot's top edge, where the legend and the title are.
    const QRectF view_area
        = m_chart->mapRectFromScene(QRectF(mapToScene(QPoint(0, 0)), QSizeF(viewport()->size())));
    const QRectF plot = m_chart->plotArea();
    // What the legend draws: each entry's text and its colour box before it. The band the legend lies
    // in is wider; a count may stand beside the entries.
    std::vector<QRectF> legend;
    if (m_chart->legend()->isVisible()) {
        QList<QGraphicsItem*> items = m_chart->legend()->childItems();
        for (int i = 0; i < items.size() && i < 1000; ++i) {
            if (!items[i]->isVisible())
                continue;
            items += items[i]->childItems();
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(items[i])) {
                const QRectF box = m_chart->mapRectFromItem(text, text->boundingRect());
                legend.push_back(box.adjusted(-box.height(), 0, 0, 0));
            }
        }
    }
    const auto in_chart = [this](const CountLabel& count) {
        QAbstractSeries* series = m_labels[count.label].series;
        return QRectF(m_chart->mapToPosition(count.bar.topLeft(), series),
            m_chart->mapToPosition(count.bar.bottomRight(), series))
            .normalized();
    };
    std::vector<QRectF> bars;
    for (const CountLabel& count : m_count_labels)
        if (!count.bar.isEmpty())
            bars.push_back(in_chart(count));

    struct Placing {
        int size = 0;
        NumberForm form = NumberForm::EXACT;
        std::vector<std::optional<QRectF>> boxes;
        std::vector<QRectF> homes;
        int placed = -1;
    };
    const int all = int(m_count_labels.size());
    const int nominal = m_count_labels.front().point_size;
    const int smallest = std::min(
        nominal, std::max(SMALLEST_READABLE_POINTS, int(std::ceil(nominal * SMALLEST_COUNT_SHARE))));
    Placing best;
    for (int size = nominal; size >= smallest && best.placed < all; --size) {
        const QFontMetricsF metrics(chart_font(size, true));
        const qreal air = metrics.horizontalAdvance(QLatin1Char(' '));
        for (NumberForm form : FORMS) {
            Placing placing { size, form, std::vector<std::optional<QRectF>>(m_count_labels.size()),
                std::vector<QRectF>(m_count_labels.size()), 0 };
            std::vector<QRectF> taken = bars;
            for (std::size_t n = 0; n < m_count_labels.size(); ++n) {
                const CountLabel& count = m_count_labels[n];
                const ValueLabel& label = m_labels[count.label];
                const qreal width = metrics.horizontalAdvance(chart_number_text(double(count.count), form));
                const QPointF anchor = m_chart->mapToPosition(label.point, label.series);
                // Where place_overlays puts it, with half the air on either side.
                const QRectF home(anchor.x() - label.horizontal * width - air / 2,
                    anchor.y() - (1.0 - label.vertical) * metrics.height(), width + air, metrics.height());
                placing.homes[n] = home;
                const bool over_bar = label.vertical == 0.0;
                std::vector<qreal> shifts { 0.0 };
                if (over_bar && !count.bar.isEmpty()) {
                    // Wider than its bar: also flush with either side of it, off the neighbour's; and
                    // where there is no room above, beside the top of its bar.
                    const QRectF own = in_chart(count);
                    shifts.push_back(own.right() - home.right());
                    shifts.push_back(own.left() - home.left());
                    shifts.push_back(own.right() - home.left());
                    shifts.push_back(own.left() - home.right());
                }
                qreal least_move = std::numeric_limits<qreal>::max();
                for (qreal shift : shifts) {
                    QRectF box = home.translated(shift, 0);
                    const auto touched = [&] {
                        return std::find_if(taken.begin(), taken.end(),
                            [&](const QRectF& other) { return other.intersects(box); });
                    };
                    // Above its bar it may move up past every bar and count it would cover (each step
                    // clears one of them); moved aside it must find room where it is, so that it never
                    // climbs over a far bar.
                    for (std::size_t steps = 0;
                         over_bar && shift == 0.0 && steps <= taken.size() && touched() != taken.end();
                         ++steps)
                        box.moveBottom(touched()->top());
                    const bool fits = touched() == taken.end() && box.left() >= view_area.left()
                        && box.right() <= view_area.right()
                        && (!over_bar || (box.left() >= plot.left() && box.right() <= plot.right()))
                        && box.top() >= std::max(view_area.top(), plot.top() - metrics.height() / 2)
                        && std::none_of(legend.begin(), legend.end(),
                            [&](const QRectF& entry) { return entry.intersects(box); });
                    const qreal move = std::abs(shift) + (home.top() - box.top());
                    if (fits && move < least_move) {
                        least_move = move;
                        placing.boxes[n] = box;
                    }
                }
                if (placing.boxes[n]) {
                    taken.push_back(*placing.boxes[n]);
                    ++placing.placed;
                }
            }
            if (placing.placed > best.placed)
                best = std::move(placing);
            if (best.placed == all)
                break;
        }
    }
    const QFont font = chart_font(best.size, true);
    for (std::size_t n = 0; n < m_count_labels.size(); ++n) {
        ValueLabel& label = m_labels[m_count_labels[n].label];
        label.item->setText(chart_number_text(double(m_count_labels[n].count), best.form));
        label.item->setFont(font);
        // A count without room is left out rather than drawn over a bar or another count.
        label.item->setVisible(bool(best.boxes[n]));
        if (best.boxes[n]) {
            label.gap = best.boxes[n]->top() - best.homes[n].top();
            label.shift = best.boxes[n]->left() - best.homes[n].left();
        }
    }
}

bool GTOTrainerChartView::legend_cut_short() const
{
    if (!m_chart->legend()->isVisible())
        return false;
    const QRectF legend_area = m_chart->legend()->sceneBoundingRect().adjusted(-1, -1, 1, 1);
    QList<QGraphicsItem*> items = m_chart->legend()->childItems();
    for (int i = 0; i < items.size() && i < 1000; ++i) {
        if (!items[i]->isVisible())
            continue;
        items += items[i]->childItems();
        // Cut short by the chart, or cut off by the legend's own edge.
        auto* text = dynamic_cast<QGraphicsTextItem*>(items[i]);
        if (text
            && (text->toPlainText().endsWith(QStringLiteral("..."))
                || !legend_area.contains(text->sceneBoundingRect())))
            return true;
    }
    return false;
}

void GTOTrainerChartView::stack_legend()
{
    QLegend* legend = m_chart->legend();
    m_legend_side = legend->alignment();
    legend->detachFromChart();
    // A legend at the chart's side lays its entries out one under the other.
    legend->setAlignment(Qt::AlignLeft);
    place_stacked_legend();
}

void GTOTrainerChartView::place_stacked_legend()
{
    QLegend* legend = m_chart->legend();
    const QSizeF size = legend->effectiveSizeHint(Qt::PreferredSize);
    // Its band is kept free of the chart's own layout by a wider margin on its side.
    const int m = margin();
    const int band = int(std::ceil(size.height()));
    const bool top = m_legend_side == Qt::AlignTop;
    m_chart->setMargins(QMargins(m, top ? m + band : m, m, top ? m : m + band));
    if (QGraphicsLayout* layout = m_chart->layout())
        layout->activate();
    // All the chart's width: its preferred size is the side legend's, not yet laid out for the band.
    legend->setGeometry(QRectF(
        m, top ? m : m_chart->size().height() - m - band, m_chart->size().width() - 2 * m, size.height()));
    if (QGraphicsLayout* layout = legend->layout())
        layout->activate();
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

void GTOTrainerChartView::add_count_label(QAbstractSeries* series, QPointF point, long long count,
    int point_size, qreal horizontal, qreal vertical, const QRectF& bar)
{
    add_value_label(
        series, point, chart_number_text(double(count), NumberForm::EXACT), point_size, horizontal, vertical);
    m_count_labels.push_back({ m_labels.size() - 1, count, point_size, bar });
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
    const QFont font = names.front()->item->font();
    const qreal air = CATEGORY_NAME_AIR * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' '));
    // The largest share of the room between two names' ticks that the pair takes, for neighbours
    // (side by side) and for every second name (two rows).
    const auto needed = [&](std::size_t apart) {
        qreal share = 0;
        for (std::size_t i = apart; i < names.size(); ++i) {
            const qreal a = m_chart->mapToPosition(names[i - apart]->point, names[i - apart]->series).x();
            const qreal b = m_chart->mapToPosition(names[i]->point, names[i]->series).x();
            const qreal pair
                = (names[i - apart]->item->boundingRect().width() + names[i]->item->boundingRect().width())
                    / 2
                + air;
            share = std::max(
                share, std::abs(b - a) > 0 ? pair / std::abs(b - a) : std::numeric_limits<qreal>::max());
        }
        return share;
    };
    // A way is left for a roomier one only with some room to spare, so that the small change of the
    // plot area that it causes cannot flip it back.
    const auto fits = [&](CategoryLayout layout, qreal share) {
        return share <= (m_category_layout > layout ? 1.0 / LAYOUT_HYSTERESIS : 1.0);
    };
    CategoryLayout layout = CategoryLayout::UPRIGHT;
    if (fits(CategoryLayout::SIDE_BY_SIDE, needed(1)))
        layout = CategoryLayout::SIDE_BY_SIDE;
    else if (fits(CategoryLayout::TWO_ROWS, needed(2)))
        layout = CategoryLayout::TWO_ROWS;
    if (layout == m_category_layout)
        return;
    m_category_layout = layout;
    // The axis makes room for its own (see-through) labels: upright at the same angle; for two rows
    // upright too, in the smallest size whose longest name is as long as two lines are high (a larger
    // font would make the axis cut its title short). The plot area shrinks to leave the names their
    // room, and plotAreaChanged places them again.
    QFont reserve = font;
    if (layout == CategoryLayout::TWO_ROWS) {
        const qreal rows = 2 * (QFontMetricsF(font).ascent() + QFontMetricsF(font).descent());
        for (int size = 1; size <= font.pointSize(); ++size) {
            reserve.setPointSize(size);
            qreal longest = 0;
            for (const ValueLabel* label : names)
                longest = std::max(longest, label_box(reserve, label->item->text()).width());
            if (longest >= rows)
                break;
        }
    }
    m_category_axis->setLabelsFont(reserve);
    m_category_axis->setLabelsAngle(layout == CategoryLayout::SIDE_BY_SIDE ? 0 : -90);
    if (QGraphicsLayout* chart_layout = m_chart->layout())
        chart_layout->activate();
}

void GTOTrainerChartView::place_overlays()
{
    choose_category_orientation();
    int name = 0;
    for (const auto& label : m_labels) {
        const QPointF anchor = m_chart->mapToPosition(label.point, label.series);
        const QRectF box = label.item->boundingRect();
        if (!label.is_value && m_category_layout == CategoryLayout::TWO_ROWS) {
            // Every second name one line lower.
            label.item->setRotation(0);
            const QFontMetricsF metrics(label.item->font());
            label.item->setPos(anchor.x() - box.width() / 2,
                anchor.y() + label.gap + (name++ % 2) * (metrics.ascent() + metrics.descent()));
            continue;
        }
        if (!label.is_value && m_category_layout == CategoryLayout::UPRIGHT) {
            // Turned a quarter anticlockwise about its top left corner: the text's end is on top,
            // just under the axis, and the name is centred on its tick.
            label.item->setRotation(-90);
            label.item->setPos(anchor.x() - box.height() / 2, anchor.y() + label.gap + box.width());
            continue;
        }
        label.item->setRotation(0);
        label.item->setPos(anchor.x() - label.horizontal * box.width() + label.shift,
            anchor.y() - (1.0 - label.vertical) * box.height() + label.gap);
    }
}

} // namespace tv
