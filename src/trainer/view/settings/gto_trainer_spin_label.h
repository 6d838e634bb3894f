#pragma once

#include "widgets/q_custom_graphics_widget.h"

#include <QFont>
#include <QStringList>

class QGraphicsTextItem;

namespace tv {

class TextEdit;

// The "Eff. BB" boxes of the trainer settings page and the history filter: a spin box over a fixed list
// of two-digit entries. "-" and "+" areas step through the list with wrap-around, and a digits-only
// field takes a typed entry.
class GTOTrainerSpinLabel : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    static constexpr qreal BUTTON_WIDTH_FACTOR = 0.18;
    static constexpr qreal ASPECT = 0.44;

    explicit GTOTrainerSpinLabel(qreal relative_width_factor, QGraphicsItem* parent = nullptr);

    // Keeps the selection when the list has it, else takes the list's first entry; emits nothing.
    void set_spin_entries(const QStringList& entries);
    // Only an entry of the list is taken; emits nothing.
    void set_selected_entry(const QString& entry);
    QStringList get_selection() const { return { m_selected }; }
    QString selected_entry() const { return m_selected; }
    QStringList spin_entries() const { return m_entries; }
    void set_headline(const QString& text);
    QString headline() const { return m_headline; }
    // The headline's font height; 0 uses a third of the control's height.
    void set_label_height(qreal height);

    TextEdit* text_field() const { return m_field; }
    QGraphicsTextItem* headline_item() const { return m_headline_item; }
    // Top of the box under the headline, in the control's coordinates.
    qreal box_top() const;
    // The width the control and its headline take side by side with the next control.
    qreal occupied_width() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    // A typed entry: one digit gets a leading zero; an entry outside the list is undone.
    void on_input(const QString& text);

Q_SIGNALS:
    void selection_changed_signal(const QString& headline, const QStringList& selection);

protected:
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void step(int delta);
    static QFont headline_font(qreal pixel_size);
    qreal headline_growth(qreal designed_height) const;

    qreal m_relative_width_factor;
    QStringList m_entries;
    QString m_selected;
    QString m_headline;
    QGraphicsTextItem* m_headline_item;
    qreal m_label_height = 0;
    TextEdit* m_field = nullptr;
};

} // namespace tv
