/*
 * Draws one card combination, titled like "AsKh", with its action frequencies, its number or
 * nothing. change_mode stores the entry and prepares the colours, the setters add weight, maximum
 * and draw mode, and paint works out the look from these fields. Hovering and right clicks leave
 * as signals, and the cell does not change its own draw mode. Being disabled is sticky: no method
 * here turns a disabled cell back on.
 */
#include "viewer/view/matrix_detail_cell.h"

#include "foundation/palette.h"
#include "foundation/strategy.h"
#include "widgets/svg_icons.h"

#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace tv {

namespace {

QString suit_word(QChar suit)
{
    switch (suit.toLatin1()) {
    case 's': return QStringLiteral("spade");
    case 'h': return QStringLiteral("heart");
    case 'c': return QStringLiteral("club");
    case 'd': return QStringLiteral("diamond");
    // An unknown letter gives an empty word, and so a file name without a suit.
    default: return QString();
    }
}

QSvgRenderer* suit_renderer(const QString& title, int place, QObject* owner)
{
    // In "AsKh" the suits sit at places 1 and 3. A title too short for the place is treated like
    // an unknown suit.
    const QString word = title.size() > place ? suit_word(title.at(place)) : QString();
    return load_svg(gfx_path(QStringLiteral("CardIcons/new/") + word + QStringLiteral(".svg")), owner);
}

QFont montserrat(qreal pixel_size, int weight)
{
    QFont font(QStringLiteral("Montserrat"));
    // QFont does not accept a pixel size of zero or less. A tiny cell asking for 0.8 would be cut
    // to 0 and gets 1 instead; 14.9 becomes 14.
    font.setPixelSize(std::max(1, int(pixel_size)));
    font.setWeight(weight);
    return font;
}

} // namespace

MatrixDetailCell::MatrixDetailCell(qreal relative_width_factor, qreal relative_height_factor,
    const QString& title, int row, int column, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height_factor, parent)
    , m_title(title)
    , m_row(row)
    , m_column(column)
    , m_relative_width_factor(relative_width_factor)
{
    set_fill_color(COLOR_WHITE);
    setAcceptHoverEvents(true);
    // Both suit icons are loaded once here, so painting does not go back to the files.
    m_first_suit = suit_renderer(title, 1, this);
    m_second_suit = suit_renderer(title, 3, this);
    update_geometry();
}

void MatrixDetailCell::change_mode(MatrixCellMode mode, const DetailEntry& entry)
{
    m_mode = mode;
    m_action_colors.clear();
    if (const auto* actions = std::get_if<ActionFrequencies>(&entry)) {
        // The colours are computed from the ordered list and that same list is stored, so the two
        // stay matched when the bars are drawn.
        const ActionFrequencies ordered = get_ordered_action_frequency_dict(*actions, true);
        m_action_colors = get_action_colors(ordered);
        m_entry = ordered;
    } else {
        m_entry = entry;
    }
    // Nothing to show is shown as out of play, so its hover stays quiet too.
    if (std::holds_alternative<std::monostate>(m_entry)) {
        m_disabled = true;
    } else if (const auto* actions = std::get_if<ActionFrequencies>(&m_entry)) {
        // Frequencies that add up to 0, or an empty list, disable the cell. The sum cannot
        // re-enable one that was disabled before.
        double sum = 0.0;
        for (const auto& action : *actions)
            sum += action.second;
        // What is left after the two cases above must be a number, and exactly 0 disables the cell
        // in whichever mode it is shown.
        m_disabled = m_disabled || sum == 0.0;
    } else if (std::get<double>(m_entry) == 0.0) {
        m_disabled = true;
    }
    update();
}

void MatrixDetailCell::set_draw_mode(MatrixCellDrawMode draw_mode)
{
    m_draw_mode = draw_mode;
    update();
}

void MatrixDetailCell::set_weight(double weight)
{
    // A NaN would pass through the clamp in paint and spoil the geometry, so a weight that is not
    // finite counts as 0.
    m_weight = std::isfinite(weight) ? weight : 0.0;
    update();
}

void MatrixDetailCell::set_max_val_for_entry(std::optional<double> value)
{
    m_max_value = value;
    update();
}

void MatrixDetailCell::set_disabled(bool disabled)
{
    // Passing false leaves a disabled cell disabled.
    m_disabled = m_disabled || disabled;
    update();
}

bool MatrixDetailCell::is_disabled() const
{
    return m_disabled;
}

int MatrixDetailCell::row_ind() const
{
    return m_row;
}

int MatrixDetailCell::column_ind() const
{
    return m_column;
}

QString MatrixDetailCell::text() const
{
    return m_title;
}

MatrixCellMode MatrixDetailCell::mode() const
{
    return m_mode;
}

MatrixCellDrawMode MatrixDetailCell::draw_mode() const
{
    return m_draw_mode;
}

double MatrixDetailCell::weight() const
{
    return m_weight;
}

const DetailEntry& MatrixDetailCell::entry() const
{
    return m_entry;
}

void MatrixDetailCell::update_geometry()
{
    // Without a parent widget there is no size to take a share of, and the cell keeps its own.
    const auto* strip = qobject_cast<QGraphicsWidget*>(parentWidget());
    if (!strip)
        return;
    const qreal new_width = strip->size().width() * m_relative_width_factor;
    const qreal new_height = strip->size().height() * m_relative_height_factor;
    // Stops here when the size needs no change, so listeners are not told of a change that did not
    // happen.
    if (!is_geometry_update_needed(new_width, new_height))
        return;
    resize(new_width, new_height);
    Q_EMIT geometry_changed_signal();
}

void MatrixDetailCell::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    if (m_disabled)
        return;
    // Outside strategy mode the signal carries an empty action list; the title and mode still tell
    // the listener which cell is meant.
    if (const auto* actions = std::get_if<ActionFrequencies>(&m_entry);
        actions && m_mode == MatrixCellMode::STRATEGY)
        Q_EMIT show_cell_details_signal(*actions, m_title, m_mode);
    else
        Q_EMIT show_cell_details_signal(ActionFrequencies(), m_title, m_mode);
}

void MatrixDetailCell::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        // An ignored press goes on to the items beneath, so other buttons can be handled there.
        event->ignore();
        return;
    }
    event->accept();
    // Sends the mode opposite to the present one and waits for set_draw_mode to apply it.
    Q_EMIT right_clicked_signal(m_draw_mode == MatrixCellDrawMode::DEFAULT ? MatrixCellDrawMode::PROPORTIONAL
                                                                           : MatrixCellDrawMode::DEFAULT);
}

void MatrixDetailCell::paint_combination(QPainter* painter, const QFont& font, qreal cap) const
{
    if (m_title.size() < 4)
        return;
    const QFontMetricsF metrics(font);
    painter->setFont(font);
    painter->setPen(COLOR_BLACK);
    const qreal gap = cap / 5;
    // Capitals standing on this baseline reach from cap to 2 * cap, the same band the suit icons
    // fill, so ranks and suits line up.
    const qreal baseline = 2 * cap;
    qreal x = cap;
    for (int card = 0; card < 2; ++card) {
        const QString rank = m_title.mid(2 * card, 1);
        painter->drawText(QPointF(x, baseline), rank);
        x += metrics.horizontalAdvance(rank) + gap;
        QSvgRenderer* suit = card == 0 ? m_first_suit : m_second_suit;
        const QSizeF natural = suit ? QSizeF(suit->defaultSize()) : QSizeF();
        // Keeps the icon's proportions at cap height: a 40 by 50 icon with cap 20 becomes 16 wide.
        // Without a natural size a square is reserved.
        const qreal suit_width = natural.height() > 0 ? cap * natural.width() / natural.height() : cap;
        if (suit && suit->isValid())
            suit->render(painter, QRectF(x, cap, suit_width, cap));
        // Advances even when no icon was drawn, so the second card keeps its place.
        x += suit_width + gap;
    }
}

void MatrixDetailCell::paint_strategy_lines(
    QPainter* painter, const ActionFrequencies& entries, qreal cap) const
{
    const ActionFrequencies combined = get_combined_frequencies(entries);
    const int count = int(combined.size());
    if (count == 0)
        return;
    const QFont font = montserrat(height() / 5.5, QFont::Bold);
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const auto& entry : combined)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(entry.first)));
    // The keys start in one column, placed so that the widest ends cap short of the right edge;
    // the shares end where that column starts.
    const qreal key_x = width() - cap - widest;
    // Spreads the lines over the height. For height 100, cap 12 and three lines the gap is (100 -
    // 12 - 36) / 2 = 26, giving baselines at 18, 56 and 94. A single line has no gap, which avoids
    // dividing by zero.
    const qreal gap = count > 1 ? (height() - cap - count * cap) / (count - 1) : 0.0;
    painter->setFont(font);
    painter->setPen(COLOR_BLACK);
    qreal baseline = 1.5 * cap;
    for (const auto& [key, frequency] : combined) {
        // A frequency of 0.25 reads "25.0 % "; the trailing space separates it from the key.
        const QString share
            = QString::number(truncate_decimals(frequency * 100, 3), 'f', 1) + QStringLiteral(" % ");
        painter->drawText(QPointF(key_x - metrics.horizontalAdvance(share), baseline), share);
        painter->drawText(QPointF(key_x, baseline), QString::fromStdString(key));
        baseline += cap + gap;
    }
}

void MatrixDetailCell::paint_number(
    QPainter* painter, const QString& text, const QFont& font, qreal cap) const
{
    const QFontMetricsF metrics(font);
    painter->setFont(font);
    painter->setPen(COLOR_BLACK);
    // Right-aligned, with a margin of cap on the right and below.
    painter->drawText(QPointF(width() - cap - metrics.horizontalAdvance(text), height() - cap), text);
}

void MatrixDetailCell::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0)
        return;
    const QRectF rect(0, 0, w, h);

    // The view does not save the painter between items, so without this and the restore at the end
    // the clip and pen would leak into the next one.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect, h / 16, h / 16);
    // The clip rounds the corners of the fills and also cuts off the outer half of the border: at
    // height 90 the pen is 6 wide and about 3 show.
    painter->setClipPath(clip);
    if (!m_disabled)
        painter->fillPath(clip, m_fill_color);

    const QFont font = montserrat(h / 4, QFont::DemiBold);
    const qreal cap = QFontMetricsF(font).capHeight();
    const qreal weight = std::clamp(m_weight, 0.0, 1.0);
    // In the proportional mode the fill rises from the bottom with the weight: height 90 and
    // weight 0.25 start it at 67.5, the lowest quarter.
    const qreal weighted_top = m_draw_mode == MatrixCellDrawMode::DEFAULT ? 0.0 : h * (1 - weight);
    // Stays unset for strategy cells, which get no border.
    std::optional<QColor> border;
    if (m_disabled) {
        border = COLOR_WHITE;
    } else if (const auto* actions = std::get_if<ActionFrequencies>(&m_entry)) {
        paint_action_bars(painter, *actions, m_action_colors, w, weighted_top, h);
        paint_strategy_lines(painter, *actions, cap);
    } else if (const auto* number = std::get_if<double>(&m_entry)) {
        const double v = *number;
        if (m_mode == MatrixCellMode::RANGE) {
            // A range cell is filled by its own value, not by the weight. The value also sets the
            // opacity: 0.5 gives alpha 127.
            const qreal top
                = m_draw_mode == MatrixCellDrawMode::DEFAULT ? 0.0 : h * (1 - std::clamp(v, 0.0, 1.0));
            QColor color = COLOR_UI_MATRIX_CELL_RANGE;
            color.setAlpha(std::clamp(int(v * 255), 0, 255));
            painter->fillRect(QRectF(0, top, w, h - top), color);
            paint_number(painter, QString::number(truncate_decimals(v, 3), 'f', 3), font, cap);
            border = color;
        } else if (m_mode == MatrixCellMode::EQUITY || m_mode == MatrixCellMode::EV) {
            // Equity is in percent, so 55 lies at 0.55 between the two colours. EV is measured
            // against the maximum: 3 of 12 lies at 0.25. If that maximum is missing, zero or not
            // finite there is no colour, and the number is drawn without fill or border.
            std::optional<QColor> color;
            if (m_mode == MatrixCellMode::EQUITY)
                color = get_color_between(
                    v / 100, COLOR_UI_MATRIX_CELL_EQUITY_LOW, COLOR_UI_MATRIX_CELL_EQUITY_HIGH);
            else if (m_max_value && *m_max_value != 0.0 && std::isfinite(*m_max_value))
                color = get_color_between(
                    v / *m_max_value, COLOR_UI_MATRIX_CELL_EV_LOW, COLOR_UI_MATRIX_CELL_EV_HIGH);
            if (color)
                painter->fillRect(QRectF(0, weighted_top, w, h - weighted_top), *color);
            paint_number(painter, QString::number(truncate_decimals(v, 3), 'f', 1), font, cap);
            border = color;
        }
    }

    // Drawn after the fills so that they do not cover the cards; a disabled cell shows its cards
    // too.
    paint_combination(painter, font, cap);

    if (border) {
        QPen pen(*border);
        pen.setWidthF(h / 15);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(rect, h / 15, h / 15);
    }
    painter->restore();
}

} // namespace tv
