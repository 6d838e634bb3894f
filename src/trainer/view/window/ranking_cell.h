#pragma once

#include "trainer/view/window/session_stats_cell.h"

namespace tv {

// The Ranking card of a trainer window's session statistics: the hero's decisions per grade and the
// share of good against bad ones.
class RankingCell : public SessionStatsCell {
    Q_OBJECT
public:
    explicit RankingCell(QGraphicsItem* parent = nullptr);

    void set_best_value(int count);
    void set_correct_value(int count);
    void set_mistake_value(int count);
    void set_blunder_value(int count);

    // What the share texts show before the first graded decision.
    static constexpr QChar NO_SHARE { 0x2013 };
    double correct_share() const { return m_correct_share; }
    double wrong_share() const { return m_wrong_share; }
    // The shares as drawn, "75.0%".
    QString correct_share_text() const;
    QString wrong_share_text() const;

protected:
    void layout_content() override;
    void paint_content(QPainter* painter) override;

private:
    void set_count(int row, int count);

    int m_counts[4] = { 0, 0, 0, 0 };
    bool has_decisions() const;
    double m_correct_share = 50.0;
    double m_wrong_share = 50.0;
    QGraphicsTextItem* m_correct_text;
    QGraphicsTextItem* m_wrong_text;
};

} // namespace tv
