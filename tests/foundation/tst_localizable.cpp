/*
 * Checks which text a key gives under the language chosen in the configuration file, and which
 * error is logged on the way. A row supplies the configuration's contents, a key, the text wanted
 * and at most one error line. The test writes the configuration to a temporary folder, points
 * settings and logger there, has the language set, and then looks the key up. Both paths are
 * process-wide, so they are cleared once the log has been read.
 */
#include "foundation/localizable.h"
#include "foundation/logger.h"
#include "foundation/settings.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

using namespace tv;

namespace {

// A file that cannot be opened gives an empty list, so a missing errors.txt counts as no errors,
// just like an empty one. Empty parts are skipped because the closing line break would otherwise
// add one to the list.
QStringList read_lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class TestLocalizable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lookup_data();
    void lookup();
};

void TestLocalizable::lookup_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("logged"); // text of the one error line expected, empty for none

    // The German configuration has another setting first, so the language must be found beyond the
    // first line.
    const QString en = "language=en\n", de = "keep_me_logged_in=False\nlanguage=de\n";
    QTest::newRow("en all-in") << en << "bettingActionAllin"
                               << "ALL-IN"
                               << "";
    QTest::newRow("en turn heading") << en << "navigationSelectCardsTurnTitle"
                                     << "Select Turn..."
                                     << "";
    QTest::newRow("de back") << de << "buttonBackTitle" << QString::fromUtf8("Zurück") << "";
    QTest::newRow("de weighted mode") << de << "matrixWeightedModeTitle"
                                      << "Gewichteter Modus"
                                      << "";
    QTest::newRow("de umlaut text") << de << "registerPasswordMissmatch"
                                    << QString::fromUtf8("Passwörter stimmen nicht überein") << "";
    // German has no text for this key. The English one is used, and the miss is logged all the
    // same.
    QTest::newRow("de turn heading falls back")
        << de << "navigationSelectCardsTurnTitle"
        << "Select Turn..."
        << "[LOCALIZABLE] Localized string not found: navigationSelectCardsTurnTitle";
    QTest::newRow("de river heading falls back")
        << de << "navigationSelectCardsRiverTitle"
        << "Select River..."
        << "[LOCALIZABLE] Localized string not found: navigationSelectCardsRiverTitle";
    // A German text may equal the English one. No error line is expected, which sets this row
    // apart from a fallback.
    QTest::newRow("de situation label as in English") << de << "postflopSituationSelectorPreflopSituationTH"
                                                      << "3H"
                                                      << "";
    QTest::newRow("de situation display label") << de << "PokerTableWidgetChooseSituationBoxBBvsSBLabelText"
                                                << "Blind vs Blind"
                                                << "";
    QTest::newRow("no language line is English") << "keep_me_logged_in=True\n"
                                                 << "buttonBackTitle"
                                                 << "Back"
                                                 << "";
    // The blank after the equals sign is not trimmed: the value is a blank followed by de, which
    // matches no language. The quotes in the message make that blank visible.
    QTest::newRow("leading blank is no language, English used")
        << "language = de\n"
        << "buttonBackTitle"
        << "Back"
        << "[LOCALIZABLE] Unknown language \" de\", using English";
    QTest::newRow("other language, English used") << "language=fr\n"
                                                  << "buttonNextTitle"
                                                  << "Next"
                                                  << "[LOCALIZABLE] Unknown language \"fr\", using English";
    // With the key missing from the English table as well, the result is an empty text and not the
    // key's name.
    QTest::newRow("key in no table gives empty text")
        << en << "noSuchKey"
        << ""
        << "[LOCALIZABLE] Localized string not found: noSuchKey";
}

// Each lookup runs twice: the text stays the same and its error is logged once.
void TestLocalizable::lookup()
{
    QFETCH(QString, config);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(QString, logged);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config_path = dir.filePath("config.txt");
    {
        // The inner block closes the file, which flushes it before the language is set. Binary
        // mode keeps the line breaks as single line feeds on Windows too.
        std::ofstream file(config_path.toStdString(), std::ios::binary);
        file << config.toStdString();
    }
    set_config_file_path(config_path.toStdString());
    init_error_path(dir.filePath("errors.txt").toStdString());
    // Comes after both paths are set, as the language depends on this row's configuration and an
    // unknown one has to be logged to this row's file.
    Localizable::set_language();

    QCOMPARE(QString::fromStdString(Localizable::string(key.toStdString())), expected);
    QCOMPARE(QString::fromStdString(Localizable::string(key.toStdString())), expected);

    const QStringList lines = read_lines(dir.filePath("errors.txt"));
    init_error_path("");
    set_config_file_path("");
    if (logged.isEmpty()) {
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join('\n')));
        return;
    }
    QCOMPARE(lines.size(), 1);
    // The line starts with the time of logging, so just its end is compared.
    QVERIFY2(lines.first().endsWith(logged), qPrintable(lines.first()));
}

QTEST_GUILESS_MAIN(TestLocalizable)
#include "tst_localizable.moc"
