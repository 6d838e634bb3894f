#include "../../widgets/widget_test_support.h"

#include "foundation/palette.h"
#include "foundation/settings.h"
#include "foundation/strategy.h"
#include "viewer/view/betting_button.h"

#include <QFile>
#include <QGraphicsTextItem>
#include <QTemporaryDir>
#include <QtTest>

using namespace tv;

namespace {

// Where the surface of a row comes from: the shipped settings file, or the palette alone.
QColor surface_of(const QString& key)
{
    if (key == "betting_option_fold_color")
        return get_fold_color();
    if (key == "betting_option_check_call_color")
        return get_check_call_color();
    if (key == "betting_option_all_in_color")
        return get_all_in_color();
    if (key.startsWith("bet gradient ")) {
        // "bet gradient i/n": the i-th of n bet sizes, as the buttons colour them.
        const QStringList parts = key.mid(13).split('/');
        return get_gradient_colors(parts[1].toInt())[parts[0].toInt() - 1];
    }
    if (key == "COLOR_FOLD")
        return COLOR_FOLD;
    if (key == "COLOR_CHECK_CALL")
        return COLOR_CHECK_CALL;
    if (key == "COLOR_BET_DEFAULT")
        return COLOR_BET_DEFAULT;
    if (key == "COLOR_ALL_IN_DEFAULT")
        return COLOR_ALL_IN_DEFAULT;
    if (key == "COLOR_UI_BLUE_3")
        return COLOR_UI_BLUE_3;
    if (key == "COLOR_UI_RANKING_BLUNDER")
        return COLOR_UI_RANKING_BLUNDER;
    return QColor();
}

} // namespace

class TestContrast : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void contrast_ratio_data();
    void contrast_ratio();
    void button_text_reads_data();
    void button_text_reads();

private:
    QTemporaryDir m_dir;
};

void TestContrast::initTestCase()
{
    test::use_program_folder();
    // The colours of the settings file as shipped.
    const QString config = m_dir.filePath("config.txt");
    QVERIFY(QFile::copy(QStringLiteral(TARNVALE_SOURCE_DIR "/data/Resources/config.txt"), config));
    set_config_file_path(config.toStdString());
}

void TestContrast::contrast_ratio_data()
{
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("same colour") << QColor("#2684fe") << QColor("#2684fe") << 1.0;
    QTest::newRow("white on mid grey") << QColor(Qt::white) << QColor("#777777") << 4.48;
    QTest::newRow("order does not matter") << QColor("#777777") << QColor(Qt::white) << 4.48;
    QTest::newRow("white on yellow") << QColor(Qt::white) << QColor("#fbcd48") << 1.51;
}

void TestContrast::contrast_ratio()
{
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QFETCH(double, ratio);
    QVERIFY2(std::abs(tv::contrast_ratio(first, second) - ratio) < 0.01,
        qPrintable(QString::number(tv::contrast_ratio(first, second))));
}

void TestContrast::button_text_reads_data()
{
    QTest::addColumn<QString>("surface");
    for (const char* key : { "betting_option_fold_color", "betting_option_check_call_color",
             "betting_option_all_in_color", "COLOR_FOLD", "COLOR_CHECK_CALL", "COLOR_BET_DEFAULT",
             "COLOR_ALL_IN_DEFAULT", "COLOR_UI_BLUE_3", "COLOR_UI_RANKING_BLUNDER" })
        QTest::newRow(key) << QString(key);
    for (int count : { 1, 2, 3, 6 })
        for (int i = 1; i <= count; ++i) {
            const QString key = QString("bet gradient %1/%2").arg(i).arg(count);
            QTest::newRow(qPrintable(key)) << key;
        }
}

// Every text a betting button draws on its action colour reaches 3:1 against it.
void TestContrast::button_text_reads()
{
    QFETCH(QString, surface);
    const QColor fill = surface_of(surface);
    QVERIFY(fill.isValid());
    test::SizedRoot root(QSizeF(600, 100));
    auto* button = new BettingButton(0.5, "RAISE 6", 0, &root);
    button->set_frequency(0.5);
    button->set_ev(1.5);
    button->set_fill_color(fill);
    root.resize_to(QSizeF(600, 120));
    for (QGraphicsTextItem* label : { button->text_label(), button->frequency_label(), button->ev_label() }) {
        const double ratio = tv::contrast_ratio(label->defaultTextColor(), fill);
        QVERIFY2(ratio >= MIN_TEXT_CONTRAST,
            qPrintable(QString("%1 on %2: %3").arg(label->defaultTextColor().name(), fill.name()).arg(ratio)));
    }
}

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
