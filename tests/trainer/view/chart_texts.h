#pragma once

// What a history chart shows as text, read from its scene, and the checks every chart's texts must
// pass: drawn whole, inside what shows of the chart, apart from each other, and counts clear of bars.
#include "trainer/view/charts/gto_trainer_action_error_view.h"
#include "trainer/view/charts/gto_trainer_chart_view.h"
#include "trainer/view/charts/gto_trainer_rankings_view.h"

#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>

#include <functional>

namespace tv::test {

struct DrawnText {
    QString text;
    QRectF ink; // the text's own extent by the font's metrics, in scene coordinates
    QRectF item; // the item's whole box, in scene coordinates
    QRectF clip; // what its clipping parents leave of the scene; null when none clips it
};

// The part of the scene that the parents of `item` which clip their children leave it.
inline QRectF clip_of(const QGraphicsItem* item)
{
    QRectF clip;
    for (const QGraphicsItem* parent = item->parentItem(); parent; parent = parent->parentItem())
        if (parent->flags() & QGraphicsItem::ItemClipsChildrenToShape)
            clip = clip.isNull() ? parent->sceneBoundingRect() : clip & parent->sceneBoundingRect();
    return clip;
}

// Every text a chart shows: the chart's own (title, axis labels and titles, legend) and the program's
// (category names, counts). See-through texts (the axis's stand-ins for the category names) are left out.
inline QList<DrawnText> drawn_texts(const GTOTrainerChartView& view)
{
    QList<DrawnText> texts;
    const auto ink_of = [](const QGraphicsItem* item, const QFont& font, const QString& text) {
        const QFontMetricsF metrics(font);
        const QRectF box = item->boundingRect();
        const QSizeF size(metrics.horizontalAdvance(text), metrics.ascent() + metrics.descent());
        return item->mapRectToScene(
            QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size));
    };
    for (QGraphicsItem* item : view.scene()->items()) {
        if (!item->isVisible() || !item->isVisibleTo(nullptr))
            continue;
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) {
            const QString plain = text->toPlainText();
            if (plain.trimmed().isEmpty() || text->defaultTextColor().alpha() == 0)
                continue;
            texts << DrawnText { plain, ink_of(text, text->font(), plain), text->sceneBoundingRect(),
                clip_of(text) };
        } else if (auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(item)) {
            if (simple->text().trimmed().isEmpty() || simple->brush().color().alpha() == 0)
                continue;
            texts << DrawnText { simple->text(), ink_of(simple, simple->font(), simple->text()),
                simple->sceneBoundingRect(), clip_of(simple) };
        }
    }
    return texts;
}

inline QStringList axis_labels(QtCharts::QAbstractAxis* axis)
{
    auto* categories = qobject_cast<QtCharts::QCategoryAxis*>(axis);
    return categories ? categories->categoriesLabels() : QStringList();
}

// What is wrong with the chart's texts, empty when nothing is: a text cut short or cut off by `shown`
// (the part of the scene that shows, in scene coordinates), two texts running into each other, an axis
// label the chart did not draw whole, or an axis with fewer than two labels. `skip_axis` is an axis
// whose labels the view draws itself (checked as texts).
inline QString text_fault(
    const GTOTrainerChartView& view, const QRectF& shown, const QtCharts::QAbstractAxis* skip_axis = nullptr)
{
    const QString chart = view.chart()->title();
    const QList<DrawnText> texts = drawn_texts(view);
    QStringList seen;
    for (int i = 0; i < texts.size(); ++i) {
        const DrawnText& a = texts[i];
        seen << a.text;
        if (a.text.contains(QStringLiteral("...")) || a.text.contains(QChar(0x2026)))
            return chart + ": \"" + a.text + "\" is cut short";
        if (!shown.contains(a.ink))
            return chart + ": \"" + a.text + "\" is cut off by the chart's edge";
        if (!a.clip.isNull() && !a.clip.adjusted(-1, -1, 1, 1).contains(a.ink))
            return chart + ": \"" + a.text + "\" is cut off by the item it lies in";
        if (!a.item.adjusted(-1, -1, 1, 1).contains(a.ink))
            return chart + ": \"" + a.text + "\" does not fit its box";
        for (int j = i + 1; j < texts.size(); ++j)
            if (a.ink.intersects(texts[j].ink))
                return chart + ": \"" + a.text + "\" runs into \"" + texts[j].text + "\"";
    }
    for (QtCharts::QAbstractAxis* axis : view.chart()->axes()) {
        if (axis == skip_axis)
            continue;
        const QStringList labels = axis_labels(axis);
        if (labels.size() < 2)
            return chart + ": " + axis->titleText() + " has " + QString::number(labels.size()) + " label(s)";
        for (const QString& label : labels)
            if (!seen.contains(label))
                return chart + ": axis label \"" + label + "\" is not drawn whole";
    }
    return {};
}

// The same for counts: a shown count that runs into a bar (`bars`, in scene coordinates) or is not
// its count in one of the chart's number forms. `counts` in the order the chart adds its count labels.
inline QString count_fault(
    const GTOTrainerChartView& view, const std::vector<long long>& counts, const QList<QRectF>& bars)
{
    const QString chart = view.chart()->title();
    const QList<const QGraphicsSimpleTextItem*> labels = view.count_label_items();
    if (labels.size() != int(counts.size()))
        return chart + ": " + QString::number(labels.size()) + " count labels for "
            + QString::number(counts.size()) + " bars";
    for (int i = 0; i < labels.size(); ++i) {
        const QGraphicsSimpleTextItem* label = labels[i];
        if (!label->isVisible())
            continue;
        QStringList forms;
        for (NumberForm form : { NumberForm::EXACT, NumberForm::THREE_DIGITS, NumberForm::TWO_DIGITS })
            forms << chart_number_text(double(counts[std::size_t(i)]), form);
        if (!forms.contains(label->text()))
            return chart + ": count \"" + label->text() + "\" stands for "
                + QString::number(counts[std::size_t(i)]);
        const QFontMetricsF metrics(label->font());
        const QRectF box = label->boundingRect();
        const QSizeF size(metrics.horizontalAdvance(label->text()), metrics.ascent() + metrics.descent());
        const QRectF ink = label->mapRectToScene(
            QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size));
        for (const QRectF& bar : bars)
            if (ink.intersects(bar))
                return chart + ": count \"" + label->text() + "\" is drawn over a bar";
    }
    return {};
}

// The bars of a chart in scene coordinates, from boxes in data units mapped through `series`.
inline QList<QRectF> bars_in_scene(const GTOTrainerChartView& view, int series, const QList<QRectF>& boxes)
{
    QtCharts::QChart* chart = view.chart();
    QList<QRectF> bars;
    for (const QRectF& box : boxes) {
        if (box.isEmpty())
            continue;
        const QPointF a = chart->mapToPosition(box.topLeft(), chart->series().at(series));
        const QPointF b = chart->mapToPosition(box.bottomRight(), chart->series().at(series));
        bars << chart->mapRectToScene(QRectF(a, b).normalized());
    }
    return bars;
}

// count_fault for the two bar charts, their bars laid out from their counts: an action's Hero bar
// 0.4 wide about the action's place, its GTO bar beside it; a grade's bar 0.7 thick along its row.
inline QString action_count_fault(const GTOTrainerActionErrorView& view)
{
    std::vector<long long> counts;
    QList<QRectF> bars;
    for (int group = 0; group < 2; ++group) {
        const auto& of_group = group == 0 ? view.hero_counts() : view.gto_counts();
        QList<QRectF> boxes;
        for (std::size_t i = 0; i < of_group.size(); ++i) {
            counts.push_back(of_group[i]);
            boxes << QRectF(double(i) + 0.4 * group - 0.2, 0, 0.4, of_group[i]);
        }
        bars += bars_in_scene(view, group, boxes);
    }
    return count_fault(view, counts, bars);
}

inline QString ranking_count_fault(const GTOTrainerRankingsView& view)
{
    std::vector<long long> counts;
    QList<QRectF> boxes;
    for (std::size_t i = 0; i < view.counts().size(); ++i) {
        counts.push_back(view.counts()[i]);
        boxes << QRectF(0, double(i) - 0.35, view.counts()[i], 0.7);
    }
    return count_fault(view, counts, bars_in_scene(view, 0, boxes));
}

} // namespace tv::test
