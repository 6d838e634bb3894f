/*
 * Declares a section that owns a list of selectable cells and opens or closes it through its arrow
 * button.
 */
#pragma once

#include "viewer/view/navigation/navigation_cell.h"
#include "viewer/view/navigation/navigation_section.h"

#include <QList>

namespace tv {

class ArrowNavigationButton;

// A label with a round arrow button that opens a list of entries below it.
class DropDownSection : public NavigationSection {
    Q_OBJECT
public:
    DropDownSection(const QRectF& rect, qreal relative_width_factor, const QString& icon = {},
        QGraphicsItem* parent = nullptr);

    void present_entries();
    bool is_activated() const { return m_activated; }
    void set_is_activated(bool value);
    void apply_font() override;
    // Appends the entry and makes it a child of the section. Its place on screen comes from its
    // own index, not from the order of these calls.
    void add_section_entry(NavigationCell* entry);
    // Also schedules the entry's deletion, so callers must not keep the pointer. An entry not in
    // the list is left alone.
    void remove_section_entry(NavigationCell* entry);
    void remove_all_section_entries();
    QList<NavigationCell*> get_entries() const { return m_entries; }
    void hide_section_entries();
    void show_section_entries();
    QString default_selection_text() const { return m_default_text; }
    void reset();
    ArrowNavigationButton* arrow_button() const { return m_arrow; }

public Q_SLOTS:
    void update_section_entries();
    void apply_selection(const QString& text);

Q_SIGNALS:

private:
    void place_items() override;

    QList<NavigationCell*> m_entries;
    // Colours label and arrow; whether the list is open is the arrow's idle state instead.
    bool m_activated = false;
    ArrowNavigationButton* m_arrow = nullptr;
};

} // namespace tv
