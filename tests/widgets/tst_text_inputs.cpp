/*
 * Drives a TextEdit and the LineEdit inside it with synthetic key, mouse, focus and input-method
 * events, then compares text, cursor, signals, clipboard and painted pixels with what is expected.
 * Each test builds its own scene with a SizedRoot and one field, so rows share no field state; the
 * clipboard outlives a row, so the tests that read it set it first. The data functions hold the
 * rules of the field as rows, and the matching test replays one row from setup to comparison.
 * Order matters in the setup: signals are connected after the field is prepared, so that only the
 * user's actions are recorded.
 */
#include "widget_test_support.h"

#include "widgets/line_edit.h"
#include "widgets/text_edit.h"

#include <QClipboard>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>
#include <QTextCursor>

#include <cmath>

using namespace tv;

namespace {

// A single UTF-16 unit, which is why QString(n, BULLET[0]) can build the mask expected for n
// characters.
const QString BULLET = QString(QChar(0x25CF));

// Ten one-character strings, the form in which set_allowed_chars takes its list.
QStringList digits()
{
    QStringList list;
    for (char c = '0'; c <= '9'; ++c)
        list << QString(QChar(c));
    return list;
}

// Field settings of one row.
struct Flags {
    // Left empty, typed ASCII such as x or @ is still accepted, while an accented letter and a
    // space stay refused, as the rows using the plain flags show.
    QStringList allowed;
    QStringList refused;
    // The editor's own default, so a row that sets no limit tests the field as it comes.
    int limit = LineEdit::DEFAULT_MAX_CHAR_COUNT;
    bool confirm_on_return = false;
    bool space = false;
    bool masked = false;
};

} // namespace

// Needed to carry the struct in a test data column. The macro has to stand at global scope,
// outside the unnamed namespace, and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Flags)

class TestTextInputs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest recognises this slot by its name and runs it once, before the first test function.
    void initTestCase() { test::use_program_folder(); }

    // QtTest pairs this with keys() through the _data suffix and runs keys() once for each row
    // added here. Renaming one without the other breaks the link.
    void keys_data();
    void keys();
    void placeholder_text_is_invalid_data();
    void placeholder_text_is_invalid();
    void mask_toggled_by_the_eye();
    void error_icon_reports_once();
    void focus_shows_and_restores_placeholder();
    void composed_input_goes_through_the_filters();
    void pasted_line_breaks_data();
    void pasted_line_breaks();
    void long_text_stays_inside_data();
    void long_text_stays_inside();
    void whole_characters_data();
    void whole_characters();
    void clear_returns_to_a_new_field();
};

void TestTextInputs::keys_data()
{
    // The order and types of these columns fix how the values of a row are streamed. QtTest checks
    // the type of each value, hence the int(...) around key codes and modifiers.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    // When a selection is given it decides the cursor as well: its end becomes the cursor position
    // and the cursor column is not used.
    QTest::addColumn<QPoint>("selection"); // start, end; (-1, -1) for none
    QTest::addColumn<Flags>("flags");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("key_text");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected_text");
    QTest::addColumn<int>("expected_cursor");
    QTest::addColumn<QStringList>("expected_signals");
    QTest::addColumn<QString>("expected_clipboard");

    const QPoint none(-1, -1);
    const Flags plain;
    // Combines both filters, so a row can hit either one: "4" plus a letter fails on the allowed
    // list, "42" plus a digit fails on the limit.
    Flags two_digits;
    two_digits.allowed = digits();
    two_digits.limit = 2;
    Flags two_digits_confirm = two_digits;
    two_digits_confirm.confirm_on_return = true;
    Flags confirm;
    confirm.confirm_on_return = true;
    Flags masked;
    masked.masked = true;
    Flags no_hash;
    no_hash.refused = QStringList { "#" };
    // A space is refused twice here, by the list and by the space setting left at false, so the
    // paste row shows that pasting passes both.
    Flags no_space_refused;
    no_space_refused.refused = QStringList { " " };
    Flags spaces;
    spaces.space = true;
    const int ctrl = int(Qt::ControlModifier);
    // Windows reports AltGr as Ctrl+Alt. The field must tell this from a plain Ctrl shortcut, or
    // characters typed with AltGr would be lost.
    const int alt_gr = int(Qt::ControlModifier | Qt::AltModifier);

    // Each row: field state and key, then the text, cursor, signals and clipboard that follow.
    // clang-format off
    QTest::newRow("typing replaces the selection")
        << "abcd" << 3 << QPoint(1, 3) << plain << "" << int(Qt::Key_X) << "x" << 0
        << "axd" << 2 << QStringList {"changed:axd"} << "";
    // Positions 1 to 3 of "axd" hold "xd", which moves to the clipboard and leaves "a" with the
    // cursor at 1. The row starts from its own text and does not depend on the row before.
    QTest::newRow("then cut takes the selection to the clipboard")
        << "axd" << 3 << QPoint(1, 3) << plain << "" << int(Qt::Key_X) << "\x18" << ctrl
        << "a" << 1 << QStringList {"changed:a"} << "xd";
    // The clipboard starts as "keep" to show that an empty cut does not overwrite it with an empty
    // string.
    QTest::newRow("cut without selection does nothing")
        << "abc" << 1 << none << plain << "keep" << int(Qt::Key_X) << "\x18" << ctrl
        << "abc" << 1 << QStringList {} << "keep";
    // Copy takes the shown text rather than the real one, so the hidden characters do not reach
    // the clipboard. Copying reports no change.
    QTest::newRow("copy of a masked field gives bullets")
        << "abcd" << 2 << QPoint(0, 2) << masked << "" << int(Qt::Key_C) << "\x03" << ctrl
        << "abcd" << 2 << QStringList {} << BULLET + BULLET;
    // The change signal can carry the same text as before, so a receiver must not take it as proof
    // of a difference.
    QTest::newRow("backspace at 0 keeps the text and still reports it")
        << "abc" << 0 << none << plain << "" << int(Qt::Key_Backspace) << "\b" << 0
        << "abc" << 0 << QStringList {"changed:abc"} << "";
    // Delete works backwards like Backspace: from cursor 2 in "abc" it removes the b and ends at
    // 1. A forward delete would give "ab" with the cursor still at 2.
    QTest::newRow("delete removes the character before the cursor")
        << "abc" << 2 << none << plain << "" << int(Qt::Key_Delete) << "\x7f" << 0
        << "ac" << 1 << QStringList {"changed:ac"} << "";
    QTest::newRow("backspace removes the selection")
        << "abcd" << 3 << QPoint(1, 3) << plain << "" << int(Qt::Key_Backspace) << "\b" << 0
        << "ad" << 1 << QStringList {"changed:ad"} << "";
    // Cursor keys report nothing, and at either end of the text they leave the position as it is.
    QTest::newRow("left at 0 stays") << "abc" << 0 << none << plain << "" << int(Qt::Key_Left) << "" << 0
                                     << "abc" << 0 << QStringList {} << "";
    QTest::newRow("right at the end stays") << "abc" << 3 << none << plain << "" << int(Qt::Key_Right) << "" << 0
                                            << "abc" << 3 << QStringList {} << "";
    QTest::newRow("digits field takes a second digit")
        << "4" << 1 << none << two_digits << "" << int(Qt::Key_2) << "2" << 0
        << "42" << 2 << QStringList {"changed:42"} << "";
    QTest::newRow("digits field at its limit refuses a third")
        << "42" << 2 << none << two_digits << "" << int(Qt::Key_7) << "7" << 0
        << "42" << 2 << QStringList {} << "";
    QTest::newRow("digits field refuses a letter")
        << "4" << 1 << none << two_digits << "" << int(Qt::Key_A) << "a" << 0
        << "4" << 1 << QStringList {} << "";
    // The limit holds back only added characters; a full field must still let the user delete.
    QTest::newRow("digits field at its limit still deletes")
        << "42" << 2 << none << two_digits << "" << int(Qt::Key_Backspace) << "\b" << 0
        << "4" << 1 << QStringList {"changed:4"} << "";
    QTest::newRow("return at the limit neither confirms nor moves focus")
        << "42" << 2 << none << two_digits_confirm << "" << int(Qt::Key_Return) << "\r" << 0
        << "42" << 2 << QStringList {} << "";
    QTest::newRow("return confirms") << "ab" << 2 << none << confirm << "" << int(Qt::Key_Return) << "\r" << 0
                                     << "ab" << 2 << QStringList {"confirmed:ab"} << "";
    // Without confirm_on_return the same key emits the focus signal instead of the confirming one,
    // so a press leads to one of the two, not both.
    QTest::newRow("return moves focus") << "ab" << 2 << none << plain << "" << int(Qt::Key_Return) << "\r" << 0
                                        << "ab" << 2 << QStringList {"focus:ab"} << "";
    // The key carries "\t" as its text, yet it is not inserted, and the cursor stays in the middle
    // at 1.
    QTest::newRow("tab moves focus") << "ab" << 1 << none << plain << "" << int(Qt::Key_Tab) << "\t" << 0
                                     << "ab" << 1 << QStringList {"focus:ab"} << "";
    // Accepted although Ctrl is among the modifiers, because Alt is held too. The next row has
    // Ctrl alone and is ignored.
    QTest::newRow("at sign with AltGr is accepted")
        << "me" << 2 << none << plain << "" << int(Qt::Key_At) << "@" << alt_gr
        << "me@" << 3 << QStringList {"changed:me@"} << "";
    QTest::newRow("ctrl with a letter is ignored") << "a" << 1 << none << plain << "" << int(Qt::Key_B) << "\x02"
                                                   << ctrl << "a" << 1 << QStringList {} << "";
    QTest::newRow("accented letter is refused") << "a" << 1 << none << plain << "" << int(Qt::Key_Eacute)
                                                << QString::fromUtf8("é") << 0 << "a" << 1 << QStringList {} << "";
    // Escape arrives with a non-empty text, "\x1b", so having key text is not enough for a key to
    // count as typing.
    QTest::newRow("escape is not text") << "a" << 1 << none << plain << "" << int(Qt::Key_Escape) << "\x1b" << 0
                                        << "a" << 1 << QStringList {} << "";
    QTest::newRow("refused character") << "a" << 1 << none << no_hash << "" << int(Qt::Key_NumberSign) << "#"
                                       << 0 << "a" << 1 << QStringList {} << "";
    QTest::newRow("space refused by default") << "a" << 1 << none << plain << "" << int(Qt::Key_Space) << " "
                                              << 0 << "a" << 1 << QStringList {} << "";
    QTest::newRow("space when allowed") << "ab" << 1 << none << spaces << "" << int(Qt::Key_Space) << " " << 0
                                        << "a b" << 2 << QStringList {"changed:a b"} << "";
    // The three characters go in at position 1, "a" + "x y" + "b", which puts the cursor at 1 + 3
    // = 4.
    QTest::newRow("paste bypasses the filters")
        << "ab" << 1 << none << no_space_refused << "x y" << int(Qt::Key_V) << "\x16" << ctrl
        << "ax yb" << 4 << QStringList {"changed:ax yb"} << "x y";
    // The result has four characters under a limit of two, so code that reads the field cannot
    // rely on the limit after a paste.
    QTest::newRow("paste bypasses the limit")
        << "4" << 0 << none << two_digits << "123" << int(Qt::Key_V) << "\x16" << ctrl
        << "1234" << 3 << QStringList {"changed:1234"} << "123";
    // clang-format on
}

// Prepares the field from one row, sends a single key press and compares all that may have
// changed: real text, cursor, emitted signals, clipboard and shown text.
void TestTextInputs::keys()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QPoint, selection);
    QFETCH(Flags, flags);
    QFETCH(QString, clipboard);
    QFETCH(int, key);
    QFETCH(QString, key_text);
    QFETCH(int, modifiers);
    QFETCH(QString, expected_text);
    QFETCH(int, expected_cursor);
    QFETCH(QStringList, expected_signals);
    QFETCH(QString, expected_clipboard);

    // The scene takes ownership of root in addItem. A failing QCOMPARE returns early from the
    // test, and the items under root are still freed with the scene.
    QGraphicsScene scene;
    auto* root = new test::SizedRoot(QSizeF(500, 400));
    scene.addItem(root);
    auto* field = new TextEdit("Username", 0.1, 0.8, {}, root);
    root->resize_to(QSizeF(500, 400));
    field->set_allowed_chars(flags.allowed);
    field->set_unallowed_chars(flags.refused);
    field->set_max_char_count(flags.limit);
    field->set_confirm_on_return(flags.confirm_on_return);
    field->set_allow_space_bar(flags.space);
    field->set_text(text);
    field->hide_text(flags.masked);
    LineEdit* editor = field->editor();
    // A QTextCursor is a separate object, so the position takes effect only once it is given back
    // through setTextCursor. The positions are those of the shown text; they match the real text
    // even when masked, since these rows use one unit per character.
    QTextCursor place(editor->document());
    if (selection.x() >= 0) {
        place.setPosition(selection.x());
        // KeepAnchor leaves the anchor at the start and moves only the position, so the text
        // between the two becomes selected.
        place.setPosition(selection.y(), QTextCursor::KeepAnchor);
    } else {
        place.setPosition(cursor);
    }
    editor->setTextCursor(place);
    QGuiApplication::clipboard()->setText(clipboard);

    // Filled by handlers that are connected only now, after the text, mask and cursor are set, so
    // that nothing from the setup can end up in the list.
    QStringList seen;
    connect(editor, &LineEdit::user_input_changed_signal, this,
        [&](const QString& t) { seen << "changed:" + t; });
    connect(
        editor, &LineEdit::confirmed_input_signal, this, [&](const QString& t) { seen << "confirmed:" + t; });
    connect(
        editor, &LineEdit::changed_focus_input_signal, this, [&](const QString& t) { seen << "focus:" + t; });

    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), key_text);
    // Delivered straight to the editor, so the test needs neither a view nor keyboard focus.
    scene.sendEvent(editor, &press);

    QCOMPARE(editor->text(), expected_text);
    QCOMPARE(editor->textCursor().position(), expected_cursor);
    // Comparing whole lists checks order and number too: a second or unexpected signal fails the
    // row as surely as a missing one.
    QCOMPARE(seen, expected_signals);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected_clipboard);
    // Counts one bullet per UTF-16 unit, which is right only because the texts of these rows have
    // no character of two units.
    const QString shown = flags.masked ? QString(expected_text.size(), BULLET[0]) : expected_text;
    QCOMPARE(editor->toPlainText(), shown);
}

// The field's placeholder is "Username" in all rows. The signal column names which of three
// signals must come and the text it must carry.
void TestTextInputs::placeholder_text_is_invalid_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("key_text");
    QTest::addColumn<QString>("signal");

    // The last letter makes the typed text equal to the placeholder, which then counts as no input
    // and is reported as invalid, together with the text itself.
    QTest::newRow("text becomes the placeholder") << "Usernam" << int(Qt::Key_E) << "e"
                                                  << "invalid:Username";
    QTest::newRow("text becomes empty") << "U" << int(Qt::Key_Backspace) << "\b"
                                        << "invalid:";
    // Only an exact match with the placeholder is invalid; one character more and the same
    // beginning is a valid text.
    QTest::newRow("text beyond the placeholder") << "Username" << int(Qt::Key_1) << "1"
                                                 << "valid:Username1";
    // Return on the placeholder text must not confirm, although the field is set to confirm on
    // Return.
    QTest::newRow("return on the placeholder text") << "Username" << int(Qt::Key_Return) << "\r"
                                                    << "invalid:Username";
    QTest::newRow("return on a good text") << "Ann" << int(Qt::Key_Return) << "\r"
                                           << "confirmed:Ann";
}

// Listens to the signals of the TextEdit, where the placeholder check shows, and not to those of
// the inner LineEdit as keys() does.
void TestTextInputs::placeholder_text_is_invalid()
{
    QFETCH(QString, before);
    QFETCH(int, key);
    QFETCH(QString, key_text);
    QFETCH(QString, signal);

    QGraphicsScene scene;
    auto* root = new test::SizedRoot(QSizeF(500, 400));
    scene.addItem(root);
    auto* field = new TextEdit("Username", 0.1, 0.8, { "login_username", "" }, root);
    field->set_confirm_on_return(true);
    field->set_text(before);
    field->editor()->move_cursor_to_end();
    QVERIFY(!field->get_text().has_value()); // set_text is no user change

    QStringList seen;
    connect(field, &TextEdit::valid_user_input_changed_signal, this,
        [&](const QString& t) { seen << "valid:" + t; });
    connect(field, &TextEdit::invalid_user_input_changed_signal, this,
        [&](const QString& t) { seen << "invalid:" + t; });
    connect(
        field, &TextEdit::confirmed_input_signal, this, [&](const QString& t) { seen << "confirmed:" + t; });
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key_text);
    scene.sendEvent(field->editor(), &press);
    // A list of one element: each key press must lead to exactly one of the three signals.
    QCOMPARE(seen, QStringList { signal });
}

namespace {

// Sends a press and a release at the same point, given in the item's own coordinates. The events
// go directly to the item, without the scene looking up what lies under the point.
void click_at(QGraphicsScene& scene, QGraphicsItem* item, QPointF local)
{
    for (QEvent::Type type : { QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease }) {
        QGraphicsSceneMouseEvent event(type);
        event.setButton(Qt::LeftButton);
        // buttons() tells what is held after the event, so the left button is set for the press
        // and already gone for the release.
        event.setButtons(type == QEvent::GraphicsSceneMousePress ? Qt::LeftButton : Qt::NoButton);
        event.setPos(local);
        // The scene position is derived from the same local point, so both coordinates agree
        // wherever the item has been placed.
        event.setScenePos(item->mapToScene(local));
        scene.sendEvent(item, &event);
    }
}

} // namespace

// The first click on the eye shows the text, selects the icon and emits the signal; the second
// masks the text again without emitting it.
void TestTextInputs::mask_toggled_by_the_eye()
{
    QGraphicsScene scene;
    auto* root = new test::SizedRoot(QSizeF(500, 400));
    scene.addItem(root);
    auto* field = new TextEdit("Password", 0.1, 0.8, { "login_lock", "login_eye" }, root);
    root->resize_to(QSizeF(500, 400));
    // The mask is switched on before the text is set, the reverse of the order in keys(). Both
    // orders must end with bullets.
    field->hide_text(true);
    field->set_text("abcd");
    QCOMPARE(field->editor()->toPlainText(), QString(4, BULLET[0]));
    QVERIFY(field->right_icon_rect());
    const QPointF eye = field->right_icon_rect()->center();
    QSignalSpy eye_spy(field, &TextEdit::right_icon_clicked_signal);

    click_at(scene, field, eye);
    QCOMPARE(field->editor()->toPlainText(), QStringLiteral("abcd"));
    QVERIFY(field->is_right_icon_selected());
    QCOMPARE(eye_spy.count(), 1);
    click_at(scene, field, eye);
    QCOMPARE(field->editor()->toPlainText(), QString(4, BULLET[0]));
    // Still 1 after two clicks: the signal marks the icon becoming selected, not every click on
    // it.
    QCOMPARE(eye_spy.count(), 1);
}

// While an error is set, the right icon stands for the error. The first click emits the message
// and clears the error without touching the eye; the next click reaches the eye as usual.
void TestTextInputs::error_icon_reports_once()
{
    QGraphicsScene scene;
    auto* root = new test::SizedRoot(QSizeF(500, 400));
    scene.addItem(root);
    auto* field = new TextEdit("Password", 0.1, 0.8, { "login_lock", "login_eye" }, root);
    root->resize_to(QSizeF(500, 400));
    field->hide_text(true);
    field->set_text("abcd");
    field->set_error("At least 8 characters");
    QVERIFY(field->is_error());
    QVERIFY(field->shown_right_icon() && field->shown_right_icon()->isValid());
    // The document's HTML carries the text colour, so the change of colour can be checked without
    // painting: #b40000 with the error, #2684fe once it is cleared.
    QVERIFY(field->editor()->toHtml().contains("#b40000"));
    QSignalSpy error_spy(field, &TextEdit::error_present_signal);
    QSignalSpy eye_spy(field, &TextEdit::right_icon_clicked_signal);

    click_at(scene, field, field->right_icon_rect()->center());
    QCOMPARE(error_spy.count(), 1);
    QCOMPARE(error_spy.at(0).at(0).toString(), QStringLiteral("At least 8 characters"));
    QVERIFY(!field->is_error());
    // The click that dismisses the error must not also unmask the password.
    QCOMPARE(eye_spy.count(), 0);
    QVERIFY(field->editor()->toHtml().contains("#2684fe"));

    // The rectangle is asked for again, since the icon shown there has changed from the error to
    // the eye.
    click_at(scene, field, field->right_icon_rect()->center());
    QCOMPARE(error_spy.count(), 1);
    QCOMPARE(eye_spy.count(), 1);
    QCOMPARE(field->editor()->toPlainText(), QStringLiteral("abcd"));
}

void TestTextInputs::focus_shows_and_restores_placeholder()
{
    QGraphicsScene scene;
    auto* root = new test::SizedRoot(QSizeF(500, 400));
    scene.addItem(root);
    auto* field = new TextEdit("E-mail", 0.1, 0.8, { "login_mail", "" }, root);
    root->resize_to(QSizeF(500, 400));
    LineEdit* editor = field->editor();
    QCOMPARE(editor->toPlainText(), QStringLiteral("E-mail"));
    // Taken before the focus changes, as the reference for both later comparisons: further left
    // while editing, and back here afterwards.
    const qreal placeholder_x = editor->pos().x();
    QSignalSpy stopped(field, &TextEdit::stopped_editing_signal);

    // Sent by hand, as the scene has no view that could make it active and give the item real
    // focus.
    QFocusEvent in(QEvent::FocusIn);
    scene.sendEvent(editor, &in);
    QCOMPARE(editor->toPlainText(), QString());
    QVERIFY(field->is_editing());
    QVERIFY(editor->pos().x() < placeholder_x); // text starts where the hidden icon was

    QFocusEvent out(QEvent::FocusOut);
    scene.sendEvent(editor, &out);
    // Nothing was typed between the two focus events, so the placeholder comes back when editing
    // stops.
    QCOMPARE(editor->toPlainText(), QStringLiteral("E-mail"));
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(editor->pos().x(), placeholder_x);
}

// Text committed by an input method arrives as one string but is judged character by character.
// From "bé c" the b and the c pass, while é and the space are refused, so "a" becomes "abc".
void TestTextInputs::composed_input_goes_through_the_filters()
{
    QGraphicsScene scene;
    auto* root = new test::SizedRoot(QSizeF(500, 400));
    scene.addItem(root);
    auto* field = new TextEdit("Username", 0.1, 0.8, {}, root);
    field->set_text("a");
    field->editor()->move_cursor_to_end();
    QSignalSpy changed(field->editor(), &LineEdit::user_input_changed_signal);
    QInputMethodEvent composed(QString(), {});
    composed.setCommitString(QString::fromUtf8("bé c"));
    scene.sendEvent(field->editor(), &composed);
    QCOMPARE(field->editor()->text(), QStringLiteral("abc"));
    // The shown text is compared too: it would differ if the text item also inserted the whole
    // commit string on its own.
    QCOMPARE(field->editor()->toPlainText(), QStringLiteral("abc"));
    // One report for each accepted character, b and c, and none for the refused ones.
    QCOMPARE(changed.count(), 2);
}

void TestTextInputs::pasted_line_breaks_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("all_characters");
    QTest::addColumn<bool>("masked");
    QTest::addColumn<QString>("expected");
    // A one-line field keeps nothing of a line break; the rest of the paste rule stands (a refused
    // space still pastes). A field that takes every character takes them too.
    QTest::newRow("one-line, mailed password with CRLF") << "pw\r\n" << false << true << "pw";
    QTest::newRow("one-line, LF inside") << "a\nb" << false << false << "ab";
    QTest::newRow("one-line, CR inside") << "a\rb" << false << false << "ab";
    QTest::newRow("one-line, space and line break") << "a b\n" << false << false << "a b";
    // Nothing of the clipboard remains, yet the paste counts as user input: the field then holds
    // an empty text, not the absence of one.
    QTest::newRow("one-line, only a line break") << "\r\n" << false << false << "";
    QTest::newRow("all characters, CRLF kept") << "pw\r\n" << true << false << "pw\r\n";
    QTest::newRow("all characters, LF kept") << "a\nb" << true << false << "a\nb";
    QTest::newRow("all characters, CR kept") << "a\rb" << true << false << "a\rb";
}

// Ctrl+V into a field, as the login screen's password field and the trainer's session name take it.
void TestTextInputs::pasted_line_breaks()
{
    QFETCH(QString, clipboard);
    QFETCH(bool, all_characters);
    QFETCH(bool, masked);
    QFETCH(QString, expected);
    QGraphicsScene scene;
    auto* root = new test::SizedRoot(QSizeF(500, 400));
    scene.addItem(root);
    auto* field = new TextEdit("Password", 0.1, 0.8, {}, root);
    root->resize_to(QSizeF(500, 400));
    field->editor()->set_allow_all_characters(all_characters);
    field->hide_text(masked);
    field->set_confirm_on_return(true);
    field->set_text("");
    QSignalSpy confirmed(field, &TextEdit::confirmed_input_signal);
    QGuiApplication::clipboard()->setText(clipboard);
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    scene.sendEvent(field->editor(), &paste);
    // The "(none)" fallback keeps a field without a value apart from one holding an empty text,
    // which the row with only a line break expects.
    QCOMPARE(field->get_text().value_or(QStringLiteral("(none)")), expected);
    QCOMPARE(field->editor()->text(), expected);
    // Skipped when line breaks are kept, because a text document stores them as block boundaries
    // and its positions need not match the length of a text with CRLF.
    if (!all_characters)
        QCOMPARE(field->editor()->textCursor().position(), int(expected.size()));
    // A pasted line end is no Return: nothing is confirmed.
    QCOMPARE(confirmed.count(), 0);
}

namespace {

// The background on which painting is detected. It works only as long as the field does not paint
// this exact colour itself.
const QColor UNTOUCHED(255, 0, 255);

// The image has the size of the scene rectangle, so nothing is scaled. For a scene starting at (0,
// 0), pixel (x, y) is scene point (x, y), which the pixel comparisons rely on.
QImage render_scene(QGraphicsScene& scene)
{
    QImage image(scene.sceneRect().size().toSize(), QImage::Format_ARGB32);
    image.fill(UNTOUCHED);
    QPainter painter(&image);
    scene.render(&painter, QRectF(image.rect()), scene.sceneRect());
    return image;
}

void type_key(QGraphicsScene& scene, LineEdit* editor, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    scene.sendEvent(editor, &press);
}

} // namespace

// A new row needs a text wider than its text area, because the test expects the editor to have
// scrolled. It must also stay within 300 characters and use only ones the default filters accept,
// so no spaces.
void TestTextInputs::long_text_stays_inside_data()
{
    QTest::addColumn<QString>("left_icon");
    QTest::addColumn<QString>("right_icon");
    QTest::addColumn<bool>("masked");
    QTest::addColumn<QString>("text");

    QTest::newRow("300 characters, no icons") << ""
                                              << "" << false << QString(300, QChar('W'));
    QTest::newRow("42-character e-mail address")
        << "login_mail"
        << "" << false << "first.middle.lastname.1234@mail.example.com";
    QTest::newRow("long password, bullets stop before the eye")
        << "login_lock"
        << "login_eye" << true << QString(120, QChar('x'));
}

// Types a long text key by key and checks by pixels that nothing leaves the field or runs under
// the right icon, then checks that the view follows the cursor to the end and back.
void TestTextInputs::long_text_stays_inside()
{
    QFETCH(QString, left_icon);
    QFETCH(QString, right_icon);
    QFETCH(bool, masked);
    QFETCH(QString, text);

    QGraphicsScene scene(0, 0, 600, 300);
    auto* root = new test::SizedRoot(QSizeF(600, 300));
    scene.addItem(root);
    auto* field = new TextEdit("Field", 0.15, 0.6, { left_icon, right_icon }, root);
    root->resize_to(QSizeF(600, 300));
    // Moved away from the scene's corner, so there are pixels to the left and above where stray
    // painting would show.
    field->setPos(100, 120);
    field->hide_text(masked);
    // Matches the longest row; with a lower limit the later keys would be refused and the text
    // comparison would fail.
    field->set_max_char_count(300);
    LineEdit* editor = field->editor();
    QFocusEvent in(QEvent::FocusIn);
    scene.sendEvent(editor, &in);

    // For ASCII the Qt key code equals the upper-case character code, so "f" gives 0x46, which is
    // Qt::Key_F.
    type_key(scene, editor, int(text[0].toUpper().unicode()), text.left(1));
    // The reference picture, which has to be taken before the rest is typed. The field is already
    // being edited in it, so the later picture should differ only through the longer text.
    const QImage one_character = render_scene(scene);
    for (const QChar ch : text.mid(1))
        type_key(scene, editor, ch == '@' ? int(Qt::Key_At) : int(ch.toUpper().unicode()), QString(ch));
    // Makes sure no key was refused; the checks below would mean little with a shorter text.
    QCOMPARE(editor->text(), text);

    // Nothing is painted outside the field's box.
    const QImage full = render_scene(scene);
    // toAlignedRect rounds outwards, so border pixels that are only partly covered count as inside
    // the box.
    const QRect box = field->mapRectToScene(field->boundingRect()).toAlignedRect();
    int outside_changed = 0;
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x)
            if (!box.contains(x, y) && full.pixelColor(x, y) != UNTOUCHED)
                ++outside_changed;
    QCOMPARE(outside_changed, 0);

    // The text is clipped to the text area, so what lies right of it (the eye icon) is drawn as with
    // one character only.
    const QRectF area = field->text_area();
    // area is in field coordinates and box in scene pixels, with the field's x of 0 taken as the
    // left edge of the box. With a box at 100 and an area ending at 250.4 the check starts at 100
    // + 251 + 1 = 352, which leaves out the column where the clip edge may be blended.
    const int right_start = box.left() + int(std::ceil(area.right())) + 1;
    int right_changed = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = right_start; x <= box.right(); ++x)
            if (full.pixelColor(x, y) != one_character.pixelColor(x, y))
                ++right_changed;
    QCOMPARE(right_changed, 0);

    // The cursor at the end is in view, and the text scrolls back with it to its start.
    const qreal cursor_in_field = editor->pos().x() + editor->cursor_x();
    QVERIFY2(cursor_in_field >= area.left() && cursor_in_field <= area.right(),
        qPrintable(QString::number(cursor_in_field)));
    // Proves that the text really overflowed: the editor starts left of the area only when it has
    // been scrolled.
    QVERIFY(editor->pos().x() < area.left());
    // One Left for each unit reaches position 0, as these texts are plain ASCII.
    for (int i = 0; i < text.size(); ++i)
        type_key(scene, editor, Qt::Key_Left, QString());
    QCOMPARE(editor->textCursor().position(), 0);
    QCOMPARE(editor->pos().x(), area.left());
}

namespace {

// Characters outside the Basic Multilingual Plane take two UTF-16 units, a combining mark is a
// character of its own.
const QString GRIN = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600
// A second emoji different from the first, so that a wrong order or the wrong one being removed
// shows up.
const QString PILE = QString::fromUtf8("\xF0\x9F\x92\xA9"); // U+1F4A9
const QString ACUTE = QString(QChar(0x0301));
// The first half of both emoji above. Alone it is no character and has no UTF-8 form.
const QString HIGH_HALF = QString(QChar(0xD83D));

// The UTF-16 length of the first `characters` code points of a text.
int units(const QString& text, int characters)
{
    // For "a", an emoji and "b", two characters give 1 + 2 = 3 units. A count beyond the end gives
    // the length of the text, and a high surrogate in last place counts as one so that the result
    // never passes the end.
    int at = 0;
    for (int i = 0; i < characters && at < text.size(); ++i)
        at += text[at].isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
    return at;
}

// Half of a surrogate pair cannot be encoded, so it comes back from UTF-8 changed. Texts passed in
// must not contain a real question mark, since that is treated as a sign of replacement.
bool valid_utf8_round_trip(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return QString::fromUtf8(bytes) == text && !bytes.contains('?');
}

// One step of a row, as a user makes it: "paste", "left", "right", "backspace", "delete", "cut",
// "copy", "type:<text>" (one key per character, typed as the keyboard sends it), "commit:<text>"
// (composed input), "cursor:<n>" and "select:<a>:<b>" (in characters), "select_units:<a>:<b>" (in
// positions of the shown text, as the item's own mouse selection gives them).
void run_step(QGraphicsScene& scene, LineEdit* editor, const QString& step)
{
    const auto key = [&](int code, const QString& text, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        scene.sendEvent(editor, &press);
    };
    // Character counts in a step refer to the shown text, read before the step acts. In a masked
    // field each emoji is one bullet, so "select:0:1" covers one unit there but two in an unmasked
    // field.
    const QString shown = editor->toPlainText();
    // Takes UTF-16 positions. With both equal it only places the cursor, which is how the "cursor"
    // step uses it.
    const auto select = [&](int from, int to) {
        QTextCursor place(editor->document());
        place.setPosition(from);
        place.setPosition(to, QTextCursor::KeepAnchor);
        editor->setTextCursor(place);
    };
    const QStringList parts = step.split(':');
    const QString verb = parts[0];
    if (verb == "paste")
        key(Qt::Key_V, "\x16", Qt::ControlModifier);
    else if (verb == "cut")
        key(Qt::Key_X, "\x18", Qt::ControlModifier);
    else if (verb == "copy")
        key(Qt::Key_C, "\x03", Qt::ControlModifier);
    else if (verb == "left")
        key(Qt::Key_Left, QString());
    else if (verb == "right")
        key(Qt::Key_Right, QString());
    else if (verb == "backspace")
        key(Qt::Key_Backspace, "\b");
    else if (verb == "delete")
        key(Qt::Key_Delete, "\x7f");
    else if (verb == "type") {
        // Splits by code point, so an emoji arrives as one key press whose text has two units.
        // mid(5) takes everything after "type:", including further colons that split() would have
        // cut.
        const QVector<uint> points = step.mid(5).toUcs4();
        for (uint point : points) {
            const QString text = QString::fromUcs4(&point, 1);
            // Characters beyond ASCII are sent with key code 0, so the field has to go by the text
            // of the event.
            key(point < 0x80 ? int(QChar(point).toUpper().unicode()) : 0, text);
        }
    } else if (verb == "commit") {
        QInputMethodEvent composed(QString(), {});
        // The whole string goes out in a single event, unlike "type", which sends one per
        // character.
        composed.setCommitString(step.mid(7));
        scene.sendEvent(editor, &composed);
    } else if (verb == "cursor") {
        select(units(shown, parts[1].toInt()), units(shown, parts[1].toInt()));
    } else if (verb == "select") {
        select(units(shown, parts[1].toInt()), units(shown, parts[2].toInt()));
    } else if (verb == "select_units") {
        // The positions are used as given and may fall between the two halves of an emoji, which
        // "select" cannot produce for whole characters.
        select(parts[1].toInt(), parts[2].toInt());
    }
}

// The field settings for whole_characters(); the limit counts code points, not UTF-16 units.
struct FieldKind {
    bool masked = false;
    bool all_characters = false;
    int limit = LineEdit::DEFAULT_MAX_CHAR_COUNT;
};

} // namespace

Q_DECLARE_METATYPE(FieldKind)

void TestTextInputs::whole_characters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<FieldKind>("kind");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected_text");
    QTest::addColumn<int>("expected_cursor"); // in characters
    QTest::addColumn<QString>("expected_clipboard");

    const FieldKind plain;
    FieldKind masked;
    masked.masked = true;
    FieldKind any;
    any.all_characters = true;
    FieldKind three;
    three.limit = 3;
    FieldKind two;
    two.limit = 2;
    // Six characters in seven units. After the paste the cursor is at 6, two steps left bring it
    // to 4, just behind the emoji, and Backspace removes both units and ends at 3.
    const QString emoji_word = "emo" + GRIN + "ji";

    // clang-format off
    QTest::newRow("paste, Left twice, Backspace removes the whole emoji")
        << "" << plain << emoji_word << QStringList { "paste", "left", "left", "backspace" }
        << "emoji" << 3 << emoji_word;
    QTest::newRow("Right steps over an emoji, typing goes after it")
        << "a" + GRIN + "b" << plain << "" << QStringList { "cursor:1", "right", "type:x" }
        << "a" + GRIN + "xb" << 3 << "";
    // The cursor goes from 2 to 1 and Delete removes the character before it, which leaves one
    // emoji and the cursor at 0.
    QTest::newRow("Left steps over an emoji, Delete removes it whole")
        << GRIN + GRIN << plain << "" << QStringList { "cursor:2", "left", "delete" }
        << GRIN << 0 << "";
    QTest::newRow("selected emoji is cut whole")
        << "a" + GRIN + PILE + "b" << plain << "" << QStringList { "select:1:3", "cut" }
        << "ab" << 1 << GRIN + PILE;
    // Units 1 to 2 cover only the first half of the emoji. The selection is widened to 1 to 3
    // before deleting, since otherwise the other half would stay behind.
    QTest::newRow("selection ending inside an emoji takes all of it")
        << "a" + GRIN + "b" << plain << "" << QStringList { "select_units:1:2", "backspace" }
        << "ab" << 1 << "";
    // The start at unit 2 is moved back to 1, so the typed x replaces the emoji and the b.
    QTest::newRow("selection starting inside an emoji takes all of it")
        << "a" + GRIN + "b" << plain << "" << QStringList { "select_units:2:4", "type:x" }
        << "ax" << 2 << "";
    QTest::newRow("paste into an emoji text lands between characters")
        << GRIN + GRIN << plain << PILE << QStringList { "cursor:1", "paste" }
        << GRIN + PILE + GRIN << 2 << PILE;
    QTest::newRow("masked field: one bullet per emoji, copy gives one bullet")
        << "" << masked << GRIN + "a" << QStringList { "paste", "select:0:1", "copy" }
        << GRIN + "a" << 1 << BULLET;
    QTest::newRow("masked field: Backspace removes the whole emoji")
        << "" << masked << "x" + GRIN << QStringList { "paste", "backspace" } << "x" << 1 << "x" + GRIN;
    // Two emoji count as 2 of 3, so a fits and b is refused. Counted in units they would already
    // be 4, and a would be refused as well.
    QTest::newRow("length limit counts an emoji once")
        << GRIN + GRIN << three << "" << QStringList { "type:a", "type:b" } << GRIN + GRIN + "a" << 3 << "";
    // The mark fills the limit of two, so the a is refused and Backspace then takes away the mark
    // alone.
    QTest::newRow("combining mark counts as a character of its own")
        << "e" + ACUTE << two << "" << QStringList { "type:a", "backspace" } << "e" << 1 << "";
    QTest::newRow("Backspace after a combining mark removes the mark only")
        << "e" + ACUTE + "x" << plain << "" << QStringList { "left", "backspace" } << "ex" << 1 << "";
    QTest::newRow("emoji typed where only ASCII is accepted is refused whole")
        << "a" << plain << "" << QStringList { "type:" + GRIN, "commit:" + GRIN } << "a" << 1 << "";
    // After both inputs there are three characters. Left moves to 2, and Backspace removes the
    // first emoji whole, leaving the second one and the cursor at 1.
    QTest::newRow("emoji typed where every character is accepted is one character")
        << "a" << any << "" << QStringList { "type:" + GRIN, "commit:" + PILE, "left", "backspace" }
        << "a" + PILE << 1 << "";
    QTest::newRow("half of a surrogate pair in composed input is dropped")
        << "a" << any << "" << QStringList { "commit:b" + HIGH_HALF + "c" } << "abc" << 3 << "";
    QTest::newRow("set text drops a half surrogate")
        << "x" + HIGH_HALF + "y" << plain << "" << QStringList { "cursor:2", "backspace" } << "x" << 1 << "";
    // clang-format on
}

// Runs the steps of a row in turn on one field, then compares the end state in characters as well
// as in UTF-16 units.
void TestTextInputs::whole_characters()
{
    QFETCH(QString, text);
    QFETCH(FieldKind, kind);
    QFETCH(QString, clipboard);
    QFETCH(QStringList, steps);
    QFETCH(QString, expected_text);
    QFETCH(int, expected_cursor);
    QFETCH(QString, expected_clipboard);

    QGraphicsScene scene;
    auto* root = new test::SizedRoot(QSizeF(500, 400));
    scene.addItem(root);
    auto* field = new TextEdit("Username", 0.1, 0.8, {}, root);
    root->resize_to(QSizeF(500, 400));
    field->set_max_char_count(kind.limit);
    field->hide_text(kind.masked);
    LineEdit* editor = field->editor();
    editor->set_allow_all_characters(kind.all_characters);
    // Editing has to start first, or a field with empty text would still show its placeholder, and
    // the steps count their positions in the shown text.
    QFocusEvent in(QEvent::FocusIn);
    scene.sendEvent(editor, &in);
    field->set_text(text);
    // The steps of a row start from the end of the text unless they place the cursor themselves.
    editor->move_cursor_to_end();
    QGuiApplication::clipboard()->setText(clipboard);
    QStringList reported;
    connect(editor, &LineEdit::user_input_changed_signal, this, [&](const QString& t) { reported << t; });

    for (const QString& step : steps)
        run_step(scene, editor, step);

    QCOMPARE(editor->text(), expected_text);
    QCOMPARE(editor->cursor_position(), expected_cursor);
    // One bullet per code point, so an emoji of two units is expected as a single bullet.
    const QString shown = kind.masked ? QString(expected_text.toUcs4().size(), BULLET[0]) : expected_text;
    QCOMPARE(editor->toPlainText(), shown);
    // The cursor of the shown text never sits inside a character.
    QCOMPARE(editor->textCursor().position(), units(shown, expected_cursor));
    QCOMPARE(QGuiApplication::clipboard()->text(), expected_clipboard);
    // Everything the field reported, and so everything it can send, is whole UTF-8.
    QVERIFY(valid_utf8_round_trip(editor->text()));
    // Checks the reports of every intermediate step, not just the final text. A failure prints the
    // bytes in hex, as a broken text may not be readable.
    for (const QString& t : reported)
        QVERIFY2(valid_utf8_round_trip(t), qPrintable(t.toUtf8().toHex(' ')));
    // get_text() has a value only after a user change, so rows in which everything was refused
    // have nothing to compare.
    if (!reported.isEmpty())
        QCOMPARE(field->get_text().value_or(QString()), expected_text);
}

// Moves the field away from its initial state in several ways, with typed text, an unmasked view
// and an error, and then expects clear() to undo them all.
void TestTextInputs::clear_returns_to_a_new_field()
{
    QGraphicsScene scene;
    auto* root = new test::SizedRoot(QSizeF(500, 400));
    scene.addItem(root);
    auto* field = new TextEdit("Password", 0.1, 0.8, { "login_lock", "login_eye" }, root);
    root->resize_to(QSizeF(500, 400));
    field->hide_text(true);
    LineEdit* editor = field->editor();
    QFocusEvent in(QEvent::FocusIn);
    scene.sendEvent(editor, &in);
    type_key(scene, editor, Qt::Key_A, "a");
    type_key(scene, editor, Qt::Key_B, "b");
    click_at(scene, field, field->right_icon_rect()->center());
    QCOMPARE(editor->toPlainText(), QStringLiteral("ab"));
    field->set_error("Too short");
    // Editing ends before clear(), so the placeholder is expected afterwards and not the empty
    // line of a field being edited.
    QFocusEvent out(QEvent::FocusOut);
    scene.sendEvent(editor, &out);

    field->clear();
    // No value at all, rather than an empty text, just as in a field nobody has typed in.
    QVERIFY(!field->get_text().has_value());
    QCOMPARE(editor->text(), QString());
    QCOMPARE(editor->toPlainText(), QStringLiteral("Password"));
    QVERIFY(!field->is_error());
    QVERIFY(!field->is_right_icon_selected());
    // Typed again, the field masks as it was made to.
    scene.sendEvent(editor, &in);
    type_key(scene, editor, Qt::Key_C, "c");
    // The eye had switched the mask off before clear(), so a bullet here shows that the setting
    // from hide_text(true) is back in force.
    QCOMPARE(editor->toPlainText(), BULLET);
    QCOMPARE(field->get_text().value_or(QString()), QStringLiteral("c"));
}

// Supplies main() with the application object that the clipboard and the text items need. The moc
// output is included below because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(TestTextInputs)
#include "tst_text_inputs.moc"
