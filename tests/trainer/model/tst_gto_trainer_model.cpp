/*
 * Checks what GTOTrainerModel announces when its values are written and how it comes by its server
 * client. The signals are delivered directly, so the tests count them right after each setter. The
 * server settings are global and are read when a model is built, so they have to be set first; the
 * tests that point them at a server put the defaults back at their end.
 */
#include "server/server_settings.h"
#include "server/user_client.h"
#include "session_fixture.h"
#include "support/devserver_fixture.h"
#include "trainer/model/gto_trainer_model.h"

#include <QtTest>

using namespace tv;
using namespace tv::test;

class TestGTOTrainerModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void hands_played_carries_the_records_set_before();
    void every_write_emits_data();
    void every_write_emits();
    void emitted_values_are_copies();
    void connects_its_own_client();
    void comes_into_being_without_server();
};

void TestGTOTrainerModel::initTestCase()
{
    register_trainer_metatypes();
    // Gives the tests that need no server a known starting point.
    set_server_settings(ServerSettings {});
}

// One signal carries two values: the summaries just written and the records held at that moment.
// The records therefore have to be set first, or listeners would get the new summaries with old
// records. The single count also shows that set_hand_infos does not send this signal.
void TestGTOTrainerModel::hands_played_carries_the_records_set_before()
{
    GTOTrainerModel model;
    QSignalSpy spy(&model, &GTOTrainerModel::hands_played_changed_signal);
    const auto entry = sample_entry(0);
    model.set_hand_infos(HandRecords { { 0, entry.current_hand_infos } });
    model.set_hands_played(HandSummaries { { 0, entry.hand_history_entry } });
    QCOMPARE(spy.count(), 1);
    QVERIFY(spy.at(0).at(0).value<HandSummaries>() == (HandSummaries { { 0, entry.hand_history_entry } }));
    QVERIFY(spy.at(0).at(1).value<HandRecords>() == (HandRecords { { 0, entry.current_hand_infos } }));
}

void TestGTOTrainerModel::every_write_emits_data()
{
    QTest::addColumn<QString>("property");
    // The names have to match the comparisons in every_write_emits. One that matches none of them
    // ends up in its last branch and tests session_history instead.
    for (const char* name : { "settings", "current_situation_properties", "hand_infos", "current_hand_info",
             "session_stats", "session_history" })
        QTest::newRow(name) << name;
}

// Writing the value already held emits again; the duration alone stays silent.
void TestGTOTrainerModel::every_write_emits()
{
    QFETCH(QString, property);
    GTOTrainerModel model;
    int emitted = 0;
    // One counter serves all six signals, so a setter that also sent another property's signal
    // would be caught: two writes must give exactly two.
    auto count = [&] { ++emitted; };
    connect(&model, &GTOTrainerModel::settings_changed_signal, this, count);
    connect(&model, &GTOTrainerModel::current_situation_properties_changed_signal, this, count);
    connect(&model, &GTOTrainerModel::hand_infos_changed_signal, this, count);
    connect(&model, &GTOTrainerModel::current_hand_info_changed_signal, this, count);
    connect(&model, &GTOTrainerModel::session_stats_changed_signal, this, count);
    connect(&model, &GTOTrainerModel::session_history_changed_signal, this, count);
    for (int i = 0; i < 2; ++i) {
        if (property == "settings")
            model.set_settings(model.settings());
        else if (property == "current_situation_properties")
            model.set_current_situation_properties(model.current_situation_properties());
        else if (property == "hand_infos")
            model.set_hand_infos(model.hand_infos());
        else if (property == "current_hand_info")
            model.set_current_hand_info(model.current_hand_info());
        else if (property == "session_stats")
            model.set_session_stats(model.session_stats());
        else
            model.set_session_history(model.session_history());
    }
    QCOMPARE(emitted, 2);
    // The value changes, as the last check shows, while the count stays at 2.
    model.set_session_duration("0:00:05");
    QCOMPARE(emitted, 2);
    QCOMPARE(*model.session_stats().session_duration, std::string("0:00:05"));
}

// Values received earlier must not follow later changes of the model. The first one keeps
// best_actions 1 and no duration, although the model has since been given "0:00:09" and a 2.
void TestGTOTrainerModel::emitted_values_are_copies()
{
    GTOTrainerModel model;
    std::vector<SessionStats> received;
    connect(&model, &GTOTrainerModel::session_stats_changed_signal, this,
        [&](const SessionStats& stats) { received.push_back(stats); });
    SessionStats first;
    first.best_actions = 1;
    model.set_session_stats(first);
    model.set_session_duration("0:00:09");
    // Starts from the model's current stats, so writing them back keeps the duration set in
    // between.
    SessionStats second = model.session_stats();
    second.best_actions = 2;
    model.set_session_stats(second);
    // Three writes but two signals, since the duration is set silently.
    QCOMPARE(received.size(), std::size_t(2));
    QCOMPARE(received[0].best_actions, 1);
    QVERIFY(!received[0].session_duration);
    QCOMPARE(received[1].best_actions, 2);
}

// Building a model is enough to connect it: the server sees one liveness request after the first
// model and two after the second, and the clients are different objects.
void TestGTOTrainerModel::connects_its_own_client()
{
    DevServerFixture server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    set_server_settings(
        ServerSettings { server.host().toStdString(), server.port(), server.ca_file().toStdString() });
    {
        // The inner block destroys both models, and with them their use of this server, before the
        // settings are reset and the server goes out of scope.
        GTOTrainerModel model;
        QVERIFY(model.client());
        QVERIFY(model.client()->is_connected());
        QCOMPARE(server.request_count("liveness"), 1);
        GTOTrainerModel second;
        QVERIFY(second.client() != model.client());
        QCOMPARE(server.request_count("liveness"), 2);
    }
    set_server_settings(ServerSettings {});
}

void TestGTOTrainerModel::comes_into_being_without_server()
{
    DevServerFixture server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    // Starting and stopping a server yields a port that was free a moment ago and where it no
    // longer listens. The number is read while the server is still running.
    const quint16 port = server.port();
    QVERIFY(server.stop());
    set_server_settings(ServerSettings { "localhost", port, server.ca_file().toStdString() });
    GTOTrainerModel model;
    // A failed connection must neither stop the construction nor leave the client null; it only
    // shows in is_connected, and the values below keep their defaults.
    QVERIFY(model.client() && !model.client()->is_connected());
    QVERIFY(model.session_stats() == SessionStats {});
    QVERIFY(model.settings() == TrainerSettings {});
    QVERIFY(model.hands_played().empty() && model.hand_infos().empty() && model.session_history().empty());
    QVERIFY(model.current_hand_info().empty());
    set_server_settings(ServerSettings {});
}

// Runs with a core application only, as no widget or window is involved.
QTEST_GUILESS_MAIN(TestGTOTrainerModel)
#include "tst_gto_trainer_model.moc"
