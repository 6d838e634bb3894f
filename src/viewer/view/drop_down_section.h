/*
 * Declares a widget that joins a text label and an arrow button with a list of NavigationCell
 * entries. Callers add, remove, show and hide the entries, while slots take a selection, refresh
 * the entries and update the geometry, and a signal is there to announce a geometry change. The
 * activated flag, the alignment and the default text are kept as state and read back through
 * inline getters.
 */
#pragma once

#include "foundation/enums.h"
#include "viewer/view/navigation_cell.h"

#include <QGraphicsWidget>
#include <QList>

class QGraphicsTextItem;

namespace tv {

// A forward declaration is enough for the pointer held here; a caller that uses more than the
// pointer from arrow_button() must include the class's own header.
class ArrowNavigationButton;

// A label with a round arrow button that opens a list of entries below it.
class DropDownSection : public QGraphicsWidget {
    Q_OBJECT
public:
    DropDownSection(const QRectF& rect, qreal relative_width_factor, const QString& icon = {},
        QGraphicsItem* parent = nullptr);

    void present_entries();
    bool is_activated() const { return m_activated; }
    void set_is_activated(bool value);
    void apply_font();
    void set_margin_factor(qreal factor);
    qreal get_left_margin() const;
    void set_alignment(TextAlignment value);
    TextAlignment alignment() const { return m_alignment; }
    void add_section_entry(NavigationCell* entry);
    void remove_section_entry(NavigationCell* entry);
    void remove_all_section_entries();
    // Returns a copy of the list, so changing it leaves the section's own list alone, but the
    // pointers in it are the same cells.
    QList<NavigationCell*> get_entries() const { return m_entries; }
    void hide_section_entries();
    void show_section_entries();
    void set_default_selection_text(const QString& text);
    QString default_selection_text() const { return m_default_text; }
    QString selection_text() const;
    void reset();
    ArrowNavigationButton* arrow_button() const { return m_arrow; }
    QGraphicsTextItem* label() const { return m_label; }

public Q_SLOTS:
    void update_section_entries();
    void apply_selection(const QString& text);
    void update_geometry();

Q_SIGNALS:
    void geometry_changed_signal();

private:
    void place_items();

    qreal m_width_factor;
    qreal m_left_margin_factor = 0;
    TextAlignment m_alignment = TextAlignment::CENTER;
    qreal m_text_margin_factor = 0.5;
    QList<NavigationCell*> m_entries;
    bool m_activated = false;
    QString m_default_text;
    QGraphicsTextItem* m_label = nullptr;
    ArrowNavigationButton* m_arrow = nullptr;
};

} // namespace tv
