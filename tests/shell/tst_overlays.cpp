/*
 * Checks the error card and the loading spinner on bare widgets, with no program window around
 * them. The error tests send messages through a controller and read the result from both ends: the
 * buttons and place of the card in the view, and the active flag in the model. A view has its
 * scene populated before its card or spinner is used, except where the last test calls the spinner
 * early on purpose. The folders and fonts are set up once, before the first test.
 */
#include "foundation/constants.h"
#include "server/credential_store.h"
#include "shell/my_app_controller.h"
#include "shell/my_app_model.h"
#include "shell/overlays.h"
#include "widgets/custom_button.h"
#include "widgets/error_message_widget.h"
#include "widgets/loading_indicator.h"

#include <QtTest>

using namespace tv;

class TestOverlays : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void buttons_follow_actions_data();
    void buttons_follow_actions();
    void card_stays_centred_on_resize();
    void spinner_calls_before_populate_do_nothing();
};

void TestOverlays::initTestCase()
{
    init_folders_at(TARNVALE_SOURCE_DIR "/data", TARNVALE_SOURCE_DIR "/data", FolderLayout::DEVELOPMENT_RUN);
    load_fonts();
}

void TestOverlays::buttons_follow_actions_data()
{
    QTest::addColumn<int>("first_kind"); // 0 none, 1 title only, 2 title and action
    QTest::addColumn<int>("second_kind");
    QTest::addColumn<bool>("first_shown");
    QTest::addColumn<bool>("second_shown");
    QTest::newRow("no actions") << 0 << 0 << false << false;
    QTest::newRow("first only") << 2 << 0 << true << false;
    QTest::newRow("both") << 2 << 2 << true << true;
    // A title alone must not give a button: kind 1 sets the title and leaves has_action_entry
    // untouched, so the first button stays null while the second, of kind 2, is still shown.
    QTest::newRow("title without action entry") << 1 << 2 << false << true;
}

void TestOverlays::buttons_follow_actions()
{
    QFETCH(int, first_kind);
    QFETCH(int, second_kind);
    QFETCH(bool, first_shown);
    QFETCH(bool, second_shown);

    // The action keeps the pointer and not the number, so the counter has to outlive the last
    // click on the button.
    auto make = [](int kind, int* counter) {
        ActionDict dict;
        if (kind >= 1)
            dict.title = "Go";
        if (kind == 2) {
            dict.has_action_entry = true;
            dict.action = [counter] { ++*counter; };
        }
        return dict;
    };
    MemoryCredentialStore store;
    MyAppModel model(store);
    MyAppController controller(&model);
    QWidget window;
    window.resize(800, 500);
    ErrorMessageView view(&model, &controller, &window);
    view.resize(800, 500);
    view.populate_scene();
    // An earlier message with two buttons must not leave any behind.
    controller.show_error_message("Old", "old", ActionDict::button("A"), ActionDict::button("B"));
    int runs = 0;
    controller.show_error_message("Title", "Message", make(first_kind, &runs), make(second_kind, &runs));
    QCOMPARE(view.card()->first_button() != nullptr, first_shown);
    QCOMPARE(view.card()->second_button() != nullptr, second_shown);
    QVERIFY(model.error_message_active());
    if (first_shown) {
        // The signal is emitted directly, so the window need not be shown. One click must close
        // the message and run its own action once. In the row "both" the two actions share the
        // counter, so 1 also shows that the second did not run.
        Q_EMIT view.card()->first_button()->clicked();
        QVERIFY(!model.error_message_active());
        QCOMPARE(runs, 1);
    }
}

void TestOverlays::card_stays_centred_on_resize()
{
    MemoryCredentialStore store;
    MyAppModel model(store);
    MyAppController controller(&model);
    QWidget window;
    window.resize(1300, 800);
    ErrorMessageView view(&model, &controller, &window);
    view.resize(800, 500);
    view.populate_scene();
    window.show();
    // The view grows and then shrinks below its first size, so a card placed only once would be
    // found out. At 1200 by 700 the centre has to lie within one pixel of (600, 350).
    for (const QSize size : { QSize(800, 500), QSize(1200, 700), QSize(640, 380) }) {
        view.resize(size);
        QCoreApplication::processEvents();
        const QRectF card = view.card()->geometry();
        QVERIFY(card.height() > 0);
        QVERIFY(qAbs(card.center().x() - size.width() / 2.0) < 1.0);
        QVERIFY(qAbs(card.center().y() - size.height() / 2.0) < 1.0);
    }
}

void TestOverlays::spinner_calls_before_populate_do_nothing()
{
    QWidget window;
    LoadingIndicatorView view(&window);
    view.stop_spinner();
    view.start_spinner();
    // The early start must neither crash nor create the spinner; it exists only once the scene is
    // populated.
    QVERIFY(view.spinner() == nullptr);
    view.resize(400, 300);
    view.populate_scene();
    view.start_spinner();
    QVERIFY(view.spinner()->is_running());
    view.stop_spinner();
    QVERIFY(!view.spinner()->is_running());
}

QTEST_MAIN(TestOverlays)
#include "tst_overlays.moc"
