#pragma once

#include "widgets/q_custom_graphics_widget.h"

#include <QFont>
#include <QStringList>

#include <vector>

class QGraphicsTextItem;

namespace tv {

class OnOffSwitch;

// A filter box of the trainer settings page and the history filter: a headline over labelled on/off
// switches in rows and columns. Turning "All" on or off sets every switch of the box; turning another
// switch off turns "All" off.
class SettingsContainer : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    static constexpr qreal SWITCH_HEIGHT_FACTOR = 1.0 / 11.0;

    struct Entry {
        QGraphicsTextItem* label;
        OnOffSwitch* toggle;
    };

    explicit SettingsContainer(qreal relative_width_factor, QGraphicsItem* parent = nullptr);

    // Replaces every entry by one switch per label, all off; emits nothing.
    void add_settings(const QStringList& labels);
    void set_layout(int rows);
    void set_column_width_factor(qreal factor);
    void set_headline(const QString& text);
    QString headline() const { return m_headline; }
    QStringList get_selection() const;
    // Clicks the labelled switch as the user would, unless it is on already.
    void set_default_selection(const QString& label);
    qreal get_label_height() const { return height() / 10; }

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    qreal dynamic_width_factor() const { return m_dynamic_width_factor; }
    const std::vector<Entry>& entries() const { return m_entries; }
    OnOffSwitch* switch_for(const QString& label) const;
    QGraphicsTextItem* headline_item() const { return m_headline_item; }
    // The size the parent's share gives the box; texts kept readable may make it larger.
    QSizeF nominal_size() const;
    qreal nominal_width() const { return nominal_size().width(); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    void on_switch_activated(const QString& index, bool state);

Q_SIGNALS:
    void selection_changed_signal(const QString& headline, const QStringList& selection);

protected:
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;

private:
    // Where the entries stand in a box of that nominal size: the steps from one column and one row to
    // the next, never less than the labels need, and the size the whole box needs.
    struct Layout {
        qreal switch_width = 0;
        qreal column_step = 0;
        qreal label_room = 0;
        qreal width = 0;
        qreal row_step = 0;
        qreal rows_height = 0;
        qreal headline_height = 0;
        qreal height = 0;
    };
    Layout layout_for(qreal w, qreal h) const;
    static QFont label_font(const QString& label, qreal box_height);
    qreal parent_width() const;

    qreal m_relative_width_factor;
    qreal m_dynamic_width_factor;
    int m_rows = 5;
    int m_columns = 1;
    qreal m_column_width_factor = 0.9;
    QString m_headline;
    QGraphicsTextItem* m_headline_item;
    std::vector<Entry> m_entries;
};

} // namespace tv
