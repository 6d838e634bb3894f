/*
 * Keeps the row of action buttons under one item: it sets the row's size, hands buttons out, takes
 * them back for reuse and tracks the area of the bet stack. Buttons pull their place from here,
 * reading the row's size, margin, width limit and first-layer count during their own layout pass,
 * so these must be current before that pass. m_buttons holds the current row, m_betting_buttons
 * the stack that folds, and m_spare the hidden buttons waiting for the next row. Geometry signals
 * from the stack lead back to compute_stack_rect.
 */
#include "viewer/view/navigation/betting_button_container.h"

#include "viewer/view/navigation/betting_button.h"
#include "viewer/view/navigation/scene_rect_follow.h"

#include <QGraphicsScene>

namespace tv {

BettingButtonContainer::BettingButtonContainer(
    const QRectF& scene_rect, qreal relative_height, int num_first_layer_buttons, QGraphicsItem* parent)
    : QCustomGraphicsWidget(relative_height, parent)
    , m_num_first_layer_buttons(num_first_layer_buttons)
{
    // Set before the first geometry pass, as size_in caps the height with it.
    m_aspect_ration = 0.1;
    setGeometry(scene_rect.x(), scene_rect.y(), scene_rect.width(), scene_rect.height() * relative_height);
    update_geometry(scene_rect);
}

BettingButtonContainer::~BettingButtonContainer()
{
    // The buttons die with the item after this object's lists are gone.
    for (const QList<BettingButton*>* list : { &m_buttons, &m_betting_buttons, &m_spare })
        for (BettingButton* button : *list)
            disconnect(button, nullptr, this, nullptr);
}

void BettingButtonContainer::set_margin_factor(qreal factor)
{
    // Only stored: buttons pick it up through get_button_margin on their next layout pass.
    m_margin_factor = factor;
}

int BettingButtonContainer::get_button_margin() const
{
    return int(m_margin_factor * size().width());
}

qreal BettingButtonContainer::get_max_button_width() const
{
    const qreal free = size().width() - (m_num_first_layer_buttons - 1) * get_button_margin();
    // The share is a quarter of the free width whatever the count. With width 1000, margin 10 and
    // three buttons, free is 980 and the result 245 * 0.97 = 237.65, which the button cuts to 237.
    return int(free / 4) * 0.97;
}

void BettingButtonContainer::set_num_first_layer_buttons(int count)
{
    m_num_first_layer_buttons = count;
    update_geometry(given_rect().value_or(QRectF()));
}

void BettingButtonContainer::lay_out_row(int count, const QRectF& rect)
{
    // The pass with the old rectangle would be undone by the next at once.
    m_num_first_layer_buttons = count;
    adjust_rect(rect);
}

BettingButton* BettingButtonContainer::add_button(const QString& title)
{
    auto* button = new BettingButton(1.0, title, 0, this);
    forget_when_destroyed(button);
    m_buttons.append(button);
    return button;
}

BettingButton* BettingButtonContainer::add_button(const QString& title, const QColor& fill)
{
    if (m_spare.isEmpty()) {
        BettingButton* button = add_button(title);
        button->set_fill_color(fill);
        return button;
    }
    BettingButton* button = m_spare.takeFirst();
    // A spare is still connected to forget_when_destroyed from its making, so it must not be
    // connected again here.
    button->reuse(title, fill);
    m_buttons.append(button);
    return button;
}

void BettingButtonContainer::forget_when_destroyed(BettingButton* button)
{
    connect(button, &QObject::destroyed, this, [this, button] {
        // The button is already being destroyed, so its pointer serves only as a key to look up
        // and is not dereferenced.
        m_betting_buttons.removeOne(button);
        m_buttons.removeOne(button);
        m_spare.removeOne(button);
    });
}

void BettingButtonContainer::clear_buttons()
{
    // Only the geometry connection is cut; the one for destruction must last while a button is
    // spare. Left connected, a reused button would recompute the stack once more for each row it
    // had served in.
    for (BettingButton* button : m_betting_buttons)
        disconnect(button, &BettingButton::geometry_changed_signal, this,
            &BettingButtonContainer::compute_stack_rect);
    for (BettingButton* button : m_buttons)
        button->setVisible(false);
    // The latest row goes in front, so the next row takes its buttons in the same order: A, B with
    // C already spare become A, B, C.
    m_spare = m_buttons + m_spare;
    m_buttons.clear();
    m_betting_buttons.clear();
    m_stack_rect = QRectF();
}

void BettingButtonContainer::add_betting_button(BettingButton* button)
{
    if (!button || m_betting_buttons.contains(button))
        return;
    // Buttons of add_button are followed from their making on.
    if (!m_buttons.contains(button))
        forget_when_destroyed(button);
    m_betting_buttons.append(button);
    connect(
        button, &BettingButton::geometry_changed_signal, this, &BettingButtonContainer::compute_stack_rect);
    compute_stack_rect();
}

void BettingButtonContainer::show_betting_buttons()
{
    // A layer 0 button has the same folded and unfolded point, so at rest it stays put while the
    // higher layers move.
    for (BettingButton* button : m_betting_buttons)
        button->start_unfold_animation();
}

void BettingButtonContainer::hide_betting_buttons()
{
    for (BettingButton* button : m_betting_buttons)
        button->start_fold_animation();
}

void BettingButtonContainer::update_betting_buttons()
{
    // Goes over the whole row, not just the stack.
    for (BettingButton* button : m_buttons) {
        button->update_geometry();
        button->update();
    }
}

void BettingButtonContainer::compute_stack_rect()
{
    if (m_betting_buttons.isEmpty()) {
        m_stack_rect = QRectF();
        return;
    }
    // The first focusable button anchors the stack; without one the first in the list does.
    BettingButton* focusable = m_betting_buttons.first();
    for (BettingButton* button : m_betting_buttons) {
        if (button->is_focusable()) {
            focusable = button;
            break;
        }
    }
    qreal total = 0;
    for (int i = 0; i < m_betting_buttons.size(); ++i) {
        total += m_betting_buttons[i]->height();
        if (i + 1 < m_betting_buttons.size())
            total += m_betting_buttons[i]->get_margin_to_neighbor();
    }
    const QPointF at = focusable->pos();
    // Spans the stack as unfolded, upwards from the anchor's bottom edge. Three buttons 50 high
    // with gaps of 5 total 160, so an anchor at y 0 gives a top of -110, where layer 2 stands when
    // unfolded.
    m_stack_rect
        = QRectF(at.x(), at.y() + focusable->height() - total, m_betting_buttons.first()->width(), total);
}

void BettingButtonContainer::adjust_rect(const QRectF& rect)
{
    // The cut comes from the width for both dimensions, and the top left corner stays: a factor of
    // 0.01 turns 1000 x 500 into 980 x 480.
    const qreal cut = 2 * rect.width() * m_scene_margin_factor;
    update_geometry(QRectF(rect.x(), rect.y(), rect.width() - cut, rect.height() - cut));
}

std::optional<QSizeF> BettingButtonContainer::size_from_parent() const
{
    return size_in(given_rect().value_or(QRectF()));
}

std::optional<QSizeF> BettingButtonContainer::size_in(const QRectF& rect) const
{
    const qreal w = rect.width();
    qreal h = rect.height() * m_relative_height_factor;
    // Height is limited to a tenth of the width: 1000 x 600 at a relative height of 0.2 would give
    // 120 and becomes 100. The test for zero width guards the division.
    if (w != 0 && h / w >= m_aspect_ration)
        h = w * m_aspect_ration;
    return QSizeF(w, h);
}

QVariant BettingButtonContainer::itemChange(GraphicsItemChange change, const QVariant& value)
{
    follow_scene_rect(this, change);
    return QCustomGraphicsWidget::itemChange(change, value);
}

} // namespace tv
