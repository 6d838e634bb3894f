#include "foundation/enums.h"
#include "foundation/palette.h"

#include <QtTest>

using namespace tv;

class TestEnums : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numbers_data();
    void numbers();
    void texts_data();
    void texts();
    void palette_data();
    void palette();
    void shared_colours_data();
    void shared_colours();
    void queued_signal_values();
};

void TestEnums::numbers_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("Situation HU") << value_of(Situation::HU) << 0;
    QTest::newRow("Situation SB_VS_BB") << value_of(Situation::SB_VS_BB) << 1;
    QTest::newRow("Situation BTN_VS_BB") << value_of(Situation::BTN_VS_BB) << 2;
    QTest::newRow("Situation BTN_VS_SB") << value_of(Situation::BTN_VS_SB) << 3;
    QTest::newRow("Situation TH_ROUTING") << value_of(Situation::TH_ROUTING) << 4;
    QTest::newRow("Situation UNDEFINED") << value_of(Situation::UNDEFINED) << 5;
    QTest::newRow("Player SB") << value_of(Player::SB) << 0;
    QTest::newRow("Player BB") << value_of(Player::BB) << 1;
    QTest::newRow("Player BTN") << value_of(Player::BTN) << 2;
    QTest::newRow("SolverType SERVER_SOLVER") << value_of(SolverType::SERVER_SOLVER) << 1;
    QTest::newRow("ActionFrequencyMode starts at 1") << value_of(ActionFrequencyMode::STRATEGY) << 1;
    QTest::newRow("MatrixCellMode EV") << value_of(MatrixCellMode::EV) << 4;
    QTest::newRow("Action UNSUPPORTED") << value_of(Action::UNSUPPORTED) << 8;
    QTest::newRow("Action IMPOSSIBLE") << value_of(Action::IMPOSSIBLE) << 9;
    QTest::newRow("TabBarItemId DEVELOPMENT_TAB") << value_of(TabBarItemId::DEVELOPMENT_TAB) << 4;
    QTest::newRow("TabBarItemId POWER_OFF_TAB") << value_of(TabBarItemId::POWER_OFF_TAB) << 6;
    QTest::newRow("TabBarItemId MINIMIZE") << value_of(TabBarItemId::MINIMIZE) << 8;
    QTest::newRow("TabBarItemId SETTINGS_TAB") << value_of(TabBarItemId::SETTINGS_TAB) << 10;
    QTest::newRow("PostflopNavigationMode EV_OOP") << value_of(PostflopNavigationMode::EV_OOP) << 6;
    QTest::newRow("CardSelectorMode RIVER") << value_of(CardSelectorMode::RIVER) << 2;
}

void TestEnums::numbers()
{
    QFETCH(int, value);
    QFETCH(int, expected);
    QCOMPARE(value, expected);
}

void TestEnums::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("reads_back");
    QTest::newRow("FOLD") << text_of(BettingAction::FOLD) << "FOLD"
                          << (betting_action_from_text("FOLD") == BettingAction::FOLD);
    QTest::newRow("ALLIN") << text_of(BettingAction::ALLIN) << "ALLIN"
                           << (betting_action_from_text("ALLIN") == BettingAction::ALLIN);
    QTest::newRow("RAISE") << text_of(BettingAction::RAISE) << "RAISE"
                           << (betting_action_from_text("RAISE") == BettingAction::RAISE);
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

void TestEnums::palette_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("blue 3") << COLOR_UI_BLUE_3 << QColor("#2684fe");
    QTest::newRow("gray 4") << COLOR_UI_GRAY_4 << QColor("#363c45");
    QTest::newRow("yellow active") << COLOR_UI_YELLOW_ACTIVE << QColor("#fffede");
    QTest::newRow("grade best") << COLOR_UI_RANKING_BEST << QColor("#33b054");
    QTest::newRow("grade blunder") << COLOR_UI_RANKING_BLUNDER << QColor("#ba2727");
    QTest::newRow("transparent") << COLOR_UI_TRANSPARENT << QColor(Qt::transparent);
    QTest::newRow("drop shadow alpha") << COLOR_UI_DROP_SHADOW << QColor(122, 122, 122, 60);
    QTest::newRow("semi-transparent white") << COLOR_UI_SEMI_TRANSPARENT_WHITE << QColor(222, 222, 222, 140);
    QTest::newRow("fold") << COLOR_FOLD << QColor(109, 162, 192);
    QTest::newRow("check call") << COLOR_CHECK_CALL << QColor(143, 188, 139);
    QTest::newRow("all-in") << COLOR_ALL_IN_DEFAULT << QColor(251, 205, 72);
    QTest::newRow("equity low") << COLOR_UI_MATRIX_CELL_EQUITY_LOW << QColor(222, 51, 51);
}

void TestEnums::palette()
{
    QFETCH(QColor, colour);
    QFETCH(QColor, expected);
    QVERIFY(colour.isValid());
    QCOMPARE(colour, expected);
}

void TestEnums::shared_colours_data()
{
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    QTest::newRow("mistake is yellow") << COLOR_UI_RANKING_MISTAKE << COLOR_UI_YELLOW;
    QTest::newRow("equity high is ev high")
        << COLOR_UI_MATRIX_CELL_EQUITY_HIGH << COLOR_UI_MATRIX_CELL_EV_HIGH;
    QTest::newRow("range is blue 3") << COLOR_UI_MATRIX_CELL_RANGE << COLOR_UI_BLUE_3;
    QTest::newRow("ev low is yellow") << COLOR_UI_MATRIX_CELL_EV_LOW << COLOR_UI_YELLOW;
}

void TestEnums::shared_colours()
{
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QCOMPARE(first, second);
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
    Situation received = Situation::UNDEFINED;
    QObject::connect(
        &emitter, &EnumEmitter::situation_changed, &emitter, [&received](Situation s) { received = s; },
        Qt::QueuedConnection);
    Q_EMIT emitter.situation_changed(Situation::BTN_VS_SB);
    QTRY_COMPARE(received, Situation::BTN_VS_SB);
}

QTEST_GUILESS_MAIN(TestEnums)
#include "tst_enums.moc"
