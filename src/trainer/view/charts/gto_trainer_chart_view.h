#pragma once

#include "trainer/model/gto_trainer_keys.h"

#include <QColor>
#include <QFont>
#include <QGraphicsView>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <map>
#include <string>
#include <vector>

class QGraphicsSimpleTextItem;

namespace QtCharts {
class QAbstractAxis;
class QAbstractSeries;
class QCategoryAxis;
class QChart;
class QLegend;
} // namespace QtCharts

namespace tv {

// Action word ("FOLD" ... "ALLIN") to count, and grade to count, as the history page hands them over.
using ActionCounts = std::map<std::string, int>;
using RankingCounts = std::map<GTOTrainerActionRanking, int>;

// Makes the program's Montserrat the family of all chart text. Registers the font files of the fonts
// folder first when the application font database does not know the family yet. Call once at
// start-up after the interface fonts are loaded; false when no Montserrat font could be found.
bool register_chart_fonts();
// The family chart text is set in: "Montserrat" once registered, the application's family before.
QString chart_font_family();

// Ticks of a count axis: top = largest + largest/6 + headroom, step = top/8 + 1 (whole numbers),
// ticks 0, step, ... below top, at least 0 and 1, and top itself.
std::vector<int> count_axis_ticks(int largest, int headroom);

// How a number is written on a chart, from the longest form to the shortest: EXACT with the given
// decimals (whole numbers from 10,000 on with thousands separators), then with k, M or B after three
// and after two significant digits (numbers below 1,000 stay exact).
enum class NumberForm { EXACT, THREE_DIGITS, TWO_DIGITS };
QString chart_number_text(double value, NumberForm form, int decimals = 0);

// Ticks at whole multiples of a step of 1, 2 or 5 times a power of ten within [low, high], at most
// `most` of them, 0 among them when it lies within; the step is no smaller than `least_step`.
std::vector<double> round_ticks(double low, double high, int most, double least_step = 0.0);

// Outline of a box with rounded corners as the two lines of an area: the upper and the lower edge,
// each a function of x from the box's left to its right. Radii are in data units and kept within
// half the box's width and height.
struct RoundedBoxLines {
    QList<QPointF> upper;
    QList<QPointF> lower;
};
RoundedBoxLines rounded_box_lines(
    double left, double bottom, double right, double top, double radius_x, double radius_y);

// Common part of the history charts: a view whose scene holds one chart, placed by the view's size,
// and redrawn on the interface thread after the event that asked for it.
class GTOTrainerChartView : public QGraphicsView {
    Q_OBJECT
public:
    explicit GTOTrainerChartView(QWidget* parent = nullptr);
    ~GTOTrainerChartView() override;

    QtCharts::QChart* chart() const { return m_chart; }
    // The texts placed at data points by the last drawing (count and value labels).
    QStringList value_label_texts() const;
    // The count labels of the last drawing, shown or left out, in the order the chart added them.
    QList<const QGraphicsSimpleTextItem*> count_label_items() const;
    // Drawings done so far, for callers that wait for a deferred one.
    int plot_count() const { return m_plot_count; }
    // Bars of the last drawing that were drawn as rounded boxes.
    int rounded_box_count() const { return m_rounded_boxes; }
    // Where the category names of the last drawing are drawn, in scene coordinates, in axis order.
    QList<QRectF> category_label_rects() const;
    // How the category names are laid out under their axis: side by side, every second one a line
    // lower when side by side they would touch, upright when even that leaves too little room.
    enum class CategoryLayout { SIDE_BY_SIDE, TWO_ROWS, UPRIGHT };
    CategoryLayout category_layout() const { return m_category_layout; }

public Q_SLOTS:
    // Places the chart and asks for a redraw.
    void update_scene();
    // The redraw itself.
    void update_plot();

protected:
    void resizeEvent(QResizeEvent* event) override;

    // Draws series and axes into the cleared chart.
    virtual void draw() = 0;

    void request_redraw();
    QFont chart_font(int point_size, bool bold) const;
    // Font sizes of the shared styling, from the view's height.
    int tick_label_size() const;
    int title_size() const;
    int axis_label_size() const;

    // Styles an axis as every chart's axes are: ticks and labels, bold blue title, grid as asked.
    void style_axis(QtCharts::QAbstractAxis* axis, const QString& title, bool grid) const;
    void set_chart_title(const QString& title);
    // A count axis with the given ticks, each labelled with its number; when the labels of all of them
    // would not fit side by side (or one over the other), they are written shorter and fewer are shown.
    QtCharts::QCategoryAxis* count_axis(const std::vector<int>& ticks);
    // A numeric axis over [low, high] whose labels are chosen to fit once the plot area is known: round
    // ticks, written with `decimals` while the step needs them, shorter when they would run together.
    // `least_step` keeps whole-number axes from fractional ticks.
    QtCharts::QCategoryAxis* value_axis(double low, double high, int decimals, double least_step);
    void count_rounded_boxes(int boxes) { m_rounded_boxes += boxes; }
    void hide_legend_markers(QtCharts::QAbstractSeries* series);
    // A text whose anchor is the data point of the series; horizontal: 0 left edge, 0.5 centre.
    // vertical: 0 lower edge at the point, 0.5 centred on it.
    void add_value_label(QtCharts::QAbstractSeries* series, QPointF point, const QString& text,
        int point_size, qreal horizontal, qreal vertical);
    // A count shown at a data point like add_value_label, for the bar `bar` (data units; empty when the
    // count has no bar). No count is drawn over a bar or another count: one over its bar (vertical 0)
    // may move up past what it would cover, or sideways over its own bar. All counts of a drawing share
    // one form and size, the longest and largest with which every one finds room inside the plot; where
    // none does, the fewest are left out.
    void add_count_label(QtCharts::QAbstractSeries* series, QPointF point, long long count, int point_size,
        qreal horizontal, qreal vertical, const QRectF& bar = QRectF());
    // Draws the category names of a horizontal category axis under its ticks, at the data point's y.
    // Names that would run into each other side by side go on two rows, or read upwards.
    void add_category_label(QtCharts::QAbstractSeries* series, QtCharts::QAbstractAxis* axis, QPointF point);
    // The legend in a band of the chart's own layout above (Qt::AlignTop) or below (Qt::AlignBottom)
    // the plot area, so it never covers the data.
    void place_legend(Qt::Alignment side, int point_size);

private:
    struct FittedAxis {
        QtCharts::QCategoryAxis* axis;
        std::vector<double> ticks; // candidate ticks; empty for a value axis
        double low, high;
        int decimals;
        double least_step;
    };
    struct CountLabel {
        std::size_t label; // index into m_labels
        long long count;
        int point_size;
        QRectF bar; // in data units
    };
    // Chooses every fitted axis's labels and every count label's form for the plot area as it is laid
    // out; true when an axis changed, so the layout must run again.
    bool fit_axes();
    void fit_count_labels();
    // Whether the chart draws a legend entry cut short.
    bool legend_cut_short() const;
    // The legend's entries one under the other in a band of their own above or below the chart's
    // contents, as the legend lay.
    void stack_legend();
    void place_stacked_legend();
    int margin() const;
    void set_margins();
    struct ValueLabel {
        QtCharts::QAbstractSeries* series;
        QPointF point;
        QGraphicsSimpleTextItem* item;
        qreal horizontal;
        qreal vertical;
        qreal gap;
        bool is_value;
        qreal shift = 0.0; // sideways from where horizontal puts it
    };
    void place_overlays();
    // Chooses how the category names are laid out for the room between their ticks.
    void choose_category_orientation();

    QtCharts::QChart* m_chart = nullptr;
    std::vector<ValueLabel> m_labels;
    std::vector<FittedAxis> m_fitted_axes;
    std::vector<CountLabel> m_count_labels;
    QtCharts::QCategoryAxis* m_category_axis = nullptr;
    CategoryLayout m_category_layout = CategoryLayout::SIDE_BY_SIDE;
    Qt::Alignment m_legend_side = Qt::AlignBottom;
    bool m_redraw_pending = false;
    int m_plot_count = 0;
    int m_rounded_boxes = 0;
};

} // namespace tv
