#pragma once

#include "trainer/model/trainer_records.h"
#include "trainer/view/window/action_cell.h"

#include <QGraphicsView>

#include <vector>

namespace tv {

// The left part of a trainer window's top row: the cells of one hand, streets and decisions, top to
// bottom. Cells of a stored hand carry their step and can be clicked to show it on the table.
class GTOTrainerHandInfoView : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr qreal DEFAULT_SPACER_FACTOR = 1.0 / 30;

    explicit GTOTrainerHandInfoView(QWidget* parent = nullptr);

    // A cell of the type's kind at the next position, selectable when a step comes with it. A type
    // whose fields are of the other kind adds nothing.
    void add_cell(const HandInfoCell& cell, const StoredStep& step = std::nullopt);
    void clear_cells();
    void unselect_cells();
    void select_cell(int position);
    void click_cell(int position);
    void set_spacer_factor(qreal factor);
    qreal spacer_factor() const { return m_spacer_factor; }
    const std::vector<HandInfoCellFrame*>& cells() const { return m_cells; }

    void update_layout();

Q_SIGNALS:
    void present_game_state_signal(int position, tv::StoredStep step);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    HandInfoCellFrame* cell_at(int position) const;

    std::vector<HandInfoCellFrame*> m_cells;
    qreal m_spacer_factor = DEFAULT_SPACER_FACTOR;
};

} // namespace tv
