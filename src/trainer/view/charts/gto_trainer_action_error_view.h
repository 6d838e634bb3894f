#pragma once

#include "trainer/view/charts/gto_trainer_chart_view.h"

#include <array>

namespace tv {

// The history page's Action Distribution chart: how often the user took each kind of action, next to
// how often that kind was the best one.
class GTOTrainerActionErrorView : public GTOTrainerChartView {
    Q_OBJECT
public:
    static constexpr int ACTION_KINDS = 6;
    using Counts = std::array<int, ACTION_KINDS>;

    explicit GTOTrainerActionErrorView(QWidget* parent = nullptr);

    // Take the six counts only when all six action words are keys; neither redraws.
    void set_hero_data(const ActionCounts& counts);
    void set_gto_data(const ActionCounts& counts);

    const Counts& hero_counts() const { return m_hero; }
    const Counts& gto_counts() const { return m_gto; }

protected:
    void draw() override;

private:
    Counts m_hero {};
    Counts m_gto {};
};

} // namespace tv
