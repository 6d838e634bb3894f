// Recording hand 1,000 and hand 5,000 of one training session (the session file brought up to date),
// beside the same bytes written as durably without the recorder, and a bare write of the whole file,
// in the same run.
#include "skip_repetition.h"

#include "server/server_settings.h"
#include "support/decimals.h"
#include "trainer/model/canonical_flops.h"
#include "trainer/model/grading.h"
#include "trainer/model/gto_trainer_keys.h"
#include "trainer/model/gto_trainer_model.h"
#include "trainer/model/session_files.h"
#include "trainer/model/session_recorder.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace tv;
using tv::test::dec;
using Clock = std::chrono::steady_clock;

TrainerGameState step_state(const std::string& node, const char* type, Cards board, const char* pot)
{
    TrainerGameState state;
    state.current_node = node;
    state.current_node_type = node_type_from_text(type);
    state.situation = Situation::BTN_VS_BB;
    state.eff_stack_size = Decimal(20);
    state.player_to_act = Player::BB;
    state.preflop_pot_size = dec("5.5");
    state.pot_size = dec(pot);
    state.board = std::move(board);
    state.bet_sizes = { dec("-1.0"), dec("0.0"), dec("2.5") };
    state.stack_sizes = { dec("19.5"), dec("17.5"), dec("17.5") };
    state.betting_actions.append_new("CHECK", node + ":c");
    state.betting_actions.append_new("BET 2.5", node + ":b25");
    state.betting_actions.append_new("BET 5.5", node + ":b55");
    state.betting_actions.append_new("ALLIN", node + ":b175");
    return state;
}

DecisionCell decision(const char* pos, const char* used)
{
    DecisionCell cell;
    cell.pos = pos;
    cell.frequencies = ActionValues { { "CHECK", 0.61234567 }, { "BET 2.5", 0.2812345 },
        { "BET 5.5", 0.0912345 }, { "ALLIN", 0.0152345 } };
    cell.ranking = get_ranking_for_frequencies(cell.frequencies);
    cell.evs = ActionValues { { "CHECK", 1.2345678 }, { "BET 2.5", 1.1987654 }, { "BET 5.5", 1.0123456 },
        { "ALLIN", 0.4567891 } };
    cell.ev_diffs = get_ev_diffs_from_evs(cell.evs);
    cell.used_action = used;
    return cell;
}

// A hand played to the river: nine steps, three hero and two villain decisions, three streets.
struct SampleHand {
    HandInfo cells;
    GameStateHistory steps;

    SampleHand()
    {
        const Cards flop { "Ah", "Kd", "7c" };
        const Cards turn { "Ah", "Kd", "7c", "2s" };
        const Cards river { "Ah", "Kd", "7c", "2s", "9h" };
        steps[0] = { "Start", step_state("r:0", "OOP_DEC", flop, "5.5") };
        steps[1] = { "CHECK", step_state("r:0:c", "IP_DEC", flop, "5.5") };
        steps[2] = { "BET 2.5", step_state("r:0:c:b25", "OOP_DEC", flop, "8.0") };
        steps[3] = { "CALL", step_state("r:0:c:b25:c", "SPLIT_NODE", flop, "10.5") };
        steps[4] = { "2s", step_state("r:0:c:b25:c:2s", "OOP_DEC", turn, "10.5") };
        steps[5] = { "CHECK", step_state("r:0:c:b25:c:2s:c", "IP_DEC", turn, "10.5") };
        steps[6] = { "CHECK", step_state("r:0:c:b25:c:2s:c:c", "SPLIT_NODE", turn, "10.5") };
        steps[7] = { "9h", step_state("r:0:c:b25:c:2s:c:c:9h", "OOP_DEC", river, "10.5") };
        steps[8] = { "CHECK", step_state("r:0:c:b25:c:2s:c:c:9h:c", "IP_DEC", river, "10.5") };
        cells[0] = HandInfoCell::street({ dec("5.5"), flop, "FLOP" });
        cells[1] = HandInfoCell::hero(decision("BB", "CHECK"));
        cells[2] = HandInfoCell::villain(decision("BTN", "BET 2.5"));
        cells[3] = HandInfoCell::hero(decision("BB", "CALL"));
        cells[4] = HandInfoCell::street({ dec("10.5"), { "2s" }, "TURN" });
        cells[5] = HandInfoCell::hero(decision("BB", "CHECK"));
        cells[6] = HandInfoCell::villain(decision("BTN", "CHECK"));
        cells[7] = HandInfoCell::street({ dec("10.5"), { "9h" }, "RIVER" });
        cells[8] = HandInfoCell::hero(decision("BB", "CHECK"));
    }
};

// One session that grows through the benchmarks: every flop in the settings, as a user who trains on
// all of them has it.
struct Session {
    QTemporaryDir folder;
    std::unique_ptr<GTOTrainerModel> model;
    std::unique_ptr<SessionRecorder> recorder;
    SampleHand hand;
    double last_write_ms = 0.0;
    bool failed = false;

    Session()
    {
        set_server_settings(ServerSettings {});
        model = std::make_unique<GTOTrainerModel>();
        recorder = std::make_unique<SessionRecorder>(11, folder.path().toStdString());
        TrainerSettings settings;
        settings.session_name = "Long-Session";
        settings.pre_post = PRE_POST_POSTFLOP;
        settings.hero_pos = HeroPosition::ANY;
        settings.situation = { "HU_20_Open-2x", "BTNvsBB_20_Open-2x", "BTNvsSB_20_Open-2x" };
        settings.board = all_boards();
        settings.mixing_threshold = 10;
        settings.stop_hand_after = StopMode::HAND_END;
        model->set_settings(settings);
        SessionStats stats;
        stats.session_begin = "Dec-14-2026 10:40:09";
        stats.session_duration = "1:23:45";
        model->set_session_stats(stats);
        CurrentSituationProperties properties;
        properties.situation = "BTNvsBB_20_Open-2x";
        properties.board = Cards { "Ah", "Kd", "7c" };
        properties.hero_pos = Position::OOP;
        properties.villain_pos = Position::IP;
        properties.hero_hand = Cards { "Qs", "Js" };
        properties.villain_hand = Cards { "9c", "9d" };
        model->set_current_situation_properties(properties);
    }

    int hands() const { return static_cast<int>(model->hands_played().size()); }

    // Records one more hand; the time it took in milliseconds.
    double record()
    {
        recorder->start_hand();
        model->set_current_hand_info(hand.cells);
        const auto start = Clock::now();
        const auto result = recorder->update_hand_history(*model, hand.steps);
        // The file is written on the recorder's own thread: the time counts until the hand is in it.
        const bool written = recorder->writes().wait_until_written(SessionWriteQueue::CLOSE_WAIT);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (result.outcome != SessionRecorder::Outcome::RECORDED || !written)
            failed = true;
        last_write_ms = ms;
        return ms;
    }

    // Records until the next recording is hand number `number` (counted from 1).
    void grow_to(int number)
    {
        while (!failed && hands() < number - 1)
            record();
    }

    std::string file_bytes() const
    {
        std::ifstream in(recorder->writes().file_state().path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

Session& session()
{
    static Session instance;
    return instance;
}

std::string mib(double bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", bytes / (1024.0 * 1024.0));
    return text;
}

std::string label_of(const Session& s)
{
    char text[160];
    std::snprintf(text, sizeof text, "hand %d; file %s; last write %.2f ms of %.0f KiB; target <= 50 ms",
        s.hands(), mib(double(s.recorder->writes().file_state().size)).c_str(), s.last_write_ms,
        double(s.recorder->writes().file_state().last_written_bytes) / 1024.0);
    return text;
}

void BM_record_hand(benchmark::State& state)
{
    Session& s = session();
    const int number = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Repetitions record the hands just after `number`; the file grows by one entry each.
        s.grow_to(number);
        state.SetIterationTime(s.record() / 1000.0);
    }
    if (s.failed || !s.recorder->writes().file_state().last_write_patched)
        state.SkipWithError("the hand was not recorded by rewriting the file's end");
    // The figures of hand `number` itself; later repetitions record the hands after it. One label for
    // every repetition, so that the summary rows keep it.
    static std::map<int, std::string> labels;
    labels.emplace(number, label_of(s));
    state.SetLabel(labels.at(number));
}

// A new file of `text`, written and synced, as the recorder writes its undo record.
bool write_synced(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok
        = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fdatasync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

bool sync_folder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

// The bytes one recording changed: where the file's new end starts, the end it replaced and the new one.
struct EndRewrite {
    off_t offset = 0;
    std::string old_end;
    std::string new_end;
};

// What a recording that rewrites the file's end does on disk, and nothing more: the undo record of the
// old end written and synced, its folder synced, the new end written with pwrite at the same offset
// and synced, the record removed.
bool durable_end_rewrite(const std::string& path, const std::string& folder, const EndRewrite& change)
{
    const std::string record = session_restore_path(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = write_synced(record, session_restore_text(std::uint64_t(change.offset), change.old_end))
        && sync_folder(folder)
        && ::pwrite(fd, change.new_end.data(), change.new_end.size(), change.offset)
            == static_cast<ssize_t>(change.new_end.size())
        && ::fdatasync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ::unlink(record.c_str()) == 0 && ok;
    return ok;
}

// The file as it was before the change, on disk: the old end back in place, the length as before.
bool undo_end_rewrite(const std::string& path, const EndRewrite& change)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::pwrite(fd, change.old_end.data(), change.old_end.size(), change.offset)
            == static_cast<ssize_t>(change.old_end.size())
        && ::ftruncate(fd, change.offset + static_cast<off_t>(change.old_end.size())) == 0
        && ::fdatasync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

// The floor of a recording: one more hand is recorded first, and the bytes it changed are written
// again the same way on a copy of the file as it was before, each time from that state. Checked before
// timing to leave the copy as the recording left the session file.
void BM_durable_write_of_the_same_bytes(benchmark::State& state)
{
    const int number = static_cast<int>(state.range(0));
    const std::string label = "floor of \"BM_record_hand/" + std::to_string(number)
        + "\": the undo record written and synced, its folder synced, the new end pwritten at the same "
          "offset and fdatasynced, the record removed";
    state.SetLabel(label);
    Session& s = session();
    const std::string before = s.file_bytes();
    s.record();
    const std::string after = s.file_bytes();
    const std::size_t count = s.recorder->writes().file_state().last_written_bytes;
    if (s.failed || !s.recorder->writes().file_state().last_write_patched || count > after.size()) {
        skip_repetition(state, "the hand was not recorded by rewriting the file's end");
        return;
    }
    EndRewrite change;
    change.offset = static_cast<off_t>(after.size() - count);
    if (std::size_t(change.offset) > before.size()
        || before.compare(0, change.offset, after, 0, change.offset) != 0) {
        skip_repetition(state, "the recording changed more than the file's end");
        return;
    }
    change.old_end = before.substr(std::size_t(change.offset));
    change.new_end = after.substr(std::size_t(change.offset));
    const std::string folder = s.folder.path().toStdString();
    const std::string copy = folder + "/floor.txt";
    ::unlink(copy.c_str());
    if (!write_synced(copy, before) || !durable_end_rewrite(copy, folder, change)) {
        skip_repetition(state, "the floor's copy could not be written");
        return;
    }
    {
        std::ifstream in(copy, std::ios::binary);
        if (std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) != after) {
            skip_repetition(state, "the floor leaves the copy otherwise than the recording left the file");
            return;
        }
    }
    for (auto _ : state) {
        if (!undo_end_rewrite(copy, change)) {
            state.SkipWithError("the copy could not be set back");
            break;
        }
        const auto start = Clock::now();
        const bool ok = durable_end_rewrite(copy, folder, change);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!ok) {
            state.SkipWithError("the floor's write failed");
            break;
        }
    }
    state.SetLabel(label + "; " + std::to_string(change.new_end.size() / 1024) + " KiB over "
        + std::to_string(change.old_end.size() / 1024) + " KiB");
}

// open with truncation, write and close of the whole file: the least a rewrite of every entry costs.
void BM_bare_write_of_the_whole_file(benchmark::State& state)
{
    Session& s = session();
    const std::string bytes = s.file_bytes();
    const std::string copy = s.folder.path().toStdString() + "/bare_whole.txt";
    for (auto _ : state) {
        const auto start = Clock::now();
        const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const bool ok
            = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        if (fd >= 0)
            ::close(fd);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!ok)
            state.SkipWithError("bare write failed");
    }
    state.SetLabel("hand " + std::to_string(s.hands()) + "; " + mib(double(bytes.size())));
}

} // namespace

BENCHMARK(BM_record_hand)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_durable_write_of_the_same_bytes)
    ->Arg(1000)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bare_write_of_the_whole_file)
    ->Arg(1000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_record_hand)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_durable_write_of_the_same_bytes)
    ->Arg(5000)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bare_write_of_the_whole_file)
    ->Arg(5000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
