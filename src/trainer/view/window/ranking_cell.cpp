/*
 * Turns four counts, one per grade, into a row value each and two percentages at the card's foot.
 * The setters all go through set_count, which updates the shares before handing the row text to
 * the base class. That call lays out the rows and comes back through layout_content, so the share
 * texts are read from current numbers. The base paints the frame first, then paint_content adds
 * two coloured bands, over which the child text items are drawn.
 */
#include "trainer/view/window/ranking_cell.h"

#include "foundation/palette.h"
#include "foundation/text_format.h"
#include "trainer/model/gto_trainer_keys.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QFont>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QPainterPath>

namespace tv {

namespace {

constexpr qreal HEIGHT_FACTOR = 0.8;
constexpr int BAND_ALPHA = 100;

QStringList grade_titles()
{
    QStringList titles;
    // This order fixes the row numbers: the setters write rows 0 to 3, and rows 0 and 1 count as
    // correct, 2 and 3 as wrong.
    for (GTOTrainerActionRanking grade : { GTOTrainerActionRanking::BEST, GTOTrainerActionRanking::OK,
             GTOTrainerActionRanking::MISTAKE, GTOTrainerActionRanking::BLUNDER })
        titles << QString::fromLatin1(text_of(grade)) + QLatin1Char(':');
    return titles;
}

QString share_text(double share)
{
    return decimal_text(share, 1) + QLatin1Char('%');
}

QColor band_color(QColor color)
{
    color.setAlpha(BAND_ALPHA);
    return color;
}

} // namespace

RankingCell::RankingCell(QGraphicsItem* parent)
    : SessionStatsCell(QStringLiteral("Ranking"), grade_titles(), HEIGHT_FACTOR, parent)
    , m_correct_text(new QGraphicsTextItem(this))
    , m_wrong_text(new QGraphicsTextItem(this))
{
    // Runs once both share texts exist, because the layout dereferences them.
    layout_content();
}

void RankingCell::set_best_value(int count)
{
    set_count(0, count);
}

void RankingCell::set_correct_value(int count)
{
    set_count(1, count);
}

void RankingCell::set_mistake_value(int count)
{
    set_count(2, count);
}

void RankingCell::set_blunder_value(int count)
{
    set_count(3, count);
}

// Without a graded decision there is no share to show; even halves would read as a result.
QString RankingCell::correct_share_text() const
{
    return has_decisions() ? share_text(m_correct_share) : QString(NO_SHARE);
}

QString RankingCell::wrong_share_text() const
{
    return has_decisions() ? share_text(m_wrong_share) : QString(NO_SHARE);
}

bool RankingCell::has_decisions() const
{
    return m_counts[0] + m_counts[1] + m_counts[2] + m_counts[3] != 0;
}

void RankingCell::set_count(int row, int count)
{
    m_counts[row] = count;
    const int corrects = m_counts[0] + m_counts[1];
    const int wrongs = m_counts[2] + m_counts[3];
    // Without any decision both shares keep what they showed (even halves at first).
    if (corrects + wrongs != 0) {
        // Counts of 2, 1, 1 and 0 give 3 / 4 * 100 = 75 here and 25 as the remainder; the cast
        // keeps the division from truncating to 0.
        m_correct_share = double(corrects) / (corrects + wrongs) * 100;
        m_wrong_share = 100 - m_correct_share;
    }
    // Comes last, since it triggers the layout that reads the counts and shares.
    set_value_text(row, QString::number(count));
}

void RankingCell::layout_content()
{
    const qreal w = size().width();
    const qreal h = size().height();
    m_correct_text->setPlainText(correct_share_text());
    m_wrong_text->setPlainText(wrong_share_text());
    for (QGraphicsTextItem* text : { m_correct_text, m_wrong_text })
        tv::apply_font(text, row_font_size(), QFont::Bold, {}, COLOR_UI_GRAY_4);
    // Measured after the fonts are applied; the text's bottom ends half a text height above the
    // card's edge.
    const qreal y = h - 1.5 * m_correct_text->boundingRect().height();
    m_correct_text->setPos(w / 4 - m_correct_text->boundingRect().width() / 2, y);
    m_wrong_text->setPos(3 * w / 4 - m_wrong_text->boundingRect().width() / 2, y);
    update();
}

void RankingCell::paint_content(QPainter* painter)
{
    const qreal w = size().width();
    const qreal h = size().height();
    const qreal band = 2 * row_height();
    // Keeps the square bands inside the rounded border; the base restores the painter afterwards.
    painter->setClipPath(inner_shape());
    // The halves stay equally wide whatever the shares.
    painter->fillRect(QRectF(0, h - band, w / 2, band), band_color(COLOR_UI_RANKING_BEST));
    painter->fillRect(QRectF(w / 2, h - band, w - w / 2, band), band_color(COLOR_UI_RANKING_BLUNDER));
}

} // namespace tv
