#pragma once

#include "trainer/model/trainer_records.h"
#include "trainer/view/window/hand_history_cell.h"

#include <QGraphicsView>

#include <vector>

namespace tv {

// The right part of a trainer window's bottom row: one row per recorded hand. A click selects a row,
// a double click asks the window to present that hand.
class GTOTrainerHandHistoryView : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr qreal DEFAULT_SPACER_FACTOR = 1.0 / 350;

    explicit GTOTrainerHandHistoryView(QWidget* parent = nullptr);

    void add_cell(const HandSummary& summary, const HandRecord& record);
    // One row per summary that has a record, in index order. A row that already shows its hand is
    // kept as it is (selection included), a row whose hand differs takes the new one in place, rows
    // past the end go: a session of hundreds of hands only pays for the new row.
    void show_hands(const HandSummaries& summaries, const HandRecords& records);
    void clear_cells();
    const std::vector<HandHistoryCell*>& get_cells() const { return m_cells; }
    void set_spacer_factor(qreal factor);
    qreal spacer_factor() const { return m_spacer_factor; }

    void update_layout();

Q_SIGNALS:
    void present_hand_signal(
        tv::HandRecord record, tv::SeatCards seat_cards, tv::SituationList situation_list);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    HandHistoryCell* append_cell(const HandSummary& summary, const HandRecord& record);
    // Places the rows from the given position on, below the ones before it; every row when the
    // width has changed since the last pass.
    void layout_from(std::size_t first);
    void on_cell_clicked(int position);

    std::vector<HandHistoryCell*> m_cells;
    qreal m_spacer_factor = DEFAULT_SPACER_FACTOR;
    qreal m_laid_out_width = -1;
};

} // namespace tv
