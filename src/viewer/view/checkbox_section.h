/*
 * Declares a scene item that joins a text label and a checkbox, with factors and an alignment for
 * its layout. The state is held as m_idle, the opposite of checked, and signals exist for changes
 * of state and geometry.
 */
#pragma once

#include "foundation/enums.h"

#include <QGraphicsWidget>

class QGraphicsTextItem;

namespace tv {

class CheckboxButton;

// A label with a round checkbox.
class CheckboxSection : public QGraphicsWidget {
    Q_OBJECT
public:
    CheckboxSection(const QRectF& rect, qreal relative_width_factor, const QString& icon = {},
        QGraphicsItem* parent = nullptr);

    // Checked.
    bool is_activated() const { return !m_idle; }
    void apply_font();
    void set_margin_factor(qreal factor);
    qreal get_left_margin() const;
    void set_alignment(TextAlignment value);
    TextAlignment alignment() const { return m_alignment; }
    void set_default_selection_text(const QString& text);
    QString selection_text() const;
    // Unchecks the checkbox.
    void reset();
    CheckboxButton* checkbox() const { return m_checkbox; }
    QGraphicsTextItem* label() const { return m_label; }

public Q_SLOTS:
    // Takes idle, while state_changed_signal carries checked, so joining the two directly would
    // invert the meaning.
    void change_checkbox_state(bool idle);
    void apply_selection(const QString& text);
    void update_geometry();

Q_SIGNALS:
    void geometry_changed_signal();
    void state_changed_signal(bool checked);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void place_items();

    // Has no default, so the constructor must set it before anything reads it.
    qreal m_width_factor;
    qreal m_left_margin_factor = 0;
    TextAlignment m_alignment = TextAlignment::CENTER;
    qreal m_text_margin_factor = 0.25;
    // False reads as checked through is_activated().
    bool m_idle = false;
    QString m_default_text;
    QGraphicsTextItem* m_label = nullptr;
    CheckboxButton* m_checkbox = nullptr;
};

} // namespace tv
