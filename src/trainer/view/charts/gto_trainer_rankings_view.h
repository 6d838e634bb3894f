#pragma once

#include "trainer/view/charts/gto_trainer_chart_view.h"

#include <array>

namespace tv {

// The history page's Rankings chart: how many of the user's decisions earned each grade, as horizontal
// bars.
class GTOTrainerRankingsView : public GTOTrainerChartView {
    Q_OBJECT
public:
    static constexpr int GRADES = 4;
    using Counts = std::array<int, GRADES>;

    explicit GTOTrainerRankingsView(QWidget* parent = nullptr);

    // Takes the four counts and asks for a redraw when every grade is a key; else does nothing.
    void set_rankings(const RankingCounts& counts);

    const Counts& counts() const { return m_counts; }

protected:
    void draw() override;

private:
    Counts m_counts {};
};

} // namespace tv
