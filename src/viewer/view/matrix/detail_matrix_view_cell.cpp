/*
 * Paints one row of text for an action: its frequency, its localized name and, once given, its
 * expected value. update_label does the work whenever the value arrives or the size changes: it
 * picks a readable colour and stores text, font and position for three labels. paint draws from
 * these stored labels without measuring widths again.
 */
#include "viewer/view/matrix/detail_matrix_view_cell.h"

#include "foundation/palette.h"
#include "foundation/poker_notation.h"
#include "foundation/text_format.h"
#include "viewer/view/matrix/matrix_cell.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tv {

namespace {

QFont label_font(qreal pixel_size, int weight)
{
    QFont font(QStringLiteral("Montserrat"));
    // Qt wants a pixel size above zero, so a row without height still gets 1.
    font.setPixelSize(std::max(1, int(pixel_size)));
    font.setWeight(weight);
    return font;
}

} // namespace

QString format_ev(double value)
{
    return decimal_text(value, 2);
}

DetailMatrixViewCell::DetailMatrixViewCell(double frequency, const QString& action_key,
    qreal relative_height_factor, qreal relative_width_factor, std::optional<QColor> color,
    QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height_factor, parent)
    , m_frequency(frequency)
    , m_action_key(action_key)
    , m_relative_width_factor(relative_width_factor)
    , m_color(color)
{
    set_when_unchanged(WhenUnchanged::STOP);
    setAcceptedMouseButtons(Qt::NoButton);
    follow_geometry_of(parentWidget(), this);
}

void DetailMatrixViewCell::set_additional_information(double ev)
{
    // From here on the row uses the layout with three columns instead of two.
    m_ev = ev;
    update_label();
}

double DetailMatrixViewCell::frequency() const
{
    return m_frequency;
}

QString DetailMatrixViewCell::action_key() const
{
    return m_action_key;
}

QColor DetailMatrixViewCell::color() const
{
    return m_color.value_or(QColor(COLOR_BLACK));
}

const DetailMatrixViewCell::Label& DetailMatrixViewCell::frequency_label() const
{
    return m_frequency_label;
}

const DetailMatrixViewCell::Label& DetailMatrixViewCell::ev_label() const
{
    return m_ev_label;
}

std::optional<QSizeF> DetailMatrixViewCell::size_from_parent() const
{
    const auto* owner = parentWidget();
    if (!owner)
        return std::nullopt;
    return QSizeF(
        owner->size().width() * m_relative_width_factor, owner->size().height() * m_relative_height_factor);
}

void DetailMatrixViewCell::place_children()
{
    update_label();
}

void DetailMatrixViewCell::update_label()
{
    const qreal w = width();
    const qreal h = height();
    const qreal gap = w / 30;
    // Two thirds of the row's height, before the readable size is applied: a row 30 high asks for
    // 20.
    const qreal size = readable_pixel_size(h - h / 3);
    // The rows stand on the pop-up's ground; an action's colour is kept where it reads there.
    const auto* owner = qobject_cast<const QCustomGraphicsWidget*>(parentWidget());
    // An owner of another type or with a transparent fill leaves the matrix surface as the ground.
    const QColor ground = owner && owner->fill_color().alpha() > 0
        ? composite_over(owner->fill_color(), MATRIX_SURFACE)
        : MATRIX_SURFACE;
    m_text_color = text_color_on(ground, color());

    // The frequency is already in percent here and is not multiplied: 45.7 reads "45.7 %".
    m_frequency_label.text = decimal_text(m_frequency, 1) + QStringLiteral(" %");
    m_frequency_label.font = label_font(size, QFont::Bold);
    m_action_label.text
        = QString::fromStdString(get_localized_string_for_betting_action(m_action_key.toStdString()));
    // The colon leads over to the value at the right, so it appears only along with one.
    if (m_ev)
        m_action_label.text += QLatin1Char(':');
    m_action_label.font = label_font(size, QFont::DemiBold);
    m_ev_label.text = m_ev ? format_ev(*m_ev) : QString();
    m_ev_label.font = label_font(size, QFont::Bold);

    const qreal frequency_width
        = QFontMetricsF(m_frequency_label.font).horizontalAdvance(m_frequency_label.text);
    // With a value, a row 300 wide has a gap of 10: the frequency starts at 15, the action at 105,
    // and the value ends at 285. Without one, the pair meets around the middle: the frequency ends
    // at 145 and the action starts at 155.
    if (m_ev) {
        const qreal ev_width = QFontMetricsF(m_ev_label.font).horizontalAdvance(m_ev_label.text);
        m_frequency_label.pos = QPointF(1.5 * gap, 0);
        m_action_label.pos = QPointF(0.3 * w + 1.5 * gap, 0);
        m_ev_label.pos = QPointF(w - 1.5 * gap - ev_width, 0);
    } else {
        m_frequency_label.pos = QPointF(w / 2 - gap / 2 - frequency_width, 0);
        m_action_label.pos = QPointF(w / 2 + gap / 2, 0);
        // The value's text is empty in this case, so paint skips the label and the position has no
        // visible effect.
        m_ev_label.pos = QPointF(w, 0);
    }
    update();
}

void DetailMatrixViewCell::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setPen(m_text_color);
    for (const Label* label : { &m_frequency_label, &m_action_label, &m_ev_label }) {
        if (label->text.isEmpty())
            continue;
        painter->setFont(label->font);
        // drawText takes the baseline, while the stored position is the text's top left corner;
        // adding the ascent turns one into the other.
        painter->drawText(label->pos + QPointF(0, QFontMetricsF(label->font).ascent()), label->text);
    }
    painter->restore();
}

} // namespace tv
