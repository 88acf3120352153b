// The validating edit box driven by keys on the offscreen platform: texts, values, messages,
// colours and the order of its reports, with the message box replaced by a recorder.
#include "widgets/QenEdit.h"
#include "widgets/QenHighDPI.h"
#include "widgets/UpDown.h"
#include "widgets/UserMessage.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "OwnWidgetsPrint.h"

namespace {

// Handles events in short passes until at least ms milliseconds have gone by. The loop tests the
// time at its end, so one pass runs even for pump(0), and work queued by a key or a focus change
// gets its turn before a test looks at the result.
void pump(int ms = 30) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < ms);
}

// A window with the box, the control after it, and a log of what the box reports.
struct EditForm : QObject {
    // The window owns both controls as its children, so edt and next are plain pointers that must
    // not be deleted here.
    QWidget window;
    TQenEdit* edt;
    QLineEdit* next;
    QStringList log;      // "change:<text>", "enter:<text>", "focus-next"
    QStringList messages; // shown message boxes: "<title>|<text>"

    EditForm() {
        auto* layout = new QVBoxLayout(&window);
        edt = new TQenEdit(&window);
        next = new QLineEdit(&window);
        next->setObjectName(QStringLiteral("next"));
        layout->addWidget(edt);
        layout->addWidget(next);
        // Both reports note the text as it stands at the moment of the call, so a log entry also
        // shows whether formatting had already been done by then.
        edt->OnChangeAtExit = [this](TQenEdit* e) { log << QStringLiteral("change:") + e->text(); };
        edt->OnEnterKey = [this](TQenEdit* e) { log << QStringLiteral("enter:") + e->text(); };
        // Watching the next control puts its focus change into the same list as the box's own
        // reports, which lets one comparison check the order of all three.
        next->installEventFilter(this);
        // From here on a message lands in the list instead of opening a modal box, which would
        // block the test. The hook is set through a free function and captures this form, so the
        // destructor has to take it out again.
        setMessageHookForTesting(
            [this](const QString& title, const QString& text) { messages << title + u'|' + text; });
        window.show();
        window.activateWindow();
        QElapsedTimer t;
        t.start();
        // Focus and hasFocus() depend on the window being active, and activation arrives through
        // the event loop. The wait gives up after two seconds without reporting a failure itself.
        while (QApplication::activeWindow() != &window && t.elapsed() < 2000) {
            pump(10);
        }
    }
    ~EditForm() override { setMessageHookForTesting({}); }

    // Returning false lets the event carry on to the control, so the filter observes the focus
    // change without altering it.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == next && e->type() == QEvent::FocusIn) {
            log << QStringLiteral("focus-next");
        }
        return false;
    }

    // The settings dialog's month count box.
    void makeMonthsBox() {
        edt->EditOption().EditStyle = esNumeric;
        edt->EditOption().Length.MaxLength = 2;
        edt->SetMinValue(QStringLiteral("1"));
        edt->SetMaxValue(QStringLiteral("24"));
        edt->SetAlignment(Qt::AlignHCenter);
        edt->SetGoNextOnEnterKey(true);
        TFont err;
        err.Name = QStringLiteral("ＭＳ Ｐゴシック");
        err.Height = -12;
        err.Color = clWhite;
        edt->SetErrFont(err);
        // Goes last so that the text is checked against the length and range set above. 12 passes
        // as two characters within 1 to 24, and becomes the value that the tests expect to survive
        // a rejected entry.
        edt->SetText(QStringLiteral("12"));
    }

    void enter() {
        edt->setFocus(Qt::MouseFocusReason);
        pump(5);
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
        // The target is looked up for each key, so after a Tab or Enter has moved the focus, the
        // next key goes to the new control. Press and release share one target even if the press
        // moves the focus. The calling test must have focused something first.
        QWidget* target = QApplication::focusWidget();
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, k, mods, text);
        QApplication::sendEvent(target, &release);
    }
    void type(const QString& s) {
        for (QChar c : s) {
            // Qt's codes for digits and Latin letters equal the characters' own codes, with
            // letters in upper case: '7' gives Key_0 + 7 and 't' gives Key_T. The text argument
            // keeps the character as typed, so a lower-case letter stays lower case.
            key(c.isDigit() ? Qt::Key_0 + c.digitValue() : int(c.toUpper().unicode()), Qt::NoModifier, QString(c));
        }
    }
    // Replaces the content by keystrokes, so the box's key handling takes part, unlike with
    // setText(). An empty string has no keys to send, so Backspace deletes the selection instead.
    // The box must already have the focus.
    void replaceText(const QString& s) {
        edt->selectAll();
        if (s.isEmpty()) {
            key(Qt::Key_Backspace);
        } else {
            type(s);
        }
    }
    // The pause afterwards lets focus moves and other queued work finish, so tests can check the
    // outcome straight away.
    void pressEnter() {
        key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        pump();
    }
    void pressTab() {
        key(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        pump();
    }
};

// Reads the Active colour group by name, so the answer does not depend on whether the window is
// active at that moment.
QColor baseColor(const TQenEdit* e) {
    return e->palette().color(QPalette::Active, QPalette::Base);
}
QColor textColor(const TQenEdit* e) {
    return e->palette().color(QPalette::Active, QPalette::Text);
}

// 25 has two characters, so the length limit lets it be typed. It fails when Enter checks it
// against the maximum of 24.
TEST(QenEdit, MonthsBoxRejects25OnEnterInRedKeepsFocusAndReportsNoChange) {
    EditForm f;
    f.makeMonthsBox();
    f.enter();
    f.replaceText(QStringLiteral("25"));
    f.pressEnter();

    EXPECT_EQ(f.messages, QStringList{QStringLiteral("エラー|24 を上回る入力はできません")});
    EXPECT_TRUE(f.log.isEmpty()) << f.log.join(u' ').toStdString();
    EXPECT_TRUE(f.edt->hasFocus());
    EXPECT_TRUE(f.edt->ShowError());
    EXPECT_EQ(baseColor(f.edt), QColor(255, 0, 0));
    EXPECT_EQ(textColor(f.edt), QColor(255, 255, 255));
    EXPECT_EQ(f.edt->text(), QStringLiteral("25"));
    // The whole rejected text is selected so that the next key replaces it: typing 3 below gives
    // "3", not "253".
    EXPECT_EQ(f.edt->selectedText(), QStringLiteral("25"));
    // The box shows 25, but its value is still the last accepted one, 12 from makeMonthsBox().
    EXPECT_EQ(f.edt->Value().toDouble(), 12.0);
    // What a person sees: a red box.
    EXPECT_EQ(f.edt->grab().toImage().pixelColor(f.edt->width() - 4, f.edt->height() / 2), QColor(255, 0, 0));

    // Typing a digit brings the normal colours back.
    f.type(QStringLiteral("3"));
    // The error state ends with the first key typed, before the new text has been checked by Enter
    // or by leaving.
    EXPECT_FALSE(f.edt->ShowError());
    EXPECT_EQ(baseColor(f.edt), toQColor(clWindow));
    EXPECT_EQ(f.edt->text(), QStringLiteral("3"));
}

TEST(QenEdit, ClickingElsewhereWithAnInvalidValueTakesTheFocusBack) {
    EditForm f;
    f.makeMonthsBox();
    f.enter();
    f.replaceText(QStringLiteral("25"));
    f.next->setFocus(Qt::MouseFocusReason);
    pump();
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("エラー|24 を上回る入力はできません")});
    EXPECT_TRUE(f.edt->hasFocus());
    // Looks for change reports alone, because the other control was given the focus directly and
    // may have logged that before the box took it back.
    EXPECT_TRUE(f.log.filter(QStringLiteral("change")).isEmpty());
}

TEST(QenEdit, WithoutAHookTheMessageIsAModalErrorBoxWithOnlyOk) {
    EditForm f;
    // Has to follow the construction of the form, which installs the recorder.
    setMessageHookForTesting({});
    f.makeMonthsBox();
    QString title;
    QString text;
    // Starts at an impossible count, so the check below fails if no box was ever seen.
    int buttons = -1;
    QTimer poll;
    poll.setInterval(20);
    // pressEnter() does not return while the modal box is open, so the box has to be read and
    // closed from a timer that runs inside the box's own event loop. The timer must be started
    // before the key is sent.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            text = box->text();
            buttons = int(box->buttons().size());
            box->button(QMessageBox::Ok)->click();
            poll.stop();
        }
    });
    poll.start();
    f.enter();
    f.replaceText(QStringLiteral("25"));
    f.pressEnter(); // returns once the box is closed: nothing escaped the event loop
    EXPECT_EQ(title, QStringLiteral("エラー"));
    EXPECT_EQ(text, QStringLiteral("24 を上回る入力はできません"));
    EXPECT_EQ(buttons, 1);
    pump();
    EXPECT_EQ(f.window.focusWidget(), f.edt); // where the focus returns when the window is active
    EXPECT_TRUE(f.log.isEmpty());
}

TEST(QenEdit, MonthsBoxClearedBecomesZeroWhichIsBelowTheMinimum) {
    EditForm f;
    f.makeMonthsBox();
    f.enter();
    f.replaceText(QString());
    // Confirms that clearing leaves the box truly empty, so the "0" below can come only from
    // leaving it.
    ASSERT_EQ(f.edt->text(), QString());
    f.pressTab();
    EXPECT_EQ(f.edt->text(), QStringLiteral("0"));
    EXPECT_EQ(f.messages, QStringList{QStringLiteral("エラー|1 を下回る入力はできません")});
    EXPECT_TRUE(f.edt->hasFocus());
    // Tab is refused before the focus moves, so the next control must not have seen it even
    // briefly.
    EXPECT_FALSE(f.log.contains(QStringLiteral("focus-next")));
}

// Each round is compared with the value accepted in the round before: 12 to 5 is a change, 5 to 5
// is not, and 5 to 7 is one again.
TEST(QenEdit, EnterWithGoNextReportsChangeThenEnterThenMovesFocus) {
    EditForm f;
    f.makeMonthsBox();
    f.enter();
    f.replaceText(QStringLiteral("5"));
    f.pressEnter();
    EXPECT_EQ(f.log,
              (QStringList{QStringLiteral("change:5"), QStringLiteral("enter:5"), QStringLiteral("focus-next")}));
    EXPECT_TRUE(f.next->hasFocus());
    EXPECT_TRUE(f.messages.isEmpty());

    // Unchanged value: only the Enter report.
    f.log.clear();
    // The focus went to the next control in the round before, so the box must be entered again or
    // the keys would go elsewhere.
    f.enter();
    f.pressEnter();
    EXPECT_EQ(f.log, (QStringList{QStringLiteral("enter:5"), QStringLiteral("focus-next")}));

    // Leaving with Tab after a change: the change report only.
    f.log.clear();
    f.enter();
    f.replaceText(QStringLiteral("7"));
    f.pressTab();
    EXPECT_EQ(f.log, (QStringList{QStringLiteral("change:7"), QStringLiteral("focus-next")}));
}

TEST(QenEdit, EnterWithoutGoNextValidatesReportsAndStays) {
    EditForm f;
    f.makeMonthsBox();
    f.edt->SetGoNextOnEnterKey(false);
    f.enter();
    f.replaceText(QStringLiteral("9"));
    f.pressEnter();
    EXPECT_EQ(f.log, (QStringList{QStringLiteral("change:9"), QStringLiteral("enter:9")}));
    EXPECT_TRUE(f.edt->hasFocus());
    // Both were reported already: leaving now reports nothing more.
    f.pressTab();
    EXPECT_EQ(f.log,
              (QStringList{QStringLiteral("change:9"), QStringLiteral("enter:9"), QStringLiteral("focus-next")}));
}

TEST(QenEdit, FullBoxIgnoresAnotherDigitUnlessSomethingIsSelected) {
    EditForm f;
    f.makeMonthsBox();
    f.enter();
    // Puts the cursor behind "12" with nothing selected. A selection would make room for the digit
    // and hide the limit, hence the check that follows.
    f.edt->setCursorPosition(2);
    ASSERT_FALSE(f.edt->hasSelectedText());
    f.type(QStringLiteral("3"));
    EXPECT_EQ(f.edt->text(), QStringLiteral("12"));
    f.key(Qt::Key_Backspace);
    EXPECT_EQ(f.edt->text(), QStringLiteral("1"));
    f.type(QStringLiteral("4"));
    EXPECT_EQ(f.edt->text(), QStringLiteral("14"));
    // Selects the "4" of "14". Typing 0 replaces it, so the text stays at two characters and the
    // full box accepts the key.
    f.edt->setSelection(1, 1);
    f.type(QStringLiteral("0"));
    EXPECT_EQ(f.edt->text(), QStringLiteral("10"));
}

struct FormatCase {
    const char* name;
    TQenEditStyle style;
    // Zero sets no limit: "1234567" passes with it and grows to nine characters.
    int maxLength;
    // Zero means whole numbers in the numeric rows, so "12.7" becomes "12". With 2 it is padded to
    // "12.70".
    int decLength;
    bool autoRound;
    const char* typed;
    const char* text;    // after leaving
    double value;        // when no message
    const char* message; // nullptr: none
};

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

// The options are set before the box is entered, and Tab then triggers the formatting. A row
// succeeds either with a formatted text, a value and the focus moved on, or with one message and
// the focus kept.
TEST_P(FormatTest, LeavingTheBoxFormatsOrComplains) {
    const FormatCase& c = GetParam();
    EditForm f;
    f.edt->EditOption().EditStyle = c.style;
    f.edt->EditOption().Length.MaxLength = c.maxLength;
    f.edt->EditOption().Length.DecLength = c.decLength;
    f.edt->SetAutoRound(c.autoRound);
    f.enter();
    f.edt->setText(QString::fromUtf8(c.typed)); // as typed: no formatting until the box is left
    f.pressTab();
    EXPECT_EQ(f.edt->text(), QString::fromUtf8(c.text));
    if (c.message) {
        EXPECT_EQ(f.messages, QStringList{QStringLiteral("エラー|") + QString::fromUtf8(c.message)});
        EXPECT_TRUE(f.edt->hasFocus());
    } else {
        EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u' ').toStdString();
        EXPECT_DOUBLE_EQ(f.edt->Value().toDouble(), c.value);
        EXPECT_TRUE(f.next->hasFocus());
    }
}

// Zero padding fills up to the maximum length, counting the decimal point: "42" with 5 gives
// "00042", and "42.5" with 6 and one decimal gives "0042.5". At one decimal, 1.25 is refused
// unless rounding is on, which makes it 1.3. "-0.4" keeps its sign as "-0", yet its value compares
// equal to 0. 29 February passes for 2024, a leap year, and fails for 2023. Row names become part
// of the test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Styles, FormatTest,
    ::testing::Values(
        FormatCase{"comma_removed", esNumeric, 0, 0, false, "1,234", "1234", 1234, nullptr},
        FormatCase{"decimals_dropped", esNumeric, 0, 0, false, "12.7", "12", 12, nullptr},
        FormatCase{"decimals_padded", esNumeric, 0, 2, false, "12.7", "12.70", 12.7, nullptr},
        FormatCase{"too_many_decimals", esNumeric, 0, 1, false, "1.25", "1.25", 0, "小数部分の有効桁数は，1 桁です"},
        FormatCase{"auto_round", esNumeric, 0, 1, true, "1.25", "1.3", 1.3, nullptr},
        FormatCase{"auto_round_down", esNumeric, 0, 1, true, "1.24", "1.2", 1.2, nullptr},
        FormatCase{"not_a_number", esNumeric, 0, 0, false, "12a", "12a", 0,
                   "数値を正しく入力して下さい\r入力値 12a は，数値として認識できません"},
        FormatCase{"too_long", esNumeric, 3, 0, false, "1234", "1234", 0, "入力可能文字数 3 を超えています"},
        FormatCase{"thousands", esComma, 0, 0, false, "1234567", "1,234,567", 1234567, nullptr},
        FormatCase{"negative_thousands", esComma, 0, 0, false, "-1234", "-1,234", -1234, nullptr},
        FormatCase{"zero_padded", esZeroNum, 5, 0, false, "42", "00042", 42, nullptr},
        FormatCase{"zero_padded_decimals", esZeroNum, 6, 1, false, "42.5", "0042.5", 42.5, nullptr},
        FormatCase{"money", esMoney, 0, 0, false, "\\1,234", "\\1,234", 1234, nullptr},
        FormatCase{"minus_zero", esNumeric, 0, 0, false, "-0.4", "-0", 0, nullptr},
        FormatCase{"plain_trimmed_right", esNone, 0, 0, false, "  abc \xE3\x80\x80 ", "  abc", 0, nullptr},
        FormatCase{"date_digits", esDate, 0, 0, false, "20240229", "2024/02/29", 0, nullptr},
        FormatCase{
            "bad_date", esDate, 0, 0, false, "20230229", "20230229", 0,
            "日付を正しく入力して下さい(yyyymmdd または ／付 で指定)\r入力値 20230229 は，日付として認識できません"},
        FormatCase{"time_digits", esTime, 0, 0, false, "093005", "09:30:05", 0, nullptr},
        FormatCase{"bad_time", esTime, 0, 0, false, "25:00", "25:00", 0,
                   "時刻を正しく入力して下さい\r入力値 25:00 は，時刻として認識できません"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QenEdit, NumericValueIsAFloatAndColoursFollowTheSign) {
    EditForm f;
    f.edt->EditOption().EditStyle = esNumeric;
    f.edt->SetZeroColor(clBlue);
    f.edt->SetText(QStringLiteral("-3"));
    // The value is a double even for a whole number such as -3.
    EXPECT_EQ(f.edt->Value().typeId(), QMetaType::Double);
    EXPECT_EQ(textColor(f.edt), QColor(255, 0, 0)); // MinusColor
    f.edt->SetText(QStringLiteral("0"));
    EXPECT_EQ(textColor(f.edt), QColor(0, 0, 255)); // ZeroColor
    f.edt->SetZeroDisplay(false);
    // Assigned again so that the text is formatted under the new setting, which shows a zero as an
    // empty box.
    f.edt->SetText(QStringLiteral("0"));
    EXPECT_EQ(f.edt->text(), QString());
    // The box is still empty from the step above, so the replacement value is returned without
    // another assignment.
    f.edt->SetNullValue(QStringLiteral("none"));
    EXPECT_EQ(f.edt->Value().toString(), QStringLiteral("none"));
}

TEST(QenEdit, AssignedTextThatFailsIsRaisedToTheCaller) {
    EditForm f;
    f.makeMonthsBox();
    // A try block rather than EXPECT_THROW, because the message inside the error is checked as
    // well.
    try {
        f.edt->SetText(QStringLiteral("30"));
        ADD_FAILURE() << "no error raised";
    } catch (const EQenEditError& e) {
        EXPECT_EQ(e.Msg, QStringLiteral("24 を上回る入力はできません"));
    }
    EXPECT_EQ(f.edt->Value().toDouble(), 12.0);
    // While the form is loading, failures are silent and value assignments ignored.
    f.edt->SetLoading(true);
    // 30 is outside 1 to 24 but is still taken as text while loading. The assignment of 5.0 after
    // it leaves that text in place.
    EXPECT_NO_THROW(f.edt->SetText(QStringLiteral("30")));
    f.edt->SetValue(5.0);
    EXPECT_EQ(f.edt->text(), QStringLiteral("30"));
}

TEST(QenEdit, EmptyCheckAndOnInvalidHandlerReplaceTheMessageBox) {
    EditForm f;
    f.edt->EditOption().DoEmptyCheck = true;
    QStringList invalid;
    // With a handler set, the message goes there and the recorder stays empty. The box still keeps
    // the focus and its error state, just as it does after a message box.
    f.edt->OnInvalid = [&](TQenEdit*, const QString& msg) { invalid << msg; };
    f.enter();
    f.pressTab();
    EXPECT_EQ(invalid, QStringList{QStringLiteral("値を入力して下さい")});
    EXPECT_TRUE(f.messages.isEmpty());
    EXPECT_TRUE(f.edt->hasFocus());
    EXPECT_TRUE(f.edt->ShowError());
}

TEST(QenEdit, PlainTextTrimmedOnLeavingIsReportedOnce) {
    EditForm f;
    // Text assigned by code is not reported: the expected log holds no entry for "old".
    f.edt->SetText(QStringLiteral("old"));
    f.enter();
    f.edt->selectAll();
    // The two trailing spaces are removed on leaving, which changes the text a second time. The
    // log must still hold a single change entry, with the trimmed text.
    f.type(QStringLiteral("abc  "));
    f.pressTab();
    EXPECT_EQ(f.edt->text(), QStringLiteral("abc"));
    EXPECT_EQ(f.log, (QStringList{QStringLiteral("change:abc"), QStringLiteral("focus-next")}));
}

TEST(QenEdit, HistoryKeepsFifteenNewestDistinctTextsAndCtrlDShowsThem) {
    EditForm f;
    // Seventeen texts are two more than the history holds. Each is entered by leaving the box with
    // Tab.
    for (int i = 1; i <= 17; ++i) {
        f.enter();
        f.replaceText(QStringLiteral("t%1").arg(i));
        f.pressTab();
    }
    f.enter();
    f.replaceText(QStringLiteral("t5"));
    f.pressTab();
    // t5 moves to the top; t1 and t2 fell out, t3 is the oldest kept.
    QStringList expected{QStringLiteral("t5")};
    for (int i = 17; i >= 3; --i) {
        if (i != 5) {
            expected << QStringLiteral("t%1").arg(i);
        }
    }
    EXPECT_EQ(f.edt->History(), expected);

    f.enter();
    f.key(Qt::Key_D, Qt::ControlModifier, QStringLiteral("\x04"));
    pump();
    QMenu* menu = f.edt->HistoryMenu();
    EXPECT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), 15);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("t5"));
    // The menu opens at the right edge of the box. Only the horizontal position is checked.
    EXPECT_EQ(menu->pos().x(), f.edt->mapToGlobal(QPoint(f.edt->width(), 0)).x());
    // The order is t5, t17, t16, t15, so index 3 is t15. trigger() runs the action without closing
    // the menu, which is why it is hidden by hand.
    menu->actions().at(3)->trigger(); // t15
    menu->hide();
    EXPECT_EQ(f.edt->text(), QStringLiteral("t15"));
    EXPECT_EQ(f.edt->History().first(), QStringLiteral("t15"));
    EXPECT_EQ(f.edt->selectedText(), QStringLiteral("t15"));
}

TEST(QenEdit, PastingTwoLinesJoinsThem) {
    EditForm f;
    f.enter();
    // setText() also clears the modified flag, so the flag checked at the end comes from the
    // paste.
    f.edt->setText(QStringLiteral("<>"));
    f.edt->setCursorPosition(1);
    QGuiApplication::clipboard()->setText(QStringLiteral("ab\r\ncd\n"));
    f.key(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    EXPECT_EQ(f.edt->text(), QStringLiteral("<abcd>"));
    // The paste starts at position 1 and adds four characters once the line breaks are gone, so
    // the cursor ends at 5, before the ">".
    EXPECT_EQ(f.edt->cursorPosition(), 5);
    EXPECT_TRUE(f.edt->isModified());
}

TEST(QenEdit, DpiChangeScalesTheFontAndTheErrorFont) {
    QWidget window;
    auto* edt = new TQenEdit(&window);
    TFont font = edt->Font();
    font.Height = -13;
    edt->SetFont(font);
    TFont err = edt->ErrFont();
    err.Height = -12;
    edt->SetErrFont(err);
    TQenHighDPI dpi;
    dpi.EnableHighDPI();
    ASSERT_TRUE(dpi.Enabled());
    // 144 against 96 is a factor of 1.5: -13 becomes -19.5 and is cut to -19, while -12 becomes
    // exactly -18.
    dpi.DPI = 144;
    dpi.SetFontSettingsSize(&window);
    EXPECT_EQ(edt->Font().Height, -19); // enlarging truncates
    EXPECT_EQ(edt->ErrFont().Height, -18);
    EXPECT_EQ(edt->font().pixelSize(), 19);
    dpi.DPI = 96;
    dpi.SetFontSettingsSize(&window);
    // -19 divided by 1.5 is about -12.67, which gives -12. Going up and back down therefore does
    // not restore the original -13.
    EXPECT_EQ(edt->Font().Height, -12); // shrinking rounds up, as the scaling rule says
}

TEST(QenEdit, UpDownStepsTheBoxWithinItsRange) {
    EditForm f;
    f.makeMonthsBox();
    TUpDown ud(&f.window);
    // The same limits as the box's own, so a step cannot produce a text that the box would reject.
    ud.SetMin(1);
    ud.SetMax(24);
    ud.SetAssociate(f.edt);
    ud.SetPosition(12);
    ud.UpButton()->click();
    EXPECT_EQ(f.edt->text(), QStringLiteral("13"));
    EXPECT_EQ(ud.Position(), 13);
    // Continues from what was typed.
    f.edt->setText(QStringLiteral("23"));
    ud.UpButton()->click();
    // From 23 the first click reaches 24 and this second one has no effect, because the position
    // stops at the maximum.
    ud.UpButton()->click();
    EXPECT_EQ(f.edt->text(), QStringLiteral("24"));
    f.enter();
    // The arrow key goes to the box, not to the up-down control, and still steps the value. That
    // is why the box is focused first.
    f.key(Qt::Key_Down);
    EXPECT_EQ(f.edt->text(), QStringLiteral("23"));
    ud.SetPosition(1);
    ud.DownButton()->click();
    EXPECT_EQ(f.edt->text(), QStringLiteral("1"));
    // Stopping at 1 and 24 happens without a complaint from the box.
    EXPECT_TRUE(f.messages.isEmpty());
}

} // namespace
