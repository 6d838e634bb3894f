/*
 * Tests the process-wide constants: display scaling, the folders and paths derived from the
 * program's location, the login flag from the config file, and font loading. The values outlive a
 * single test, so each test first calls the init function it depends on. Tests that write files do
 * so in a temporary folder laid out like the real one, which is then passed to init_folders_at().
 */
#include "foundation/constants.h"
#include "foundation/logger.h"
#include "foundation/settings.h"

#include <QFontDatabase>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

using namespace tv;

class TestConstants : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void display_constants_data();
    void display_constants();
    void folders_and_paths_data();
    void folders_and_paths();
    void keep_me_logged_in_read_once();
    void fonts_of_the_program_folder();
    void font_folder_rule();
    void font_faces_data();
    void font_faces();
};

void TestConstants::display_constants_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("min_width");
    QTest::addColumn<int>("window_width"); // what the main window takes: the whole part
    QTest::addColumn<int>("min_height");
    QTest::addColumn<int>("pixel_ratio");

    // In every row the scale is dpi / 144 and the minimum width is 1000 times that: 96 / 144 = 2/3
    // gives 666.67, of which the window takes 666.
    QTest::newRow("96 dpi") << 96.0 << 1.0 << 2.0 / 3.0 << 2000.0 / 3.0 << 666 << 395 << 1;
    QTest::newRow("144 dpi") << 144.0 << 1.0 << 1.0 << 1000.0 << 1000 << 593 << 1;
    QTest::newRow("192 dpi") << 192.0 << 2.0 << 4.0 / 3.0 << 4000.0 / 3.0 << 1333 << 791 << 2;
    // The pixel ratio is cut, not rounded, and leaves the scale alone: 1.5 gives 1, with the same
    // sizes as the plain 144 dpi row.
    QTest::newRow("ratio 1.5 truncated") << 144.0 << 1.5 << 1.0 << 1000.0 << 1000 << 593 << 1;
    QTest::newRow("ratio 1.25 truncated") << 144.0 << 1.25 << 1.0 << 1000.0 << 1000 << 593 << 1;
}

void TestConstants::display_constants()
{
    QFETCH(double, dpi);
    QFETCH(double, ratio);
    QFETCH(double, scale);
    QFETCH(double, min_width);
    QFETCH(int, window_width);
    QFETCH(int, min_height);
    QFETCH(int, pixel_ratio);

    // Called twice: the minimum width is scaled from its initial value, never compounded.
    init_device_constants(1920, 1080, ratio, dpi);
    // At 192 dpi a compounding second call would give 1777.8 instead of 1333.3. The 144 dpi rows
    // could not show this, as their factor is 1.
    init_device_constants(1920, 1080, ratio, dpi);
    QCOMPARE(SCREEN_WIDTH(), 1920);
    QCOMPARE(SCREEN_HEIGHT(), 1080);
    QCOMPARE(DEVICE_DPI(), dpi);
    QCOMPARE(DPI_SCALE_FACTOR(), scale);
    // The width is a fraction such as 2000 / 3, so it is compared within a tolerance.
    QVERIFY(qAbs(MIN_MAIN_WINDOW_WIDTH() - min_width) < 1e-9);
    QCOMPARE(static_cast<int>(MIN_MAIN_WINDOW_WIDTH()), window_width);
    QCOMPARE(MIN_MAIN_WINDOW_HEIGHT(), min_height);
    QCOMPARE(DEVICE_PIXEL_RATIO(), pixel_ratio);
}

void TestConstants::folders_and_paths_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("development");

    // The macro has to be a string literal, because it is joined to the literal after it.
    QTest::newRow("build tree program folder") << QString(TARNVALE_PROGRAM_DIR "/tarnvale") << true;
    QTest::newRow("copied elsewhere") << QString("/opt/tarnvale-test/bin/tarnvale") << false;
    // The dot parts must be resolved before paths are built on the folder: "lib/../bin/." becomes
    // "bin".
    QTest::newRow("path with dot parts") << QString("/opt/tarnvale-test/lib/../bin/./tarnvale") << false;
}

// On this platform both folders are the executable's folder, whichever layout runs.
void TestConstants::folders_and_paths()
{
    QFETCH(QString, program);
    QFETCH(bool, development);

    init_folders(program.toStdString());
    // Worked out with Qt's own path functions, independently of init_folders(), so that the
    // expected folder has no dot parts.
    const std::string folder = QDir::cleanPath(QFileInfo(program).absolutePath()).toStdString();
    QCOMPARE(folder_layout() == FolderLayout::DEVELOPMENT_RUN, development);
    QCOMPARE(basedir(), folder);
    QCOMPARE(root_dir(), folder);
    QCOMPARE(MONKER_SOLUTIONS_PATH(), folder + "/MonkerConversion/MonkerSolves/ConvertedRuns/");
    QCOMPARE(token_public_key_path(), folder + "/UserLoginSystem/Keys/jwtRS256.key.pub");
    QCOMPARE(fonts_path(), folder + "/ViewerGUI/GFX/Fonts/Montserrat");
    QCOMPARE(LOGGER_PATH(), folder + "/Resources/Logs/log.txt");
    QCOMPARE(LOGGER_ERROR_PATH(), folder + "/Resources/Logs/errors.txt");
    QCOMPARE(LOGGER_UPDATER_PATH(), folder + "/Resources/Logs/updater_log.txt");
    QCOMPARE(PRINT_PATH(), folder + "/Resources/Logs/stdout.txt");
    QCOMPARE(SESSION_HISTORIES_PATH(), folder + "/Resources/SessionHistories");
    QCOMPARE(config_file_path(), folder + "/Resources/config.txt");
}

// The flag is read once at start; a later rewrite of the file changes the file only.
void TestConstants::keep_me_logged_in_read_once()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("Resources"));
    {
        // The inner block closes the file, so its text is written out before anything reads it.
        std::ofstream file(dir.filePath("Resources/config.txt").toStdString());
        file << "keep_me_logged_in=True\n";
    }
    init_folders_at(dir.path().toStdString(), dir.path().toStdString(), FolderLayout::INSTALLED_BUILD);
    // Holds only while nothing earlier in this process has read a config file that sets the flag;
    // setting the folders does not read it.
    QCOMPARE(KEEP_ME_LOGGED_IN(), false);
    constants::init_constants_from_config();
    QCOMPARE(KEEP_ME_LOGGED_IN(), true);
    QVERIFY(set_keep_me_logged_in_flag(false));
    // The file now says false while the value in memory stays true, so code that needs the stored
    // choice has to call read_keep_me_logged_in().
    QCOMPARE(read_keep_me_logged_in(), false);
    QCOMPARE(KEEP_ME_LOGGED_IN(), true);
}

void TestConstants::fonts_of_the_program_folder()
{
    init_folders_at(TARNVALE_PROGRAM_DIR, TARNVALE_PROGRAM_DIR, FolderLayout::DEVELOPMENT_RUN);
    // A lower bound, so more faces can be added to the folder; the styles looked up below are the
    // ones that must be there.
    QVERIFY(load_fonts() >= 5);
    const QStringList families = QFontDatabase().families();
    QVERIFY2(families.contains("Montserrat"), qPrintable(families.join(", ")));
    const QStringList styles = QFontDatabase().styles("Montserrat");
    for (const char* style : { "Regular", "Medium", "SemiBold", "Bold", "Light" })
        QVERIFY2(styles.contains(style), qPrintable(styles.join(", ")));
}

// Every file whose name contains ".ttf" is offered to the font database; one it refuses is logged.
void TestConstants::font_folder_rule()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fonts = dir.filePath("ViewerGUI/GFX/Fonts/Montserrat");
    QVERIFY(QDir().mkpath(fonts));
    const QString source = TARNVALE_SOURCE_DIR "/data/ViewerGUI/GFX/Fonts/Montserrat/Montserrat_700Bold.ttf";
    // All three copies hold the same real font, so only their names decide which one is offered.
    QVERIFY(QFile::copy(source, fonts + "/A.ttf"));
    QVERIFY(QFile::copy(source, fonts + "/B.TTF")); // not ".ttf": skipped
    QVERIFY(QFile::copy(source, fonts + "/notes.txt")); // skipped
    {
        // The name contains ".ttf" but the content is no font: it gets past the name rule and is
        // then refused by the font database.
        std::ofstream file((fonts + "/preview.ttf.png").toStdString());
        file << "not a font";
    }
    // Sends the error log to a file of this test, so its lines can be counted below.
    init_error_path(dir.filePath("errors.txt").toStdString());
    init_folders_at(dir.path().toStdString(), dir.path().toStdString(), FolderLayout::INSTALLED_BUILD);
    // Only A.ttf counts; a file the database refuses is left out of the result.
    QCOMPARE(load_fonts(), 1);
    init_error_path("");
    QFile errors(dir.filePath("errors.txt"));
    QVERIFY(errors.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(errors.readAll());
    // A single line: the skipped files and the accepted font leave no entry, only the refused one
    // does.
    QCOMPARE(text.count('\n'), 1);
    QVERIFY2(text.contains("[CONSTANTS] Font could not be registered: " + fonts + "/preview.ttf.png"),
        qPrintable(text));

    // The second folder still contains the fonts, so a result of 0 shows that they are looked up
    // under the first. A missing folder gives 0 and does not fail.
    init_folders_at(
        dir.filePath("nowhere").toStdString(), dir.path().toStdString(), FolderLayout::INSTALLED_BUILD);
    QCOMPARE(load_fonts(), 0);
}

void TestConstants::font_faces_data()
{
    QTest::addColumn<int>("faces");
    QTest::addColumn<int>("registered");
    QTest::newRow("all") << int(FontFaces::ALL) << 4;
    QTest::newRow("upright") << int(FontFaces::UPRIGHT) << 2;
    QTest::newRow("italic") << int(FontFaces::ITALIC) << 2;
}

// The start registers the upright faces first and the italic ones later: together they are all.
void TestConstants::font_faces()
{
    QFETCH(int, faces);
    QFETCH(int, registered);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fonts = dir.filePath("ViewerGUI/GFX/Fonts/Montserrat");
    QVERIFY(QDir().mkpath(fonts));
    const QString source = TARNVALE_SOURCE_DIR "/data/ViewerGUI/GFX/Fonts/Montserrat/Montserrat_700Bold.ttf";
    // The four copies have identical content, so upright and italic can be told apart by file name
    // only. Each registered file counts, even when the same font is already known.
    for (const char* name : { "Montserrat_400Regular.ttf", "Montserrat_400Regular_Italic.ttf",
             "Montserrat_700Bold.ttf", "Montserrat_700Bold_Italic.ttf" })
        QVERIFY(QFile::copy(source, fonts + "/" + name));
    init_folders_at(dir.path().toStdString(), dir.path().toStdString(), FolderLayout::INSTALLED_BUILD);
    // The column holds the enum as an int, so it is cast back here.
    QCOMPARE(load_fonts(static_cast<FontFaces>(faces)), registered);
}

// The font database needs an application object, which this macro creates before the tests run.
QTEST_MAIN(TestConstants)
#include "tst_constants.moc"
