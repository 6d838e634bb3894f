/*
 * Shows a row of equally wide boxes, one per action, each with a title and a percentage on the
 * action's colour. The container orders the table, fits the number of boxes to it, hands each its
 * content and then sets widths and positions. A box takes its width from the container and its
 * height from the row, and works out text colour, font sizes and visibility again whenever its
 * content, fill or size changes.
 */
#include "viewer/view/matrix/bet_information_container.h"

#include "foundation/palette.h"
#include "foundation/strategy.h"
#include "viewer/view/matrix/action_frequency_overview_container.h"
#include "viewer/view/matrix/matrix_cell.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tv {

BetInformation::BetInformation(
    qreal relative_height_factor, const QString& title, double share, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height_factor, parent)
    , m_title(title)
    , m_share(share)
{
    set_when_unchanged(WhenUnchanged::STOP);
    set_text_color(COLOR_WHITE);
    m_title_label = new QGraphicsTextItem(title, this);
    m_frequency_label = new QGraphicsTextItem(percentage_text(share), this);
    m_title_label->setAcceptedMouseButtons(Qt::NoButton);
    m_frequency_label->setAcceptedMouseButtons(Qt::NoButton);
    set_text_label(m_title_label);
}

void BetInformation::set_width(qreal pixels)
{
    // The width is stored first because size_from_parent reads it; until the first call it is
    // zero.
    m_width = pixels;
    update_geometry();
}

void BetInformation::set_content(const QString& title, double share, const QColor& fill)
{
    m_title = title;
    m_share = share;
    set_label_text(m_title_label, title);
    set_label_text(m_frequency_label, percentage_text(share));
    // Calls the base setter on purpose: the override would place the labels too, and that is done
    // once below, after texts and fill are both set.
    QCustomGraphicsWidget::set_fill_color(fill);
    place_labels();
    update();
}

QString BetInformation::title() const
{
    return m_title;
}

double BetInformation::share() const
{
    return m_share;
}

QGraphicsTextItem* BetInformation::title_label() const
{
    return m_title_label;
}

QGraphicsTextItem* BetInformation::frequency_label() const
{
    return m_frequency_label;
}

std::optional<QSizeF> BetInformation::size_from_parent() const
{
    const auto* row = qobject_cast<QGraphicsWidget*>(parentWidget());
    // The height is cut to whole pixels, and is zero without a row widget as parent.
    return QSizeF(m_width, row ? int(row->size().height() * m_relative_height_factor) : 0);
}

void BetInformation::place_children()
{
    place_labels();
}

void BetInformation::place_labels()
{
    const qreal w = width();
    const qreal h = height();
    // White on the action's colour where it reads, else the dark text colour.
    m_text_color = text_color_on(composite_over(m_fill_color, MATRIX_SURFACE));
    apply_font(m_title_label, readable_pixel_size(h / 3), QFont::Bold, {}, TextColor(m_text_color));
    const auto style_frequency = [&](const QString& text) {
        set_label_text(m_frequency_label, text);
        apply_font(
            m_frequency_label, readable_pixel_size(h * 0.3), QFont::DemiBold, {}, TextColor(m_text_color));
    };
    // Each pass starts again from the text with one decimal, so a box that has grown wider gets it
    // back after an earlier pass had shortened it.
    style_frequency(percentage_text(m_share));
    QRectF title = m_title_label->boundingRect();
    QRectF frequency = m_frequency_label->boundingRect();
    // A box too small for its texts at a readable size keeps what fits: the share before the title,
    // and the share in whole percent before none at all.
    const bool title_fits = title.width() <= w && title.height() + frequency.height() <= h;
    if (frequency.width() > w) {
        // A share of 0.456 turns from "45.6 %" into "46 %". The text must be measured again
        // afterwards, since the fit below is judged by its new width.
        style_frequency(QString::number(std::lround(rounded_percentage(m_share))) + QStringLiteral(" %"));
        frequency = m_frequency_label->boundingRect();
    }
    const bool frequency_fits = frequency.width() <= w && frequency.height() <= h;
    m_title_label->setVisible(title_fits);
    m_frequency_label->setVisible(frequency_fits);
    if (title_fits) {
        // The pair starts a quarter of the free height down, and ends inside the box.
        const qreal title_y = std::min((h - title.height()) * 0.25, h - title.height() - frequency.height());
        m_title_label->setPos((w - title.width()) / 2, title_y);
        m_frequency_label->setPos((w - frequency.width()) / 2, title_y + title.height());
    } else {
        m_frequency_label->setPos((w - frequency.width()) / 2, (h - frequency.height()) / 2);
    }
}

void BetInformation::set_fill_color(const QColor& color)
{
    QCustomGraphicsWidget::set_fill_color(color);
    // The text colour depends on the fill, so the labels are styled again.
    place_labels();
}

void BetInformation::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->fillRect(QRectF(QPointF(), size()), m_fill_color);
}

BetInformationContainer::BetInformationContainer(qreal relative_width_factor, QGraphicsItem* parent)
    : QCustomGraphicsWidget(1.0, parent)
    , m_relative_width_factor(relative_width_factor)
{
    set_when_unchanged(WhenUnchanged::STOP);
    set_aspect_ration(ASPECT_RATIO);
    update_geometry();
}

void BetInformationContainer::set_bet_informations(const ActionFrequencies& table)
{
    m_table = get_ordered_action_frequency_dict(table, true);
    m_action_colors = get_action_colors(m_table);
    // Boxes already there take the new actions: a step mostly keeps their number.
    while (m_boxes.size() > m_table.size()) {
        BetInformation* box = m_boxes.back();
        m_boxes.pop_back();
        box->setParentItem(nullptr);
        if (box->scene())
            box->scene()->removeItem(box);
        // The box has left the row and the scene by now and vanishes at once; the object itself is
        // deleted later, from the event loop.
        box->deleteLater();
    }
    std::size_t at = 0;
    for (const auto& [action, share] : m_table) {
        const QString title = QString::fromStdString(action);
        const QColor* color = m_action_colors.get(action);
        if (at < m_boxes.size()) {
            // The transparent fallback clears the colour of the action this box showed before.
            m_boxes[at]->set_content(title, share, color ? *color : COLOR_UI_TRANSPARENT);
        } else {
            auto* box = new BetInformation(1.0, title, share, this);
            if (color)
                box->set_fill_color(*color);
            m_boxes.push_back(box);
        }
        ++at;
    }
    // Comes after the loop because each width depends on the final number of boxes.
    place_boxes();
}

const std::vector<BetInformation*>& BetInformationContainer::boxes() const
{
    return m_boxes;
}

std::optional<QSizeF> BetInformationContainer::size_from_parent() const
{
    const auto* parent_widget
        = m_parent ? qobject_cast<QGraphicsWidget*>(m_parent->toGraphicsObject()) : nullptr;
    const qreal new_width = (parent_widget ? parent_widget->size().width() : 0.0) * m_relative_width_factor;
    return QSizeF(new_width, new_width * ASPECT_RATIO);
}

void BetInformationContainer::place_children()
{
    place_boxes();
}

void BetInformationContainer::place_boxes()
{
    // Also keeps the division below from dividing by zero.
    if (m_boxes.empty())
        return;
    // The row's width is cut to whole pixels, but a box may have a fractional one: 601.5 and four
    // boxes give 150.25 each.
    const qreal box_width = qreal(int(width())) / qreal(m_boxes.size());
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        m_boxes[i]->set_width(box_width);
        m_boxes[i]->setPos(qreal(i) * box_width, 0);
    }
}

} // namespace tv
