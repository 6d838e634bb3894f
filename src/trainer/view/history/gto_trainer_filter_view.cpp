/*
 * Runs the lower half of the history page, where a switch shows either the filter or the list of
 * stored sessions. The loader reads the session files on a worker thread, sums up the rows there
 * and leaves them in a slot guarded by a mutex; its loaded signal makes the page take them out and
 * pass them to the list. The list reuses the cells of unchanged sessions and gives up what removed
 * cells held, which the page sends back to the loader to be freed. A clicked row and a confirmed
 * filter both end in selected_hands_changed_signal.
 */
#include "trainer/view/history/gto_trainer_filter_view.h"

#include "foundation/constants.h"
#include "foundation/localizable.h"
#include "foundation/palette.h"
#include "trainer/model/session_files.h"
#include "trainer/model/session_loader.h"
#include "trainer/view/history/gto_trainer_history_filter_container.h"
#include "trainer/view/history/session_history_cell.h"
#include "trainer/view/settings/gto_trainer_switch_button.h"
#include "trainer/view/window/panel_view.h"
#include "widgets/custom_button.h"
#include "widgets/q_custom_graphics_widget.h"

#include <QGraphicsScene>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>
#include <map>
#include <unordered_set>
#include <utility>

namespace tv {

namespace {

// Both texts are given to the switch and compared with the title it reports, so the two uses must
// stay the same string.
const QString FILTERS = QStringLiteral("Filters");
const QString SESSIONS = QStringLiteral("Sessions");
// Left edges of the column titles in thirtieths of the list's width, in the order of the titles in
// the constructor. update_scene() indexes this by title, so a further title needs a further entry.
// On a page 1000 wide, entry 5 gives 0.1 * 1000 + 5 * (800 / 30), cut to 233.
constexpr int TITLE_COLUMNS[] = { 1, 5, 9, 13, 16, 21, 25, 28 };

// A style sheet set again is applied again, even when it is the same: the page is laid out after every
// read of the session files, and its styles change only with its size.
void set_style(QWidget* widget, const QString& style)
{
    if (widget->styleSheet() != style)
        widget->setStyleSheet(style);
}

void set_up_view(QGraphicsView* view)
{
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMouseTracking(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
}

} // namespace

GTOTrainerSessionHistoryView::GTOTrainerSessionHistoryView(QWidget* parent)
    : QGraphicsView(parent)
{
    set_up_view(this);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setScene(new QGraphicsScene(this));
}

// Used by add_cell() and set_rows(), so that new rows get the same connections either way. The
// scene takes ownership of the cell. The index has to equal the cell's place in m_cells, because a
// click is matched to its row by it.
SessionHistoryCell* GTOTrainerSessionHistoryView::make_cell(SessionSummary summary, int index)
{
    auto* cell = new SessionHistoryCell(1.0, std::move(summary), index);
    connect(cell, &SessionHistoryCell::clicked_signal, this, &GTOTrainerSessionHistoryView::on_cell_clicked);
    connect(cell, &SessionHistoryCell::double_clicked_signal, this,
        &GTOTrainerSessionHistoryView::on_cell_double_clicked);
    scene()->addItem(cell);
    return cell;
}

// Neither this nor set_rows() positions the rows, so a call of update_scene() has to follow.
void GTOTrainerSessionHistoryView::add_cell(const SessionSummary& summary)
{
    m_cells.push_back(make_cell(summary, int(m_cells.size())));
}

void GTOTrainerSessionHistoryView::clear_cells()
{
    remove_cells(scene(), m_cells);
}

// With rows A, B, C and summaries for B, D, A, the cell of B moves to index 0, D gets a new cell
// at 1, A moves to 2, and C is released and removed.
bool GTOTrainerSessionHistoryView::set_rows(std::vector<SessionSummary> summaries)
{
    // A summary without a source matches nothing, so its row is built anew on each call.
    const auto same_session = [](const SessionHistoryCell* cell, const SessionSummary& summary) {
        return summary.source && cell->content().source == summary.source;
    };
    // The sizes are compared first because this form of std::equal reads as many summaries as
    // there are cells and would run past a shorter list.
    if (summaries.size() == m_cells.size()
        && std::equal(m_cells.begin(), m_cells.end(), summaries.begin(), same_session))
        return false;

    // Keyed by the address of the loaded session, so a session that was read into a new object
    // counts as a different one. If two cells share a session, emplace() keeps the first, and the
    // second is removed below like any unmatched row.
    std::map<const SessionHistory*, SessionHistoryCell*> kept;
    for (SessionHistoryCell* cell : m_cells)
        if (cell->content().source)
            kept.emplace(cell->content().source.get(), cell);
    std::vector<SessionHistoryCell*> rows;
    rows.reserve(summaries.size());
    for (SessionSummary& summary : summaries) {
        const int index = int(rows.size());
        const auto old = summary.source ? kept.find(summary.source.get()) : kept.end();
        if (old != kept.end()) {
            // A kept cell may have changed places, and a stale index would select the wrong row on
            // a click.
            old->second->set_index(index);
            rows.push_back(old->second);
            // Once claimed, the cell is out of the map, so a second summary of the same session
            // gets its own cell instead of listing this one twice.
            kept.erase(old);
        } else {
            rows.push_back(make_cell(std::move(summary), index));
        }
    }
    const std::unordered_set<const SessionHistoryCell*> staying(rows.begin(), rows.end());
    std::vector<SessionHistoryCell*> gone;
    for (SessionHistoryCell* cell : m_cells)
        if (!staying.count(cell)) {
            // What the cell holds is moved out before the cell is removed, so that removing it
            // does not have to free a large session here. It waits in m_released until
            // take_released() is called.
            auto held = cell->release_session();
            m_released.insert(m_released.end(), held.begin(), held.end());
            gone.push_back(cell);
        }
    remove_cells(scene(), gone);
    // Until this assignment m_cells still lists the cells just removed, so nothing may walk it in
    // between.
    m_cells = std::move(rows);
    return true;
}

std::vector<std::shared_ptr<const void>> GTOTrainerSessionHistoryView::take_released()
{
    // Leaves an empty vector behind, so what was released is handed over only once.
    return std::exchange(m_released, {});
}

void GTOTrainerSessionHistoryView::update_scene()
{
    const qreal w = viewport()->width();
    const qreal spacer = w / 350;
    const QRectF rect(0, 0, w, w / SESSION_ROW_WIDTH_PER_HEIGHT);
    qreal y = 0;
    for (SessionHistoryCell* cell : m_cells) {
        cell->update_geometry(rect);
        cell->setPos((w - cell->size().width()) / 2, y);
        y += cell->size().height() + spacer;
    }
    // The loop adds a spacer after the last row too, which is taken off here: three rows 20 high
    // with a spacer of 2 end at y = 66 and give a scene 64 high. Without rows the difference would
    // be negative, hence the lower bound of 0.
    scene()->setSceneRect(0, 0, w, std::max(0.0, y - spacer));
}

void GTOTrainerSessionHistoryView::on_cell_clicked(int index, const HandSet& hands)
{
    // Setting each cell from the comparison selects the clicked row and clears the others in one
    // pass.
    for (SessionHistoryCell* cell : m_cells)
        cell->set_is_selected(cell->index() == index);
    Q_EMIT selected_hands_changed_signal(hands);
}

void GTOTrainerSessionHistoryView::on_cell_double_clicked(int, const SessionReviewInfo& info)
{
    Q_EMIT open_session_signal(info);
}

void GTOTrainerSessionHistoryView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    update_scene();
}

GTOTrainerFilterView::GTOTrainerFilterView(
    PostflopPokerTableModel*, PostflopPokerTableController*, QWidget* parent)
    : QGraphicsView(parent)
    , m_loader(new SessionLoader(this))
{
    set_up_view(this);
    setScene(new QGraphicsScene(this));
    scene()->setSceneRect(0, 0, width(), height());
    m_root = new QCustomGraphicsWidget(1.0);
    scene()->addItem(m_root);

    m_switch = new GTOTrainerSwitchButton(0.2, m_root);
    m_switch->add_switch_button(FILTERS, true);
    m_switch->add_switch_button(SESSIONS, false);
    connect(m_switch, &GTOTrainerSwitchButton::selection_changed_signal, this,
        &GTOTrainerFilterView::on_filter_selection_changed);

    m_filter = new GTOTrainerHistoryFilterContainer(0.8, parent);
    scene()->addItem(m_filter);
    connect(m_filter, &GTOTrainerHistoryFilterContainer::selection_confirmed_signal, this,
        &GTOTrainerFilterView::on_selection_confirmed_signal);

    m_sessions = new GTOTrainerSessionHistoryView(this);
    // The switch starts on Filters, so the list starts hidden, as do the column titles below.
    m_sessions->hide();
    connect(m_sessions, &GTOTrainerSessionHistoryView::selected_hands_changed_signal, this,
        &GTOTrainerFilterView::selected_hands_changed_signal);
    connect(m_sessions, &GTOTrainerSessionHistoryView::open_session_signal, this,
        &GTOTrainerFilterView::on_open_session_signal);

    for (const char* title : { "Name", "Start", "Duration", "# Hands", "Ranks (Be, C, M, Bl)",
             "\u00d8 Action EV L.", "\u00d8 Hand EV L.", "EV Loss" }) {
        auto* label = new QLabel(QString::fromUtf8(title), this);
        label->setTextFormat(Qt::PlainText);
        label->hide();
        m_titles << label;
    }

    m_trainer_button
        = new CustomButton(Localizable::text("buttonGTOTrainerTitle"), 1.0 / 12.0, 1.0 / 12.0, m_root);
    m_trainer_button->set_border_enabled(true);
    connect(m_trainer_button, &CustomButton::clicked, this, &GTOTrainerFilterView::on_trainer_clicked);

    m_loading_label = new QLabel(this);
    m_loading_label->setTextFormat(Qt::PlainText);
    m_loading_label->setAlignment(Qt::AlignCenter);
    m_loading_label->hide();
    m_unread_label = new QLabel(this);
    m_unread_label->setTextFormat(Qt::PlainText);
    m_unread_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_unread_label->setWordWrap(true);
    m_unread_label->hide();
    // The hands' counts for the charts and the rows' summaries are taken on the loader's thread as well.
    m_loader->set_prepare([prepared = m_prepared](const SharedSessionHistories& sessions) {
        prepare_hand_tallies(sessions);
        auto summaries = get_session_summary_entries(sessions);
        // Locked only after the slow summing, so on_sessions_loaded() waits for no more than a
        // move. Rows that were not picked up yet are replaced by the newer ones.
        std::lock_guard<std::mutex> lock(prepared->mutex);
        prepared->summaries = std::move(summaries);
    });
    // Connected before the first request_load(), so that the start-up read is reported as well.
    connect(m_loader, &SessionLoader::progress_signal, this, &GTOTrainerFilterView::on_load_progress);
    connect(m_loader, &SessionLoader::loaded_signal, this, &GTOTrainerFilterView::on_sessions_loaded);

    // This goes through show_rows(), which uses the loader, the list, both notes and, by way of
    // update_scene(), the button and titles; all of them have to exist by now.
    add_session_entries();
    update_scene();
    // The start-up read of the session files, off the interface thread; the list fills when it is done.
    m_loader->request_load();
}

bool GTOTrainerFilterView::is_loading_sessions() const
{
    return m_loader->is_loading();
}

bool GTOTrainerFilterView::is_releasing_sessions() const
{
    return m_loader->is_releasing();
}

void GTOTrainerFilterView::add_session_entries()
{
    show_rows(get_session_summary_entries());
}

void GTOTrainerFilterView::show_rows(std::vector<SessionSummary> summaries)
{
    // A row stays only while its file is unchanged: a session that gained hands must not keep its old row.
    m_sessions->set_rows(std::move(summaries));
    // Freeing the sessions of removed rows can take long with a large history: not on this thread.
    m_loader->release_on_worker(m_sessions->take_released());
    // Called directly because the page's update_scene() reaches the list only through its
    // geometry, and an unchanged size brings no resize event to place new rows.
    m_sessions->update_scene();
    show_unread_files(SESSION_LOAD_FAILURES().size());
    update_scene();
}

void GTOTrainerFilterView::show_unread_files(std::size_t count)
{
    // The reasons are long and name files: they go to the log, the page only says how many and where.
    const QString log = QString::fromStdString(LOGGER_PATH());
    m_unread_label->setText(count == 1
            ? QStringLiteral("1 session file could not be read; the reason is in %1").arg(log)
            : QStringLiteral("%1 session files could not be read; the reasons are in %2")
                  .arg(count)
                  .arg(log));
    m_unread_label->setToolTip(m_unread_label->text());
    // A count of 0 gets a text as well, but show_notes() shows the note only above 0, so a read
    // without failures clears the last note.
    m_unread_count = count;
    show_notes();
}

// Nothing watches the values used here, so this has to be called after a change of the loading
// state, the unread count or the list's visibility.
void GTOTrainerFilterView::show_notes()
{
    // Under the session list, which both notes are about; the filter face needs the room.
    const bool loading = m_loader->is_loading() && m_sessions->isVisible();
    m_loading_label->setVisible(loading);
    m_unread_label->setVisible(!loading && m_unread_count > 0 && m_sessions->isVisible());
}

void GTOTrainerFilterView::on_load_progress(int done, int total)
{
    // With done 3 and total 12 the text ends in "3 / 12"; a total of 0 leaves the numbers out.
    m_loading_label->setText(total > 0 ? QStringLiteral("Loading sessions\u2026 %1 / %2").arg(done).arg(total)
                                       : QStringLiteral("Loading sessions\u2026"));
    show_notes();
}

void GTOTrainerFilterView::on_sessions_loaded()
{
    // The rows are swapped out under the lock but shown after it, so building cells does not hold
    // up the worker. The swap also empties the slot; if a signal finds nothing in it, the rows are
    // summed up on this thread instead.
    std::optional<std::vector<SessionSummary>> prepared;
    {
        std::lock_guard<std::mutex> lock(m_prepared->mutex);
        prepared.swap(m_prepared->summaries);
    }
    if (prepared)
        show_rows(std::move(*prepared));
    else
        add_session_entries();
    show_notes();
    Q_EMIT sessions_loaded_signal();
}

void GTOTrainerFilterView::update_scene()
{
    const qreal W = width();
    const qreal H = height();
    scene()->setSceneRect(0, 0, W, H);
    m_root->setGeometry(0, 0, W, H);
    // The switch is sized first because its height s is the unit for the vertical positions below.
    m_switch->set_aspect_ration(0.125);
    m_switch->update_geometry();
    const qreal s = m_switch->size().height();

    m_filter->setPos((W - m_filter->width()) / 2, 2.8 * s);
    m_filter->layout_content();

    // With W = 1000, H = 800 and s = 40 the list starts at (100, 140) and is 800 wide and 0.9 *
    // 660 = 594 high, which leaves the 66 pixels from 734 down for the notes. On a page shorter
    // than 3.5 * s the height stays at 0 instead of turning negative.
    m_sessions->setGeometry(int(0.1 * W), int(3.5 * s), int(0.8 * W), std::max(0, int(0.9 * (H - 3.5 * s))));
    m_switch->setPos((W - m_switch->size().width()) / 2, s);

    // Below a width of 140 the division is cut to 0, so the font size is held at 1 pixel or more.
    const QString style = QStringLiteral("color: %1; background: transparent; font-size: %2px;")
                              .arg(COLOR_UI_BLUE_3.name())
                              .arg(std::max(1, int(W / 140)));
    for (int k = 0; k < m_titles.size(); ++k) {
        QLabel* label = m_titles[k];
        set_style(label, style);
        label->setGeometry(int(0.1 * W + TITLE_COLUMNS[k] * (0.8 * W / 30)), int(2.8 * s), int(W / 5),
            std::max(1, int(W / 70)));
    }

    m_trainer_button->update_geometry();
    m_trainer_button->setPos(0.02 * W, s);

    // Both notes go below the session list, over the whole width of the list and the filter, never
    // over a row; the progress of a read takes the place of the last read's note while it runs.
    const int list_bottom = m_sessions->geometry().bottom() + 1;
    const QRect below(int(0.1 * W), list_bottom, int(0.8 * W), std::max(1, int(H) - list_bottom));
    set_style(m_loading_label,
        QStringLiteral("color: %1; background: transparent; font-size: %2px;")
            .arg(COLOR_UI_GRAY_2.name())
            .arg(std::max(1, int(W / 110))));
    m_loading_label->setGeometry(below);
    m_loading_label->raise();
    set_style(m_unread_label,
        QStringLiteral("color: %1; background: transparent; font-size: %2px;")
            .arg(COLOR_UI_RANKING_BLUNDER.name())
            .arg(std::max(1, int(W / 110))));
    m_unread_label->setGeometry(below);
    m_unread_label->raise();
}

void GTOTrainerFilterView::on_filter_selection_changed(const QString& title)
{
    // Hidden for either choice and shown again only for Sessions, since the titles belong to the
    // list's columns.
    for (QLabel* label : m_titles)
        label->hide();
    if (title == FILTERS) {
        m_filter->set_visible(true);
        m_sessions->hide();
    } else if (title == SESSIONS) {
        // Read again on a worker; the list shows what is loaded until the read is done.
        m_loader->request_load();
        for (QLabel* label : m_titles)
            label->show();
        m_filter->set_visible(false);
        m_sessions->show();
    }
    // The read may not have reported progress yet, and the note would otherwise appear without
    // words. A text left by earlier progress stays until the next report.
    if (m_loading_label->text().isEmpty())
        m_loading_label->setText(QStringLiteral("Loading sessions\u2026"));
    show_notes();
}

void GTOTrainerFilterView::on_selection_confirmed_signal(
    const QStringList& situations, const QStringList& boards)
{
    std::vector<std::string> spots;
    spots.reserve(std::size_t(situations.size()));
    for (const QString& text : situations)
        spots.push_back(text.toStdString());
    std::vector<std::string> flops;
    flops.reserve(std::size_t(boards.size()));
    for (const QString& text : boards)
        flops.push_back(text.toStdString());
    // Empty lists are passed on as they are, and the result is sent even if no hand matches, so
    // listeners can drop an earlier selection.
    Q_EMIT selected_hands_changed_signal(get_hands_for_selection(spots, flops));
}

void GTOTrainerFilterView::on_trainer_clicked()
{
    Q_EMIT show_trainer_settings_signal();
}

void GTOTrainerFilterView::on_open_session_signal(const SessionReviewInfo& info)
{
    Q_EMIT open_session_signal(info);
}

void GTOTrainerFilterView::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // If this changes the list's size, the list's own resizeEvent() lays out its rows.
    update_scene();
}

} // namespace tv
