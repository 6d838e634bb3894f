/*
 * Shows three charts above a filter view, each inside its own frame in nested splitters. When the
 * filter view reports a new choice of hands, their statistics are computed once and handed to the
 * charts. Geometry flows from the view to the splitters, from there to the frames and last to the
 * contents, which an event filter keeps at their frame's size. Two other signals of the filter
 * view are passed on unchanged.
 */
#include "trainer/view/history/gto_trainer_history_view.h"

#include "trainer/view/charts/gto_trainer_action_error_view.h"
#include "trainer/view/charts/gto_trainer_ev_loss_view.h"
#include "trainer/view/charts/gto_trainer_rankings_view.h"
#include "trainer/view/history/gto_trainer_filter_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QSplitter>

#include <algorithm>
#include <iterator>

namespace tv {

GTOTrainerHistoryView::GTOTrainerHistoryView(
    PostflopPokerTableModel* model, PostflopPokerTableController* controller, QWidget* parent)
    : QGraphicsView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("background: transparent;"));

    m_frame = new QFrame(this);
    m_frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(m_frame);
    layout->setContentsMargins(0, 0, 0, 0);
    m_vertical = new QSplitter(Qt::Vertical, m_frame);
    layout->addWidget(m_vertical);
    m_upper = new QSplitter(Qt::Horizontal, m_vertical);
    m_lower = new QSplitter(Qt::Horizontal, m_vertical);
    // Frames 0 to 2 share the upper row and frame 3 fills the lower one; a splitter lays out its
    // child widgets in the order they are created.
    for (int i = 0; i < 4; ++i)
        m_frames[i] = new QLabel(i < 3 ? m_upper : m_lower);
    for (QSplitter* splitter : { m_vertical, m_upper, m_lower })
        connect(splitter, &QSplitter::splitterMoved, this, [this](int, int) { update_scene(); });

    // All four contents must exist before the event filter is installed, because a resize of any
    // one frame makes fit_contents() touch every content.
    m_action_chart = new GTOTrainerActionErrorView(m_frames[0]);
    m_rankings_chart = new GTOTrainerRankingsView(m_frames[1]);
    m_ev_loss_chart = new GTOTrainerEVLossView(m_frames[2]);
    m_filter_view = new GTOTrainerFilterView(model, controller, m_frames[3]);
    // The splitters give their frames the final sizes only once they are shown, and again whenever a
    // handle moves: the contents follow every change of their frame.
    for (QLabel* frame : m_frames)
        frame->installEventFilter(this);
    connect(m_filter_view, &GTOTrainerFilterView::selected_hands_changed_signal, this,
        &GTOTrainerHistoryView::on_selected_hands_changed);
    connect(m_filter_view, &GTOTrainerFilterView::show_trainer_settings_signal, this,
        &GTOTrainerHistoryView::show_trainer_settings_signal);
    connect(m_filter_view, &GTOTrainerFilterView::open_session_signal, this,
        &GTOTrainerHistoryView::open_session_signal);

    set_splitter_sizes();
    update_scene();
}

void GTOTrainerHistoryView::set_splitter_sizes()
{
    const int W = width();
    const int H = height();
    // Only the ratios count: QSplitter spreads the difference to its real size by relative weight,
    // so margins and handle widths need not be subtracted.
    m_vertical->setSizes({ H / 2, H / 2 });
    m_upper->setSizes({ W / 3, W / 3, W / 3 });
    m_lower->setSizes({ W / 3, 2 * W / 3 });
}

void GTOTrainerHistoryView::update_scene()
{
    const int W = width();
    const int H = height();
    m_frame->setGeometry(0, 0, W, H);
    m_vertical->setContentsMargins(W / 35, H / 28, W / 40, H / 60);
    // The corner radius is a whole number of pixels through integer division: a height of 850
    // gives 8, one below 100 gives square corners.
    const QString style
        = QStringLiteral("border: none; background: white; border-radius: %1px;").arg(H / 100);
    for (QLabel* frame : m_frames)
        frame->setStyleSheet(style);
    // The splitter's own layout runs later; take its sizes now so the contents fit at once.
    m_frame->layout()->activate();
    fit_contents();
    m_filter_view->update_scene();
}

void GTOTrainerHistoryView::fit_contents()
{
    // The order must match m_frames, since entry i is put into frame i. Contents already in place
    // are skipped, which spares them a needless layout.
    QWidget* contents[] = { m_action_chart, m_rankings_chart, m_ev_loss_chart, m_filter_view };
    for (int i = 0; i < 4; ++i)
        if (contents[i]->geometry() != m_frames[i]->rect())
            contents[i]->setGeometry(m_frames[i]->rect());
}

bool GTOTrainerHistoryView::eventFilter(QObject* watched, QEvent* event)
{
    // Each content lays itself out when its size changes.
    if (event->type() == QEvent::Resize
        && std::find(std::begin(m_frames), std::end(m_frames), watched) != std::end(m_frames))
        fit_contents();
    // The event is only observed; passing it to the base class lets the frame handle its own
    // resize as usual.
    return QGraphicsView::eventFilter(watched, event);
}

void GTOTrainerHistoryView::on_selected_hands_changed(const HandSet& hands)
{
    const HandStatistics stats = get_statistics_from_hands(hands);
    // Hero and GTO counts are both set before the chart's single update, so it is not redrawn with
    // one new and one old set.
    m_action_chart->set_hero_data(stats.hero_counts);
    m_action_chart->set_gto_data(stats.gto_counts);
    m_action_chart->update_scene();
    m_rankings_chart->set_rankings(stats.grade_counts);
    m_ev_loss_chart->set_ev_loss_data(stats.ev_losses);
}

void GTOTrainerHistoryView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // Each resize of the view returns the handles to their default proportions. A handle move runs
    // update_scene() alone and so keeps the split the user chose.
    set_splitter_sizes();
    update_scene();
}

} // namespace tv
