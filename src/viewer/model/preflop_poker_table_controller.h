#pragma once

#include "viewer/model/preflop_poker_table_model.h"

#include <QObject>
#include <QString>

namespace tv {

// Walks the preflop run files for the preflop page; interface thread only.
class PreflopPokerTableController : public QObject {
    Q_OBJECT
public:
    explicit PreflopPokerTableController(PreflopPokerTableModel* model, QObject* parent = nullptr);

    PreflopPokerTableModel* model() const { return m_model; }

    // The step for a label; what happened is announced through the signals.
    void apply_action(const std::string& label);
    // Returns to a recorded step; false when the index is not in the history.
    bool present_step(int index, const std::string& linked_file, const std::string& title);

public Q_SLOTS:
    void change_situation(int situation);
    void change_effective_stack_size(int stack);
    // Direct writers of one seat's bet or stack, in big blinds.
    void change_bet_size(tv::Player player, double value);
    void change_stack_size(tv::Player player, double value);
    void present_3h_opening_strategy();
    void present_preflop_strategy();
    void present_previous_preflop_strategy();
    void highlight_matrix_cells(const QString& title);

Q_SIGNALS:
    void present_strategy_signal(QString path, bool recorded_step);
    void highlight_cells_signal(QString title);
    void switch_to_postflop_signal(QString situation, QString stack, QString action);
    // Another situation was chosen: nothing of the old spot is shown until a stack is.
    void spot_cleared_signal();

private:
    // The line to an action, as the user reads it ("BTN RAISE 2, SB CALL"), with the action last.
    std::string line_text(const std::string& last_label) const;
    void report_line_without_solution(const std::string& label, bool hand_over);

    PreflopPokerTableModel* m_model;
};

} // namespace tv
