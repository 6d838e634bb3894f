#pragma once

#include "trainer/model/trainer_records.h"
#include "trainer/view/hand_history_cell.h"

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
    void on_cell_clicked(int position);

    std::vector<HandHistoryCell*> m_cells;
    qreal m_spacer_factor = DEFAULT_SPACER_FACTOR;
};

} // namespace tv
