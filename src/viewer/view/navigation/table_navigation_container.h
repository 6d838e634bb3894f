#pragma once

#include "foundation/enums.h"
#include "viewer/view/navigation/navigation_cell.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QMap>
#include <QPointer>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace tv {

class CardSelectorContainer;
class DropDownSection;
class PostflopPokerTableController;
class PostflopPokerTableModel;
class PreflopPokerTableController;
class PreflopPokerTableModel;
class SolverWorker;

// The bar across the top of a viewer page's table panel: situation, stack depth and (postflop) the
// preflop action, then the card selector for flop, turn and river.
class TableNavigationContainer : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    // The model and controller are a preflop or a postflop pair.
    TableNavigationContainer(const QRectF& rect, qreal relative_height, QObject* table_model,
        QObject* table_controller, QGraphicsItem* parent = nullptr);

    void setup_for_preflop();
    void setup_for_postflop();
    bool is_postflop() const { return m_postflop; }

    // Queue the tree load of the current choice, or one node step, on the application job queue.
    void execute_selection();
    void fetch_data(const QString& action_or_card);

    void set_scene_margin_factor(qreal factor) { m_scene_margin_factor = factor; }
    void set_fill_color(const QColor& color) override;
    qreal height() const override { return size().height(); }
    qreal width() const override { return size().width(); }

    DropDownSection* section(const QString& role) const { return m_sections.value(role, nullptr); }
    // Made when first asked for: most pages never open it.
    CardSelectorContainer* card_selector();
    bool card_selector_made() const { return m_card_selector != nullptr; }
    Situation selected_situation() const { return m_selected_situation; }
    std::optional<int> selected_stack() const { return m_selected_stack; }
    QString selected_action() const { return m_selected_action; }
    QStringList selected_board() const { return m_selected_board; }
    std::optional<int> turn_index() const { return m_turn_index; }
    std::optional<int> river_index() const { return m_river_index; }
    // The failure text when a catalogue key stopped the building of the situation list.
    QString build_error() const { return m_build_error; }

    // "Open-2.5x" reads "Raised 2.5bb".
    static QString action_display_text(const QString& action_key);
    // Open first, then 3bet, Limp, Iso, then any other kind; catalogue order within a kind.
    static QStringList sorted_actions(const QStringList& action_keys);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    void prepare_effective_stack_sizes(const QString& label, const tv::NavigationProperties& properties);
    void prepare_actions(const QString& stack_text, const tv::NavigationProperties& properties);
    void on_action_clicked(const QString& title, const tv::NavigationProperties& properties);
    void change_situation(const QString& label);
    void change_effective_stack_size(const QString& stack_text);
    void on_selection_confirmed(const QStringList& cards);
    void on_selection_cancelled();

    void on_situation_changed();
    void on_effective_stack_size_changed(int stack);
    void on_split_node_signal();
    void setup_for_preflop_to_postflop_switch(
        const QString& situation_key, const QString& stack_text, const QString& action_key);

    void on_flop_clicked();
    void on_turn_clicked();
    void on_river_clicked();

    void adjust_rect(const QRectF& rect);

Q_SIGNALS:
    void selection_cancelled_signal();

protected:
    // From the last scene rectangle, the one it was built in before the first.
    std::optional<QSizeF> size_from_parent() const override;
    std::optional<QSizeF> size_in(const QRectF& rect) const override;
    void place_children() override { update(); }
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    DropDownSection* add_section(const QString& role, const QString& default_text, qreal width_factor,
        qreal left_margin, TextAlignment alignment);
    void build_situation_entries();
    void build_stack_entries(const QString& situation_key);
    void build_action_entries(const QStringList& action_keys);
    void empty_section(const QString& role);
    void reset_card_selector_for_flop();
    void clear_table();
    QStringList missing_choices() const;
    void show_card_selector();
    QStringList actions_of(const QString& situation_key, const QString& stack_text) const;

    bool m_postflop = false;
    PreflopPokerTableModel* m_preflop_model = nullptr;
    PreflopPokerTableController* m_preflop_controller = nullptr;
    PostflopPokerTableModel* m_postflop_model = nullptr;
    PostflopPokerTableController* m_postflop_controller = nullptr;
    QPointer<SolverWorker> m_worker;

    QMap<Situation, QString> m_situation_labels;
    QMap<QString, QString> m_key_labels;
    QMap<QString, DropDownSection*> m_sections;
    CardSelectorContainer* m_card_selector = nullptr;

    Situation m_selected_situation = Situation::UNDEFINED;
    std::optional<int> m_selected_stack;
    QString m_selected_action;
    QString m_selected_situation_key;
    QStringList m_selected_board;
    std::optional<int> m_turn_index;
    std::optional<int> m_river_index;
    QString m_build_error;

    QRectF m_built_rect;
    qreal m_scene_margin_factor = 0;
};

} // namespace tv
