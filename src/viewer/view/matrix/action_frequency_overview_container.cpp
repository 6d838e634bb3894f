/*
 * Draws a horizontal bar with text labels over it, either one coloured segment per action or a
 * colour scale with fixed marks. A new table or mode goes through set_action_frequencies, which
 * stores the table, rebuilds the labels and places them; a new size needs the placing alone.
 * Painting and the choice of label colours both work from the stored table and the action colours,
 * so label text stays readable on the segments it touches.
 */
#include "viewer/view/matrix/action_frequency_overview_container.h"

#include "foundation/palette.h"
#include "foundation/strategy.h"
#include "foundation/text_format.h"
#include "viewer/view/matrix/matrix_cell.h"

#include <QGraphicsTextItem>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tv {

double rounded_percentage(double share)
{
    // Casting a NaN or an infinity to an integer is undefined, so such a share counts as zero.
    if (!std::isfinite(share))
        return 0.0;
    // Adding 0.5 and cutting off rounds half up for shares from zero upward: 0.45678 becomes
    // 4567.8, then 4568, and comes back as 45.68.
    return double(static_cast<long long>(share * 10000 + 0.5)) / 100;
}

QString percentage_text(double share)
{
    return decimal_text(rounded_percentage(share), 1) + QStringLiteral(" %");
}

ActionFrequencyOverviewContainer::ActionFrequencyOverviewContainer(qreal relative_width_factor,
    ActionFrequencyMode mode, const ActionFrequencies& table, QGraphicsItem* parent)
    : QCustomGraphicsWidget(1.0, parent)
    , m_relative_width_factor(relative_width_factor)
{
    set_when_unchanged(WhenUnchanged::STOP);
    set_aspect_ration(ASPECT_RATIO);
    set_text_color(COLOR_UI_GRAY_3);
    change_mode(mode, table);
    update_geometry();
}

void ActionFrequencyOverviewContainer::change_mode(ActionFrequencyMode mode, const ActionFrequencies& table)
{
    // The mode must be set first, because it decides how the table is stored and which labels are
    // made.
    m_mode = mode;
    set_action_frequencies(table);
}

void ActionFrequencyOverviewContainer::set_action_frequencies(const ActionFrequencies& table)
{
    if (m_mode == ActionFrequencyMode::STRATEGY) {
        // The colours are taken from the ordered table, so the ordering comes first. Segments and
        // labels then run through the same m_table and agree on their order.
        m_table = get_ordered_action_frequency_dict(table, true);
        m_action_colors = get_action_colors(m_table);
    } else {
        m_table = table;
        // Drops the colours left from an earlier strategy table.
        m_action_colors.clear();
    }
    rebuild_labels();
    update();
}

ActionFrequencyMode ActionFrequencyOverviewContainer::mode() const
{
    return m_mode;
}

const ActionFrequencies& ActionFrequencyOverviewContainer::table() const
{
    return m_table;
}

const std::vector<ActionFrequencyOverviewContainer::Label>& ActionFrequencyOverviewContainer::labels() const
{
    return m_labels;
}

QRectF ActionFrequencyOverviewContainer::bar_rect() const
{
    const qreal h = height();
    // The bar fills the lowest third: at a height of 60 it runs from 40 to 60. Labels on their
    // base line end at 30, which leaves a gap of 10 above the bar.
    return QRectF(0, h / 2 + h / 6, width(), h * BAR_HEIGHT_FACTOR);
}

void ActionFrequencyOverviewContainer::rebuild_labels()
{
    // The texts there already take the new labels: one of the same text keeps its laid-out document.
    std::vector<QGraphicsTextItem*> spare;
    spare.reserve(m_labels.size());
    for (const Label& label : m_labels)
        spare.push_back(label.item);
    m_labels.clear();
    std::size_t reused = 0;
    // Takes the old text items in order and makes a new one when they run out. The flag handed_on
    // records whether the item was already styled, which place_labels relies on for its first
    // colour.
    auto add = [&](const QString& text, const QString& action, qreal start, qreal segment, qreal offset) {
        QGraphicsTextItem* item = reused < spare.size() ? spare[reused++] : nullptr;
        const bool handed_on = item != nullptr;
        if (item) {
            set_label_text(item, text);
        } else {
            item = new QGraphicsTextItem(text, this);
            item->setAcceptedMouseButtons(Qt::NoButton);
        }
        m_labels.push_back(Label { action, start, segment, offset, item, handed_on });
    };
    auto number = [](double value) { return decimal_text(value, 1); };
    switch (m_mode) {
    case ActionFrequencyMode::STRATEGY: {
        double before = 0.0;
        for (const auto& [action, share] : m_table) {
            // Starts add up the rounded percentages: shares of 0.25 and 0.75 give a first label at
            // 0 with segment 0.25, and a second at 0.25 with segment 0.75.
            const double p = rounded_percentage(share);
            add(percentage_text(share), QString::fromStdString(action), before / 100, p / 100, 0);
            before += p;
        }
        break;
    }
    case ActionFrequencyMode::RANGE:
        add(QStringLiteral("0.0"), {}, 0, 0, 0);
        add(QStringLiteral("1.0"), {}, 1, 0, -1);
        break;
    case ActionFrequencyMode::EQUITY:
        add(QStringLiteral("0.0"), {}, 0, 0, 0);
        add(QStringLiteral("50.0"), {}, 0.5, 0, -0.5);
        add(QStringLiteral("100.0"), {}, 1, 0, -1);
        break;
    case ActionFrequencyMode::EV: {
        const qreal places[] = { 0, 0.5, 1 };
        const qreal offsets[] = { 0, -0.5, -1 };
        const char* keys[] = { "min", "mid", "max" };
        // A key that the table lacks gets no label, so an empty table shows the scale without
        // numbers.
        for (int i = 0; i < 3; ++i)
            if (const double* value = m_table.get(keys[i]))
                add(number(*value), {}, places[i], 0, offsets[i]);
        break;
    }
    }
    // Items the new labels did not take are deleted, which also takes them off this parent and its
    // scene. Going from five labels to three deletes two; m_labels no longer refers to them.
    for (; reused < spare.size(); ++reused)
        delete spare[reused];
    place_labels();
}

void ActionFrequencyOverviewContainer::place_labels()
{
    const qreal w = width();
    const qreal h = height();
    // Far enough left that the first label does not count as overlapping.
    qreal previous_end = -100000;
    int moved = 0;
    // The room over the bar ends at the top of the panel that holds it: above lies the page's next
    // element (the postflop page's mode bar), which would cut a label.
    const qreal room_top = parentItem() ? -pos().y() : -h;
    for (Label& label : m_labels) {
        QColor color = m_text_color;
        if (m_mode == ActionFrequencyMode::STRATEGY)
            if (const QColor* action = m_action_colors.get(label.action.toStdString()))
                color = *action;
        const qreal size = readable_pixel_size(LABEL_HEIGHT_FACTOR * h);
        // The text's size does not depend on its colour: a label handed on from the last pass is first
        // styled in the colour it ended in there, which it mostly keeps, so it is seldom styled twice.
        const QColor first = label.handed_on ? label.item->defaultTextColor() : color;
        apply_font(label.item, size, QFont::Bold, {}, TextColor(first));
        const QRectF text = label.item->boundingRect();
        qreal x = 0;
        // The base line: the text's lower edge sits at half the height.
        qreal y = h / 2 - text.height();
        if (m_mode == ActionFrequencyMode::STRATEGY) {
            // Centres the text on its segment: with a width of 600, start 0.25, segment 0.5 and a
            // text 60 wide, x is 150 + (300 - 60) / 2 = 270.
            x = w * label.start + (w * label.segment - text.width()) / 2;
            // Labels that would overlap climb above the base line, then go below it; where there is no
            // room to climb (small windows), a label moves right of the one before, on the base line.
            if (!(x > previous_end)) {
                // The counter moved tells how many labels in a row have left the base line. With a
                // height of 60 and texts 12 high, the base line is at y 18; the first label to
                // move goes to 6, the second to -6, the third to 54 and the next to 66.
                const qreal climbed
                    = moved <= 1 ? h / 2 - (moved + 2) * text.height() : h / 2 + moved * text.height();
                if (climbed >= room_top) {
                    y = climbed;
                    ++moved;
                } else {
                    // A third of the text height separates it from its neighbour. The label is
                    // back on the base line, so the climb starts over.
                    x = previous_end + text.height() / 3;
                    moved = 0;
                }
            } else {
                moved = 0;
            }
            // Kept whatever row the label landed on, so the next one is compared with this label
            // and not with the last one on the base line.
            previous_end = x + text.width();
        } else {
            // The offset counts in widths of the text: at a width of 600, a text 40 wide with
            // start 1 and offset -1 begins at 560 and ends at the right edge.
            x = w * label.start + text.width() * label.offset;
        }
        label.item->setPos(x, y);
        // A share keeps its action's colour where that reads on what lies under it.
        const QColor readable = text_color_on(surfaces_under(QRectF(QPointF(x, y), text.size())), color);
        if (readable != first)
            apply_font(label.item, size, QFont::Bold, {}, TextColor(readable));
        // The next pass reads this colour back as its first guess, so it must match the colour the
        // text was last styled in.
        label.item->setDefaultTextColor(readable);
        label.handed_on = true;
    }
}

std::vector<QColor> ActionFrequencyOverviewContainer::surfaces_under(const QRectF& area) const
{
    // A parent that is no QCustomGraphicsWidget gives null here, and a fully transparent panel has
    // no ground of its own; both fall back to the matrix surface.
    const auto* panel
        = m_parent ? qobject_cast<QCustomGraphicsWidget*>(m_parent->toGraphicsObject()) : nullptr;
    const QColor ground = panel && panel->fill_color().alpha() > 0
        ? composite_over(panel->fill_color(), MATRIX_SURFACE)
        : MATRIX_SURFACE;
    std::vector<QColor> surfaces { ground };
    const QRectF bar = bar_rect();
    if (m_mode != ActionFrequencyMode::STRATEGY || !area.intersects(bar))
        return surfaces;
    double before = 0.0;
    for (const auto& [action, share] : m_table) {
        // The same rectangle as in paint, including the extra pixel. The two must change together,
        // or labels would be matched against colours that do not lie under them.
        const QRectF segment(bar.width() * before, bar.top(), bar.width() * share + 1, bar.height());
        if (segment.intersects(area)) {
            const QColor* color = m_action_colors.get(action);
            surfaces.push_back(composite_over(color ? *color : COLOR_WHITE, ground));
        }
        before += share;
    }
    return surfaces;
}

std::optional<QSizeF> ActionFrequencyOverviewContainer::size_from_parent() const
{
    const auto* parent_widget
        = m_parent ? qobject_cast<QGraphicsWidget*>(m_parent->toGraphicsObject()) : nullptr;
    // Without a widget as parent the width is zero, and paint then draws nothing.
    const qreal new_width = (parent_widget ? parent_widget->size().width() : 0.0) * m_relative_width_factor;
    return QSizeF(new_width, new_width * ASPECT_RATIO);
}

void ActionFrequencyOverviewContainer::place_children()
{
    place_labels();
}

void ActionFrequencyOverviewContainer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF bar = bar_rect();
    if (bar.width() <= 0 || bar.height() <= 0)
        return;
    const qreal radius = bar.height() / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(bar, radius, radius);
    // The fills below are plain rectangles; the clip gives the bar its round ends and cuts off
    // what reaches past it.
    painter->setClipPath(clip);
    auto scale = [&](const QColor& low, const QColor& high) {
        QLinearGradient gradient(bar.topLeft(), bar.topRight());
        gradient.setColorAt(0, low);
        // Two stops next to the middle take their colours from get_color_between, so the bar
        // passes through its results there; Qt blends linearly between the stops.
        gradient.setColorAt(0.49, get_color_between(0.49, low, high));
        gradient.setColorAt(0.5, get_color_between(0.5, low, high));
        gradient.setColorAt(1, high);
        painter->fillRect(bar, gradient);
    };
    switch (m_mode) {
    case ActionFrequencyMode::STRATEGY: {
        double before = 0.0;
        for (const auto& [action, share] : m_table) {
            const QColor* color = m_action_colors.get(action);
            // The extra pixel covers the seam between neighbours. Each later segment paints over
            // the excess of the one before, so the order of drawing matters.
            painter->fillRect(QRectF(bar.width() * before, bar.top(), bar.width() * share + 1, bar.height()),
                color ? *color : COLOR_WHITE);
            before += share;
        }
        break;
    }
    case ActionFrequencyMode::RANGE: {
        QLinearGradient gradient(bar.topLeft(), bar.topRight());
        gradient.setColorAt(0, COLOR_UI_TRANSPARENT);
        gradient.setColorAt(1, COLOR_UI_MATRIX_CELL_RANGE);
        painter->fillRect(bar, gradient);
        break;
    }
    case ActionFrequencyMode::EQUITY:
        scale(COLOR_UI_MATRIX_CELL_EQUITY_LOW, COLOR_UI_MATRIX_CELL_EQUITY_HIGH);
        break;
    case ActionFrequencyMode::EV: scale(COLOR_UI_MATRIX_CELL_EV_LOW, COLOR_UI_MATRIX_CELL_EV_HIGH); break;
    }
    painter->restore();
}

} // namespace tv
