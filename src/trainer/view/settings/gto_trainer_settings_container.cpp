/*
 * Builds the trainer's settings page and turns what is picked there into a TrainerSettings for a
 * new session. A click in a filter box or a spin box lands in on_selection_changed, which rereads
 * all the filter controls into m_selection, derives the matching situations and flops, and hands
 * the flops to the grid. The grid answers with its selected boards, which become m_flop_list. The
 * Start button checks the session name and both lists before it emits the settings. Sizes follow
 * the scene: a changed scene rectangle leads to update_geometry, and place_children sets the
 * children from the top down, each relative to one already placed.
 */
#include "trainer/view/settings/gto_trainer_settings_container.h"

#include "foundation/localizable.h"
#include "foundation/logger.h"
#include "foundation/palette.h"
#include "sources/error_handler.h"
#include "sources/preflop_files.h"
#include "trainer/model/session_files.h"
#include "trainer/view/settings/graphics_table_view.h"
#include "trainer/view/settings/gto_trainer_spin_label.h"
#include "trainer/view/settings/gto_trainer_switch_button.h"
#include "trainer/view/settings/settings_container.h"
#include "widgets/custom_button.h"
#include "widgets/line_edit.h"
#include "widgets/text_edit.h"

#include <QElapsedTimer>
#include <QFont>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPainter>

#include <algorithm>
#include <set>

namespace tv {

namespace {

const QString ALL = QStringLiteral("All");
// The headlines double as keys: box(), selected() and the filters find a control's selection by
// this text, so a control's headline and its constant must stay the same.
const QString SITUATION = QStringLiteral("Situation");
const QString FROM = QStringLiteral("Eff. BB (from)");
const QString TO = QStringLiteral("Eff. BB (to)");
const QString ACTIONS = QStringLiteral("Actions");
const QString SPECIFICS = QStringLiteral("Specifics");
const QString SUITS = QStringLiteral("Suits");
const QString RANKS = QStringLiteral("Ranks");
const QString CARDS = QStringLiteral("Cards");
const QString CONNECTEDNESS = QStringLiteral("Connectedness");
const QString DEFAULT_SESSION = QStringLiteral("Session-Default");
constexpr qreal BOX_WIDTH_FACTOR = 1.0 / 12.0;
// Height as a share of width: a panel 1790 wide is 1000 high.
constexpr qreal HEIGHT_PER_WIDTH = 1 / 1.79;

// Both ends are included and one-digit numbers get a leading zero: 8 to 11 gives 08, 09, 10, 11.
// The padding matters because stacks are compared as text. The list is empty if from is above to.
QStringList stack_entries(int from, int to)
{
    QStringList entries;
    for (int value = from; value <= to; ++value)
        entries << QString::number(value).rightJustified(2, QLatin1Char('0'));
    return entries;
}

// Built on the first call and kept, so the reference stays valid. It also serves as the test for
// whether a text is a stack at all.
const QStringList& all_stacks()
{
    static const QStringList stacks = stack_entries(1, 36);
    return stacks;
}

// The fields of one situation text. For "HU_20_Open-3" they are HU, 20, Open-3 and the size 3; the
// action keeps its size suffix, and size is unset for an action without one.
struct SituationParts {
    QString situation;
    QString stack;
    QString action;
    std::optional<QString> size;
};

// Missing fields come out as empty strings, since value() tolerates an index past the end. A size
// is taken only when the action has exactly one hyphen.
SituationParts split_parts(const QString& text)
{
    const QStringList fields = text.split(QLatin1Char('_'));
    SituationParts parts;
    parts.situation = fields.value(0);
    parts.stack = fields.value(1);
    parts.action = fields.value(2);
    const QStringList action = parts.action.split(QLatin1Char('-'));
    if (action.size() == 2)
        parts.size = action.at(1);
    return parts;
}

// Gives the keys in the container's own order, which becomes the order of the labels in a box.
template <typename Map> QStringList keys_of(const Map& map)
{
    QStringList keys;
    for (const auto& item : map)
        keys << QString::fromStdString(item.first);
    return keys;
}

} // namespace

// Narrows the situations by one word, or by a range of stacks if second is given. What the word
// means is found by trying the known positions, then the stacks, then the actions; anything else
// is taken for a bet size. Matches are by contained text.
QStringList get_situations_for_filter(
    const QStringList& situations, const QString& first, const std::optional<QString>& second)
{
    // Tested before the range, so "All" returns the whole list whatever second holds.
    if (first == ALL)
        return situations;
    QStringList result;
    // Both ends must be known stacks; an empty or unknown one gives an empty list. This also makes
    // the conversions to int below dependable.
    if (second) {
        if (!all_stacks().contains(first) || !all_stacks().contains(*second))
            return result;
        const int a = first.toInt();
        const int b = second->toInt();
        // The ends may come in either order: 20 and 18 select 18, 19 and 20. The result is grouped
        // by stack, lowest first, not in the order of the input.
        for (const QString& stack : stack_entries(std::min(a, b), std::max(a, b)))
            for (const QString& text : situations)
                if (split_parts(text).stack.contains(stack))
                    result << text;
        return result;
    }
    // Spelled as in the situation texts, not as on the Actions box; filter_situations translates
    // the labels before it calls this.
    static const QStringList keys = { "HU", "BBvsSB", "BTNvsSB", "BTNvsBB" };
    static const QStringList actions = { "Limp", "Open", "Iso", "3bet" };
    for (const QString& text : situations) {
        const SituationParts parts = split_parts(text);
        if (keys.contains(first)) {
            if (parts.situation.contains(first))
                result << text;
        } else if (all_stacks().contains(first)) {
            if (parts.stack.contains(first))
                result << text;
        } else if (actions.contains(first)) {
            if (parts.action.contains(first))
                result << text;
        } else if (parts.size && parts.size->contains(first)) {
            result << text;
        }
    }
    return result;
}

// Keeps the situations whose size contains one of the given texts, grouped in the order of sizes.
// Situations without a size drop out.
QStringList get_situations_for_filter(const QStringList& situations, const QStringList& sizes)
{
    QStringList result;
    for (const QString& size : sizes)
        for (const QString& text : situations) {
            const SituationParts parts = split_parts(text);
            if (parts.size && parts.size->contains(size))
                result << text;
        }
    return result;
}

// Flattens the nested catalogue into texts of the form position, stack and action joined by
// underscores, the form split_parts takes apart again.
QStringList all_catalogue_situations()
{
    QStringList result;
    for (const auto& [key, stacks] : MONKER_SOLUTIONS_DICT)
        for (const auto& [stack, actions] : stacks)
            for (const std::string& action : actions)
                result << QString::fromStdString(key + "_" + stack + "_" + action);
    return result;
}

// Makes the controls in an order that matters: the tree before the boxes labelled from it, and
// m_selection after the boxes it mirrors. Each filter control is connected only after it is
// filled, so filling it cannot run on_selection_changed while other controls are still missing.
GTOTrainerSettingsContainer::GTOTrainerSettingsContainer(qreal relative_width_factor, QWidget* grid_parent)
    : QCustomGraphicsWidget(1.0, nullptr)
    , m_relative_width_factor(relative_width_factor)
    , m_grid_parent(grid_parent)
{
    m_aspect_ration = HEIGHT_PER_WIDTH;
    QElapsedTimer clock;
    clock.start();
    // The labels of the Suits, Ranks and Cards boxes are keys of this tree, and filter_flops later
    // looks the chosen labels up in it.
    m_tree = create_board_texture_dict();
    m_all_situations = all_catalogue_situations();
    set_fill_color(COLOR_WHITE);

    m_headline = new QGraphicsTextItem(QStringLiteral("GTO Trainer Settings"), this);

    m_session_field = new TextEdit(DEFAULT_SESSION, 0.05, 0.25, {}, this);
    m_session_field->set_text_height_factor(0.5);
    m_session_field->set_unallowed_chars({ "/", "\\", ",", ":", ".", "<", ">", "\"", "|", "?", "*" });
    // Blanks and any script are welcome; what the writer refuses is taken back in on_session_name_edited.
    m_session_field->set_allow_space_bar(true);
    m_session_field->editor()->set_allow_all_characters(true);
    // This limit counts characters while the name's own limit counts bytes. A name in a script
    // with several bytes per character can fit here and still be refused by
    // is_allowed_session_name.
    m_session_field->set_max_char_count(int(MAX_SESSION_NAME_BYTES));
    connect(m_session_field->editor(), &LineEdit::user_input_changed_signal, this,
        &GTOTrainerSettingsContainer::on_session_name_edited);
    m_session_label = make_label(QStringLiteral("Session name:"));

    m_pre_post = new GTOTrainerSwitchButton(0.25, this);
    m_pre_post->add_switch_button(QStringLiteral("PREFLOP"), false);
    m_pre_post->add_switch_button(QStringLiteral("POSTFLOP"), true);
    connect(m_pre_post, &GTOTrainerSwitchButton::selection_changed_signal, this,
        &GTOTrainerSettingsContainer::on_pre_post_selection_changed);

    m_hero = new GTOTrainerSwitchButton(0.25, this);
    // The button titles come from text_of, and on_position_selection_changed turns a clicked title
    // back into a position, so the two conversions must agree. The stop buttons below work the
    // same way.
    for (const HeroPosition position : { HeroPosition::ANY, HeroPosition::IP, HeroPosition::OOP })
        m_hero->add_switch_button(QString::fromLatin1(text_of(position)), position == m_hero_selection);
    m_hero_label = make_label(QStringLiteral("Hero Position:"));
    connect(m_hero, &GTOTrainerSwitchButton::selection_changed_signal, this,
        &GTOTrainerSettingsContainer::on_position_selection_changed);

    m_stop = new GTOTrainerSwitchButton(0.25, this);
    for (const StopMode mode : { StopMode::FIRST_ACTION, StopMode::STREET_END, StopMode::HAND_END })
        m_stop->add_switch_button(QString::fromLatin1(text_of(mode)), mode == m_stop_selection);
    m_stop->set_label_height_factor(0.4);
    m_stop_label = make_label(QStringLiteral("Stop Hand After"));
    connect(m_stop, &GTOTrainerSwitchButton::selection_changed_signal, this,
        &GTOTrainerSettingsContainer::on_stop_hand_after_selection_changed);

    m_threshold_field = new TextEdit(QStringLiteral("10"), 0.05, 1.0 / 14.0, {}, this);
    m_threshold_field->set_text_height_factor(0.5);
    // Digits only and at most two of them bound the input to 0 to 99;
    // on_mixing_threshold_confirmed refuses the zero.
    m_threshold_field->set_allowed_chars({ "0", "1", "2", "3", "4", "5", "6", "7", "8", "9" });
    m_threshold_field->set_max_char_count(2);
    m_threshold_field->set_allow_space_bar(false);
    m_threshold_field->set_confirm_on_return(true);
    // Field and member must agree from the start, because a refused input is replaced by the
    // member's text.
    m_threshold_field->set_text(m_mixing_threshold);
    m_threshold_label = make_label(QStringLiteral("Mixing Threshold (%)"));
    // Both Return and leaving the field take the value over. The slot may run twice for one input:
    // the second run with the same text changes nothing.
    connect(m_threshold_field, &TextEdit::confirmed_input_signal, this,
        &GTOTrainerSettingsContainer::on_mixing_threshold_confirmed);
    connect(m_threshold_field, &TextEdit::stopped_editing_signal, this,
        &GTOTrainerSettingsContainer::on_mixing_threshold_confirmed);

    // The order in which boxes are made is the order of m_boxes, and so of the entries in
    // m_selection.
    const auto make_box = [this](const QString& headline, const QStringList& labels, qreal column_factor) {
        auto* box = new SettingsContainer(BOX_WIDTH_FACTOR, this);
        box->set_headline(headline);
        box->add_settings(labels);
        box->set_layout(5);
        box->set_column_width_factor(column_factor);
        connect(box, &SettingsContainer::selection_changed_signal, this,
            &GTOTrainerSettingsContainer::on_selection_changed);
        m_boxes.push_back(box);
    };
    const auto make_spin = [this](const QString& headline) {
        auto* spin = new GTOTrainerSpinLabel(BOX_WIDTH_FACTOR, this);
        spin->set_headline(headline);
        spin->set_spin_entries(all_stacks());
        spin->set_selected_entry(QStringLiteral("01"));
        connect(spin, &GTOTrainerSpinLabel::selection_changed_signal, this,
            &GTOTrainerSettingsContainer::on_selection_changed);
        m_boxes.push_back(spin);
        return spin;
    };
    make_box(SITUATION, { "All", "HU", "BBvsSB", "BTNvsSB", "BTNvsBB" }, 0.9);
    m_from = make_spin(FROM);
    m_to = make_spin(TO);
    // "Raised" and "3Bet" are display labels; the situation texts say "Open" and "3bet", and
    // filter_situations maps one to the other.
    make_box(ACTIONS, { "All", "Limp", "Raised", "Iso", "3Bet" }, 0.9);
    // Starts without labels. filter_situations fills it with the sizes on offer once a single
    // action that has sizes is chosen.
    make_box(SPECIFICS, {}, 0.7);
    make_box(SUITS, keys_of(m_tree), 0.9);
    // The labels are read from the first suit class, and those for the cards from its first rank
    // class. A label that another branch lacks does no harm, as filter_flops skips keys it cannot
    // find.
    make_box(RANKS, keys_of(m_tree.front().second), 0.9);
    make_box(CARDS, keys_of(m_tree.front().second.front().second), 0.7);
    make_box(CONNECTEDNESS, { "All", "Connected", "1 Gap", "2 Gap", "Unconnected" }, 1.1);
    // One empty entry per control, so a filter nobody has touched counts as not chosen. The two
    // spin boxes are singled out first because the cast holds only for the remaining controls.
    for (QCustomGraphicsWidget* control : m_boxes) {
        const QString headline = control == m_from ? FROM
            : control == m_to                      ? TO
                                                   : static_cast<SettingsContainer*>(control)->headline();
        m_selection.emplace_back(headline, QStringList());
    }

    m_boards_headline = new QGraphicsTextItem(QStringLiteral("Selected Boards (0)"), this);
    // The grid is a widget and not a graphics item, so it belongs to grid_parent and
    // place_children has to position it in that widget's coordinates.
    m_grid = new GraphicsTableView(grid_parent);
    m_grid->set_columns(8);
    connect(m_grid, &GraphicsTableView::selection_changed_signal, this,
        &GTOTrainerSettingsContainer::on_board_selection_changed);
    connect(
        m_grid, &GraphicsTableView::is_ready_signal, this, &GTOTrainerSettingsContainer::on_scene_is_ready);

    m_history = new CustomButton(Localizable::text("buttonHistoryTitle"), 0.05, 0.125, this);
    m_history->set_border_enabled(true);
    connect(m_history, &CustomButton::clicked, this, &GTOTrainerSettingsContainer::on_history_clicked);
    m_start = new CustomButton(Localizable::text("buttonStartTitle"), 0.05, 0.125, this);
    // Stays disabled until update_start_enabled finds a selection in each required filter and at
    // least one board.
    m_start->set_disabled(true);
    connect(m_start, &CustomButton::clicked, this, &GTOTrainerSettingsContainer::on_start_clicked);

    cprint("Setup GTO trainer took:", clock.elapsed() / 1000.0);
}

// Finds a box by its headline. The spin boxes fail the cast, so FROM, TO and unknown headlines
// give null; callers use the result unchecked and must pass the headline of a box made in the
// constructor.
SettingsContainer* GTOTrainerSettingsContainer::box(const QString& headline) const
{
    for (QCustomGraphicsWidget* control : m_boxes)
        if (auto* box = qobject_cast<SettingsContainer*>(control); box && box->headline() == headline)
            return box;
    return nullptr;
}

QGraphicsTextItem* GTOTrainerSettingsContainer::make_label(const QString& text)
{
    return new QGraphicsTextItem(text, this);
}

// Returns a reference into m_selection, which on_selection_changed replaces as a whole; copy the
// list if it has to outlive that. An unknown headline gives a shared empty list.
const QStringList& GTOTrainerSettingsContainer::selected(const QString& headline) const
{
    static const QStringList none;
    for (const auto& [key, value] : m_selection)
        if (key == headline)
            return value;
    return none;
}

// The panel takes its size from the scene, so it follows the scene's rectangle from the moment it
// joins, and applies the current one at once rather than waiting for a change. The unique
// connection keeps a return to the same scene from connecting twice.
QVariant GTOTrainerSettingsContainer::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSceneHasChanged && scene()) {
        connect(scene(), &QGraphicsScene::sceneRectChanged, this,
            &GTOTrainerSettingsContainer::on_scene_rect_changed, Qt::UniqueConnection);
        on_scene_rect_changed(scene()->sceneRect());
    }
    return QCustomGraphicsWidget::itemChange(change, value);
}

// The rectangle is not used here because size_from_parent reads it from the scene.
void GTOTrainerSettingsContainer::on_scene_rect_changed(const QRectF&)
{
    update_geometry();
}

// Width is a share of the scene's width and height follows from it: a scene 1790 wide with a
// factor of 0.5 gives 895 by 500. Without a scene there is no size to offer.
std::optional<QSizeF> GTOTrainerSettingsContainer::size_from_parent() const
{
    if (!scene())
        return std::nullopt;
    const qreal w = scene()->sceneRect().width() * m_relative_width_factor;
    return QSizeF(w, w * m_aspect_ration);
}

// Puts the label left of its control, ending one twentieth of the panel height before it. With the
// control at x 180, a panel 500 high and a label 100 wide, the label starts at 55. It is centred
// on centre_y if given, otherwise on the control's middle.
void GTOTrainerSettingsContainer::place_label(QGraphicsTextItem* label, const QGraphicsWidget* control,
    qreal font_height, std::optional<qreal> centre_y)
{
    // The font comes first, since the bounding box measured next depends on it.
    apply_font(label, readable_pixel_size(font_height), QFont::Bold, {}, COLOR_UI_GRAY_4);
    const QRectF box = label->boundingRect();
    const qreal cy = centre_y ? *centre_y : control->pos().y() + control->size().height() / 2;
    label->setPos(control->pos().x() - 0.05 * height() - box.width(), cy - box.height() / 2);
}

// Runs from top to bottom, and most positions build on a control placed earlier, so the order of
// the steps has to stay. Labels follow their controls, and the boards headline and the grid follow
// the filter boxes.
void GTOTrainerSettingsContainer::place_children()
{
    const qreal W = width();
    const qreal H = height();
    // Without an area there is nothing to lay out, and the font sizes below would be zero or
    // negative.
    if (W <= 0 || H <= 0)
        return;
    apply_font(m_headline, readable_pixel_size(H / 20), QFont::Bold, {}, COLOR_UI_BLUE_3);
    const QRectF head = m_headline->boundingRect();
    m_headline->setPos((W - head.width()) / 2, 0.7 * head.height());

    m_session_field->setPos(0.18 * W, m_headline->pos().y() + 1.5 * head.height());
    const qreal field_w = m_session_field->size().width();
    // The switch buttons take the proportions of the session field so that the rows match; 0.25
    // stands in while the field has no width to divide by.
    const qreal aspect = field_w > 0 ? m_session_field->size().height() / field_w : 0.25;
    for (GTOTrainerSwitchButton* segmented : { m_pre_post, m_hero, m_stop }) {
        segmented->set_aspect_ration(aspect);
        segmented->update_geometry();
    }
    m_pre_post->setPos(
        m_session_field->pos().x(), m_session_field->pos().y() + 1.5 * m_session_field->size().height());
    m_hero->setPos(0.18 * W, m_pre_post->pos().y() + 1.5 * m_pre_post->size().height());
    m_stop->setPos(0.65 * W, m_pre_post->pos().y());
    m_threshold_field->setPos(0.65 * W, m_hero->pos().y());
    const qreal label_font = H / 40;
    place_label(m_session_label, m_session_field, label_font);
    place_label(m_hero_label, m_hero, label_font);
    place_label(m_stop_label, m_stop, label_font);
    // Centred on the hero label rather than on its own field, so both labels in this row share one
    // line. The hero label must be placed before this.
    place_label(m_threshold_label, m_threshold_field, label_font,
        m_hero_label->pos().y() + m_hero_label->boundingRect().height() / 2);

    const qreal top = m_hero->pos().y() + 2.5 * m_hero->size().height();
    // Must come before the boards headline, which takes its x from the Suits box.
    place_filter_boxes(top, 0.42 * H);
    const qreal sh = box(SITUATION)->size().height();
    QGraphicsWidget* suits = box(SUITS);

    apply_font(m_boards_headline, readable_pixel_size(sh / 10), QFont::DemiBold, {}, COLOR_UI_BLUE_3);
    m_boards_headline->setPos(suits->pos().x(), top + suits->size().height() + 0.2 * suits->size().width());
    const qreal bw = m_history->size().width();
    const qreal bh = m_history->size().height();
    // Centres the pair of buttons: two widths plus a gap of 0.2 make 2.2. With a panel 1000 wide
    // and buttons of 100, they start at 390 and 510 and leave 390 free on the right.
    m_history->setPos((W - 2.2 * bw) / 2, H - 2 * bh);
    m_start->setPos(m_history->pos().x() + 1.2 * bw, H - 2 * bh);

    // The panel's own position is added because the headline's position is relative to the panel,
    // while the grid lies in its parent widget.
    const QPointF grid_pos
        = pos() + m_boards_headline->pos() + QPointF(0, 1.5 * m_boards_headline->boundingRect().height());
    // At small windows the boxes above grow for their texts: the grid, a widget over the page, ends
    // above the buttons instead of covering them.
    const qreal grid_height
        = std::max(0.0, std::min(H / 5, m_history->pos().y() - 0.02 * H - (grid_pos.y() - pos().y())));
    // With H 1000 and buttons 60 high, the buttons start at 880 and the grid may reach 860. If it
    // begins at 700 in the panel it gets 160, not the usual 200.
    m_grid->setGeometry(QRectF(grid_pos, QSizeF(0.6 * W, grid_height)).toRect());
    update();
}

// Places the row of filter boxes up to three times: with full gaps, with shortened gaps if it is
// too wide, and finally shifted left. Each pass recomputes all positions from the left edge, so
// nothing of the earlier pass remains.
void GTOTrainerSettingsContainer::place_filter_boxes(qreal top, qreal divider_height)
{
    SettingsContainer* situation = box(SITUATION);
    SettingsContainer* actions = box(ACTIONS);
    SettingsContainer* suits = box(SUITS);
    SettingsContainer* ranks = box(RANKS);
    SettingsContainer* cards = box(CARDS);
    SettingsContainer* connectedness = box(CONNECTEDNESS);
    // The gaps are shares of the widths the boxes are given; a box grown for its texts only moves the
    // boxes after it by what it grew.
    const auto right_of = [](const SettingsContainer* left, qreal gap_share) {
        return left->pos().x() + left->size().width() + gap_share * left->nominal_width();
    };
    m_from->set_label_height(situation->nominal_size().height() / 10);
    m_to->set_label_height(situation->nominal_size().height() / 10);
    // The row from its left edge; the gaps right of the divider, as shares of the given widths, all
    // shortened alike by the factor.
    const auto place_row = [&](qreal left, qreal factor) {
        situation->setPos(left, top);
        const qreal sh = situation->size().height();
        m_from->setPos(right_of(situation, 0.2), top);
        // Aligned with the bottom of the Situation box, which leaves the From spin box at the top
        // of the same column.
        m_to->setPos(m_from->pos().x(), top + sh - m_to->size().height());
        // A headline wider than its spin box keeps the next box off it.
        actions->setPos(m_from->pos().x() + std::max(m_from->occupied_width(), m_to->occupied_width())
                + 0.2 * m_from->size().width(),
            top);
        box(SPECIFICS)->setPos(left, top + sh + 0.2 * situation->nominal_width());
        suits->setPos(right_of(actions, factor * 1.0), top);
        ranks->setPos(right_of(suits, factor * 0.2), top);
        cards->setPos(right_of(ranks, factor * 0.2), top);
        // This gap is measured by the Ranks box, not by the Cards box beside it. The sum of the
        // gaps further down relies on that when it counts 0.4 of the Ranks width.
        connectedness->setPos(
            cards->pos().x() + cards->size().width() + factor * 0.2 * ranks->nominal_width(), top);
        // Half of the gap between Actions and Suits, so the divider stays in its middle when the
        // gaps shrink.
        m_divider = QRectF(right_of(actions, factor * 0.5), top, width() / 300, divider_height);
    };
    // How far the last box reaches past 98 percent of the panel's width; zero or less means that
    // the row fits.
    const auto overflow
        = [&] { return connectedness->pos().x() + connectedness->size().width() - 0.98 * width(); };
    const qreal margin = 0.05 * width();
    qreal factor = 1.0;
    place_row(margin, factor);
    // Boxes grown for their texts may push the last one out of the panel: the gaps give up what they
    // can, down to a quarter.
    const qreal gaps = actions->nominal_width() + 0.2 * suits->nominal_width() + 0.4 * ranks->nominal_width();
    // With gaps of 200 in all, an overflow of 30 gives the factor 0.85, which wins back just those
    // 30. An overflow of 180 would need 0.1; the floor of 0.25 wins back 150 and leaves 30 for the
    // shift below.
    if (overflow() > 0 && gaps > 0) {
        factor = std::max(0.25, 1.0 - overflow() / gaps);
        place_row(margin, factor);
    }
    // Still too wide (the Cards box lists the paired classes too): the row moves into its left margin.
    if (const qreal rest = overflow(); rest > 0)
        place_row(std::max(0.01 * width(), margin - rest), factor);
}

void GTOTrainerSettingsContainer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // The corners scale with the widget that holds the grid when there is one, otherwise with the
    // panel: a width of 1200 gives a radius of 10.
    const qreal radius = (m_grid_parent ? m_grid_parent->width() : width()) / 120.0;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(COLOR_WHITE);
    painter->drawRoundedRect(QRectF(0, 0, width(), height()), radius, radius);
    painter->setBrush(COLOR_UI_GRAY_0);
    // The radius is half the divider's width of width / 300, which rounds its ends fully.
    painter->drawRoundedRect(m_divider, width() / 600, width() / 600);
}

// Narrows the catalogue by position, stack range, action and size in turn. It is more than a
// query: it also refills the Specifics box when the other filters have changed, and then asks its
// caller, through m_switch_on_all_sizes, to select "All" there.
QStringList GTOTrainerSettingsContainer::filter_situations(const SelectionMap& map)
{
    const auto value = [&map](const QString& headline) {
        for (const auto& [key, selection] : map)
            if (key == headline)
                return selection;
        return QStringList();
    };
    const QStringList situation = value(SITUATION);
    const QStringList chosen_actions = value(ACTIONS);
    const QString lower = value(FROM).value(0);
    const QString upper = value(TO).value(0);
    SettingsContainer* specifics = box(SPECIFICS);

    if (chosen_actions.isEmpty()) {
        specifics->add_settings({});
        // Remembering the empty choice makes the next action count as a change, even if it is the
        // one chosen before; otherwise the emptied Specifics box would not be filled again.
        m_remembered_actions = chosen_actions;
    }
    if (situation.isEmpty() || chosen_actions.isEmpty())
        return {};

    QStringList list;
    if (situation.contains(ALL))
        list = m_all_situations;
    else
        for (const QString& key : situation)
            list << get_situations_for_filter(m_all_situations, key);
    list = get_situations_for_filter(list, lower, upper);
    if (!chosen_actions.contains(ALL)) {
        QStringList by_action;
        // Labels are translated to the words in the situation texts: "Raised" looks for "Open".
        // The result is grouped by action in the order chosen.
        for (const QString& action : chosen_actions) {
            const QString word = action == "Raised" ? QStringLiteral("Open")
                : action == "3Bet"                  ? QStringLiteral("3bet")
                                                    : action;
            by_action << get_situations_for_filter(list, word);
        }
        list = by_action;
    }
    // The labels are rebuilt only when a filter they depend on has changed. A click in the
    // Specifics box itself changes none of these and so keeps its labels and selection.
    if (m_remembered_actions != chosen_actions || m_remembered_situation != situation
        || m_remembered_lower != lower || m_remembered_upper != upper) {
        m_remembered_actions = chosen_actions;
        m_remembered_situation = situation;
        m_remembered_lower = lower;
        m_remembered_upper = upper;
        static const QStringList sized = { "Raised", "Iso", "3Bet" };
        // Sizes are offered only for a single action, and only for one of the three in sized.
        if (chosen_actions.size() == 1 && sized.contains(chosen_actions.front())) {
            // The set drops repeated sizes and sorts them as text, so 10 stands before 2.
            std::set<QString> sizes;
            for (const QString& text : list)
                if (const auto parts = split_parts(text); parts.size)
                    sizes.insert(*parts.size);
            QStringList labels { ALL };
            for (const QString& size : sizes)
                labels << size;
            specifics->add_settings(labels);
            m_switch_on_all_sizes = true;
        } else {
            specifics->add_settings({});
        }
        specifics->set_column_width_factor(0.7);
        specifics->update_geometry();
    }
    const QStringList sizes = value(SPECIFICS);
    // No size chosen counts like "All" here, as an action such as Limp has no sizes to choose
    // from.
    if (!sizes.isEmpty() && !sizes.contains(ALL))
        list = get_situations_for_filter(list, sizes);
    return list;
}

// Walks the tree from suits through ranks to cards, gathers the flops of the branches reached, and
// splits them by connectedness at the end. Combinations the tree does not have are skipped. It
// changes no control, unlike filter_situations.
QStringList GTOTrainerSettingsContainer::filter_flops(const SelectionMap& map) const
{
    const auto value = [&map](const QString& headline) {
        for (const auto& [key, selection] : map)
            if (key == headline)
                return selection;
        return QStringList();
    };
    const QStringList suits = value(SUITS);
    const QStringList ranks = value(RANKS);
    const QStringList cards = value(CARDS);
    const QStringList connections = value(CONNECTEDNESS);
    // Each of the four boxes needs a choice; one empty box means no flops at all.
    if (suits.isEmpty() || ranks.isEmpty() || cards.isEmpty() || connections.isEmpty())
        return {};

    std::vector<const RankClasses*> suit_nodes;
    // "All" is a branch of its own in the tree. Following it alone, on this level and the next
    // two, keeps flops from being added again through the single classes.
    for (const QString& suit : suits.contains(ALL) ? QStringList { ALL } : suits)
        if (const RankClasses* node = m_tree.get(suit.toStdString()))
            suit_nodes.push_back(node);
    std::vector<const CardClasses*> rank_nodes;
    for (const RankClasses* node : suit_nodes)
        for (const QString& rank : ranks.contains(ALL) ? QStringList { ALL } : ranks)
            if (const CardClasses* child = node->get(rank.toStdString()))
                rank_nodes.push_back(child);
    FlopList joined;
    for (const CardClasses* node : rank_nodes)
        for (const QString& card : cards.contains(ALL) ? QStringList { ALL } : cards)
            if (const FlopClass* leaf = node->get(card.toStdString()))
                if (const FlopList* flops = leaf->get("All"))
                    joined.insert(joined.end(), flops->begin(), flops->end());

    QStringList result;
    const auto append = [&result](const FlopList& flops) {
        for (const std::string& flop : flops)
            result << QString::fromStdString(flop);
    };
    // The joined list is already the answer, so the split is spared.
    if (connections.contains(ALL)) {
        append(joined);
        return result;
    }
    ConnectednessClasses classes;
    // The tree groups connectedness within each single branch; splitting the joined list does it
    // once for all the chosen branches.
    split_into_connections(classes, joined);
    for (const QString& label : connections)
        if (const FlopClass* leaf = classes.get(label.toStdString()))
            if (const FlopList* flops = leaf->get("All"))
                append(*flops);
    return result;
}

// The slot behind all filter controls. It adjusts the stack ranges, reads the controls, derives
// the situations, refreshes the card labels, sends the flops to the grid, and only then lays out
// the page and updates the Start button, which depends on the results of the steps before.
void GTOTrainerSettingsContainer::on_selection_changed(const QString& headline, const QStringList& selection)
{
    if (headline == SITUATION) {
        // Heads-up and "All" offer stacks 01 to 36, the other positions 01 to 25. The upper stack
        // jumps to the last entry, so BBvsSB alone sets it to 25.
        const bool wide = selection.contains("HU") || selection.contains(ALL);
        const QStringList entries = wide ? all_stacks() : stack_entries(1, 25);
        m_from->set_spin_entries(entries);
        m_to->set_spin_entries(entries);
        m_to->set_selected_entry(entries.back());
    }
    if (headline == FROM && !selection.isEmpty()) {
        const int lower = selection.front().toInt();
        // Keeps the upper stack from being set below the lower one: a lower stack of 12 makes the
        // list start at 12. The clamp guarantees at least one entry.
        m_to->set_spin_entries(stack_entries(std::clamp(lower, 1, 36), 36));
    }

    // All controls are read anew instead of only the one that signalled, because the steps above
    // may have changed the spin boxes as well.
    SelectionMap map;
    for (QCustomGraphicsWidget* control : m_boxes) {
        if (auto* spin = qobject_cast<GTOTrainerSpinLabel*>(control))
            map.emplace_back(spin->headline(), spin->get_selection());
        else if (auto* container = qobject_cast<SettingsContainer*>(control))
            map.emplace_back(container->headline(), container->get_selection());
    }
    m_selection = map;

    // Cleared before the call, since filter_situations only ever sets it.
    m_switch_on_all_sizes = false;
    m_situation_list = filter_situations(map);

    const QStringList ranks = selected(RANKS);
    // The card labels depend on the ranks alone. Rebuilding them at other times would replace the
    // labels while the user is choosing among them.
    if (m_remembered_ranks != ranks) {
        m_remembered_ranks = ranks;
        QStringList labels { ALL };
        const CardClasses& top_cards = m_tree.front().second.front().second;
        const CardClasses* paired = m_tree.front().second.get("Paired");
        const auto add_without_all = [&labels](const CardClasses& node) {
            for (const auto& item : node)
                if (item.first != "All")
                    labels << QString::fromStdString(item.first);
        };
        // With only "Paired" chosen the box lists the paired classes, with "Paired" and another
        // rank both kinds, and otherwise, also with no rank, the unpaired ones. "All" is left out
        // of each part because it already heads the list.
        const bool paired_chosen = ranks.contains("Paired");
        if (!(paired_chosen && ranks.size() == 1))
            add_without_all(top_cards);
        if (paired_chosen && paired)
            add_without_all(*paired);
        SettingsContainer* cards = box(CARDS);
        cards->add_settings(labels);
        cards->set_column_width_factor(0.7);
        cards->update_geometry();
    }

    const QStringList flops = filter_flops(map);
    if (flops.isEmpty()) {
        m_grid->add_boards({});
        m_flop_list.clear();
    } else {
        // m_flop_list is not set here: it arrives through the grid's selection signal, since
        // boards the user has switched off must not count.
        m_grid->add_boards(flops);
    }

    // Put off until the filters are done, because the Specifics box is connected to this very
    // slot. The flag is cleared first so that a nested run does not find it still set.
    if (m_switch_on_all_sizes) {
        m_switch_on_all_sizes = false;
        box(SPECIFICS)->set_default_selection(ALL);
    }
    layout_content();
    update_start_enabled();
}

// Specifics is exempt because it has no labels for some actions, for example Limp, and could then
// never be filled.
void GTOTrainerSettingsContainer::update_start_enabled()
{
    bool complete = !m_flop_list.isEmpty();
    for (const auto& [key, selection] : m_selection)
        if (key != SPECIFICS && selection.isEmpty())
            complete = false;
    m_start->set_disabled(!complete);
}

// Takes over the boards the grid reports, both for the settings and for the count in the headline.
void GTOTrainerSettingsContainer::on_board_selection_changed(const QStringList& flops)
{
    m_flop_list = flops;
    m_boards_headline->setPlainText(QStringLiteral("Selected Boards (%1)").arg(flops.size()));
}

// Once the grid has its cells, its scene is refreshed and the page laid out again; the signal with
// false needs no action.
void GTOTrainerSettingsContainer::on_scene_is_ready(bool ready)
{
    if (!ready)
        return;
    m_grid->update_scene();
    layout_content();
}

// Copies the present choices into a value of their own, so later clicks do not alter settings
// already sent. The raw name is only a fallback: on_start_clicked has refused such a name before
// it calls this.
TrainerSettings GTOTrainerSettingsContainer::trainer_settings() const
{
    TrainerSettings settings;
    settings.session_name = session_name_for_start(m_session_field->editor()->text())
                                .value_or(m_session_field->editor()->text().toStdString());
    settings.pre_post = m_pre_post_selection.toStdString();
    settings.hero_pos = m_hero_selection;
    for (const QString& text : m_situation_list)
        settings.situation.push_back(text.toStdString());
    for (const QString& flop : m_flop_list)
        settings.board.push_back(flop.toStdString());
    settings.mixing_threshold = m_mixing_threshold.toInt();
    settings.stop_hand_after = m_stop_selection;
    return settings;
}

// The round trip through UTF-8 catches text that cannot be encoded, such as half of a surrogate
// pair, which would come back changed. Length and characters are then judged on the bytes.
bool GTOTrainerSettingsContainer::is_allowed_session_name(const QString& name)
{
    const QByteArray bytes = name.toUtf8();
    return QString::fromUtf8(bytes) == name
        && is_valid_session_name(std::string_view(bytes.data(), bytes.size()));
}

// Outer blanks are cut and a blank field stands for the default name: "  river " becomes "river".
// A name that is not allowed gives no value.
std::optional<std::string> GTOTrainerSettingsContainer::session_name_for_start(const QString& text)
{
    const QString name = text.trimmed().isEmpty() ? DEFAULT_SESSION : text.trimmed();
    if (!is_allowed_session_name(name))
        return std::nullopt;
    return name.toStdString();
}

// Keeps the last accepted text in m_session_name and puts it back when an edit is refused, so a
// refused paste is undone as a whole. Empty text is accepted, because the default name takes its
// place at the start.
void GTOTrainerSettingsContainer::on_session_name_edited(const QString& text)
{
    if (text.isEmpty() || is_allowed_session_name(text)) {
        m_session_name = text;
        if (m_session_field->is_error())
            m_session_field->set_no_error();
        return;
    }
    m_session_field->editor()->set_text(m_session_name);
}

void GTOTrainerSettingsContainer::on_start_clicked()
{
    if (!session_name_for_start(m_session_field->editor()->text())) {
        m_session_field->set_error(
            QStringLiteral("A session name has at most 200 bytes and none of / \\ , : . < > \" | ? *"));
        m_session_field->update();
        return;
    }
    const TrainerSettings settings = trainer_settings();
    // An enabled button does not rule out empty lists: switching off boards in the grid does not
    // update the button, and a full set of filters may still match no situation.
    if (settings.situation.empty() || settings.board.empty()) {
        show_error_message(Localizable::string("gtoTrainerMissingEntryTitle"),
            Localizable::string("gtoTrainerMissingEntryMsg"),
            ActionDict::button(Localizable::string("buttonOkTitle")));
        return;
    }
    Q_EMIT open_gto_trainer_signal(settings);
}

void GTOTrainerSettingsContainer::on_history_clicked()
{
    Q_EMIT history_clicked_signal();
}

// The choice stays POSTFLOP whichever button is clicked. A click on PREFLOP shows a message and
// moves the highlight back.
void GTOTrainerSettingsContainer::on_pre_post_selection_changed(const QString& title)
{
    m_pre_post_selection = QStringLiteral("POSTFLOP");
    if (title == QStringLiteral("PREFLOP")) {
        show_error_message(Localizable::string("developmentViewTitle"),
            Localizable::string("gtoTrainerUnderDevelopmentMsg"),
            ActionDict::button(Localizable::string("buttonOkTitle")));
        m_pre_post->activate_button(QStringLiteral("POSTFLOP"));
    }
}

// A title that is no known position leaves the earlier choice in place; the stop mode below is
// handled likewise.
void GTOTrainerSettingsContainer::on_position_selection_changed(const QString& title)
{
    if (const auto position = hero_position_from_text(title.toStdString()))
        m_hero_selection = *position;
}

void GTOTrainerSettingsContainer::on_stop_hand_after_selection_changed(const QString& title)
{
    if (const auto mode = stop_mode_from_text(title.toStdString()))
        m_stop_selection = *mode;
}

// Accepts 1 to 99 and otherwise restores the last accepted text. The digit test is needed beside
// toInt, which also takes signs and blanks such as "+5". "05" passes and is stored as typed;
// trainer_settings reads it as 5.
void GTOTrainerSettingsContainer::on_mixing_threshold_confirmed(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    const bool digits
        = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    if (digits && ok && value >= 1 && value <= 99)
        m_mixing_threshold = text;
    else
        m_threshold_field->set_text(m_mixing_threshold);
}

} // namespace tv
