/*
 * Turns one suit combination's entry into a painted cell: coloured fills, then texts and suit
 * symbols, then a border. The setters and change_mode only store state and ask for a repaint;
 * nothing drawn is cached. On each repaint, paint takes its rectangles from fill_areas and its
 * labels from drawn_texts, which looks at those same rectangles to choose colours that read on
 * them. The disabled state can be raised by set_disabled or by change_mode and is never lowered,
 * and it empties the fills, silences the hover and leaves just the two cards.
 */
#include "viewer/view/matrix/matrix_detail_cell.h"

#include "foundation/palette.h"
#include "foundation/strategy.h"
#include "foundation/text_format.h"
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
    // The word is the base name of an icon file, so it must match the files on disk. A letter
    // outside the four gives an empty word.
    switch (suit.toLatin1()) {
    case 's': return QStringLiteral("spade");
    case 'h': return QStringLiteral("heart");
    case 'c': return QStringLiteral("club");
    case 'd': return QStringLiteral("diamond");
    default: return QString();
    }
}

QSvgRenderer* suit_renderer(const QString& title, int place, QObject* owner)
{
    // In a title such as "AsKh" the suits stand at places 1 and 3, giving "spade" and "heart". The
    // size check keeps at() inside a shorter title.
    const QString word = title.size() > place ? suit_word(title.at(place)) : QString();
    return load_svg(gfx_path(QStringLiteral("CardIcons/new/") + word + QStringLiteral(".svg")), owner);
}

QFont montserrat(qreal pixel_size, int weight)
{
    QFont font(QStringLiteral("Montserrat"));
    // Qt accepts only pixel sizes above zero, and the cast cuts 0.8 down to 0, hence the floor of
    // 1.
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
    set_when_unchanged(WhenUnchanged::STOP);
    set_fill_color(COLOR_WHITE);
    setAcceptHoverEvents(true);
    m_first_suit = suit_renderer(title, 1, this);
    m_second_suit = suit_renderer(title, 3, this);
    update_geometry();
}

// Stores the entry in the form the drawing code expects and decides whether the cell is out of
// play. Calling it again with a usable entry does not bring a disabled cell back.
void MatrixDetailCell::change_mode(MatrixCellMode mode, const DetailEntry& entry)
{
    m_mode = mode;
    // Number entries set no colours of their own, so those of an earlier action table have to go
    // first.
    m_action_colors.clear();
    if (const auto* actions = std::get_if<ActionFrequencies>(&entry)) {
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
        double sum = 0.0;
        for (const auto& action : *actions)
            sum += action.second;
        // Keeps a state set earlier, for instance by a board card, and adds the case where the
        // frequencies sum to zero, which includes an empty table.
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
    // A NaN would pass through the clamp in fill_areas and spoil the rectangle, so it is stopped
    // here. The range is not limited until drawing.
    m_weight = std::isfinite(weight) ? weight : 0.0;
    update();
}

void MatrixDetailCell::set_max_val_for_entry(std::optional<double> value)
{
    // Stored unchecked; value_color rejects a missing, zero or non-finite maximum before dividing
    // by it.
    m_max_value = value;
    update();
}

void MatrixDetailCell::set_disabled(bool disabled)
{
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

// The cell takes its share of the strip's current size, so the strip must be sized first. With a
// width factor of 0.2425, a strip 400 wide gives a cell 97 wide. Without a parent widget there is
// no size to offer.
std::optional<QSizeF> MatrixDetailCell::size_from_parent() const
{
    const auto* strip = qobject_cast<QGraphicsWidget*>(parentWidget());
    if (!strip)
        return std::nullopt;
    return QSizeF(
        strip->size().width() * m_relative_width_factor, strip->size().height() * m_relative_height_factor);
}

void MatrixDetailCell::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    if (m_disabled)
        return;
    // Frequencies travel with the signal only in strategy mode; in the other modes the receiver
    // gets an empty table and has to work from the title and mode.
    if (const auto* actions = std::get_if<ActionFrequencies>(&m_entry);
        actions && m_mode == MatrixCellMode::STRATEGY)
        Q_EMIT show_cell_details_signal(*actions, m_title, m_mode);
    else
        Q_EMIT show_cell_details_signal(ActionFrequencies(), m_title, m_mode);
}

void MatrixDetailCell::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        // An ignored press is passed on by Qt to the item underneath, so the other buttons still
        // work there.
        event->ignore();
        return;
    }
    event->accept();
    // The cell does not switch itself. It announces the opposite mode, and its own m_draw_mode
    // changes only when set_draw_mode is called.
    Q_EMIT right_clicked_signal(m_draw_mode == MatrixCellDrawMode::DEFAULT ? MatrixCellDrawMode::PROPORTIONAL
                                                                           : MatrixCellDrawMode::DEFAULT);
}

// Gives the fills in cell coordinates and in painting order, later ones covering earlier ones.
// Both paint and surfaces_under rely on it, so a change here also changes the text colours.
std::vector<std::pair<QRectF, QColor>> MatrixDetailCell::fill_areas() const
{
    std::vector<std::pair<QRectF, QColor>> fills;
    const qreal w = width();
    const qreal h = height();
    if (m_disabled)
        return fills;
    const qreal weight = std::clamp(m_weight, 0.0, 1.0);
    // In the default mode fills take the full height; otherwise they rise from the bottom by
    // weight. With h = 40 and weight 0.25 the top is at 30, leaving a fill 10 high.
    const qreal weighted_top = m_draw_mode == MatrixCellDrawMode::DEFAULT ? 0.0 : h * (1 - weight);
    if (const auto* actions = std::get_if<ActionFrequencies>(&m_entry)) {
        double before = 0.0;
        for (const auto& [key, frequency] : *actions) {
            // Zero shares are skipped because the extra unit of width would still paint a sliver.
            // That unit closes seams between neighbours: with w = 100, shares 0.3 and 0.7 give 0
            // to 31 and 30 to 101, the second covering the overlap and the clip in paint cutting
            // the overrun.
            if (frequency != 0.0) {
                const QColor* color = m_action_colors.get(key);
                fills.emplace_back(QRectF(w * before, weighted_top, w * frequency + 1, h - weighted_top),
                    color ? *color : matrix_default_color());
            }
            before += frequency;
        }
    } else if (const auto* number = std::get_if<double>(&m_entry)) {
        const double v = *number;
        if (m_mode == MatrixCellMode::RANGE) {
            // In range mode the entry itself, not m_weight, sets the height, and it sets the
            // opacity in both draw modes: 0.5 gives an alpha of 127.
            const qreal top
                = m_draw_mode == MatrixCellDrawMode::DEFAULT ? 0.0 : h * (1 - std::clamp(v, 0.0, 1.0));
            QColor color = COLOR_UI_MATRIX_CELL_RANGE;
            color.setAlpha(std::clamp(int(v * 255), 0, 255));
            fills.emplace_back(QRectF(0, top, w, h - top), color);
        } else if (const std::optional<QColor> color = value_color()) {
            fills.emplace_back(QRectF(0, weighted_top, w, h - weighted_top), *color);
        }
    }
    return fills;
}

// Equity is on a scale of 0 to 100, so 55 lands at 0.55 between the two colours. EV is measured
// against the stored maximum: 3 with a maximum of 12 lands at 0.25.
std::optional<QColor> MatrixDetailCell::value_color() const
{
    const auto* number = std::get_if<double>(&m_entry);
    if (!number)
        return std::nullopt;
    if (m_mode == MatrixCellMode::EQUITY)
        return get_color_between(
            *number / 100, COLOR_UI_MATRIX_CELL_EQUITY_LOW, COLOR_UI_MATRIX_CELL_EQUITY_HIGH);
    if (m_mode == MatrixCellMode::EV && m_max_value && *m_max_value != 0.0 && std::isfinite(*m_max_value))
        return get_color_between(
            *number / *m_max_value, COLOR_UI_MATRIX_CELL_EV_LOW, COLOR_UI_MATRIX_CELL_EV_HIGH);
    return std::nullopt;
}

std::vector<QColor> MatrixDetailCell::surfaces_under(const QRectF& area) const
{
    // A cell out of play has no body: its text stands on the panel.
    const QColor base = m_disabled ? MATRIX_SURFACE : composite_over(m_fill_color, MATRIX_SURFACE);
    // The tv:: is needed, since this member hides the free function of the same name.
    return tv::surfaces_under(area, size(), fill_areas(), base);
}

// Lays out the labels without painting them. The cap height of the main font serves as margin and
// spacing throughout, even for the action lines, which use a smaller font.
std::vector<MatrixDetailCell::DrawnText> MatrixDetailCell::drawn_texts() const
{
    std::vector<DrawnText> texts;
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0)
        return texts;
    const QFont font = montserrat(readable_pixel_size(h / 4), QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const qreal cap = metrics.capHeight();
    // Text is placed by its baseline; what counts is what its letters cover.
    auto add = [&](const QString& text, const QFont& text_font, QPointF baseline) {
        const QFontMetricsF m(text_font);
        // The tight rectangle is relative to the text's origin on the baseline, so moving it by
        // the baseline gives cell coordinates.
        const QRectF area = m.tightBoundingRect(text).translated(baseline);
        texts.push_back({ text, text_font, baseline, area, text_color_on(surfaces_under(area)), QChar() });
    };

    if (m_disabled) {
        // Only the combination.
    } else if (const auto* actions = std::get_if<ActionFrequencies>(&m_entry)) {
        const ActionFrequencies combined = get_combined_frequencies(*actions);
        const int count = int(combined.size());
        if (count > 0) {
            const QFont line_font = montserrat(readable_pixel_size(h / 5.5), QFont::Bold);
            const QFontMetricsF line_metrics(line_font);
            qreal widest = 0;
            for (const auto& entry : combined)
                widest
                    = std::max(widest, line_metrics.horizontalAdvance(QString::fromStdString(entry.first)));
            // Keys start at this x and shares end at it, which lines up both columns whatever the
            // length of the keys.
            const qreal key_x = w - cap - widest;
            // Spreads the lines evenly with half a cap height left at top and bottom. With h = 60,
            // cap = 10 and three lines the gap is 10 and the baselines are 15, 35 and 55. A single
            // line has no gap, which also avoids dividing by zero.
            const qreal gap = count > 1 ? (h - cap - count * cap) / (count - 1) : 0.0;
            qreal baseline = 1.5 * cap;
            for (const auto& [key, frequency] : combined) {
                const QString share
                    = decimal_text(truncate_decimals(frequency * 100, 3), 1) + QStringLiteral(" % ");
                add(share, line_font, QPointF(key_x - line_metrics.horizontalAdvance(share), baseline));
                add(QString::fromStdString(key), line_font, QPointF(key_x, baseline));
                baseline += cap + gap;
            }
        }
    } else if (const auto* number = std::get_if<double>(&m_entry)) {
        const bool range = m_mode == MatrixCellMode::RANGE;
        if (range || m_mode == MatrixCellMode::EQUITY || m_mode == MatrixCellMode::EV) {
            const QString text = decimal_text(truncate_decimals(*number, 3), range ? 3 : 1);
            add(text, font, QPointF(w - cap - metrics.horizontalAdvance(text), h - cap));
        }
    }

    // Both cards are read by index up to place 3, so a shorter title draws no cards.
    if (m_title.size() >= 4) {
        const qreal gap = cap / 5;
        const qreal baseline = 2 * cap;
        qreal x = cap;
        for (int card = 0; card < 2; ++card) {
            const QString rank = m_title.mid(2 * card, 1);
            add(rank, font, QPointF(x, baseline));
            x += metrics.horizontalAdvance(rank) + gap;
            const QSvgRenderer* suit = card == 0 ? m_first_suit : m_second_suit;
            const QSizeF natural = suit ? QSizeF(suit->defaultSize()) : QSizeF();
            // The symbol is scaled to the cap height with its proportions kept: a 20 by 40 picture
            // at cap 10 becomes 5 wide. Without a usable height it gets a square.
            const qreal suit_width = natural.height() > 0 ? cap * natural.width() / natural.height() : cap;
            const QChar letter = m_title.at(2 * card + 1);
            const QRectF area(x, cap, suit_width, cap);
            // The symbol keeps its suit's colour where that reads on what lies under it.
            texts.push_back({ QString(letter), font, QPointF(x, baseline), area,
                text_color_on(surfaces_under(area), suit_color(letter)), letter });
            x += suit_width + gap;
        }
    }
    return texts;
}

void MatrixDetailCell::paint_suit(QPainter* painter, const DrawnText& suit) const
{
    // When both cards share a suit the first renderer serves both, as the two hold the same
    // picture.
    QSvgRenderer* renderer = m_title.size() > 1 && suit.suit == m_title.at(1) ? m_first_suit : m_second_suit;
    if (!renderer || !renderer->isValid() || suit.area.isEmpty())
        return;
    if (suit.color == suit_color(suit.suit)) {
        renderer->render(painter, suit.area);
        return;
    }
    // Another colour than the symbol's own: the symbol's shape filled with the readable colour.
    const qreal scale = std::max<qreal>(1.0, painter->deviceTransform().m22());
    // Sized in device pixels so the symbol stays sharp when scaled: an area of 10 by 12 at scale 2
    // gets 20 by 24. At least one pixel is kept, because a painter cannot work on an empty image.
    QImage shape(
        (suit.area.size() * scale).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the SourceIn step below depends on their alpha.
    shape.fill(Qt::transparent);
    {
        QPainter shape_painter(&shape);
        renderer->render(&shape_painter, QRectF(QPointF(), QSizeF(shape.size())));
        // SourceIn keeps the alpha already drawn and replaces the colour, so the fill takes the
        // symbol's outline. The inner scope ends this painter before the image is used.
        shape_painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        shape_painter.fillRect(shape.rect(), suit.color);
    }
    painter->drawImage(suit.area, shape);
}

void MatrixDetailCell::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0)
        return;
    const QRectF rect(0, 0, w, h);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // Rounds the corners of the square fills and stays in force until restore, so it cuts the
    // border too.
    clip.addRoundedRect(rect, h / 16, h / 16);
    painter->setClipPath(clip);
    if (!m_disabled)
        painter->fillPath(clip, m_fill_color);
    for (const auto& [fill, color] : fill_areas())
        painter->fillRect(fill, color);

    for (const DrawnText& text : drawn_texts()) {
        if (!text.suit.isNull()) {
            paint_suit(painter, text);
            continue;
        }
        painter->setFont(text.font);
        painter->setPen(text.color);
        painter->drawText(text.baseline, text.text);
    }

    // Action entries get no border unless the cell is disabled; a number without a scale colour
    // gets none either.
    std::optional<QColor> border;
    if (m_disabled) {
        border = COLOR_WHITE;
    } else if (const auto* number = std::get_if<double>(&m_entry)) {
        if (m_mode == MatrixCellMode::RANGE) {
            QColor color = COLOR_UI_MATRIX_CELL_RANGE;
            color.setAlpha(std::clamp(int(*number * 255), 0, 255));
            border = color;
        } else if (m_mode == MatrixCellMode::EQUITY || m_mode == MatrixCellMode::EV) {
            border = value_color();
        }
    }
    if (border) {
        QPen pen(*border);
        // The pen is centred on the cell's edge and the clip removes its outer half: with h = 60
        // it is 4 wide and about 2 show.
        pen.setWidthF(h / 15);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(rect, h / 15, h / 15);
    }
    painter->restore();
}

} // namespace tv
