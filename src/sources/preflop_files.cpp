/*
 * Turns solver run files and three text catalogues into the tables the preflop viewer works from.
 * A run file is read in full, grouped by action, pivoted to combination by action and then
 * averaged per hand type; a format fault ends the read with a log entry and no tables. The
 * catalogue readers check their lines the same way, and the get_ functions put each result in its
 * global, or an empty one on failure. The postflop switch looks base names up in the map global,
 * so the catalogues must be loaded before it is asked. Labels, stacks and frequencies stay text in
 * the tables; only the means are numbers.
 */
#include "sources/preflop_files.h"

#include "foundation/constants.h"
#include "foundation/decimal.h"
#include "foundation/error.h"
#include "foundation/hand_tables.h"
#include "foundation/logger.h"
#include "foundation/poker_notation.h"
#include "foundation/regular_file.h"

#include <array>
#include <cmath>
#include <sstream>

namespace tv {

namespace {

constexpr const char* PARSER_FAILED = "[Monker Parser] Something went wrong!";
// Far above any real file: a run file of every combination and action is well under a megabyte.
constexpr std::size_t RUN_FILE_LIMIT = 16 * 1024 * 1024;
constexpr std::size_t CATALOGUE_LIMIT = 4 * 1024 * 1024;
// Each is compared with the whole first word of a line, so "BET" matches "BET 300" but not "BETS
// 300".
constexpr std::array<std::string_view, 5> HEADER_WORDS = { "FOLD", "CHECK", "CALL", "BET", "ALLIN" };

std::string file_name_of(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> split_words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// Keeps empty parts: "a::b" gives "a", "" and "b", and an empty text gives one empty part. The
// result therefore has at least one part, which callers rely on when they take front().
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// Drops each character that occurs in removed; it does not look for removed as one piece of text.
std::string without(const std::string& text, std::string_view removed)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (removed.find(c) == std::string_view::npos)
            out += c;
    return out;
}

void strip_line_end(std::string& line)
{
    // getline has already taken the '\n'; this removes the '\r' that a file with Windows line ends
    // leaves behind.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
}

// Knows only spaces and tabs. A line of other white space is not blank here, yet split_words finds
// no word in it, so the run file reader handles that case separately.
bool is_blank(const std::string& line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

// strtod in the C locale: the whole text must be a finite number.
bool is_number(const std::string& text)
{
    if (text.empty())
        return false;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> value;
    // eof() is what refuses trailing text: "0.5" is read up to the end, while "0.5%" stops at the
    // percent sign and fails.
    return !in.fail() && in.eof() && std::isfinite(value);
}

// Expects text that is_number has accepted. Other text could come back as 0, which the means would
// take for an unused action.
double number_of(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> value;
    return value;
}

bool is_situation_label(const std::string& label)
{
    return is_valid_situation_key(label);
}

// One to three digits, so "0" to "999". The text itself becomes the key, so "020" is accepted but
// is a different stack from "20".
bool is_whole_number(const std::string& text)
{
    return !text.empty() && text.size() <= 3 && text.find_first_not_of("0123456789") == std::string::npos;
}

// A base name from data must stay a plain file name inside its folder.
bool is_plain_base_name(const std::string& name)
{
    // The slash is not in the list, so a name cannot hold a path. Single dots pass, as in "a.b",
    // but "a..b" does not.
    return !name.empty() && name.find("..") == std::string::npos
        && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.-")
        == std::string::npos;
}

// The cause and the file name go to the log only; the caller gets the same general message for
// each kind of damage.
PreflopFileResult corrupted(const std::string& description, const std::string& path)
{
    log_error(ErrorDomain::INTERNAL, ErrorCases::PARSING_ERROR, ErrorProperties::CORRUPTED,
        description + file_name_of(path));
    return { std::nullopt, PARSER_FAILED };
}

std::vector<std::string> split_lines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        strip_line_end(line);
        lines.push_back(line);
    }
    return lines;
}

// missing is the severity logged when the file cannot be read; a file over the limit is logged as
// corrupted instead.
std::optional<std::vector<std::string>> read_lines(const std::string& path, ErrorProperties missing)
{
    const FileContent file = read_regular_file(path, CATALOGUE_LIMIT);
    if (!file.ok()) {
        if (file.error == FileReadError::TOO_LARGE)
            log_error(ErrorDomain::INTERNAL, ErrorCases::PARSING_ERROR, ErrorProperties::CORRUPTED,
                "[Monker_PARSER] Catalogue too large: " + file_name_of(path));
        else
            log_error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM, missing,
                "[Monker_PARSER] File does not exist: " + file_name_of(path));
        return std::nullopt;
    }
    return split_lines(*file.bytes);
}

void catalogue_error(const std::string& path, const std::string& what, const std::string& line)
{
    log_error(ErrorDomain::INTERNAL, ErrorCases::PARSING_ERROR, ErrorProperties::CORRUPTED,
        "[Monker_PARSER] " + what + " in catalogue " + file_name_of(path) + ": " + line);
}

// The text after a tag at the start of a line, when the line starts with it.
std::optional<std::string> after_tag(const std::string& line, std::string_view tag)
{
    // A line shorter than the tag compares as different, so an empty line needs no test of its
    // own.
    if (line.compare(0, tag.size(), tag) != 0)
        return std::nullopt;
    return line.substr(tag.size());
}

} // namespace

// Works in three passes: group the lines into one block per action header, turn the blocks into
// one action table per combination, then average these per hand type. The later passes use
// combinations and numbers without checking them again, because the first pass has refused bad
// ones.
PreflopFileResult convert_file_to_matrix_input(const std::string& path)
{
    // Only a regular file is read: a FIFO or folder in its place counts as no file, and never blocks.
    const FileContent file = read_regular_file(path, RUN_FILE_LIMIT);
    // Tested before the general failure so that an oversized file is reported as damaged, not as
    // absent.
    if (file.error == FileReadError::TOO_LARGE)
        return corrupted("[Monker_PARSER] File too large: ", path);
    if (!file.ok()) {
        log_error(ErrorDomain::INTERNAL, ErrorCases::INVALID_PARAM, ErrorProperties::IGNORABLE,
            "[Monker_PARSER] File does not exist: " + file_name_of(path));
        return { std::nullopt, "[Monker_PARSER] File does not exist." };
    }
    std::istringstream in(*file.bytes);

    using Block = std::vector<std::pair<std::string, std::string>>;
    // Blocks stay in file order. The first one later fixes the combinations and their order, and
    // the block order fixes the order of the actions.
    OrderedMap<Block> blocks;
    std::optional<std::string> key;
    Block block;
    std::string line;
    while (std::getline(in, line)) {
        strip_line_end(line);
        if (is_blank(line))
            continue;
        const auto words = split_words(line);
        // Only other white space (form feeds, vertical tabs): a stray line like any other.
        if (words.empty()) {
            if (!key)
                continue;
            return corrupted("[Monker_PARSER] Probably missing semicolon in file: ", path);
        }
        bool header = false;
        for (auto word : HEADER_WORDS)
            header = header || words.front() == word;
        if (header) {
            // A block is stored only when the next header shows that it has ended, under the key
            // of its own header, so this must come before key changes.
            if (key && !block.empty())
                blocks.insert_or_assign(*key, std::move(block));
            // A moved-from vector has no guaranteed content, so it is emptied before the next
            // block fills it.
            block.clear();
            if (words.front() == "BET") {
                const auto chips = words.size() > 1 ? Decimal::from_string(words[1]) : std::nullopt;
                if (!chips)
                    return corrupted("[Monker_PARSER] Bet header without an amount in file: ", path);
                // The converted amount is part of the key, so two bet sizes in one file are two
                // separate actions.
                key = "BET " + (*chips / CHIP_VALUE_FACTOR).to_string();
            } else {
                key = words.front();
            }
            continue;
        }
        if (!key)
            continue; // before the first header
        if (line.find(':') == std::string::npos)
            return corrupted("[Monker_PARSER] Probably missing semicolon in file: ", path);
        // The marks are removed, not replaced by spaces: "AhKh: 0.25," gives "AhKh" and "0.25",
        // but "AhKh:0.25" becomes the single word "AhKh0.25" and is refused below.
        const auto parts = split_words(without(line, ":,"));
        // The passes below depend on this test: a combination index is never negative there, and
        // each frequency converts to a finite number. Words after the second are ignored.
        if (parts.size() < 2 || combination_index(parts[0]) < 0 || !is_number(parts[1]))
            return corrupted("[Monker_PARSER] Invalid strategy line in file: ", path);
        block.emplace_back(parts[0], parts[1]);
    }
    // No header follows the last block, so it is stored here even when empty; the checks below
    // then refuse the file.
    if (key)
        blocks.insert_or_assign(*key, std::move(block));

    // Every block must list the first block's combinations: an empty or short block is damage.
    if (blocks.empty() || blocks.front().second.empty())
        return corrupted("[Monker_PARSER] No strategy in file: ", path);
    PreflopMatrixInput matrix;
    auto& hands = matrix.hand_dict;
    hands.reserve(blocks.front().second.size());
    for (const auto& [combination, frequency] : blocks.front().second)
        hands.insert_or_assign(combination, {});
    // Pivots the blocks. Since they are visited in order, each combination receives its actions in
    // block order, which the averaging below relies on.
    for (const auto& [action, lines] : blocks) {
        for (const auto& [combination, frequency] : lines) {
            auto* entry = hands.get(combination);
            if (!entry)
                return corrupted("[Monker_PARSER] Combination missing in the first block of file: ", path);
            entry->insert_or_assign(action, frequency);
        }
    }
    // Each block has its own key, so a combination listed in all of them has as many actions as
    // there are blocks. With three blocks, one that is absent from the last has two actions and
    // fails.
    for (const auto& [combination, actions] : hands)
        if (actions.size() != blocks.size())
            return corrupted("[Monker_PARSER] Block without every combination in file: ", path);

    // Hand-type means of the non-zero frequencies, per action.
    std::array<std::vector<std::pair<double, int>>, NUM_HAND_TYPES> sums;
    // One pair of sum and count per action, at the action's position in blocks.
    for (auto& sum : sums)
        sum.assign(blocks.size(), { 0.0, 0 });
    for (const auto& [combination, actions] : hands) {
        const int index = combination_index(combination);
        // Goes from combination to matrix cell to position in preflop_order, so that sums[t]
        // belongs to preflop_order[t] when the table is built.
        const auto type = static_cast<std::size_t>(MATRIX_CELL_PREFLOP_POSITION[static_cast<std::size_t>(
            COMBINATION_MATRIX_CELL[static_cast<std::size_t>(index)])]);
        // Counts along with the actions. Position a means the same action for each combination,
        // and the same as keys()[a], because all blocks are complete and were added in order.
        std::size_t a = 0;
        for (const auto& [action, frequency] : actions) {
            const double value = number_of(frequency);
            // Zeros are left out of the count as well as the sum: 1, 0.5 and 0 average to 0.75,
            // not 0.5.
            if (value != 0.0) {
                sums[type][a].first += value;
                sums[type][a].second += 1;
            }
            ++a;
        }
    }
    const auto actions = blocks.keys();
    matrix.hand_type_dict.reserve(NUM_HAND_TYPES);
    for (std::size_t t = 0; t < NUM_HAND_TYPES; ++t) {
        OrderedMap<double> means;
        for (std::size_t a = 0; a < actions.size(); ++a) {
            const auto& [sum, count] = sums[t][a];
            // An action that no combination of the type uses has a count of 0; it gets 0.0 instead
            // of a division by zero.
            means.insert_or_assign(actions[a], count > 0 ? sum / count : 0.0);
        }
        matrix.hand_type_dict.insert_or_assign(preflop_order[t], std::move(means));
    }
    return { std::move(matrix), {} };
}

std::optional<PostflopSituationCatalogue> read_postflop_situations(const std::string& path)
{
    const auto lines = read_lines(path, ErrorProperties::FATAL);
    if (!lines)
        return std::nullopt;
    PostflopSituationCatalogue catalogue;
    // The open situation and stack while the lines go by. Each is set together with its catalogue
    // entry, which is why the get() results below are used without a null test.
    std::optional<std::string> situation;
    std::optional<std::string> stack;
    for (const auto& raw : *lines) {
        // Indentation does not matter, but spaces within an entry vanish too. The raw line is kept
        // for the log.
        const std::string line = without(raw, " \t");
        if (const auto label = after_tag(line, "<situ>")) {
            if (!is_situation_label(*label)) {
                catalogue_error(path, "Unknown situation label", raw);
                return std::nullopt;
            }
            situation = *label;
            // A stack belongs to one situation. Left set, it would make the next action look up a
            // stack the new situation may not have.
            stack.reset();
            catalogue.insert_or_assign(*label, {});
        } else if (line.rfind("</situ>", 0) == 0) {
            situation.reset();
            stack.reset();
        } else if (const auto bb = after_tag(line, "<bb>")) {
            if (!situation)
                continue;
            if (!is_whole_number(*bb)) {
                catalogue_error(path, "Invalid stack", raw);
                return std::nullopt;
            }
            stack = *bb;
            catalogue.get(*situation)->insert_or_assign(*bb, {});
        } else if (line.rfind("</bb>", 0) == 0) {
            stack.reset();
        } else if (const auto act = after_tag(line, "<act>")) {
            if (!situation || !stack)
                continue;
            if (act->empty() || !is_plain_base_name(*act)) {
                catalogue_error(path, "Invalid action", raw);
                return std::nullopt;
            }
            catalogue.get(*situation)->get(*stack)->push_back(*act);
        }
    }
    // A file without any situation tag, an empty one included, counts as a failure.
    if (catalogue.empty()) {
        catalogue_error(path, "No situation", "");
        return std::nullopt;
    }
    return catalogue;
}

std::optional<PreflopSituationCatalogue> read_preflop_situations(const std::string& path)
{
    const auto lines = read_lines(path, ErrorProperties::FATAL);
    if (!lines)
        return std::nullopt;
    PreflopSituationCatalogue catalogue;
    for (const auto& line : *lines) {
        if (is_blank(line))
            continue;
        // "HU:20,15" gives the label "HU" and the stacks "20" and "15". White space is not removed
        // here, so "HU: 20" fails on the stack " 20", and "HU:" fails on an empty one.
        const auto parts = split(line, ':');
        if (parts.size() != 2 || !is_situation_label(parts[0])) {
            catalogue_error(
                path, parts.size() != 2 ? "Line without one \":\"" : "Unknown situation label", line);
            return std::nullopt;
        }
        std::vector<std::string> stacks;
        for (const auto& stack : split(parts[1], ',')) {
            if (!is_whole_number(stack)) {
                catalogue_error(path, "Invalid stack", line);
                return std::nullopt;
            }
            stacks.push_back(stack);
        }
        catalogue.insert_or_assign(parts[0], std::move(stacks));
    }
    if (catalogue.empty()) {
        catalogue_error(path, "No situation", "");
        return std::nullopt;
    }
    return catalogue;
}

std::optional<PreflopToPostflopMap> read_preflop_to_postflop_map(const std::string& path)
{
    const auto lines = read_lines(path, ErrorProperties::FATAL);
    if (!lines)
        return std::nullopt;
    PreflopToPostflopMap map;
    for (const auto& raw : *lines) {
        const std::string line = without(raw, " \t");
        // The tag may stand anywhere in the line; what comes before it is ignored, and lines
        // without it are skipped.
        const auto at = line.find("<act>");
        if (at == std::string::npos)
            continue;
        // 5 is the length of "<act>". The rest must be a base name, one colon and a spot.
        const auto parts = split(line.substr(at + 5), ':');
        if (parts.size() != 2 || !is_plain_base_name(parts[0]) || !is_plain_base_name(parts[1])) {
            catalogue_error(path, "Entry without one \":\"", raw);
            return std::nullopt;
        }
        // Only the first dash-separated part is checked: for "HU-20-Open-2x" that is "HU". The
        // number of parts is tested later, at lookup.
        if (!is_situation_label(split(parts[1], '-').front())) {
            catalogue_error(path, "Unknown situation label", raw);
            return std::nullopt;
        }
        map.insert_or_assign(parts[0], parts[1]);
    }
    if (map.empty()) {
        catalogue_error(path, "No entry", "");
        return std::nullopt;
    }
    return map;
}

bool get_selector_dict(const std::string& folder)
{
    auto catalogue = read_postflop_situations(folder + "/" + POSTFLOP_SITUATIONS_FILE);
    // Assigned on failure too, so that entries from an earlier load do not remain. Moving the
    // content out leaves the optional engaged, so has_value() below still tells whether the read
    // succeeded.
    MONKER_SOLUTIONS_DICT = catalogue ? std::move(*catalogue) : PostflopSituationCatalogue {};
    return catalogue.has_value();
}

bool get_selector_dict_preflop(const std::string& folder)
{
    auto catalogue = read_preflop_situations(folder + "/" + PREFLOP_SITUATIONS_FILE);
    MONKER_SOLUTIONS_DICT_PREFLOP = catalogue ? std::move(*catalogue) : PreflopSituationCatalogue {};
    return catalogue.has_value();
}

bool get_preflop_to_postflop_map(const std::string& folder)
{
    auto map = read_preflop_to_postflop_map(folder + "/" + PREFLOP_TO_POSTFLOP_MAP_FILE);
    MONKER_SOLUTIONS_PREFLOP_TO_POSTFLOP_MAP = map ? std::move(*map) : PreflopToPostflopMap {};
    return map.has_value();
}

bool get_selector_dict()
{
    return get_selector_dict(monker_conversion_path());
}
bool get_selector_dict_preflop()
{
    return get_selector_dict_preflop(monker_conversion_path());
}
bool get_preflop_to_postflop_map()
{
    return get_preflop_to_postflop_map(monker_conversion_path());
}

bool read_preflop_catalogues()
{
    // Each result is stored first: calling the readers inside the && would skip the later
    // catalogues after one failure.
    const bool situations = get_selector_dict();
    const bool preflop = get_selector_dict_preflop();
    const bool map = get_preflop_to_postflop_map();
    return situations && preflop && map;
}

PostflopSpot get_situation_from_last_preflop_file(const std::string& base_name)
{
    const auto* entry = MONKER_SOLUTIONS_PREFLOP_TO_POSTFLOP_MAP.get(base_name);
    if (!entry) {
        cprint("[HELPER] No mapped postflop file for preflop file:" + base_name);
        return {};
    }
    const auto parts = split(*entry, '-');
    if (parts.size() == 3)
        return { parts[0], parts[1], parts[2] };
    // The action may hold one dash itself: "HU-20-Open-2x" has four parts, and the last two are
    // joined again to "Open-2x".
    if (parts.size() == 4)
        return { parts[0], parts[1], parts[2] + "-" + parts[3] };
    cprint("[HELPER] Length of mapped action is invalid:", *entry);
    return {};
}

PostflopSwitch analyze_postflop_switch(const std::string& path)
{
    std::string base_name = file_name_of(path);
    // The map is looked up by base name without the extension, so ".txt" is cut off first.
    if (base_name.size() >= 4 && base_name.compare(base_name.size() - 4, 4, ".txt") == 0)
        base_name.resize(base_name.size() - 4);

    // Parses the whole run file just to learn whether it is usable, and drops the tables. The
    // empty spot in the result means no switch; go_on false means the line of play ends here.
    const auto read_on = [&path](const PostflopSpot& spot) {
        if (convert_file_to_matrix_input(path).ok())
            return PostflopSwitch { {}, true };
        cprint("[HELPER] End of tree node reached:", spot.situation, spot.stack, spot.action);
        return PostflopSwitch { {}, false };
    };

    // A lower-case match anywhere in the name. A name that matches but has no usable mapping is
    // treated like any other file and may still go on in the preflop viewer.
    if (base_name.find("call") != std::string::npos || base_name.find("check") != std::string::npos) {
        cprint("[HELPER] Postflop Switch needed.");
        const auto spot = get_situation_from_last_preflop_file(base_name);
        if (!spot.situation.empty() && !spot.stack.empty() && !spot.action.empty())
            return { spot, true };
        return read_on(spot);
    }
    return read_on({});
}

} // namespace tv
