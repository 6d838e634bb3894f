#pragma once

#include "trainer/model/canonical_flops.h"
#include "trainer/model/trainer_records.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QStringList>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class QGraphicsTextItem;
class QWidget;

namespace tv {

class CustomButton;
class GraphicsTableView;
class GTOTrainerSpinLabel;
class GTOTrainerSwitchButton;
class SettingsContainer;
class TextEdit;

// Situation strings ("HU_20_Open-2x") that pass one filter: a situation, a stack, an action word or a
// size; with a second filter, the stack range between the two (ordered by stack, then input order).
QStringList get_situations_for_filter(
    const QStringList& situations, const QString& first, const std::optional<QString>& second = std::nullopt);
// Size filter over several texts: a string is appended once for every text its size contains.
QStringList get_situations_for_filter(const QStringList& situations, const QStringList& sizes);

// Every situation string of the postflop situation catalogue, in catalogue order.
QStringList all_catalogue_situations();

// The panel of the trainer settings page: session, position, threshold, situation and flop filters,
// the flop grid and the Start and History buttons.
class GTOTrainerSettingsContainer : public QCustomGraphicsWidget {
    Q_OBJECT
public:
    using SelectionMap = std::vector<std::pair<QString, QStringList>>;

    // The grid is a widget of grid_parent (the trainer page), laid over the view.
    GTOTrainerSettingsContainer(qreal relative_width_factor, QWidget* grid_parent);

    TrainerSettings trainer_settings() const;
    const SelectionMap& selection_map() const { return m_selection; }
    const QStringList& situation_list() const { return m_situation_list; }
    const QStringList& flop_list() const { return m_flop_list; }
    QString mixing_threshold() const { return m_mixing_threshold; }

    SettingsContainer* box(const QString& headline) const;
    GTOTrainerSpinLabel* lower_bound() const { return m_from; }
    GTOTrainerSpinLabel* upper_bound() const { return m_to; }
    TextEdit* session_field() const { return m_session_field; }
    TextEdit* threshold_field() const { return m_threshold_field; }
    GTOTrainerSwitchButton* pre_post_switch() const { return m_pre_post; }
    GTOTrainerSwitchButton* hero_switch() const { return m_hero; }
    GTOTrainerSwitchButton* stop_switch() const { return m_stop; }
    GraphicsTableView* grid() const { return m_grid; }
    CustomButton* start_button() const { return m_start; }
    CustomButton* history_button() const { return m_history; }
    QGraphicsTextItem* boards_headline() const { return m_boards_headline; }

    // Places the panel's content for its current size.
    void layout_content() { place_children(); }

    // The session writer's rule for a name as the field holds it (blanks at either end are dropped at
    // Start; an empty name becomes "Session-Default").
    static bool is_allowed_session_name(const QString& name);
    // The name Start hands on for the field's text; no value when the writer would refuse it.
    static std::optional<std::string> session_name_for_start(const QString& text);
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public Q_SLOTS:
    void on_scene_rect_changed(const QRectF& rect);
    void on_selection_changed(const QString& headline, const QStringList& selection);
    void on_board_selection_changed(const QStringList& flops);
    void on_scene_is_ready(bool ready);
    void on_start_clicked();
    void on_history_clicked();
    void on_pre_post_selection_changed(const QString& title);
    void on_position_selection_changed(const QString& title);
    void on_stop_hand_after_selection_changed(const QString& title);
    void on_mixing_threshold_confirmed(const QString& text);
    // Every change of the name field, typed, pasted or composed: a name the session writer would refuse
    // is taken back.
    void on_session_name_edited(const QString& text);

Q_SIGNALS:
    void open_gto_trainer_signal(const tv::TrainerSettings& settings);
    void history_clicked_signal();

protected:
    std::optional<QSizeF> size_from_parent() const override;
    void place_children() override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

    // The history page's filter panel shares this panel's filter pass and lays out its own way.
protected:
    QGraphicsTextItem* make_label(const QString& text);
    void place_label(QGraphicsTextItem* label, const QGraphicsWidget* control, qreal font_height,
        std::optional<qreal> centre_y = std::nullopt);
    // The nine filter boxes in their rows from top down, and the divider between the situation and the
    // flop filters, divider_height high.
    void place_filter_boxes(qreal top, qreal divider_height);
    const QStringList& selected(const QString& headline) const;
    QStringList filter_situations(const SelectionMap& map);
    QStringList filter_flops(const SelectionMap& map) const;
    void update_start_enabled();

    qreal m_relative_width_factor;
    QWidget* m_grid_parent;
    BoardTextureTree m_tree;
    QStringList m_all_situations;
    SelectionMap m_selection;
    QStringList m_situation_list;
    QStringList m_flop_list;
    std::optional<QStringList> m_remembered_situation;
    std::optional<QStringList> m_remembered_actions;
    std::optional<QString> m_remembered_lower;
    std::optional<QString> m_remembered_upper;
    std::optional<QStringList> m_remembered_ranks;
    bool m_switch_on_all_sizes = false;

    QString m_pre_post_selection = QStringLiteral("POSTFLOP");
    HeroPosition m_hero_selection = HeroPosition::ANY;
    StopMode m_stop_selection = StopMode::HAND_END;
    QString m_mixing_threshold = QStringLiteral("10");

    QGraphicsTextItem* m_headline;
    TextEdit* m_session_field;
    QGraphicsTextItem* m_session_label;
    QString m_session_name;
    GTOTrainerSwitchButton* m_pre_post;
    GTOTrainerSwitchButton* m_hero;
    QGraphicsTextItem* m_hero_label;
    GTOTrainerSwitchButton* m_stop;
    QGraphicsTextItem* m_stop_label;
    TextEdit* m_threshold_field;
    QGraphicsTextItem* m_threshold_label;
    std::vector<QCustomGraphicsWidget*> m_boxes;
    GTOTrainerSpinLabel* m_from;
    GTOTrainerSpinLabel* m_to;
    QGraphicsTextItem* m_boards_headline;
    QRectF m_divider;
    GraphicsTableView* m_grid;
    CustomButton* m_history;
    CustomButton* m_start;
};

} // namespace tv
