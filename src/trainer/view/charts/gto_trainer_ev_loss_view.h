#pragma once

#include "trainer/view/charts/gto_trainer_chart_view.h"

#include <vector>

namespace tv {

// The history page's EV Loss History chart: the EV lost, summed hand by hand, with the average hand EV
// loss on a second axis.
class GTOTrainerEVLossView : public GTOTrainerChartView {
    Q_OBJECT
public:
    explicit GTOTrainerEVLossView(QWidget* parent = nullptr);

    // Per-hand EV losses: the series becomes their running sum from 0, then a redraw is asked for.
    void set_ev_loss_data(const std::vector<double>& losses);

    const std::vector<double>& series() const { return m_series; }
    double average_hand_ev_loss() const { return m_average; }
    // The legend text of the dashed average line.
    QString average_legend_text() const;

protected:
    void draw() override;

private:
    std::vector<double> m_series { 0.0 };
    double m_average = 0.0;
};

} // namespace tv
