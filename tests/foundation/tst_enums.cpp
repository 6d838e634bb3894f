/*
 * Checks that enumeration members turn into their texts and back, that colour literals are read as
 * Qt reads them, and that an enumeration value arrives through a queued signal. The first two are
 * table-driven: a function ending in _data fills rows, and Qt Test runs the function of the same
 * name once per row. The third needs an event loop, which the guiless main provides through a
 * QCoreApplication.
 */
#include "foundation/enums.h"
#include "foundation/palette.h"

#include <QtTest>

using namespace tv;

class TestEnums : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void texts_data();
    void texts();
    void hex_colours_data();
    void hex_colours();
    void queued_signal_values();
};

void TestEnums::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("reads_back");
    // The reading back is worked out while the row is built, because the rows use different
    // enumerations and a column holds one type. A reading that fails compares unequal to the
    // member and gives false.
    QTest::newRow("FOLD") << text_of(BettingAction::FOLD) << "FOLD"
                          << (betting_action_from_text("FOLD") == BettingAction::FOLD);
    QTest::newRow("ALLIN") << text_of(BettingAction::ALLIN) << "ALLIN"
                           << (betting_action_from_text("ALLIN") == BettingAction::ALLIN);
    QTest::newRow("RAISE") << text_of(BettingAction::RAISE) << "RAISE"
                           << (betting_action_from_text("RAISE") == BettingAction::RAISE);
    // Here reads_back is true when the text is refused: the label with a hyphen must not be taken
    // for ALLIN.
    QTest::newRow("shown ALL-IN is no member")
        << QString("ALL-IN") << "ALL-IN" << !betting_action_from_text("ALL-IN").has_value();
    QTest::newRow("lower case is no member")
        << QString("fold") << "fold" << !betting_action_from_text("fold").has_value();
    QTest::newRow("BTN") << text_of(PlayerName::BTN) << "BTN"
                         << (player_name_from_text("BTN") == PlayerName::BTN);
    QTest::newRow("seat of BB") << text_of(player_name_of(Player::BB)) << "BB"
                                << (player_of(PlayerName::BB) == Player::BB);
}

void TestEnums::texts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(bool, reads_back);
    QCOMPARE(text, expected);
    QVERIFY(reads_back);
}

// The palette's compile-time reading of "#rrggbb" agrees with Qt's, in either case of the digits.
void TestEnums::hex_colours_data()
{
    QTest::addColumn<QColor>("read");
    QTest::addColumn<QString>("text");
    QTest::newRow("lower case") << palette_detail::hex("#2684fe") << "#2684fe";
    QTest::newRow("upper case") << palette_detail::hex("#BA2727") << "#BA2727";
    QTest::newRow("mixed case") << palette_detail::hex("#0a0B0c") << "#0a0B0c";
    QTest::newRow("black") << palette_detail::hex("#000000") << "#000000";
    QTest::newRow("white") << palette_detail::hex("#ffffff") << "#ffffff";
}

void TestEnums::hex_colours()
{
    QFETCH(QColor, read);
    QFETCH(QString, text);
    QCOMPARE(read, QColor(text));
}

class EnumEmitter : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void situation_changed(tv::Situation situation);
};

// Enumerations travel as typed values of queued signals.
void TestEnums::queued_signal_values()
{
    register_enum_metatypes();
    EnumEmitter emitter;
    // Starts at a value other than the one emitted, so the comparison below cannot pass before the
    // lambda has run.
    Situation received = Situation::UNDEFINED;
    QObject::connect(
        &emitter, &EnumEmitter::situation_changed, &emitter, [&received](Situation s) { received = s; },
        Qt::QueuedConnection);
    Q_EMIT emitter.situation_changed(Situation::BTN_VS_SB);
    // The lambda runs from the event loop, so this macro processes events until the values match
    // or its time limit passes.
    QTRY_COMPARE(received, Situation::BTN_VS_SB);
}

QTEST_GUILESS_MAIN(TestEnums)
#include "tst_enums.moc"
