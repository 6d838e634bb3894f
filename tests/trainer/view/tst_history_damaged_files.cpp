/*
 * Puts one good and four damaged session files in a temporary folder, opens the history page on
 * them and checks that the page lists the good one, counts the others in a note and leaves the
 * reasons in the log. Loading runs while the event loop turns, so each step notes how often the
 * loaded signal has come, clicks the switch and waits for a higher count with no load in progress.
 * At the end the damaged files are removed and a further load has to hide the note.
 */
#include "support/file_contents.h"
#include "support/recording_controller.h"
#include "trainer/model/session_fixture.h"

#include "foundation/constants.h"
#include "foundation/localizable.h"
#include "foundation/logger.h"
#include "sources/error_handler.h"
#include "trainer/model/session_files.h"
#include "trainer/view/history/gto_trainer_filter_view.h"
#include "trainer/view/history/gto_trainer_history_view.h"
#include "trainer/view/history/session_history_cell.h"
#include "trainer/view/settings/gto_trainer_switch_button.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace tv;
using tv::test::read_file;

namespace {

bool write_all(const QString& path, const QByteArray& bytes)
{
    // A short or failed write counts as failure. Empty bytes are fine: 0 bytes written equals the
    // size 0, and the file is left with no content.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

test::RecordingController& controller()
{
    // The error handler is given this object's address, so it has to outlive the test; a static
    // local is made at the first call and lasts until the program ends.
    static test::RecordingController instance;
    return instance;
}

} // namespace

class TestHistoryDamagedFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void damaged_files_are_counted_on_the_page();

private:
    // The folder is deleted together with the test object, and the session files and log written
    // here go with it.
    QTemporaryDir m_root;
};

void TestHistoryDamagedFiles::initTestCase()
{
    // Qt looks argument types up by these names when it queues a signal or a QSignalSpy records
    // one, so they are registered before a page exists.
    qRegisterMetaType<HandSet>("tv::HandSet");
    qRegisterMetaType<SessionReviewInfo>("tv::SessionReviewInfo");
    init_folders_at(TARNVALE_PROGRAM_DIR, m_root.path().toStdString(), FolderLayout::DEVELOPMENT_RUN);
    QDir().mkpath(QString::fromStdString(logs_path()));
    init_path(LOGGER_PATH());
    load_fonts();
    Localizable::set_language("en");
    init_error_handler(&controller());
}

// Files cut in half, of random bytes, empty, or too large to be read are left out of the list; the
// page says how many and that the log holds the reasons, and the log does.
void TestHistoryDamagedFiles::damaged_files_are_counted_on_the_page()
{
    const QString folder = QString::fromStdString(SESSION_HISTORIES_PATH());
    QDir(folder).removeRecursively();
    QVERIFY(
        !write_session_file(test::sample_history(3, "Whole"), "Whole", std::string("Dec-14-2026 10:40:09")));
    QVERIFY(!write_session_file(test::sample_history(3, "Cut"), "Cut", std::string("Dec-14-2026 10:41:09")));
    // The file name is made of the session's name and time, with 10:41:09 turned into 10_41_09.
    // The file is written as a good one first, so that being cut is what sets it apart from the
    // listed one.
    const QString cut = folder + "/Cut_12_14_26-10_41_09.txt";
    const QByteArray whole = read_file(cut);
    QVERIFY(write_all(cut, whole.left(whole.size() / 2)));
    QByteArray noise(4096, '\0');
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator random(32);
    for (char& byte : noise)
        byte = char(random.bounded(256));
    QVERIFY(write_all(folder + "/Noise_12_14_26-10_42_09.txt", noise));
    QVERIFY(write_all(folder + "/Empty_12_14_26-10_43_09.txt", {}));
    // 73 MB on disk (sparse), over the bound of what is read.
    {
        QFile large(folder + "/Large_12_14_26-10_44_09.txt");
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.resize(73ll * 1000 * 1000));
    }
    // What the log holds so far is cut off later by its length, so that only lines written by the
    // page are searched.
    const QByteArray log_before = read_file(QString::fromStdString(LOGGER_PATH()));

    QWidget page;
    page.resize(1400, 900);
    GTOTrainerHistoryView history(nullptr, nullptr, &page);
    history.resize(1400, 900);
    page.show();
    history.update_scene();
    GTOTrainerFilterView* filter = history.filter_view();
    QSignalSpy loaded(filter, &GTOTrainerFilterView::sessions_loaded_signal);
    QTRY_VERIFY(loaded.count() > 0 && !filter->is_loading_sessions());
    QVERIFY(filter->width() > 1000);
    GTOTrainerSwitchButton* face = filter->switch_button();
    // The count is taken before the click; otherwise the first load, already finished, would
    // satisfy the wait below at once.
    const int before = loaded.count();
    // A graphics view receives its mouse events on the viewport, so the segment's centre is taken
    // from the switch's own coordinates to the scene and from there to viewport pixels.
    QTest::mouseClick(filter->viewport(), Qt::LeftButton, {},
        filter->mapFromScene(face->mapToScene(face->segment_rect(1).center())));
    QTRY_VERIFY(loaded.count() > before && !filter->is_loading_sessions());

    // The whole file is listed; the four others are counted under the list.
    QCOMPARE(int(filter->session_list()->get_cells().size()), 1);
    QCOMPARE(QString::fromStdString(filter->session_list()->get_cells().front()->content().name),
        QString("Whole"));
    QLabel* unread = filter->unread_files_label();
    QVERIFY(unread->isVisible());
    QCOMPARE(unread->text(),
        "4 session files could not be read; the reasons are in " + QString::fromStdString(LOGGER_PATH()));
    // Drawn where it can be seen: inside the page, below the list, not under another element.
    const QRect label = unread->geometry();
    QVERIFY(filter->rect().contains(label));
    QVERIFY(label.top() >= filter->session_list()->geometry().bottom());
    QVERIFY(label.height() >= unread->fontMetrics().height());
    // Measures the text wrapped at the label's width: if it needed more height than the label has,
    // its last line would be cut off.
    QVERIFY(unread->fontMetrics().boundingRect(label, Qt::TextWordWrap, unread->text()).height()
        <= label.height());

    // Each reason is in the log, one line a file.
    const QByteArray log = read_file(QString::fromStdString(LOGGER_PATH())).mid(log_before.size());
    for (const char* name : { "Cut_12_14_26-10_41_09.txt", "Noise_12_14_26-10_42_09.txt",
             "Empty_12_14_26-10_43_09.txt", "Large_12_14_26-10_44_09.txt" }) {
        const QByteArray line = QByteArray("Loading GTO Trainer sessions failed with: ") + name;
        QVERIFY2(log.contains(line), name);
    }
    // The files are left as they were.
    QCOMPARE(read_file(cut), whole.left(whole.size() / 2));
    QCOMPARE(QFileInfo(folder + "/Large_12_14_26-10_44_09.txt").size(), 73ll * 1000 * 1000);

    // With the damaged files gone, the note goes too.
    for (const char* name : { "Cut_12_14_26-10_41_09.txt", "Noise_12_14_26-10_42_09.txt",
             "Empty_12_14_26-10_43_09.txt", "Large_12_14_26-10_44_09.txt" })
        QVERIFY(QFile::remove(folder + "/" + name));
    const int again = loaded.count();
    // The segment is already the chosen one, yet the click has to load again, or the page would
    // not notice that the files are gone.
    QTest::mouseClick(filter->viewport(), Qt::LeftButton, {},
        filter->mapFromScene(face->mapToScene(face->segment_rect(1).center())));
    QTRY_VERIFY(loaded.count() > again && !filter->is_loading_sessions());
    QVERIFY(!unread->isVisible());
}

QTEST_MAIN(TestHistoryDamagedFiles)
#include "tst_history_damaged_files.moc"
