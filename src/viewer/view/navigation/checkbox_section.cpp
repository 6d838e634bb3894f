/*
 * Joins a label to a round checkbox and keeps the label's colour in step with it. A click on the
 * checkbox changes the checkbox's own state first; its signal then runs change_checkbox_state,
 * which copies the state, recolours the label and tells the owner, with the meaning turned from
 * idle to checked.
 */
#include "viewer/view/navigation/checkbox_section.h"

#include "foundation/palette.h"
#include "viewer/view/navigation/arrow_navigation_button.h"
#include "viewer/view/navigation/checkbox_button.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>

namespace tv {

CheckboxSection::CheckboxSection(
    const QRectF& rect, qreal relative_width_factor, const QString&, QGraphicsItem* parent)
    : NavigationSection(rect, relative_width_factor, 0.25, parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    m_checkbox = new CheckboxButton(0.25, this);
    connect(m_checkbox, &CheckboxButton::state_changed_signal, this, &CheckboxSection::change_checkbox_state);
    apply_font();
    place_items();
}

void CheckboxSection::apply_font()
{
    // The tv:: is needed: the member of the same name hides the free function.
    tv::apply_font(m_label, int(readable_pixel_size(size().height() / 4)), QFont::Bold, {},
        m_idle ? COLOR_UI_GRAY_3 : COLOR_UI_BLUE_3);
}

void CheckboxSection::reset()
{
    // Goes through the checkbox so that its signal updates this section's copy and the owner as
    // well.
    m_checkbox->set_activated(false);
}

void CheckboxSection::change_checkbox_state(bool idle)
{
    m_idle = idle;
    apply_font();
    update();
    Q_EMIT state_changed_signal(!idle);
}

void CheckboxSection::apply_selection(const QString& text)
{
    m_label->setPlainText(text);
    apply_font();
    update_geometry();
}

void CheckboxSection::place_items()
{
    const qreal h = size().height();
    place_navigation_button_and_label(m_alignment, size().width(), h, h * m_text_margin_factor,
        m_checkbox->icon_width(), m_checkbox->size().width(), m_checkbox, m_label);
    update();
}

void CheckboxSection::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // A press beside the checkbox is consumed without toggling anything.
    event->accept();
    update();
}

} // namespace tv
