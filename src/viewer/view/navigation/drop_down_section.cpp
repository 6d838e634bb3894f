/*
 * Shows a label with an arrow button and fades a list of cells in or out below it. The arrow's
 * idle state decides whether the list is open: its state signal leads to update_section_entries,
 * which starts the matching fade on each entry. The activated flag is separate and selects the
 * label's colour. Entries place themselves from the section's size and their own index.
 */
#include "viewer/view/navigation/drop_down_section.h"

#include "foundation/palette.h"
#include "viewer/view/navigation/arrow_navigation_button.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>

namespace tv {

DropDownSection::DropDownSection(
    const QRectF& rect, qreal relative_width_factor, const QString&, QGraphicsItem* parent)
    : NavigationSection(rect, relative_width_factor, 0.5, parent)
{
    // The section always draws the blue arrow, whatever icon its owner names.
    m_arrow = new ArrowNavigationButton(
        QRectF(0, 0, rect.height() / 4, rect.height() / 4), QStringLiteral("arrow_blue"), this);
    connect(m_arrow, &ArrowNavigationButton::state_changed_signal, this,
        &DropDownSection::update_section_entries);
    apply_font();
    place_items();
}

void DropDownSection::present_entries()
{
    // Opening goes through the arrow, so that arrow and list share one state.
    m_arrow->set_idle(false);
}

void DropDownSection::set_is_activated(bool value)
{
    m_activated = value;
    m_arrow->set_is_activated(value);
    apply_font();
    place_items();
}

void DropDownSection::apply_font()
{
    tv::apply_font(m_label, int(readable_pixel_size(size().height() / 4)), QFont::Bold, {},
        m_activated ? COLOR_UI_BLUE_3 : COLOR_UI_GRAY_3);
}

void DropDownSection::add_section_entry(NavigationCell* entry)
{
    // Null and an entry already in the list are ignored.
    if (!entry || m_entries.contains(entry))
        return;
    // An entry built with this section as its parent skips the reparenting and is not hooked up a
    // second time.
    if (entry->parentItem() != this) {
        entry->setParentItem(this);
        follow_geometry_of(this, entry);
    }
    m_entries.append(entry);
    entry->update_geometry();
}

void DropDownSection::remove_section_entry(NavigationCell* entry)
{
    if (!m_entries.removeOne(entry))
        return;
    // The entry lives on until the event loop deletes it, so the section's signals are cut off
    // from it first.
    disconnect(this, nullptr, entry, nullptr);
    entry->setParentItem(nullptr);
    // removeItem hands ownership of the entry back to the caller, hence the deletion below.
    if (QGraphicsScene* owner = entry->scene())
        owner->removeItem(entry);
    // The entry may be removed in answer to its own click.
    entry->deleteLater();
}

void DropDownSection::remove_all_section_entries()
{
    // Iterates over a copy, since remove_section_entry takes each entry out of m_entries during
    // the loop.
    const QList<NavigationCell*> entries = m_entries;
    for (NavigationCell* entry : entries)
        remove_section_entry(entry);
}

void DropDownSection::hide_section_entries()
{
    for (NavigationCell* entry : m_entries)
        entry->start_fade_out_animation();
}

void DropDownSection::show_section_entries()
{
    for (NavigationCell* entry : m_entries)
        entry->start_fade_in_animation();
}

// Restores the default text and the inactive colour; the entries stay in the list.
void DropDownSection::reset()
{
    set_is_activated(false);
    m_label->setPlainText(m_default_text);
    apply_font();
    place_items();
}

void DropDownSection::update_section_entries()
{
    if (m_arrow->is_idle())
        hide_section_entries();
    else
        show_section_entries();
}

void DropDownSection::apply_selection(const QString& text)
{
    // The arrow goes idle first, as a choice ends the open state of the list.
    m_arrow->set_idle(true);
    m_label->setPlainText(text);
    apply_font();
    update_geometry();
}

void DropDownSection::place_items()
{
    const qreal h = size().height();
    place_navigation_button_and_label(m_alignment, size().width(), h, h * m_text_margin_factor,
        m_arrow->icon_width(), m_arrow->width(), m_arrow, m_label);
    update();
}

} // namespace tv
