#include "file_calls.h"
#include "server/server_settings.h"
#include "session_fixture.h"
#include "trainer/model/session_files.h"
#include "trainer/model/session_recorder.h"

#include <QtTest>

#include <cerrno>
#include <cmath>
#include <memory>
#include <mutex>

using namespace tv;
using namespace tv::test;

namespace {

const char* BEGIN = "Dec-14-2026 10:40:09";

CurrentSituationProperties hand_state()
{
    CurrentSituationProperties properties;
    properties.situation = "BTNvsBB_20_Open-2.5";
    properties.board = Cards { "Ah", "Kd", "7c" };
    properties.hero_pos = Position::OOP;
    properties.villain_pos = Position::IP;
    properties.hero_hand = Cards { "Qs", "Js" };
    return properties;
}

// Two hero decisions with EV differences -0.3 and 0.
HandInfo two_decisions()
{
    HandInfo hand = sample_entry(0).current_hand_infos.hand_info;
    DecisionCell second = *hand.at(1).decision();
    second.used_action = "BET 2.5";
    hand[3] = HandInfoCell::hero(second);
    return hand;
}

void prepare(GTOTrainerModel& model, const std::string& name = "Session-Default")
{
    model.set_settings(sample_settings(name));
    SessionStats stats;
    stats.session_begin = BEGIN;
    model.set_session_stats(stats);
    model.set_current_situation_properties(hand_state());
}

const char* FILE_NAME = "Session-Default_12_14_26-10_40_09.txt";

// Records hand after hand, each with two hero decisions, as a window does at each hand's end.
void record_hands(SessionRecorder& recorder, GTOTrainerModel& model, int hands)
{
    const auto steps = sample_entry(0).current_hand_infos.game_states;
    for (int hand = 0; hand < hands; ++hand) {
        recorder.start_hand();
        model.set_current_hand_info(two_decisions());
        QCOMPARE(recorder.update_hand_history(model, steps).outcome, SessionRecorder::Outcome::RECORDED);
    }
}

// The file holds every hand the model recorded, in their order, each once, byte for byte as a write of
// the whole session gives it.
void verify_file_holds_the_session(const QString& path, const GTOTrainerModel& model)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    QCOMPARE(
        file.readAll(), QByteArray::fromStdString(session_file_text(model.session_history()).value_or("")));
    const auto read = read_session_file(path.toStdString());
    QVERIFY(read && *read == model.session_history());
    std::uint64_t draw = 0;
    for (const auto& [index, entry] : *read)
        QCOMPARE(*entry.random_hand, draw++);
}

} // namespace

class TestSessionRecorder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void records_a_played_hand();
    void hand_without_hero_decision_is_not_recorded();
    void failed_write_counts_the_hand_once();
    void slow_disk_holds_up_no_recording_data();
    void slow_disk_holds_up_no_recording();
    void failed_write_keeps_its_hands_data();
    void failed_write_keeps_its_hands();
    void first_write_without_renames_or_links_data();
    void first_write_without_renames_or_links();
    void same_seed_draws_the_same_hands();
    void long_session_is_recorded_and_read_back_whole();
    void file_of_the_earlier_layout_still_loads();
};

void TestSessionRecorder::initTestCase()
{
    register_trainer_metatypes();
    set_server_settings(ServerSettings {});
}

void TestSessionRecorder::records_a_played_hand()
{
    QTemporaryDir folder;
    GTOTrainerModel model;
    prepare(model);
    SessionRecorder recorder(77, folder.path().toStdString());
    recorder.start_hand();
    model.set_current_hand_info(two_decisions());
    QSignalSpy stats_spy(&model, &GTOTrainerModel::session_stats_changed_signal);
    QSignalSpy hands_spy(&model, &GTOTrainerModel::hands_played_changed_signal);

    const auto history = sample_entry(0).current_hand_infos.game_states;
    QCOMPARE(recorder.update_hand_history(model, history).outcome, SessionRecorder::Outcome::RECORDED);
    QCOMPARE(stats_spy.count(), 1);
    QCOMPARE(hands_spy.count(), 1);
    const auto& stats = model.session_stats();
    QVERIFY(std::abs(stats.current_hand_ev_loss - -0.3) < 1e-12);
    QVERIFY(std::abs(stats.avg_action_ev_loss - -0.15) < 1e-12);
    QVERIFY(std::abs(stats.avg_hand_ev_loss - -0.3) < 1e-12);
    QVERIFY(std::abs(stats.total_ev_loss - -0.3) < 1e-12);
    const auto& summary = model.hands_played().at(0);
    QCOMPARE(summary.situation, std::string("BTN vs BB"));
    QCOMPARE(summary.preflop_action, std::string("Open-2.5"));
    QCOMPARE(summary.eff_stack, 20);
    QVERIFY(!summary.villain_hand);
    QVERIFY(hands_spy.at(0).at(1).value<HandRecords>().count(0));

    // A second Next Hand before the next hand starts finds the same cells: not recorded again.
    QCOMPARE(
        recorder.update_hand_history(model, history).outcome, SessionRecorder::Outcome::ALREADY_RECORDED);
    QCOMPARE(model.session_stats().hand_evs.size(), std::size_t(1));

    QVERIFY(recorder.writes().wait_until_written(SessionWriteQueue::CLOSE_WAIT));
    const auto read
        = read_session_file((folder.path() + "/Session-Default_12_14_26-10_40_09.txt").toStdString());
    QVERIFY(read);
    QVERIFY(*read == model.session_history());
    QCOMPARE(*read->at(0).random_seed, std::uint64_t(77));

    recorder.start_hand();
    model.set_current_hand_info(two_decisions());
    QCOMPARE(recorder.update_hand_history(model, history).outcome, SessionRecorder::Outcome::RECORDED);
    QVERIFY(recorder.writes().wait_until_written(SessionWriteQueue::CLOSE_WAIT));
    const auto second
        = read_session_file((folder.path() + "/Session-Default_12_14_26-10_40_09.txt").toStdString());
    QCOMPARE(second->size(), std::size_t(2));
    // Each entry names its hand's draw number, so the hand can be dealt again from the seed.
    QCOMPARE(*second->at(0).random_hand, std::uint64_t(0));
    QCOMPARE(*second->at(1).random_hand, std::uint64_t(1));
}

void TestSessionRecorder::hand_without_hero_decision_is_not_recorded()
{
    QTemporaryDir folder;
    GTOTrainerModel model;
    prepare(model);
    SessionRecorder recorder(1, folder.path().toStdString());
    recorder.start_hand();
    HandInfo only_flop;
    only_flop[0] = two_decisions().at(0);
    model.set_current_hand_info(only_flop);
    QSignalSpy stats_spy(&model, &GTOTrainerModel::session_stats_changed_signal);
    QCOMPARE(recorder.update_hand_history(model, {}).outcome, SessionRecorder::Outcome::HERO_DID_NOT_ACT);
    QCOMPARE(stats_spy.count(), 0);
    QVERIFY(model.hands_played().empty());
    QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

void TestSessionRecorder::failed_write_counts_the_hand_once()
{
    QTemporaryDir folder;
    GTOTrainerModel model;
    // A name the writer refuses stands in for any failed write.
    prepare(model, "bad/name");
    SessionRecorder recorder(5, folder.path().toStdString());
    recorder.start_hand();
    model.set_current_hand_info(two_decisions());
    const SessionStats before = model.session_stats();

    const auto failed = recorder.update_hand_history(model, {});
    QCOMPARE(failed.outcome, SessionRecorder::Outcome::FAILED);
    QVERIFY(failed.error);
    QVERIFY(model.session_stats() == before);
    QVERIFY(model.hands_played().empty() && model.hand_infos().empty() && model.session_history().empty());

    TrainerSettings fixed = model.settings();
    fixed.session_name = "Session-Default";
    model.set_settings(fixed);
    QCOMPARE(recorder.update_hand_history(model, {}).outcome, SessionRecorder::Outcome::RECORDED);
    QCOMPARE(model.session_stats().hand_evs.size(), std::size_t(1));
    QCOMPARE(model.session_stats().best_actions, 1);
    QCOMPARE(model.session_stats().correct_actions, 1);
}

void TestSessionRecorder::slow_disk_holds_up_no_recording_data()
{
    QTest::addColumn<bool>("recorder_goes");
    QTest::newRow("hands waited for") << false;
    QTest::newRow("recorder gone while hands are queued") << true;
}

// On a disk whose every sync takes 500 ms, recording a hand syncs nothing on the thread that records it,
// and the hands reach the file in their order, each once, also when the recorder goes at once (its
// window closed).
void TestSessionRecorder::slow_disk_holds_up_no_recording()
{
    QFETCH(bool, recorder_goes);
    SlowDisk disk(std::chrono::milliseconds(500));
    FileCallsInPlace slow(disk.calls());
    QTemporaryDir folder;
    GTOTrainerModel model;
    prepare(model);
    auto recorder = std::make_unique<SessionRecorder>(9, folder.path().toStdString());
    record_hands(*recorder, model, 4);
    QCOMPARE(model.hands_played().size(), std::size_t(4));
    QCOMPARE(disk.syncs_on(std::this_thread::get_id()), 0);
    // Half a second a sync: the first write has not ended yet.
    QVERIFY(recorder->writes().queued() > 0);
    if (recorder_goes)
        recorder.reset();
    else
        QVERIFY(recorder->writes().wait_until_written(SessionWriteQueue::CLOSE_WAIT));
    QVERIFY(disk.syncs() > 0);
    QCOMPARE(disk.syncs_on(std::this_thread::get_id()), 0);
    verify_file_holds_the_session(folder.filePath(FILE_NAME), model);
}

void TestSessionRecorder::failed_write_keeps_its_hands_data()
{
    QTest::addColumn<bool>("next_hand");
    QTest::newRow("written with the next hand") << true;
    QTest::newRow("written when asked again") << false;
}

// A session folder that cannot be written keeps the recorded hands queued; once it can, they reach the
// file in their order, each once.
void TestSessionRecorder::failed_write_keeps_its_hands()
{
    QFETCH(bool, next_hand);
    QTemporaryDir root;
    const QString folder = root.filePath("SessionHistories");
    // A file in the folder's place: no session file can be made.
    {
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    GTOTrainerModel model;
    prepare(model);
    std::mutex mutex;
    std::vector<SessionWriteQueue::Report> reports;
    SessionRecorder recorder(5, folder.toStdString(), [&](const SessionWriteQueue::Report& report) {
        std::lock_guard<std::mutex> lock(mutex);
        reports.push_back(report);
    });
    record_hands(recorder, model, 2);
    QVERIFY(!recorder.writes().wait_until_written(SessionWriteQueue::CLOSE_WAIT));
    QCOMPARE(recorder.writes().queued(), std::size_t(2));
    QCOMPARE(model.hands_played().size(), std::size_t(2));
    {
        std::lock_guard<std::mutex> lock(mutex);
        QVERIFY(!reports.empty() && reports.back().error);
        QVERIFY2(reports.back().error->description.find("cannot create the folder") != std::string::npos,
            reports.back().error->description.c_str());
    }

    QVERIFY(QFile::remove(folder) && QDir().mkpath(folder));
    if (next_hand)
        record_hands(recorder, model, 1);
    else
        recorder.writes().retry();
    QVERIFY(recorder.writes().wait_until_written(SessionWriteQueue::CLOSE_WAIT));
    {
        std::lock_guard<std::mutex> lock(mutex);
        QVERIFY(!reports.back().error);
        QCOMPARE(reports.back().written, std::size_t(next_hand ? 3 : 2));
        QCOMPARE(reports.back().queued, std::size_t(0));
    }
    verify_file_holds_the_session(folder + "/" + FILE_NAME, model);
}

void TestSessionRecorder::first_write_without_renames_or_links_data()
{
    QTest::addColumn<int>("rename_error");
    QTest::addColumn<int>("link_error");
    QTest::addColumn<QStringList>("taken"); // names other windows' sessions hold already
    QTest::addColumn<QString>("made");
    const QString name = FILE_NAME;
    const QString second = "Session-Default_12_14_26-10_40_09-2.txt";
    const QString third = "Session-Default_12_14_26-10_40_09-3.txt";
    // FAT file systems and some network shares.
    QTest::newRow("no-replace rename refused, no hard links") << EINVAL << EPERM << QStringList {} << name;
    QTest::newRow("the same, the name taken") << EINVAL << EPERM << QStringList { name } << second;
    QTest::newRow("the same, two names taken") << EINVAL << EPERM << QStringList { name, second } << third;
    QTest::newRow("no such rename, links not supported")
        << ENOSYS << EOPNOTSUPP << QStringList { name } << second;
    QTest::newRow("no-replace rename refused, hard links work")
        << EINVAL << 0 << QStringList { name } << second;
}

// Where neither a no-replace rename nor a hard link works, the session still makes its own file, under
// the first free name, and never touches a file that is there already.
void TestSessionRecorder::first_write_without_renames_or_links()
{
    QFETCH(int, rename_error);
    QFETCH(int, link_error);
    QFETCH(QStringList, taken);
    QFETCH(QString, made);
    QTemporaryDir folder;
    for (const QString& other : taken) {
        QFile file(folder.filePath(other));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("another window's session: " + other.toUtf8());
    }
    FileCallsInPlace file_system(without_renames_or_links(rename_error, link_error));
    GTOTrainerModel model;
    prepare(model);
    SessionRecorder recorder(4, folder.path().toStdString());
    record_hands(recorder, model, 1);
    QVERIFY(recorder.writes().wait_until_written(SessionWriteQueue::CLOSE_WAIT));
    verify_file_holds_the_session(folder.filePath(made), model);
    // The session goes on in its own file.
    record_hands(recorder, model, 2);
    QVERIFY(recorder.writes().wait_until_written(SessionWriteQueue::CLOSE_WAIT));
    verify_file_holds_the_session(folder.filePath(made), model);

    QStringList expected = taken;
    expected << made;
    expected.sort();
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    for (const QString& other : taken) {
        QFile file(folder.filePath(other));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "another window's session: " + other.toUtf8());
    }
}

void TestSessionRecorder::same_seed_draws_the_same_hands()
{
    auto deal = [](std::uint64_t seed) {
        SessionRecorder recorder(seed, QDir::tempPath().toStdString());
        QStringList cards;
        for (int hand = 0; hand < 20; ++hand) {
            recorder.start_hand();
            const auto drill = get_random_drill(sample_settings(), recorder.random());
            cards << QString::fromStdString(*drill.situation + (*drill.board)[0] + text_of(*drill.hero_pos))
                  << QString::fromStdString(*sample_card(*drill.board, recorder.random()));
        }
        return cards;
    };
    QCOMPARE(deal(2026), deal(2026));
    // Any single hand is dealt again from the seed and its draw number alone.
    TrainerRandom replay(2026);
    replay.start_hand(13);
    const auto drill = get_random_drill(sample_settings(), replay);
    QCOMPARE(QString::fromStdString(*drill.situation + (*drill.board)[0] + text_of(*drill.hero_pos)),
        deal(2026).at(26));
    QCOMPARE(QString::fromStdString(*sample_card(*drill.board, replay)), deal(2026).at(27));
    QVERIFY(deal(2026) != deal(2027));
}

void TestSessionRecorder::long_session_is_recorded_and_read_back_whole()
{
    constexpr int HANDS = 5000;
    QTemporaryDir folder;
    GTOTrainerModel model;
    prepare(model);
    SessionRecorder recorder(3, folder.path().toStdString());
    const auto steps = sample_entry(0).current_hand_infos.game_states;
    for (int hand = 0; hand < HANDS; ++hand) {
        recorder.start_hand();
        model.set_current_hand_info(two_decisions());
        const auto result = recorder.update_hand_history(model, steps);
        if (result.outcome != SessionRecorder::Outcome::RECORDED)
            QFAIL(qPrintable(QString("hand %1 not recorded").arg(hand)));
        // The last hand is written on its own, so at least one write follows the first.
        if (hand == HANDS - 2)
            QVERIFY(recorder.writes().wait_until_written(SessionWriteQueue::CLOSE_WAIT));
    }
    QVERIFY(recorder.writes().wait_until_written(SessionWriteQueue::CLOSE_WAIT));
    // After the first write only the file's end was rewritten.
    const auto state = recorder.writes().file_state();
    QVERIFY(state.writes > 1);
    QCOMPARE(state.patched_writes, state.writes - 1);

    const QString path = folder.path() + "/Session-Default_12_14_26-10_40_09.txt";
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(static_cast<std::uintmax_t>(bytes.size()) < MAX_SESSION_FILE_SIZE);
    // Byte for byte what writing the whole session at once gives.
    QVERIFY(bytes == QByteArray::fromStdString(session_file_text(model.session_history()).value_or("")));

    const auto loaded = load_sessions_from(folder.path().toStdString());
    QVERIFY(loaded.failures.empty());
    QCOMPARE(loaded.sessions.size(), std::size_t(1));
    const SessionHistory& read = loaded.sessions.begin()->second;
    QCOMPARE(read.size(), std::size_t(HANDS));
    QVERIFY(read == model.session_history());

    // The last entry holds what the history page shows: every hand's loss, every decision, the settings.
    const SessionEntry& last = read.rbegin()->second;
    QVERIFY(last.session_stats == model.session_stats());
    QCOMPARE(last.session_stats.hand_evs.size(), std::size_t(HANDS));
    QCOMPARE(last.session_stats.action_evs.size(), std::size_t(2 * HANDS));
    QCOMPARE(last.session_stats.best_actions, HANDS);
    QVERIFY(std::abs(last.session_stats.total_ev_loss - -0.3 * HANDS) < 1e-6);
    QVERIFY(last.session_settings == sample_settings());
    // Earlier entries keep their hand, counts and averages, without copies of the session-wide lists.
    const SessionEntry& first = read.begin()->second;
    QVERIFY(first.session_stats.hand_evs.empty() && first.session_stats.action_evs.empty());
    QVERIFY(first.session_settings.situation.empty() && first.session_settings.board.empty());
    QCOMPARE(first.session_settings.session_name, std::string("Session-Default"));
    QCOMPARE(first.session_stats.best_actions, 1);
    QVERIFY(std::abs(first.session_stats.avg_action_ev_loss - -0.15) < 1e-12);
    QVERIFY(first.current_hand_infos.hand_info == two_decisions());
    QCOMPARE(*read.at(HANDS - 2).random_hand, std::uint64_t(HANDS - 2));
}

void TestSessionRecorder::file_of_the_earlier_layout_still_loads()
{
    // Written before entries gave up their copies of the lists: every entry carries them in full.
    const std::string path
        = std::string(TARNVALE_FIXTURES_DIR) + "/trainer/Session-Default_12_14_26-10_40_09.txt";
    std::string failure;
    const auto read = read_session_file(path, &failure);
    QVERIFY2(read, failure.c_str());
    QVERIFY(*read == sample_history(3));
    QCOMPARE(read->at(1).session_stats.hand_evs.size(), std::size_t(2));
    QCOMPARE(read->at(2).session_settings.board, sample_settings().board);
}

QTEST_GUILESS_MAIN(TestSessionRecorder)
#include "tst_session_recorder.moc"
