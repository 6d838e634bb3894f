/*
 * Checks the sample solver data from four sides: which tree names and node ids are accepted,
 * whether ranges, strategies, equities and EVs agree with each other, whether the console's text
 * parses to the same values as the direct answers, and whether the generated preflop files match
 * the trees and can be reproduced. Most tests open a tree by name and step from the root "r:0"
 * through child ids, where each further part is an action or a dealt card. Chip amounts run at ten
 * to the big blind. The tests share helpers and the generated folder, which they only read.
 */
#include "sampledata/preflop_model.h"
#include "sampledata/sample_answers.h"
#include "sampledata/sample_tree.h"

#include "foundation/decimal.h"
#include "foundation/enums.h"
#include "foundation/hand_tables.h"
#include "foundation/poker_notation.h"
#include "sources/answer_parser.h"
#include "sources/preflop_files.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace tv;
using namespace tv::sample;

namespace {

// Output folder of the generator as the build left it. The preflop test reads run files from it,
// and the determinism test compares a fresh run with it.
const std::string GENERATED = std::string(TARNVALE_PROGRAM_DIR) + "/MonkerConversion";

// A combination is four characters, two for each card, so "AhKd" is blocked by a board holding
// either "Ah" or "Kd". The index must be below the size of pio_hand_order, as it is not checked
// here.
bool blocked(std::size_t combination, const std::vector<std::string>& board)
{
    const auto cards = pio_hand_order[combination];
    for (const auto& card : board)
        if (cards.substr(0, 2) == card || cards.substr(2, 2) == card)
            return true;
    return false;
}

// Tree names of every sample spot on a few flops.
std::vector<std::string> sample_tree_names()
{
    // Gets exactly one name for each spot, in the order of the spots.
    // flop_ranges_follow_the_preflop_line relies on this when it pairs names[n] with spots[n].
    std::vector<std::string> names;
    const std::vector<std::string> flops = { "AhKd5c", "7s7d2c", "9h8h6h", "Qc4d2s" };
    std::size_t at = 0;
    for (const auto& spot : sample_solutions().spots) {
        std::string action = spot.action == "Limp" ? "LIMP" : spot.action;
        // Splits an action at its first dash and rewrites the kind: "Open-2x" becomes "OPEN_2x". A
        // kind other than Open or Iso turns into 3BET, and an action without a dash is kept, apart
        // from Limp, which was put in capitals above.
        const auto dash = action.find('-');
        if (dash != std::string::npos) {
            std::string kind = action.substr(0, dash);
            kind = kind == "Open" ? "OPEN" : kind == "Iso" ? "ISO" : "3BET";
            action = kind + "_" + action.substr(dash + 1);
        }
        // The flops are dealt out in turn: with four of them, the fifth spot gets the first flop
        // again.
        names.push_back(
            spot.situation + "_" + spot.stack + "bb_" + action + "_" + flops[at++ % flops.size()]);
    }
    return names;
}

// The console hands back its lines without line ends, while the parser is given lines as read from
// a stream. The argument is a copy, so the caller's lines stay as they were.
std::vector<std::string> with_line_ends(std::vector<std::string> lines)
{
    for (auto& line : lines)
        line += "\n";
    return lines;
}

} // namespace

// The class has no fields: a test keeps what it opens in local variables, so tests and rows can
// run alone or in another order.
class TestSampleTree : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Many refused rows change one part of "HU_20bb_OPEN_2x_AhKd5c", a name that opens, so the
    // changed part alone accounts for the refusal.
    void opens_tree_names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");

        QTest::newRow("heads-up open") << "HU_20bb_OPEN_2x_AhKd5c" << true;
        QTest::newRow("heads-up limp") << "HU_10bb_LIMP_2c2d2h" << true;
        QTest::newRow("decimal size") << "BBvsSB_15bb_OPEN_2.5x_Th9d8c" << true;
        QTest::newRow("three-bet") << "BTNvsBB_25bb_3BET_6x_AsKsQs" << true;
        QTest::newRow("iso") << "HU_20bb_ISO_4x_KdKh5c" << true;
        QTest::newRow("three-handed has no flop") << "3H_20bb_OPEN_2x_AhKd5c" << false;
        QTest::newRow("stack without bb") << "HU_20_OPEN_2x_AhKd5c" << false;
        QTest::newRow("stack of one digit") << "HU_5bb_LIMP_AhKd5c" << false;
        QTest::newRow("stack without a sample") << "HU_30bb_LIMP_AhKd5c" << false;
        QTest::newRow("size without a sample") << "HU_20bb_OPEN_7x_AhKd5c" << false;
        QTest::newRow("unknown action") << "HU_20bb_RAISE_2x_AhKd5c" << false;
        QTest::newRow("size out of form") << "HU_20bb_OPEN_2/x_AhKd5c" << false;
        QTest::newRow("repeated card") << "HU_20bb_OPEN_2x_AhAh5c" << false;
        QTest::newRow("short flop") << "HU_20bb_OPEN_2x_AhKd5" << false;
        QTest::newRow("lower-case ranks") << "HU_20bb_OPEN_2x_ahkd5c" << false;
        QTest::newRow("path part") << "../HU_20bb_LIMP_AhKd5c" << false;
        QTest::newRow("extra field") << "HU_20bb_LIMP_AhKd5c_x" << false;
        QTest::newRow("empty") << "" << false;
    }
    void opens_tree_names()
    {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        std::string error;
        const auto tree = SampleTree::open(name.toStdString(), &error);
        QCOMPARE(tree.has_value(), opens);
        // An error text must be there exactly when no tree is, so a caller may go by either one.
        QCOMPARE(error.empty(), opens);
        // The answer layout must come to the same verdict as open(), with a refused name reported
        // as a missing tree whatever was wrong with it.
        QCOMPARE(load_tree_response(name.toStdString()).status,
            std::optional(opens ? SolverResponseStatus::OK : SolverResponseStatus::TREE_NOT_PRESENT));
    }

    // The ids are asked of HU_20bb_OPEN_2x_AhKd5c, whose first bets are 13, 30 and 180 chips. That
    // makes b31 a well-formed step that the tree does not offer, and Ah a card that lies on its
    // flop.
    void rejects_node_ids_data()
    {
        QTest::addColumn<QString>("node");

        QTest::newRow("other root") << "r:1";
        QTest::newRow("empty step") << "r:0:";
        QTest::newRow("unknown step") << "r:0:x";
        QTest::newRow("bet without amount") << "r:0:b";
        QTest::newRow("other separator") << "r:0;c";
        QTest::newRow("control character") << "r:0:c\x01";
        QTest::newRow("fold when not facing a bet") << "r:0:f";
        QTest::newRow("bet size not offered") << "r:0:b31";
        QTest::newRow("card at a decision") << "r:0:Kh";
        QTest::newRow("card already on the board") << "r:0:c:c:Ah";
        QTest::newRow("action where a card is dealt") << "r:0:c:c:c";
        QTest::newRow("step after a fold") << "r:0:b15:f:c";
        // Two checks end each street: c:c on the flop, 2s, c:c on the turn, 3s, c:c on the river.
        // The last c then has no node to act at.
        QTest::newRow("step after the river") << "r:0:c:c:2s:c:c:3s:c:c:c";
        // The amount is larger than a 64-bit integer can hold, so it must be refused and not
        // wrapped round to some smaller bet.
        QTest::newRow("huge amount") << "r:0:b99999999999999999999";
    }
    void rejects_node_ids()
    {
        QFETCH(QString, node);
        const auto tree = SampleTree::open("HU_20bb_OPEN_2x_AhKd5c");
        QVERIFY(tree);
        const std::string id = node.toStdString();
        QVERIFY(!tree->node(id).ok());
        QVERIFY(!tree->children(id).ok());
        QVERIFY(!tree->range(sample::Position::OOP, id).ok());
        QVERIFY(!tree->equity(sample::Position::IP, id).ok());
        QVERIFY(!tree->ev(sample::Position::OOP, id).ok());
        const auto strategy = tree->strategy(id);
        // NOT_A_DECISION is kept for nodes that exist but have nobody to act, as random_walks
        // expects at an end. A bad id has to give a different error, or callers could not tell the
        // two apart.
        QVERIFY(!strategy.ok() && strategy.error != NOT_A_DECISION);
        QVERIFY(!tree->child_evs(id).ok());
        QVERIFY(show_strategy_response(*tree, id, true).error.has_value());
        SampleConsole console;
        // The tree is loaded first so that the error line that follows is about the node id and
        // not about a missing tree.
        console.answer("load_tree /trees/HU/HU_20bb_OPEN_2x/HU_20bb_OPEN_2x_AhKd5c.cfr");
        const auto lines = console.answer("show_node " + id);
        // One line only, and rfind with position 0 tests that it begins with "ERROR:". Part of an
        // answer followed by an error would fail here.
        QVERIFY(lines.size() == 1 && lines[0].rfind("ERROR:", 0) == 0);
    }

    // Random walks from the root: strategies sum to 1, every child's range is the parent's times the
    // action's frequency, cards block, and asking twice gives the same answer.
    void random_walks()
    {
        // The seed is fixed and the raw numbers are reduced with %, not with a distribution, whose
        // results the standard leaves to the library. The same walks are therefore taken on every
        // platform, and a failure can be repeated.
        std::mt19937_64 random(20261215);
        const auto names = sample_tree_names();
        // Also keeps the modulo below from dividing by zero.
        QVERIFY(names.size() >= 16);
        int decisions = 0, dealt = 0, ends = 0;
        for (int walk = 0; walk < 200; ++walk) {
            const auto tree = SampleTree::open(names[random() % names.size()]);
            QVERIFY(tree);
            std::string node = "r:0";
            // Checking all the way down takes eight steps: two checks on each of three streets and
            // two cards. Lines with more betting may reach this bound before an end, which is why
            // ends are counted separately.
            for (int depth = 0; depth < 14; ++depth) {
                const auto info = tree->node(node);
                QVERIFY2(info.ok(), node.c_str());
                const auto board = info.value->board;
                // Both ranges are kept for the comparison with the chosen child's ranges further
                // down.
                const auto oop = *tree->range(sample::Position::OOP, node).value;
                const auto ip = *tree->range(sample::Position::IP, node).value;
                for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i)
                    if (blocked(i, board))
                        QVERIFY(oop[i] == 0.0 && ip[i] == 0.0);
                const auto children = tree->children(node);
                QVERIFY(children.ok());
                QCOMPARE(static_cast<int>(children.value->size()), info.value->num_children);
                // Has to come before a child is picked: an end has no children, and the modulo by
                // their number would divide by zero.
                if (info.value->node_type == "END_NODE") {
                    QVERIFY(children.value->empty());
                    QCOMPARE(tree->strategy(node).error, std::string(NOT_A_DECISION));
                    ++ends;
                    break;
                }
                // The same index picks the child here and its strategy row below, since row k
                // holds the frequencies of the action that leads to child k.
                const std::size_t pick = random() % children.value->size();
                const std::string child = (*children.value)[pick].node_id;
                const auto child_oop = *tree->range(sample::Position::OOP, child).value;
                const auto child_ip = *tree->range(sample::Position::IP, child).value;
                if (info.value->node_type == "SPLIT_NODE") {
                    // The last two characters of the child's id are the card dealt: "r:0:c:c:Ts"
                    // gives "Ts". Dealing sets the combinations that hold it to zero and leaves
                    // the others as they were, with no rescaling to a new total.
                    const std::string card = child.substr(child.size() - 2);
                    for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i) {
                        const bool gone = blocked(i, { card });
                        QCOMPARE(child_oop[i], gone ? 0.0 : oop[i]);
                        QCOMPARE(child_ip[i], gone ? 0.0 : ip[i]);
                    }
                    ++dealt;
                } else {
                    const auto strategy = tree->strategy(node);
                    QVERIFY(strategy.ok());
                    const auto& s = *strategy.value;
                    QCOMPARE(s.rows.size(), children.value->size());
                    // Ends and dealt cards were handled above, so a node that is not OOP_DEC is
                    // taken to be the in position player's decision.
                    const bool oop_acts = info.value->node_type == "OOP_DEC";
                    QCOMPARE(s.acting, oop_acts ? sample::Position::OOP : sample::Position::IP);
                    QVERIFY(s.range == (oop_acts ? oop : ip));
                    for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i) {
                        double sum = 0.0;
                        for (const auto& row : s.rows) {
                            QVERIFY(row[i] >= 0.0 && row[i] <= 1.0);
                            sum += row[i];
                        }
                        // A blocked combination must have frequency zero for each action, since
                        // QCOMPARE against 0.0 accepts nothing but zero. Other combinations must
                        // sum to 1 even where the range gives them no weight.
                        if (blocked(i, board))
                            QCOMPARE(sum, 0.0);
                        else if (std::abs(sum - 1.0) > 1e-6)
                            QFAIL(qPrintable(
                                QString("sum %1 at %2").arg(sum).arg(QString::fromStdString(node))));
                        const double acting = oop_acts ? oop[i] : ip[i];
                        // For example, a combination with weight 0.8 that takes this action a
                        // quarter of the time arrives at the child with 0.2.
                        const double expected = acting * s.rows[pick][i];
                        QVERIFY(std::abs((oop_acts ? child_oop[i] : child_ip[i]) - expected) <= 1e-12);
                        // An action says nothing about the other player's cards, so that player's
                        // range must come through unchanged.
                        QCOMPARE(oop_acts ? child_ip[i] : child_oop[i], oop_acts ? ip[i] : oop[i]);
                    }
                    // The same node asked again, of the same tree and of the tree opened afresh.
                    const auto again = tree->strategy(node);
                    QVERIFY(again.value->rows == s.rows && again.value->labels == s.labels);
                    // A fresh tree knows nothing of earlier questions, so equal rows show that the
                    // answers depend on the tree name and node alone and not on the order of
                    // asking.
                    const auto fresh = SampleTree::open(tree->tree_name())->strategy(node);
                    QVERIFY(fresh.value->rows == s.rows && fresh.value->range == s.range);
                    QVERIFY(tree->equity(sample::Position::OOP, node).value->eqs.size() == NUM_COMBINATIONS);
                    ++decisions;
                }
                const auto equity = tree->equity(sample::Position::IP, child);
                const auto equity_again = tree->equity(sample::Position::IP, child);
                for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i) {
                    const double eq = equity.value->eqs[i];
                    // A combination without an equity is NaN, and NaN is not equal even to itself.
                    // It has to be tested with isnan first, or two identical answers would count
                    // as different.
                    QVERIFY(std::isnan(eq) ? std::isnan(equity_again.value->eqs[i])
                                           : eq == equity_again.value->eqs[i]);
                    QVERIFY(std::isnan(eq) || (eq >= 0.0 && eq <= 1.0));
                }
                node = child;
            }
        }
        // Lower limits on what the walks met. Without them the test could pass with hardly a
        // decision, card or end looked at.
        QVERIFY(decisions > 200 && dealt > 20 && ends > 20);
    }

    // The trainer grades an action by the strategy and measures its loss by the EVs: both must tell the
    // same story. Every action a combination plays is worth the best EV within a small share of the pot,
    // the most played one the best itself; an action it never plays is worth clearly less than each one
    // it plays. Checked at the flop's decisions and at the turn's first after the flop was checked
    // through, for every sample spot on a dry and a wet flop (the streets after follow the same rule).
    void evs_agree_with_strategies()
    {
        const std::vector<std::string> flops = { "AhKd5c", "9h8h6h" };
        int nodes = 0;
        long played_checked = 0, unplayed_checked = 0;
        for (const auto& name : sample_tree_names()) {
            // A flop is six characters, so this cuts it off and leaves the underscore:
            // "HU_20bb_LIMP_7s7d2c" becomes "HU_20bb_LIMP_", ready for either flop of the list.
            const std::string spot = name.substr(0, name.size() - 6);
            for (const auto& flop : flops) {
                const auto tree = SampleTree::open(spot + flop);
                QVERIFY2(tree, (spot + flop).c_str());
                // Nodes still to visit, taken from the back, so the walk goes depth first.
                // Children are added only after their parent has been checked.
                std::vector<std::string> pending { "r:0" };
                while (!pending.empty()) {
                    const std::string node = pending.back();
                    pending.pop_back();
                    const auto info = tree->node(node);
                    QVERIFY(info.ok());
                    const auto children = *tree->children(node).value;
                    if (info.value->node_type == "SPLIT_NODE") {
                        // One card after checks on each street is enough: later streets play the same way.
                        const auto steps = QString::fromStdString(node).split(':').mid(2);
                        // The split id starts with "r" and "0", which mid(2) drops: "r:0:c:c"
                        // leaves the two checks. A bet such as "b30" makes the line fail the test,
                        // and no card is dealt after it.
                        const bool checked_through = std::all_of(steps.begin(), steps.end(),
                            [](const QString& step) { return step == "c" || step.size() == 2; });
                        // A board of three cards means the turn is still to come, so the walk
                        // deals one card and no river. The test for empty comes first because
                        // front() on an empty list is undefined.
                        if (!children.empty() && checked_through && info.value->board.size() == 3)
                            pending.push_back(children.front().node_id);
                        continue;
                    }
                    if (info.value->node_type != "OOP_DEC" && info.value->node_type != "IP_DEC")
                        continue;
                    const auto strategy = tree->strategy(node);
                    const auto evs = tree->child_evs(node);
                    QVERIFY(strategy.ok() && evs.ok());
                    const auto& rows = strategy.value->rows;
                    // Both lists follow the order of the children, so index k means the same
                    // action in each of the loops below.
                    QCOMPARE(evs.value->size(), rows.size());
                    const auto& chips = info.value->chips;
                    // What each player has put in since the flop, plus the pot the flop began
                    // with. The tolerances below are shares of this sum.
                    const double pot = double(chips[0] + chips[1] + chips[2]);
                    for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i) {
                        // Blocked combinations have no frequencies, so there is no most played
                        // action to judge.
                        if (blocked(i, info.value->board))
                            continue;
                        // A combination without a matchup has no EV at all, for no action.
                        if (std::isnan((*evs.value)[0].second[i])) {
                            for (const auto& [child, values] : *evs.value)
                                QVERIFY2(std::isnan(values[i]), node.c_str());
                            continue;
                        }
                        // The start values lie outside the real range on purpose: the first action
                        // always replaces best and most, and lowest_played changes only for an
                        // action with a frequency above zero.
                        double best = -1e300, lowest_played = 1e300, most = -1.0, at_most = 0.0;
                        for (std::size_t k = 0; k < rows.size(); ++k) {
                            const double ev = (*evs.value)[k].second[i];
                            QVERIFY2(std::isfinite(ev), node.c_str());
                            best = std::max(best, ev);
                            if (rows[k][i] > 0.0)
                                lowest_played = std::min(lowest_played, ev);
                            // A strict comparison, so of two actions played equally often the
                            // first one counts as the most played, and its EV is the one held
                            // against the best.
                            if (rows[k][i] > most) {
                                most = rows[k][i];
                                at_most = ev;
                            }
                        }
                        const QString where = QString("%1 %2 %3")
                                                  .arg(QString::fromStdString(tree->tree_name()),
                                                      QString::fromStdString(node),
                                                      QString::fromLatin1(pio_hand_order[i].data(),
                                                          int(pio_hand_order[i].size())));
                        // Exact equality is right here, as both are copies taken from the same
                        // list of EVs with no arithmetic in between.
                        QVERIFY2(at_most == best, qPrintable("most played action not the best: " + where));
                        // With a pot of 40 chips, a played action may fall at most 0.2 chips short
                        // of the best.
                        QVERIFY2(best - lowest_played <= 0.005 * pot,
                            qPrintable("played action far below: " + where));
                        ++played_checked;
                        for (std::size_t k = 0; k < rows.size(); ++k) {
                            if (rows[k][i] > 0.0)
                                continue;
                            // With the same pot of 40 chips, an action that is not played must lie
                            // more than 0.4 chips under the lowest played one. This gap is
                            // measured from the lowest played action, not from the best.
                            QVERIFY2((*evs.value)[k].second[i] < lowest_played - 0.01 * pot,
                                qPrintable("action never played not lower: " + where));
                            ++unplayed_checked;
                        }
                    }
                    // The root has one colon, so a flop node of up to five steps still adds its
                    // children below. A turn node shows four board cards and adds none, which
                    // makes the first turn decision the deepest one visited.
                    ++nodes;
                    // The betting of this street, with a bound on its length.
                    if (info.value->board.size() == 3 && std::count(node.begin(), node.end(), ':') < 7)
                        for (const auto& child : children)
                            pending.push_back(child.node_id);
                }
            }
        }
        // These minimums fail the test if the walk stops early or if nearly all combinations are
        // skipped.
        QVERIFY(nodes > 100);
        QVERIFY(played_checked > 100000 && unplayed_checked > 100000);
    }

    // The flop ranges are the preflop line's frequencies as the run files hold them.
    void flop_ranges_follow_the_preflop_line()
    {
        const auto& solutions = sample_solutions();
        const auto names = sample_tree_names();
        for (std::size_t n = 0; n < names.size(); ++n) {
            const auto& spot = solutions.spots[n];
            const auto tree = SampleTree::open(names[n]);
            QVERIFY(tree);
            // Multiply the seats' frequencies along the line, read back from the generated files.
            const auto parts = QString::fromStdString(spot.base_name).split('_');
            // The base name holds a family, a stack and then pairs of a seat and its action.
            // Family and stack give the folder, and the pairs are followed one by one.
            const std::string family = parts[0].toStdString();
            const std::string folder = GENERATED + "/MonkerSolves/ConvertedRuns/" + family + "/" + family
                + "_" + parts[1].toStdString() + "/";
            std::string line = family + "_" + parts[1].toStdString();
            // The first file of a line has the first seat and "open" in its name. Later ones are
            // named after the line played so far, so F_20_A_2x_B_call reads F_20_A_open and then
            // F_20_A_2x.
            std::string file = line + "_" + parts[2].toStdString() + "_open";
            // Starts at 1 because the frequencies are multiplied in. A seat that acts twice on the
            // line gets the product of both: 0.5 and then 0.4 leave 0.2.
            std::vector<double> oop(NUM_COMBINATIONS, 1.0), ip(NUM_COMBINATIONS, 1.0);
            for (int i = 2; i + 1 < parts.size(); i += 2) {
                const auto read = convert_file_to_matrix_input(folder + file + ".txt");
                QVERIFY(read.ok());
                const std::string seat = parts[i].toStdString();
                const std::string token = parts[i + 1].toStdString();
                // The actions are listed from the first combination alone, while the loop below
                // looks the chosen one up for each combination. The file must therefore offer the
                // same actions throughout.
                const auto options = read.matrix->hand_dict.begin()->second.keys();
                std::string action;
                for (const auto& option : options) {
                    const std::string lower = QString::fromStdString(option).toLower().toStdString();
                    // Base names and files write the same action differently: "call" matches an
                    // option by its lower-case form, and "2x" matches "BET 2". Sizes are compared
                    // as numbers, so "2" and "2.0" would match as well.
                    if (lower == token || (token == "Allin" && option == "ALLIN")
                        || (option.rfind("BET ", 0) == 0 && token.back() == 'x'
                            && QString::fromStdString(option.substr(4)).toDouble()
                                == QString::fromStdString(token.substr(0, token.size() - 1)).toDouble()))
                        action = option;
                }
                // Must hold before the loop below, which dereferences the entry it finds under
                // this action.
                QVERIFY2(!action.empty(), (file + " " + token).c_str());
                for (const auto& [combination, actions] : read.matrix->hand_dict) {
                    const auto at = static_cast<std::size_t>(combination_index(combination));
                    const double frequency = QString::fromStdString(*actions.get(action)).toDouble();
                    // Frequencies of a seat that is neither of the two flop players are read but
                    // enter neither range.
                    if (seat == spot.oop_seat)
                        oop[at] *= frequency;
                    if (seat == spot.ip_seat)
                        ip[at] *= frequency;
                }
                // Names the file of the next decision, so this must follow the reading of the
                // current one.
                line += "_" + seat + "_" + token;
                file = line;
            }
            const auto root_oop = *tree->range(sample::Position::OOP, "r:0").value;
            const auto root_ip = *tree->range(sample::Position::IP, "r:0").value;
            for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i) {
                const bool gone = blocked(i, tree->flop());
                // The root range is the plain product, not scaled to a total. Only the flop's
                // cards change it, by setting the combinations that hold one to zero.
                QVERIFY(std::abs(root_oop[i] - (gone ? 0.0 : oop[i])) < 1e-12);
                QVERIFY(std::abs(root_ip[i] - (gone ? 0.0 : ip[i])) < 1e-12);
            }
        }
    }

    // The console's text, read by the program's answer parser, gives the answer layout's values.
    void console_text_matches_the_answer_layout_data()
    {
        QTest::addColumn<QString>("node");
        // HU 20 bb after an open to 2 and a call: pot 40 chips, 180 behind.
        QTest::newRow("root") << "r:0";
        // The amounts are chips: 13 is the bet labelled "BET 1.3", and the 39 in the next row is
        // the raise labelled "RAISE 3.9".
        QTest::newRow("facing a bet") << "r:0:b13";
        QTest::newRow("facing a raise") << "r:0:b13:b39";
        QTest::newRow("dealt card") << "r:0:c:c";
        QTest::newRow("turn") << "r:0:c:c:Ts";
        QTest::newRow("river") << "r:0:c:b30:c:Ts:c:c:2h";
        QTest::newRow("end by fold") << "r:0:b13:f";
        // 180 chips is all that is left behind, so after the call nobody can act and only cards
        // are still to come.
        QTest::newRow("all-in called, cards to come") << "r:0:b180:c";
        QTest::newRow("all-in called, river dealt") << "r:0:b180:c:Ts:2h";
    }
    void console_text_matches_the_answer_layout()
    {
        QFETCH(QString, node);
        const std::string id = node.toStdString();
        const std::string name = "HU_20bb_OPEN_2x_AhKd5c";
        const auto tree = SampleTree::open(name);
        QVERIFY(tree);
        SampleConsole console;
        // The console keeps the loaded tree between commands, so this has to be asked before
        // load_tree, and the commands below depend on the load.
        QCOMPARE(console.answer("is_tree_present"), std::vector<std::string> { "false" });
        // The path is in quotes and has a space in its folder name. The test creates no such file,
        // so the load has to succeed on the text of the path.
        QCOMPARE(console.answer("load_tree \"C:/solved trees/HU/HU_20bb_OPEN_2x/" + name + ".cfr\""),
            std::vector<std::string> { "load_tree ok!" });
        QCOMPARE(console.answer("is_tree_present"), std::vector<std::string> { "true" });
        QCOMPARE(console.answer("show_effective_stack"), std::vector<std::string> { "180" });
        // Sends a command and reads the reply as the program would. The key tells the parser which
        // kind of answer to expect, so it has to fit the command.
        const auto parse = [&console](const std::string& key, const std::string& command) {
            return parse_answer(key, with_line_ends(console.answer(command)), {});
        };

        const auto node_answer = show_node_response(*tree, id);
        const auto parsed_node = parse("show_node", "show_node " + id);
        // Checked before std::get, which throws when the variant holds another type. A reply that
        // did not parse then fails here with a plain message.
        QVERIFY(std::holds_alternative<NodeInfo>(parsed_node));
        QVERIFY(std::get<NodeInfo>(parsed_node) == *node_answer.node);

        const auto parsed_children = parse("show_children", "show_children " + id);
        QVERIFY(std::holds_alternative<ChildrenMap>(parsed_children));
        QVERIFY(std::get<ChildrenMap>(parsed_children) == *show_children_response(*tree, id).children);

        // The tolerance is relative for values above 1 and absolute below: with 1e-7, an EV of 180
        // may differ by 0.000018, and one of 0.5 by 0.0000001. Some tolerance is needed because
        // the values went through decimal text. Sizes are compared first, so no index runs past a
        // shorter table.
        const auto close = [](const CombinationValues& a, const CombinationValues& b, double tolerance) {
            if (a.size() != b.size())
                return false;
            for (std::size_t i = 0; i < NUM_COMBINATIONS; ++i)
                if (std::abs(*a.get_by_index(static_cast<int>(i)) - *b.get_by_index(static_cast<int>(i)))
                    > tolerance * std::max(1.0, std::abs(*b.get_by_index(static_cast<int>(i)))))
                    return false;
            return true;
        };
        const auto parsed_range = parse("show_range", "show_range OOP " + id);
        QVERIFY(std::holds_alternative<CombinationValues>(parsed_range));
        QVERIFY(close(std::get<CombinationValues>(parsed_range),
            *show_range_response(*tree, sample::Position::OOP, id).range, 1e-8));

        const auto equity = show_equity_response(*tree, sample::Position::IP, id);
        // Asked for the player in position, while range and EV are asked for the other one, so
        // both position words are tried on the console.
        const auto parsed_equity = parse("calc_eq_node", "calc_eq_node IP " + id);
        QVERIFY(std::holds_alternative<EquityTable>(parsed_equity));
        QVERIFY(close(std::get<EquityTable>(parsed_equity).eqs, equity.equity->eqs, 1e-6));
        QVERIFY(std::abs(std::get<EquityTable>(parsed_equity).overall - equity.equity->overall) < 1e-8);

        const auto ev = show_ev_response(*tree, sample::Position::OOP, id);
        const auto parsed_ev = parse("calc_ev", "calc_ev OOP " + id);
        QVERIFY(std::holds_alternative<EvTable>(parsed_ev));
        QVERIFY(close(std::get<EvTable>(parsed_ev).evs, ev.ev->evs, 1e-7));
        QVERIFY(std::abs(std::get<EvTable>(parsed_ev).total_ev - ev.ev->total_ev) < 1e-6);

        const auto strategy = show_strategy_response(*tree, id, true);
        // Empty for a node where a card is dealt or the hand is over, which is the case for the
        // rows with a dealt card, a fold or a called all-in.
        const bool decision = deciding_position(node_answer.node->node_type).has_value();
        if (!decision) {
            // Such a node is no failure of the id: the answer still carries the node and leaves
            // out only the strategy. The row ends here because the checks below dereference the
            // strategy.
            QCOMPARE(strategy.status, std::optional(SolverResponseStatus::INVALID_NODE_TYPE_FOR_STRATEGY));
            QVERIFY(strategy.node && !strategy.strategy);
            return;
        }
        const auto parsed_rows = parse("show_strategy", "show_strategy " + id);
        QVERIFY(std::holds_alternative<StrategyRows>(parsed_rows));
        const auto& rows = std::get<StrategyRows>(parsed_rows);
        QCOMPARE(rows.size(), strategy.strategy->size());
        // The parsed rows have no labels, so they are matched with the labelled ones by position.
        // The equal sizes checked above keep the index in range.
        std::size_t k = 0;
        for (const auto& [label, values] : *strategy.strategy)
            QVERIFY2(close(rows[k++], values, 1e-8), label.c_str());
        QCOMPARE(strategy.children->size(), rows.size());
        QCOMPARE(strategy.child_evs->size(), rows.size());
        QCOMPARE(strategy.position, deciding_position(node_answer.node->node_type));
        // The last argument decides whether child EVs come along, and without it they must be
        // absent, not just empty.
        QVERIFY(!show_strategy_response(*tree, id, false).child_evs);
    }

    // Same input, same bytes: a second run of the generator writes exactly the build's files.
    void generator_is_deterministic()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess generator;
        generator.start(QString(TARNVALE_TOOLS_DIR) + "/tarnvale-sampledata", { folder.path() });
        // Also false when the program could not be started, so a missing tool fails here and not
        // later in the comparison.
        QVERIFY(generator.waitForFinished(60000));
        QCOMPARE(generator.exitCode(), 0);
        // Lists files relative to their root, so two folders in different places can be compared.
        // Sorting is needed because QDirIterator promises no order.
        const auto files = [](const QString& root) {
            QStringList names;
            QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                names << QDir(root).relativeFilePath(it.next());
            names.sort();
            return names;
        };
        const QString built = QString::fromStdString(GENERATED);
        const auto names = files(folder.path());
        // Comparing whole lists catches a file that is missing as well as one too many. The loop
        // below may then open each name in both folders.
        QCOMPARE(names, files(built));
        qint64 bytes = 0;
        for (const auto& name : names) {
            QFile a(folder.filePath(name)), b(built + "/" + name);
            QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            const QByteArray content = a.readAll();
            QVERIFY2(content == b.readAll(), qPrintable(name));
            bytes += content.size();
        }
        // A ceiling of 8 MiB, 8388608 bytes, on the generated data as a whole.
        QVERIFY(bytes < 8 * 1024 * 1024);
    }

    // The trainer and the postflop viewer draw a bet from its action text and the node path, and take
    // the next street's pot from the node: every bet and raise of the tree must put in what its text says.
    void bets_put_in_what_their_texts_say_data()
    {
        QTest::addColumn<QString>("name");

        for (const char* name :
            { "HU_20bb_LIMP_9c6d2c", "HU_10bb_LIMP_9c6d2c", "HU_20bb_OPEN_2x_9c6d2c", "HU_20bb_ISO_4x_9c6d2c",
                "HU_20bb_3BET_6x_9c6d2c", "BBvsSB_20bb_LIMP_9c6d2c", "BBvsSB_10bb_LIMP_Ah7d2s",
                "BBvsSB_20bb_OPEN_3x_9c6d2c", "BBvsSB_20bb_ISO_4x_9c6d2c", "BTNvsSB_20bb_OPEN_2x_9c6d2c",
                "BTNvsBB_20bb_OPEN_2x_9c6d2c", "BTNvsBB_20bb_3BET_6x_9c6d2c" })
            QTest::newRow(name) << QString(name);
    }
    void bets_put_in_what_their_texts_say()
    {
        QFETCH(QString, name);
        const auto tree = SampleTree::open(name.toStdString());
        QVERIFY(tree);
        const long stack = tree->effective_stack_chips();
        const Decimal eff_stack = Decimal(static_cast<long long>(stack)) / CHIP_VALUE_FACTOR;
        // Turns chips into big blinds, 13 into 1.3. Decimal keeps such tenths exact, so the
        // amounts below can be compared without a tolerance.
        const auto bb = [](long chips) { return Decimal(static_cast<long long>(chips)) / CHIP_VALUE_FACTOR; };

        // What the client knows along a line: the street's start (chips each, pot) and the amounts the
        // texts of the street's actions put in, out of position first.
        struct Line {
            std::string node;
            // Chips each player had put in since the flop when this street began. Node chips run
            // on across streets while action texts count from the street's start, so this is
            // subtracted before comparing.
            long base = 0;
            Decimal pot;
            std::array<Decimal, 2> put { Decimal(0), Decimal(0) };
            // 0 on the flop, rising by one with each dealt card. It picks the turn card and limits
            // the label comparison to the flop.
            int street = 0;
        };
        const auto root = tree->node("r:0").value;
        std::vector<Line> open { { "r:0", 0, bb(root->chips[2]), { Decimal(0), Decimal(0) }, 0 } };
        int bets = 0, streets = 0;
        // The limit on bets keeps a tree that grows without end from hanging the test. When it is
        // reached, open still holds lines and the check after the loop fails.
        while (!open.empty() && bets < 20000) {
            const Line line = open.back();
            open.pop_back();
            const auto node = tree->node(line.node).value;
            const auto children = tree->children(line.node).value;
            QVERIFY(node && children);
            if (node->node_type == "SPLIT_NODE") {
                // The pot of the next street is the pot before and what the texts put in.
                const Decimal pot = bb(node->chips[0] + node->chips[1] + node->chips[2]);
                // After a check, a bet of 30 and a call, a pot of 4 big blinds becomes 4 + 3 + 3 =
                // 10, which has to equal the node's 30 + 30 + 40 chips.
                QCOMPARE(pot, line.pot + line.put[0] + line.put[1]);
                // A street can only close with both players level, and the next line takes its
                // base from chips[0] for both of them.
                QCOMPARE(node->chips[0], node->chips[1]);
                ++streets;
                // One card per street: a club on the turn (a dealt club also starts a street), none after.
                const bool club = line.street == 0;
                const auto next = std::find_if(children->begin(), children->end(),
                    [club](const SampleNode& c) { return (c.node_id.back() == 'c') == club; });
                QVERIFY(next != children->end());
                open.push_back(
                    { next->node_id, node->chips[0], pot, { Decimal(0), Decimal(0) }, line.street + 1 });
                continue;
            }
            if (node->node_type != "OOP_DEC" && node->node_type != "IP_DEC")
                continue;
            // 0 is out of position and 1 in position, the order of the node's chips and of put, so
            // one index serves both.
            const std::size_t actor = node->node_type == "OOP_DEC" ? 0 : 1;
            // On the flop, the labels the stand-in answers with are the client's keys as well.
            const auto labels
                = line.street == 0 ? tree->strategy(line.node).value->labels : std::vector<std::string>();
            // Has to be a reference: the label's index is worked out from the child's address
            // within the list, which a copy would not have.
            for (const auto& child : *children) {
                const std::string key = get_betting_action_from_pio_node(child.node_id, eff_stack);
                if (!labels.empty())
                    QCOMPARE(
                        QString::fromStdString(labels[static_cast<std::size_t>(&child - children->data())]),
                        QString::fromStdString(key));
                // On a street that began at 30 chips each, a child with 63 chips for the actor
                // means 33 put in, so its text has to say 3.3.
                const long chips = child.chips[actor] - line.base;
                Line after { child.node_id, line.base, line.pot, line.put, line.street };
                // The text gives no amount here, so the chips are checked against the whole stack,
                // and the street's share is taken from the node.
                if (key == "ALLIN") {
                    QCOMPARE(child.chips[actor], stack);
                    after.put[actor] = bb(chips);
                } else if (key == "CALL") {
                    // A call brings the caller level with the other player's amount on this
                    // street, and the comparison after the branches holds the node to that.
                    after.put[actor] = after.put[1 - actor];
                } else if (key.rfind("BET ", 0) == 0 || key.rfind("RAISE ", 0) == 0) {
                    // The number after the space is the total for the street, not the extra chips:
                    // raising a bet of 13 to 39 reads "RAISE 3.9".
                    const auto said = Decimal::from_string(key.substr(key.find(' ') + 1));
                    QVERIFY(said);
                    if (*said != bb(chips))
                        QFAIL(qPrintable(QString("%1 puts in %2 at %3")
                                             .arg(QString::fromStdString(key),
                                                 QString::fromStdString(bb(chips).to_string()),
                                                 QString::fromStdString(child.node_id))));
                    // The chip the table draws for the bettor.
                    const auto drawn = get_bet_size_from_pio_node(
                        child.node_id, child.node_type == "IP_DEC" ? NodeType::IP_DEC : NodeType::OOP_DEC);
                    // The pair holds the out of position player's bet first and the other player's
                    // second, so the actor picks the side to look at.
                    QCOMPARE(actor == 0 ? drawn.first : drawn.second, std::optional(*said));
                    after.put[actor] = *said;
                    ++bets;
                }
                // Reached for each action. A check or fold takes none of the branches above, so
                // the amount carried over must still match the node.
                QCOMPARE(bb(child.chips[actor] - line.base), after.put[actor]);
                open.push_back(after);
            }
        }
        // Empty only if the walk followed its lines to their ends and was not cut short by the
        // limit on bets.
        QVERIFY(open.empty());
        QVERIFY(bets > 20 && streets > 5);
    }

    void labels_children_as_actions()
    {
        const auto tree = SampleTree::open("HU_20bb_OPEN_2x_AhKd5c");
        // Against a pot of 40 chips, 13 is about a third and 30 is three quarters. The all-in of
        // 180 shows no number in its label.
        QCOMPARE(tree->strategy("r:0").value->labels,
            (std::vector<std::string> { "CHECK", "BET 1.3", "BET 3", "ALLIN" }));
        // The raise is to 39 chips in total, three times the bet of 13. Facing a bet, checking is
        // replaced by folding and calling.
        QCOMPARE(tree->strategy("r:0:b13").value->labels,
            (std::vector<std::string> { "FOLD", "CALL", "RAISE 3.9", "ALLIN" }));
        // The pot is now 100 chips, so the bets are 33 and 75. The 30 chips each player paid on
        // the flop are not part of the labels.
        QCOMPARE(tree->strategy("r:0:c:b30:c:Ts").value->labels,
            (std::vector<std::string> { "CHECK", "BET 3.3", "BET 7.5", "ALLIN" }));
        const auto node = tree->node("r:0:c:b30:c:Ts").value;
        // The first two are what each player put in since the flop, and the third is the pot the
        // flop began with, which stays at 40 while betting goes on.
        QCOMPARE(node->chips, (std::array<long, 3> { 30, 30, 40 }));
        QCOMPARE(node->board, (std::vector<std::string> { "Ah", "Kd", "5c", "Ts" }));
    }

    void equity_and_ev_at_the_end()
    {
        // Royal flush against anything on the river; a fold gives its pot to the other player.
        const auto tree = SampleTree::open("HU_20bb_OPEN_2x_AsKsQs");
        QVERIFY(tree);
        // Both streets are checked through, which leaves As Ks Qs Js 2d on the board, so the ten
        // of spades completes the royal flush.
        const std::string river = "r:0:c:c:Js:c:c:2d";
        const auto equity = tree->equity(sample::Position::OOP, river).value;
        QCOMPARE(equity->eqs[static_cast<std::size_t>(combination_index("Ts9h"))], 1.0);
        // The ace of spades is on the board, so this combination cannot be held. Its equity is
        // NaN, which keeps it apart from a hand that loses each time with 0.
        QVERIFY(std::isnan(equity->eqs[static_cast<std::size_t>(combination_index("As9h"))]));

        const std::string folded = "r:0:b13:f"; // out of position bets 13, in position folds
        const auto winner = tree->ev(sample::Position::OOP, folded).value;
        const auto loser = tree->ev(sample::Position::IP, folded).value;
        // Shares no card with the flop, so it has a real EV for either player.
        const auto combination = static_cast<std::size_t>(combination_index("7h6d"));
        // The winner gets the 40 chips that were there before the bet. The 13 bet come back and do
        // not count as a gain, and the player who folded put in nothing on the flop and ends at 0.
        QCOMPARE(winner->evs[combination], 40.0);
        QCOMPARE(loser->evs[combination], 0.0);
        QCOMPARE(tree->equity(sample::Position::IP, folded).value->overall, 0.0);
    }
};

QTEST_GUILESS_MAIN(TestSampleTree)
#include "tst_sample_tree.moc"
