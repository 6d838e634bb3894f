#pragma once

#include "foundation/combination_map.h"
#include "foundation/enums.h"
#include "foundation/ordered_map.h"
#include "solver/matrix_table.h"
#include "sources/preflop_files.h"

#include <QGraphicsView>
#include <QPointer>

#include <optional>
#include <string>
#include <vector>

class QGraphicsScene;

namespace tv {

class BettingButtonContainer;
class PostflopPokerTableController;
class PostflopPokerTableModel;
class PreflopPokerTableController;
class PreflopPokerTableModel;
class PreviousActionsContainer;
class SolverWorker;
class TableContainer;
class TableNavigationContainer;
class TimelineEntry;

// The left half of a viewer page: spot chooser, drawn table, betting buttons and action timeline,
// top to bottom. For every strategy put on display the betting row hands its buttons out again and
// the timeline is rebuilt. The scene is made on the view's first show or first use, so a page never
// opened makes none of it.
class TableNavigationView : public QGraphicsView {
    Q_OBJECT
public:
    // The model and controller are the preflop pair for PREFLOP_T, the postflop pair for POSTFLOP_T.
    TableNavigationView(QWidget* parent, QObject* table_model, QObject* table_controller, TableType type);

    static constexpr qreal SCENE_MARGIN_FACTOR = 0.005;

    void populate_scene();
    void update_scene();

    TableType table_type() const { return m_type; }
    bool scene_made() const { return m_chooser != nullptr; }
    TableNavigationContainer* chooser();
    TableContainer* table();
    BettingButtonContainer* betting_buttons();
    PreviousActionsContainer* timeline();
    std::vector<TimelineEntry*> get_previous_action_entries();

    // Actions in display order with their share of the range.
    void populate_betting_buttons_container(
        const std::vector<std::string>& actions, const OrderedMap<double>& frequencies);
    void populate_previous_actions_container();

public Q_SLOTS:
    // Takes the page's signal in the matrix panel's form; only the per-combination table is read.
    void present_preflop_situation(const std::optional<tv::HandDict>& hand_dict,
        const std::optional<tv::HandTypeDict>& hand_type_dict,
        const std::optional<tv::CombinationValues>& weights, const QString& error_text);
    void on_table_info_changed(bool new_tree);
    // A preflop situation change: no buttons and no steps until a stack is chosen.
    void on_preflop_spot_cleared();
    void fetch_data();

Q_SIGNALS:
    void scene_updated_signal();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRectF view_rect() const;

    TableType m_type;
    PreflopPokerTableModel* m_preflop_model = nullptr;
    PreflopPokerTableController* m_preflop_controller = nullptr;
    PostflopPokerTableModel* m_postflop_model = nullptr;
    PostflopPokerTableController* m_postflop_controller = nullptr;
    QObject* m_model = nullptr;
    QObject* m_controller = nullptr;
    QPointer<SolverWorker> m_worker;

    QGraphicsScene* m_scene = nullptr;
    TableNavigationContainer* m_chooser = nullptr;
    TableContainer* m_table = nullptr;
    BettingButtonContainer* m_buttons = nullptr;
    PreviousActionsContainer* m_timeline = nullptr;
    // What the betting row was made from: the same again keeps the row.
    struct ButtonRow {
        std::vector<std::string> actions;
        OrderedMap<double> frequencies;
        bool fold_allowed = true;
        bool operator==(const ButtonRow& other) const
        {
            return actions == other.actions && frequencies == other.frequencies
                && fold_allowed == other.fold_allowed;
        }
    };
    std::optional<ButtonRow> m_button_row;
};

} // namespace tv
