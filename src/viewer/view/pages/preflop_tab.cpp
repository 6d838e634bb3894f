/*
 * Lays out the frames of both viewer pages and runs the preflop page. A path from the controller
 * is read into tables, bets are renamed to raises, the acting seat stores its new range, and one
 * signal carries the result to the matrix and then to the table panel. When a file cannot be read,
 * or a line moves on to postflop, the page returns to the active step by emitting the click of its
 * timeline entry, so the return takes the same path as a user's click.
 */
#include "viewer/view/pages/preflop_tab.h"

#include "foundation/localizable.h"
#include "viewer/model/game_state_preflop.h"
#include "viewer/model/preflop_poker_table_controller.h"
#include "viewer/model/preflop_poker_table_model.h"
#include "viewer/view/matrix/matrix_detail_view.h"
#include "viewer/view/navigation/table_navigation_view.h"
#include "viewer/view/navigation/timeline_entry.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include <charconv>

namespace tv {

namespace {

QFrame* make_frame(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

} // namespace

// Members are built in the order the class declares them, and this list depends on it: the frames
// need the splitter as parent, and the inner layouts need their frames.
ViewerPageLayout::ViewerPageLayout(QWidget* page, int width)
    : m_box(new QHBoxLayout(page))
    , m_splitter(new QSplitter(Qt::Horizontal, page))
    , m_table_frame(make_frame(m_splitter, "table_frame"))
    , m_matrix_frame(make_frame(m_splitter, "matrix_frame"))
    , m_table_layout(new QVBoxLayout(m_table_frame))
    , m_matrix_layout(new QVBoxLayout(m_matrix_frame))
{
    m_box->setContentsMargins(0, 0, 0, 0);
    m_box->addWidget(m_splitter);
    m_splitter->addWidget(m_table_frame);
    m_splitter->addWidget(m_matrix_frame);
    // A width of 900 starts as 400 for the table and 500 for the matrix.
    m_splitter->setSizes({ int(width * 4.0 / 9.0), int(width * 5.0 / 9.0) });
}

void ViewerPageLayout::update_content_margins(int width, int height)
{
    const double w = width;
    const double h = height;
    // A page of 1200 by 600 gets 20 on the matrix's left and on the table's right, and 30 at both
    // sides and 20 at the top of the splitter.
    m_matrix_layout->setContentsMargins(int(w / 60), 0, 0, 0);
    m_table_layout->setContentsMargins(0, 0, int(w / 60), 0);
    m_splitter->setContentsMargins(int(w / 40), int(h / 30), int(w / 40), 0);
}
namespace {

double frequency_of(const std::string& text)
{
    double value = 0;
    // from_chars ignores the locale and stops at the first character that does not fit: "0.5x"
    // counts as 0.5, while "x", " 0.5" and a number out of range count as 0.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

std::string replaced(std::string key, const std::string& from, const std::string& to)
{
    // An empty pattern is found at every position, so the loop below would never end.
    if (from.empty())
        return key;
    // The search goes on behind the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (std::size_t at = key.find(from); at != std::string::npos; at = key.find(from, at + to.size()))
        key.replace(at, from.size(), to);
    return key;
}

// Preflop there are no bets, only raises: "BET 2" reads "RAISE 2".
void bets_as_raises(PreflopMatrixInput& tables)
{
    const std::string bet = Localizable::string("bettingActionBet");
    const std::string raise = Localizable::string("bettingActionRaise");
    for (auto& [combination, actions] : tables.hand_dict) {
        (void)combination;
        // Keys cannot be changed in place, so a new map is filled and moved over the old one. If a
        // renamed key is already there, the later text wins.
        OrderedMap<std::string> renamed;
        for (const auto& [key, text] : actions)
            renamed.insert_or_assign(replaced(key, bet, raise), text);
        actions = std::move(renamed);
    }
    for (auto& [hand_type, actions] : tables.hand_type_dict) {
        (void)hand_type;
        OrderedMap<double> renamed;
        for (const auto& [key, value] : actions)
            renamed.insert_or_assign(replaced(key, bet, raise), value);
        actions = std::move(renamed);
    }
}

} // namespace

CombinationActions to_matrix_hand_dict(const PreflopHandTable& table)
{
    CombinationActions out;
    for (const auto& [combination, actions] : table) {
        OrderedMap<double> values;
        // An action whose text is no number stays in the table with 0 instead of dropping out.
        for (const auto& [action, text] : actions)
            values.insert_or_assign(action, frequency_of(text));
        out.insert_or_assign(combination.view(), std::move(values));
    }
    return out;
}

PreflopTab::PreflopTab(int left, int top, int width, int height, QWidget* parent)
    : QWidget(parent)
    , m_model(new PreflopPokerTableModel(this))
    , m_controller(new PreflopPokerTableController(m_model, this))
    , m_layout(this, width)
{
    (void)left;
    (void)top;
    (void)height;
    setObjectName(QStringLiteral("preflop_page"));

    m_matrix_view
        = new MatrixDetailView(m_layout.matrix_frame(), m_model, m_controller, TableType::PREFLOP_T);
    m_layout.matrix_layout()->addWidget(m_matrix_view);
    m_matrix_view->populate_scene();

    // Its scene is made when the page is first shown or used.
    m_table_view
        = new TableNavigationView(m_layout.table_frame(), m_model, m_controller, TableType::PREFLOP_T);
    m_layout.table_layout()->addWidget(m_table_view);

    // The matrix first, then the table.
    connect(this, &PreflopTab::preflop_file_opened_signal, m_matrix_view,
        &MatrixDetailView::present_preflop_situation);
    connect(this, &PreflopTab::preflop_file_opened_signal, m_table_view,
        &TableNavigationView::present_preflop_situation);
    // Connected after the views are made, because both slots can reach into m_table_view.
    connect(m_controller, &PreflopPokerTableController::present_strategy_signal, this,
        &PreflopTab::open_preflop_file_slot);
    connect(m_controller, &PreflopPokerTableController::switch_to_postflop_signal, this,
        &PreflopTab::on_postflop_switch_signal);

    update_content_margins();
}

// The views hold the model and controller; they go first.
PreflopTab::~PreflopTab()
{
    // Deleting the views here also takes them out of their frames, so Qt's cleanup of child
    // widgets does not delete them a second time.
    delete m_table_view;
    delete m_matrix_view;
}

void PreflopTab::update_content_margins()
{
    m_layout.update_content_margins(width(), height());
}

void PreflopTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update_content_margins();
}

void PreflopTab::open_preflop_file_slot(const QString& path, bool)
{
    PreflopFileResult file = convert_file_to_matrix_input(path.toStdString());
    if (!file.ok()) {
        // The reader has logged it; the panels keep what they show.
        reactivate_currently_active_game_state();
        return;
    }
    PreflopMatrixInput& tables = *file.matrix;
    // Renaming comes before the tables are stored or sent, so the seat's range and both panels use
    // the same action names.
    bets_as_raises(tables);

    // Stays without a value when there is no active seat, the seat has no latest action or it has
    // no prior range.
    std::optional<CombinationValues> weights;
    if (PlayerTH* seat = m_model->game_state().get_current_active_player()) {
        seat->set_future_range(tables.hand_dict);
        const std::string& latest = seat->latest_action();
        if (!latest.empty() && seat->prior_range()) {
            CombinationValues values;
            for (const auto& [combination, actions] : *seat->prior_range()) {
                const std::string* text = actions.get(latest);
                // The weight is how often the combination took the seat's latest action: a text of
                // "0.25" gives 0.25, and a combination without that action gets 0.
                values.insert_or_assign(combination.view(), text ? frequency_of(*text) : 0.0);
            }
            weights = std::move(values);
        }
    }
    // The hand type table is moved out here, so tables must not be read after this statement.
    Q_EMIT preflop_file_opened_signal(HandDict(to_matrix_hand_dict(tables.hand_dict)),
        HandTypeDict(std::move(tables.hand_type_dict)), weights, QString());
}

void PreflopTab::reactivate_currently_active_game_state()
{
    const std::optional<int> active = m_model->active_game_state_index();
    // With no active state, or with state 0, nothing is clicked.
    if (!active || *active == 0)
        return;
    for (TimelineEntry* entry : m_table_view->get_previous_action_entries()) {
        if (entry->index() == *active) {
            Q_EMIT entry->clicked_signal();
            // The click rebuilds the timeline and may delete the entries in this list, so the loop
            // must not go on.
            return;
        }
    }
}

void PreflopTab::on_postflop_switch_signal(
    const QString& situation, const QString& stack, const QString& action)
{
    // The final call or check already changed the live state; put back the step on display.
    reactivate_currently_active_game_state();
    Q_EMIT postflop_switch_signal(situation, stack, action);
}

} // namespace tv
