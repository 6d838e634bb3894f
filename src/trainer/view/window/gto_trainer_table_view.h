/*
 * Shows the poker table of a trainer window and takes the user's clicks on the controls around it.
 * The window constructs the view, connects to its signals and then calls populate_scene, so that
 * what the scene reports while it fills is already heard. Results come in through the update and
 * change slots, clicks through the on_ slots, and whatever concerns the window's other panels
 * leaves as a signal. The view keeps its own copies of the counters, the chosen action and the
 * line over the table, and the accessors hand these and the widgets out.
 */
#pragma once

#include "foundation/enums.h"
#include "trainer/model/gto_trainer_keys.h"
#include "trainer/model/trainer_records.h"
#include "viewer/model/game_state_postflop.h"

#include <QGraphicsView>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

class QLabel;

namespace tv {

// Forward declarations are enough for the pointers held here; code that calls into one of these
// widgets through an accessor has to include that widget's own header.
class BettingButton;
class BettingButtonContainer;
class CustomButton;
class CustomButtonWidget;
class GTOTrainerController;
class OnOffSwitch;
class PostflopPokerTableController;
class PostflopPokerTableModel;
class PreviousActionsContainer;
class TableContainer;

// The table panel of a trainer window. Train mode: the hand in progress with the hero's graded
// betting buttons, the timeline, the icon buttons with their counters, the two switches and the
// end-of-hand buttons. Review mode: the table alone, showing stored steps.
class GTOTrainerTableView : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr qreal SCENE_MARGIN_FACTOR = 0.005;

    // The model and controller are borrowed. The window owns both and deletes the frame holding
    // this view before it resets either, an order that has to be kept.
    GTOTrainerTableView(QWidget* parent, PostflopPokerTableModel* table_model,
        GTOTrainerController* controller, TableType table_type = TableType::POSTFLOP_T,
        GTOTrainerModes mode = GTOTrainerModes::TRAIN);

    // Puts the widgets into the scene; the window calls it after connecting to the view's signals.
    void populate_scene();
    // The window also calls this directly for a stored step, with a state rebuilt from the record,
    // so it may come without any hand in progress.
    void present_game_state(const tv::GameStatePostflop& state);
    void set_cards_for_player(const std::map<tv::Player, QStringList>& cards);

    // Fixed by the constructor; there is no setter, so a view keeps its mode for life.
    GTOTrainerModes mode() const { return m_mode; }
    TableContainer* table() const { return m_table; }
    BettingButtonContainer* betting_row() const { return m_betting_row; }
    PreviousActionsContainer* timeline() const { return m_timeline; }
    CustomButtonWidget* focus_button() const { return m_focus_button; }
    CustomButtonWidget* range_view_button() const { return m_range_button; }
    CustomButtonWidget* replay_button() const { return m_replay_button; }
    CustomButtonWidget* next_hand_icon() const { return m_next_hand_icon; }
    CustomButtonWidget* help_button() const { return m_help_button; }
    CustomButtonWidget* hands_played_icon() const { return m_hands_icon; }
    CustomButtonWidget* streak_icon() const { return m_streak_icon; }
    CustomButtonWidget* randomizer_icon() const { return m_randomizer_icon; }
    CustomButtonWidget* confirm_button() const { return m_confirm_button; }
    QLabel* hands_played_label() const { return m_hands_label; }
    QLabel* streak_label() const { return m_streak_label; }
    QLabel* randomizer_label() const { return m_randomizer_label; }
    OnOffSwitch* show_results_switch() const { return m_show_results_switch; }
    OnOffSwitch* show_session_stats_switch() const { return m_show_session_stats_switch; }
    QLabel* show_results_label() const { return m_show_results_label; }
    QLabel* show_session_stats_label() const { return m_show_session_stats_label; }
    CustomButton* showdown_button() const { return m_showdown_button; }
    CustomButton* next_hand_button() const { return m_next_hand_button; }

    bool help() const { return m_help; }
    bool show_results() const { return m_show_results; }
    // No value means that nothing is chosen, which is not the same as an action with an empty
    // text.
    std::optional<QString> selected_action() const { return m_selected_action; }
    int hand_count() const { return m_hand_count; }
    int streak() const { return m_streak; }
    QString randomizer_number() const { return m_randomizer_number; }

public Q_SLOTS:
    void update_streak(const tv::SessionStats& stats);
    void update_hand_count(const tv::HandSummaries& hands, const tv::HandRecords& records);
    void on_current_situation_properties_changed(const tv::CurrentSituationProperties& properties);
    void on_situation_changed(const QString& label, const QString& eff_stack, const QString& preflop_action);
    void on_end_of_hand_reached();
    void on_betting_button_clicked();
    void on_confirm_button_clicked();
    void on_help_button_clicked();
    // The window calls this itself to deal the first hand, so it must also work when no hand came
    // before.
    void on_next_hand_clicked();
    void on_replay_clicked();
    void on_showdown_clicked();
    void on_show_results_changed(const QString& index, bool state);
    void on_show_session_stats_changed(const QString& index, bool state);
    void update_layout();

Q_SIGNALS:
    // The window answers with a full layout pass. It can be emitted before the window's other
    // panels exist, and the window ignores it until they do.
    void scene_updated_signal();
    void focus_button_clicked();
    void range_view_button_clicked();
    // When off, the window gives the whole bottom row to the hand history; when on, the statistics
    // get a third of it again.
    void show_session_stats_signal(bool on);
    // The window shows or hides the hand info panel by this value; the hand itself is not touched.
    void show_results_stats_signal(bool on);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    CustomButtonWidget* make_icon(
        qreal width_factor, const QString& icon, const QString& tooltip, const QString& selected_icon = {});
    QLabel* make_label();
    void build_icons();
    void build_switches();
    void build_end_of_hand_buttons();
    void set_betting_buttons(const std::vector<std::string>& actions, const ActionValues& frequencies,
        const ActionValues& ev_diffs, const ActionRankings& rankings);
    void set_timeline();
    void take_action(const QString& action);
    void start_hand(bool replay);
    std::vector<Player> hand_players() const;
    QRectF view_rect() const;
    void style_label(QLabel* label) const;

    // A plain pointer that is not cleared when the model goes, unlike the controller's below; the
    // model has to outlive the view.
    PostflopPokerTableModel* m_table_model;
    // Becomes null by itself once the controller is destroyed, so test it before use.
    QPointer<GTOTrainerController> m_controller;
    PostflopPokerTableController* m_table_controller = nullptr;
    TableType m_table_type;
    GTOTrainerModes m_mode;
    QGraphicsScene* m_scene;

    // The widget pointers start as null and the accessors return them unchecked, so a caller has
    // to reckon with null for a widget that has not been made.
    TableContainer* m_table = nullptr;
    BettingButtonContainer* m_betting_row = nullptr;
    PreviousActionsContainer* m_timeline = nullptr;
    CustomButtonWidget* m_focus_button = nullptr;
    CustomButtonWidget* m_range_button = nullptr;
    CustomButtonWidget* m_replay_button = nullptr;
    CustomButtonWidget* m_next_hand_icon = nullptr;
    CustomButtonWidget* m_help_button = nullptr;
    CustomButtonWidget* m_hands_icon = nullptr;
    CustomButtonWidget* m_streak_icon = nullptr;
    CustomButtonWidget* m_randomizer_icon = nullptr;
    CustomButtonWidget* m_confirm_button = nullptr;
    QLabel* m_hands_label = nullptr;
    QLabel* m_streak_label = nullptr;
    QLabel* m_randomizer_label = nullptr;
    OnOffSwitch* m_show_results_switch = nullptr;
    OnOffSwitch* m_show_session_stats_switch = nullptr;
    QLabel* m_show_results_label = nullptr;
    QLabel* m_show_session_stats_label = nullptr;
    CustomButton* m_showdown_button = nullptr;
    CustomButton* m_next_hand_button = nullptr;

    bool m_help = false;
    bool m_show_results = false;
    std::optional<QString> m_selected_action;
    int m_hand_count = 0;
    int m_streak = 0;
    // Kept as text, as the accessor returns it; convert it before comparing it as a number.
    QString m_randomizer_number = QStringLiteral("64");
    CurrentSituationProperties m_last_properties;
    // Empty until statistics are stored here, which keeps "none yet" apart from statistics that
    // are all zero.
    std::optional<SessionStats> m_last_session_stats;
    QString m_situation_text; // the line over the table, kept under a hand's message
};

} // namespace tv
