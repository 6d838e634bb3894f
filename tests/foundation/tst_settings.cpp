#include "foundation/logger.h"
#include "foundation/settings.h"
#include "support/file_contents.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <cstdio>

#include <sys/resource.h>
#include <utime.h>

using namespace tv;
using tv::test::read_file;

namespace {

void write_file(const QString& path, const std::string& text)
{
    std::ofstream file(path.toStdString(), std::ios::binary | std::ios::trunc);
    file << text;
}

const QString kNone = QStringLiteral("<none>");

// Dates the file a minute back, as a file left alone since the last start would be.
void age_file(const QString& path)
{
    const time_t past = time(nullptr) - 60;
    utimbuf times { past, past };
    utime(path.toStdString().c_str(), &times);
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void file_rules_data();
    void file_rules();
    void missing_file();
    void failed_rewrite_keeps_old_file();
    void concurrent_rewrites_lose_nothing();
    void change_between_lookups_is_seen_data();
    void change_between_lookups_is_seen();
    void unchanged_file_is_read_once();
    void lookup_pass_data();
    void lookup_pass();

private:
    QTemporaryDir* m_dir = nullptr;
    QString m_config;
    QString m_errors;
};

void TestSettings::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_config = m_dir->filePath("config.txt");
    m_errors = m_dir->filePath("errors.txt");
    set_config_file_path(m_config.toStdString());
    init_error_path(m_errors.toStdString());
}

void TestSettings::cleanup()
{
    init_error_path("");
    set_config_file_path("");
    delete m_dir;
    m_dir = nullptr;
}

// Each row: the file as it is, one operation, and what it reads (a value) or leaves (the whole file).
void TestSettings::file_rules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("expected");

    const QString read = "read", language = "language", keep = "keep", set_false = "set false",
                  set_true = "set true", migrate = "migrate";
    const QString fold = CONFIG_KEY_FOLD_COLOR;

    // Reading keys: last matching line wins, containment on the key part.
    QTest::newRow("second of two fold lines wins")
        << QByteArray("betting_option_fold_color=#111111\nbetting_option_fold_color=#222222\n") << read
        << fold << QByteArray("#222222");
    QTest::newRow("value before a second =") << QByteArray("betting_option_fold_color=#123456=more text\n")
                                             << read << fold << QByteArray("#123456");
    QTest::newRow("blanks around = keep a leading blank")
        << QByteArray("betting_option_fold_color = #123456\n") << read << fold << QByteArray(" #123456");
    QTest::newRow("surrounding blanks and CRLF dropped")
        << QByteArray("  betting_option_fold_color=#123456  \r\n") << read << fold << QByteArray("#123456");
    QTest::newRow("key contained in a longer key part")
        << QByteArray("my_betting_option_fold_color_2=#abcdef\n") << read << fold << QByteArray("#abcdef");
    QTest::newRow("key in value only does not match")
        << QByteArray("other=betting_option_fold_color\n") << read << fold << kNone.toUtf8();
    QTest::newRow("no matching line") << QByteArray("language=en\n") << read << fold << kNone.toUtf8();
    QTest::newRow("matching line without = is no setting")
        << QByteArray("betting_option_fold_color=#010101\nbetting_option_fold_color\n") << read << fold
        << QByteArray("#010101");
    QTest::newRow("empty value") << QByteArray("betting_option_fold_color=\n") << read << fold
                                 << QByteArray("");

    // keep_me_logged_in: only "True".
    QTest::newRow("keep True") << QByteArray("keep_me_logged_in=True\n") << keep << "" << QByteArray("True");
    QTest::newRow("keep lower-case true is false")
        << QByteArray("keep_me_logged_in=true\n") << keep << "" << QByteArray("False");
    QTest::newRow("keep absent is false") << QByteArray("language=en\n") << keep << "" << QByteArray("False");

    // Language: the first line containing the word decides, value untrimmed.
    QTest::newRow("first of two language lines")
        << QByteArray("language=de\nlanguage=en\n") << language << "" << QByteArray("de");
    QTest::newRow("language inside a longer key")
        << QByteArray("ui_language_code=de\n") << language << "" << QByteArray("de");
    QTest::newRow("language word in a value decides")
        << QByteArray("note=language below\nlanguage=de\n") << language << "" << QByteArray("language below");
    QTest::newRow("language blank before value kept")
        << QByteArray("language = de\n") << language << "" << QByteArray(" de");
    QTest::newRow("language trailing blanks kept, line end removed")
        << QByteArray("language=de  \r\n") << language << "" << QByteArray("de  ");
    QTest::newRow("no language line gives en")
        << QByteArray("keep_me_logged_in=True\n") << language << "" << QByteArray("en");

    // Rewriting keep_me_logged_in: only value parts of matching lines change.
    QTest::newRow("empty keep value gets False")
        << QByteArray("keep_me_logged_in=\n") << set_false << "" << QByteArray("keep_me_logged_in=False\n");
    QTest::newRow("True replaced by False")
        << QByteArray("language=en\nkeep_me_logged_in=True\nx=1\n") << set_false << ""
        << QByteArray("language=en\nkeep_me_logged_in=False\nx=1\n");
    QTest::newRow("no keep line leaves file unchanged") << QByteArray("language=en\nfree text\n") << set_false
                                                        << "" << QByteArray("language=en\nfree text\n");
    QTest::newRow("last line without line end")
        << QByteArray("keep_me_logged_in=False") << set_true << "" << QByteArray("keep_me_logged_in=True");
    QTest::newRow("CRLF line ends kept")
        << QByteArray("keep_me_logged_in=True\r\nlanguage=de\r\n") << set_false << ""
        << QByteArray("keep_me_logged_in=False\r\nlanguage=de\r\n");
    QTest::newRow("every matching line rewritten")
        << QByteArray("keep_me_logged_in=True\nold_keep_me_logged_in=x\n") << set_false << ""
        << QByteArray("keep_me_logged_in=False\nold_keep_me_logged_in=False\n");
    QTest::newRow("empty value before trailing blanks reads back")
        << QByteArray("keep_me_logged_in=  \n") << set_true << "" << QByteArray("keep_me_logged_in=True  \n");
    QTest::newRow("text after a second = stays")
        << QByteArray("keep_me_logged_in=True=comment\n") << set_false << ""
        << QByteArray("keep_me_logged_in=False=comment\n");

    // Migration of old default colours.
    QTest::newRow("old bet start default replaced")
        << QByteArray("betting_option_bet_start_color=#f58175\n") << migrate << ""
        << QByteArray("betting_option_bet_start_color=#e9967a\n");
    QTest::newRow("old defaults of end and all-in replaced")
        << QByteArray("betting_option_bet_end_color=#c91f37\nbetting_option_all_in_color=#8f1d21\n")
        << migrate << ""
        << QByteArray("betting_option_bet_end_color=#9f4236\nbetting_option_all_in_color=#8b0000\n");
    QTest::newRow("upper-case old default unchanged")
        << QByteArray("betting_option_bet_start_color=#F58175\n") << migrate << ""
        << QByteArray("betting_option_bet_start_color=#F58175\n");
    QTest::newRow("fold colour has no migration")
        << QByteArray("betting_option_fold_color=#f58175\n") << migrate << ""
        << QByteArray("betting_option_fold_color=#f58175\n");
    QTest::newRow("other lines byte for byte")
        << QByteArray(
               "  odd line == x \t\n\nunknown_key=#f58175\r\nbetting_option_bet_end_color=#c91f37\n==\n")
        << migrate << ""
        << QByteArray(
               "  odd line == x \t\n\nunknown_key=#f58175\r\nbetting_option_bet_end_color=#9f4236\n==\n");
}

void TestSettings::file_rules()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, operation);
    QFETCH(QString, key);
    QFETCH(QByteArray, expected);

    write_file(m_config, content.toStdString());
    QByteArray result;
    if (operation == "read") {
        const std::optional<std::string> value = read_config_value(key.toStdString());
        result = value ? QByteArray::fromStdString(*value) : kNone.toUtf8();
    } else if (operation == "language") {
        result = QByteArray::fromStdString(read_language());
    } else if (operation == "keep") {
        result = read_keep_me_logged_in() ? "True" : "False";
    } else {
        bool ok = false;
        if (operation == "set false")
            ok = set_keep_me_logged_in_flag(false);
        else if (operation == "set true")
            ok = set_keep_me_logged_in_flag(true);
        else if (operation == "migrate")
            ok = update_config_values();
        QVERIFY(ok);
        result = read_file(m_config);
    }
    QCOMPARE(result, expected);
}

void TestSettings::missing_file()
{
    QVERIFY(!read_config_value(CONFIG_KEY_FOLD_COLOR).has_value());
    QCOMPARE(QString::fromStdString(read_language()), QString("en"));
    QVERIFY(!set_keep_me_logged_in_flag(true));
    QVERIFY(!QFile::exists(m_config));
    QVERIFY(QString::fromUtf8(read_file(m_errors)).contains("[SETTINGS] Could not read the settings file"));
}

// Root ignores folder permissions but not the file-size limit, so the write of the temporary file
// fails for every user; the rename never happens.
void TestSettings::failed_rewrite_keeps_old_file()
{
    std::string old_text = "keep_me_logged_in=True\n";
    for (int i = 0; i < 400; ++i)
        old_text += "padding_line_" + std::to_string(i) + "=some value that makes the file large\n";
    write_file(m_config, old_text);
    QVERIFY(old_text.size() > 8192);

    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = set_keep_me_logged_in_flag(false);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);

    QVERIFY(!ok);
    QCOMPARE(read_file(m_config).toStdString(), old_text);
    const QString errors = QString::fromUtf8(read_file(m_errors));
    QVERIFY2(errors.contains(
                 "Error Code: 0x010003, Error description: [SETTINGS] Could not rewrite the settings file"),
        qPrintable(errors));
    // No temporary file is left beside the settings file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Two writers of different keys: without the lock one read-modify-write would undo the other's.
void TestSettings::concurrent_rewrites_lose_nothing()
{
    write_file(m_config, "first_key=0\nsecond_key=0\n");
    auto writer = [](const char* key) {
        for (int i = 1; i <= 40; ++i)
            rewrite_config_value(key, std::to_string(i));
    };
    std::thread a(writer, "first_key");
    std::thread b(writer, "second_key");
    a.join();
    b.join();
    QCOMPARE(read_file(m_config).toStdString(), std::string("first_key=40\nsecond_key=40\n"));
}

// Every way the file can change between two lookups shows in the second one, also an edit of the
// same size right after the first lookup (the file times may not have moved yet).
void TestSettings::change_between_lookups_is_seen_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("edit in place, same size, at once") << "in place";
    QTest::newRow("edit in place, same size, dated back") << "in place, dated back";
    QTest::newRow("new file renamed over it") << "rename";
    QTest::newRow("the program's own rewrite") << "own rewrite";
    QTest::newRow("file removed") << "remove";
}

void TestSettings::change_between_lookups_is_seen()
{
    QFETCH(QString, change);
    write_file(m_config, "betting_option_fold_color=#112233\n");
    // Both writes inside one step of the file clock: nothing but the content tells them apart.
    if (change != "in place")
        age_file(m_config);
    QCOMPARE(read_config_value(CONFIG_KEY_FOLD_COLOR).value_or("<none>"), std::string("#112233"));
    const std::uint64_t generation = config_generation();

    const std::string edited = "betting_option_fold_color=#445566\n";
    if (change == "in place") {
        write_file(m_config, edited);
    } else if (change == "in place, dated back") {
        write_file(m_config, edited);
        age_file(m_config);
    } else if (change == "rename") {
        const QString other = m_dir->filePath("other.txt");
        write_file(other, edited);
        age_file(other);
        QCOMPARE(std::rename(other.toStdString().c_str(), m_config.toStdString().c_str()), 0);
    } else if (change == "own rewrite") {
        QVERIFY(rewrite_config_value(CONFIG_KEY_FOLD_COLOR, "#445566"));
    } else {
        QVERIFY(QFile::remove(m_config));
    }
    const std::string expected = change == "remove" ? "<none>" : "#445566";
    QCOMPARE(read_config_value(CONFIG_KEY_FOLD_COLOR).value_or("<none>"), expected);
    QVERIFY(config_generation() != generation);
    if (change != "remove")
        QCOMPARE(QString::fromUtf8(read_file(m_config)), QString::fromStdString(edited));
}

// What a repaint of the matrix asks: hundreds of lookups, one read of an unchanged file.
void TestSettings::unchanged_file_is_read_once()
{
    write_file(m_config, "betting_option_fold_color=#112233\nlanguage=de\n");
    age_file(m_config);
    QCOMPARE(read_language(), std::string("de"));
    const std::uint64_t reads = config_file_reads();
    for (int i = 0; i < 845; ++i)
        QCOMPARE(read_config_value(CONFIG_KEY_FOLD_COLOR).value_or("<none>"), std::string("#112233"));
    QCOMPARE(read_language(), std::string("de"));
    QCOMPARE(config_file_reads(), reads);
}

// A lookup pass looks at the file once: a change from outside shows from the next pass on, the
// program's own rewrite at once, and other threads are not held to this thread's pass.
void TestSettings::lookup_pass_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("inside");
    QTest::addColumn<QString>("after");
    QTest::newRow("file renamed over it") << "rename"
                                          << "#112233"
                                          << "#445566";
    QTest::newRow("file removed") << "remove"
                                  << "#112233"
                                  << "<none>";
    QTest::newRow("the program's own rewrite") << "own rewrite"
                                               << "#445566"
                                               << "#445566";
    QTest::newRow("inner pass ended, outer still open") << "rename, nested"
                                                        << "#112233"
                                                        << "#445566";
    QTest::newRow("lookup on another thread") << "rename, other thread"
                                              << "#445566"
                                              << "#445566";
}

void TestSettings::lookup_pass()
{
    QFETCH(QString, change);
    QFETCH(QString, inside);
    QFETCH(QString, after);
    write_file(m_config, "betting_option_fold_color=#112233\n");
    age_file(m_config);
    auto lookup
        = [] { return QString::fromStdString(read_config_value(CONFIG_KEY_FOLD_COLOR).value_or("<none>")); };
    {
        const ConfigLookupPass pass;
        QCOMPARE(lookup(), QStringLiteral("#112233"));
        if (change.startsWith("rename")) {
            const QString other = m_dir->filePath("other.txt");
            write_file(other, "betting_option_fold_color=#445566\n");
            age_file(other);
            QCOMPARE(std::rename(other.toStdString().c_str(), m_config.toStdString().c_str()), 0);
        } else if (change == "remove") {
            QVERIFY(QFile::remove(m_config));
        } else {
            QVERIFY(rewrite_config_value(CONFIG_KEY_FOLD_COLOR, "#445566"));
        }
        if (change.endsWith("nested")) {
            const ConfigLookupPass inner;
            QCOMPARE(lookup(), inside);
        }
        if (change.endsWith("other thread")) {
            QString seen;
            std::thread other([&] { seen = lookup(); });
            other.join();
            QCOMPARE(seen, inside);
        }
        QCOMPARE(lookup(), inside);
        QCOMPARE(lookup(), inside);
    }
    QCOMPARE(lookup(), after);
    const ConfigLookupPass next;
    QCOMPARE(lookup(), after);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
