// The memo side of the edge window on the offscreen platform: the status line and hint, the hover
// balloon, the start-up pop-up's text and placement, and the memo dialog with its saving rules.
#include "edge/EdgeMemos.h"

#include "FakeFrame_CAL.h"
#include "calendar/CALSetting.h"
#include "edge/MEMO_FRM.h"
#include "platform/CommaText.h"
#include "storage/MemoStore.h"
#include "widgets/GradationControl.h"
#include "widgets/JmColorPicker.h"
#include "widgets/QenButton.h"
#include "widgets/QenLabel.h"

#include "PumpUntil.h"
#include "qen_test_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The day most memo tests work on. Its one-off memo is the file 20260315.ini and its yearly memo
// is 00315.ini, so a change of this date needs other fixtures and other expected file names.
TDateTime mar15() {
    return EncodeDate(2026, 3, 15);
}

// Press and release go to the same widget at the same point, which makes a complete click. Both
// helpers get the position unchanged.
void clickAt(QWidget* w, QPoint pos) {
    qentest::press(w, pos);
    qentest::release(w, pos);
}
void clickMiddle(QWidget* w) {
    clickAt(w, QPoint(w->width() / 2, w->height() / 2));
}
// The events go straight to the given widget through sendEvent, so no window needs the keyboard
// focus, and both have been handled when this returns. They may live on the stack because
// sendEvent does not take ownership.
void keyClick(QWidget* w, int key) {
    QKeyEvent p(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &p);
    QKeyEvent r(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &r);
}

// --------------------------------------------------------------------------------------------
// Pure rules

TEST(EdgeMemosText, StatusLineAndHintOfAHolidayWithMemoLines) {
    // The month frame writes the memo lines and the holiday name as comma text.
    const QString status = CommaTextEncode({"a", "b c", "春分の日"});
    // Only the item with a blank in it gets quotes; the plain items and the Japanese name stay
    // bare.
    ASSERT_EQ(status, "a,\"b c\",春分の日");
    // The status line drops the quotes but keeps the commas. The time 0 passed here must not show,
    // because a status that is not empty wins over the clock.
    EXPECT_EQ(StatusLineText(status, "Orvane Ver", 0, false), "a,b c,春分の日");
    const QString hint = HintOfStatus(status);
    EXPECT_EQ(hint.split("\r\n"), QStringList({"a", "b c", "春分の日"}));
}

// The rows fix the order of choice: the status if there is one, else the blank text, else the
// clock. The administrator note belongs to the clock alone, so the third row passes true and still
// shows just the version text.
TEST(EdgeMemosText, StatusLineCases) {
    // Hour, minute and second are single digits, so the expected 09:05:07 also proves the padding
    // with zeros.
    const TDateTime now = EncodeDate(2026, 3, 15) + EncodeTime(9, 5, 7, 0);
    struct Case {
        QString status;
        QString blank;
        bool admin;
        QString shown;
    } cases[] = {
        {CommaTextEncode({"He said \"hi\""}), "", false, "He said \"hi\""},
        {CommaTextEncode({"x,y"}), "", false, "x,y"},
        {"", "Orvane Ver 2.30.46", true, "Orvane Ver 2.30.46"},
        {"", "", false, "2026/03/15 09:05:07"},
        {"", "", true, "2026/03/15 09:05:07 *管理者として実行中"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusLineText(c.status, c.blank, now, c.admin), c.shown) << c.status.toStdString();
    }
    // The hint keeps the line as stored.
    EXPECT_EQ(HintOfStatus(CommaTextEncode({"He said \"hi\""})), "He said \"hi\"");
}

// Two separators are at work: a lone CR after the title and after the date heading, and CR LF
// between the memo lines. With no lines the whole text is empty, so a heading never stands alone.
TEST(EdgeMemosText, StartupPopupTextKeepsTheLinesAsStored) {
    const QString text = StartupPopupText("Orvane", mar15(), {"yearly", "He said \"hi\"", "b c"});
    EXPECT_EQ(text, "Orvane\r本日2026/03/15 のメモ\ryearly\r\nHe said \"hi\"\r\nb c");
    EXPECT_TRUE(StartupPopupText("Orvane", mar15(), {}).isEmpty());
}

TEST(EdgeMemosText, StartupPopupStandsBesideTheTabPerEdge) {
    // The edges named here are x + width and y + height. QRect::right() and bottom() give one
    // less, 22 and 159, so a calculation using them would miss the expected points by a pixel.
    const QRect tab(10, 100, 13, 60);    // right 23, bottom 160
    const QRect measured(0, 0, 120, 40); // right 120, bottom 40
    // Traced for the right edge: the pop-up is 120 wide and ends where the tab begins, so x is 10
    // - 120 = -110, and it ends 30 above the tab's bottom, so y is 160 - 40 - 30 = 90. For the top
    // edge it hangs from the tab's bottom at y 160, moved 30 in from the tab's left, x 10 + 30 =
    // 40.
    struct Case {
        TSCBarEdge edge;
        TPbHintControl::TTextLayout layout;
        TPbHintControl::TAlignment alignment;
        QPoint topLeft;
    } cases[] = {
        {abeLeft, TPbHintControl::tlTop, TPbHintControl::taLeftJustify, {23, 130}},
        {abeTop, TPbHintControl::tlTop, TPbHintControl::taLeftJustify, {40, 160}},
        {abeRight, TPbHintControl::tlBottom, TPbHintControl::taRightJustify, {10 - 120, 160 - 40 - 30}},
        {abeBottom, TPbHintControl::tlBottom, TPbHintControl::taLeftJustify, {40, 100 - 40}},
    };
    for (const Case& c : cases) {
        const PopupPlacement p = StartupPopupPlacement(c.edge, tab, measured);
        EXPECT_EQ(p.layout, c.layout) << c.edge;
        EXPECT_EQ(p.alignment, c.alignment) << c.edge;
        // Placement moves the measured rectangle and must leave its size alone, otherwise the text
        // would no longer fit the balloon measured for it.
        EXPECT_EQ(p.rect, QRect(c.topLeft, measured.size())) << c.edge;
    }
}

TEST(EdgeMemosText, TrimmingDropsOuterBlanksAndEmptyLinesOnly) {
    struct Case {
        QString typed;
        QStringList saved;
    } cases[] = {
        {"", {}},
        {"  \n\n \u3000\n", {}},
        {"\n\n  first\n\nthird  \n\n\n", {"first", "", "third"}},
        {"\u3000a\n  b  ", {"a", "  b"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimmedMemoLines(c.typed), c.saved) << c.typed.toStdString();
    }
}

// The values are only compared for equality. 20260315.ini has another value, 00401.ini is new and
// 20260401.ini is gone, so all three count as changed, while 00315.ini is equal in both and stays
// out. A QHash has no fixed order, so the result has to be sorted to match this list.
TEST(EdgeMemosText, ChangedFilesOfTwoListings) {
    const QHash<QString, QString> before{{"20260315.ini", "1:1"}, {"00315.ini", "1:1"}, {"20260401.ini", "5:5"}};
    const QHash<QString, QString> after{{"20260315.ini", "2:2"}, {"00315.ini", "1:1"}, {"00401.ini", "1:1"}};
    EXPECT_EQ(ChangedMemoFiles(before, after), QStringList({"00401.ini", "20260315.ini", "20260401.ini"}));
}

// --------------------------------------------------------------------------------------------
// With a memo folder, a calendar of fake months and a window

class EdgeMemosTest : public ::testing::Test {
protected:
    // The order of these members matters, since they are destroyed from last to first: the
    // EdgeMemos object goes before the window, calendar and store whose raw pointers it was given,
    // and the temporary folder goes after them all.
    QTemporaryDir dir;
    QString memoFolder;
    std::unique_ptr<TMemoStore> store;
    std::unique_ptr<TCALSetting> cal;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<EdgeMemos> memos;
    // Every message passed to ShowError lands here, so a test can count the reports and look at
    // their text.
    QStringList errors;
    // This and the two switches below are read through the host's callbacks at the moment of the
    // call. A test can therefore change them after SetUp without building a new EdgeMemos.
    TSCBarEdge edge = abeLeft;
    bool popupOn = true;
    bool onlyByX = false;
    int activations = 0;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The memo folder is a subfolder, so tests can delete it, put a plain file in its place or
        // create it late while the temporary folder itself stays.
        memoFolder = dir.filePath("memo");
        ASSERT_TRUE(QDir().mkpath(memoFolder));
        store = std::make_unique<TMemoStore>(memoFolder);
        // The factory makes nothing but FakeFrame_CAL objects, which record the memo calls they
        // get. The static_casts in the tests rely on this.
        cal = std::make_unique<TCALSetting>([] { return new FakeFrame_CAL(nullptr); });
        // The number of months comes first, because the next two lines index the frames.
        cal->SetMonths(2);
        cal->Frame_CAL()[0]->SetYM(EncodeDate(2026, 3, 1));
        // The same month a year later: a yearly memo of March 15 has to reach both frames, a
        // one-off memo of 2026 only the first.
        cal->Frame_CAL()[1]->SetYM(EncodeDate(2027, 3, 1));
        window = std::make_unique<QWidget>();
        // The window covers x 0 to 170 and y 0 to 400. The fixed tab rectangle below begins at x
        // 170, so the two touch, and the hover distances in the tests are counted from these
        // numbers.
        window->setGeometry(0, 0, 170, 400);

        EdgeMemos::Host h;
        h.window = window.get();
        h.calSetting = cal.get();
        h.store = store.get();
        h.title = [] { return QStringLiteral("Orvane"); };
        h.edge = [this] { return edge; };
        h.windowRect = [this] { return window->geometry(); };
        // The rectangle stays the same whatever edge is set. The start-up pop-up test repeats
        // these numbers to work out the expected place, so both must change together.
        h.tabRect = [] { return QRect(170, 300, 13, 60); };
        h.tabShown = [] { return true; };
        // The same 1024 is passed to CalcHintRect in the tests; with another width the text could
        // wrap differently and the expected rectangles would not match.
        h.monitorRight = [] { return 1024; };
        h.startupPopupOn = [this] { return popupOn; };
        h.popupCloseOnlyByX = [this] { return onlyByX; };
        h.activate = [this] { ++activations; };
        memos = std::make_unique<EdgeMemos>(std::move(h));
        memos->ShowError = [this](const QString& m) { errors << m; };
    }

    // QFile::copy does not overwrite, so an existing target fails the assertion. It also copies
    // the permissions, and a fixture from a read-only source tree would stay read-only, so the
    // copy is made writable for its owner. A failed ASSERT leaves this helper only, not the
    // calling test.
    void copyFixture(const QString& from, const QString& name) {
        ASSERT_TRUE(QFile::copy(from, QDir(memoFolder).filePath(name)));
        QFile::setPermissions(QDir(memoFolder).filePath(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Sorted by name, so the result can be compared with a fixed list: 00315.ini comes before
    // 20260315.ini.
    QStringList memoFiles() const { return QDir(memoFolder).entryList(QDir::Files, QDir::Name); }
    FakeFrame_CAL* march2026() const { return static_cast<FakeFrame_CAL*>(cal->Frame_CAL()[0]); }
};

// The balloon belongs to one hint text. HintStep compares the new hint with the current one and
// frees the balloon only on a difference, so repeated steps with the same status do not rebuild
// it.
TEST_F(EdgeMemosTest, AChangedHintFreesTheHoverBalloonAndTheSameHintKeepsIt) {
    const QString status = CommaTextEncode({"a", "b c", "春分の日"});
    memos->HintStep(status);
    EXPECT_EQ(memos->Hint().split("\r\n").size(), 3);
    EXPECT_EQ(window->toolTip(), memos->Hint());

    // The application is inactive: the hook makes an unshown balloon ready.
    memos->PointerMoved(false);
    ASSERT_NE(memos->V_HW(), nullptr);
    EXPECT_FALSE(memos->V_HW()->isVisible());
    // The pointer serves for comparison alone. Once the hint changes, the balloon behind it is
    // freed and must not be used through this variable.
    TPbBalloonHintControl* kept = memos->V_HW();
    memos->HintStep(status);
    EXPECT_EQ(memos->V_HW(), kept);
    memos->HintStep(CommaTextEncode({"other"}));
    EXPECT_EQ(memos->V_HW(), nullptr);
    // Moves while the application is active free it.
    memos->PointerMoved(false);
    ASSERT_NE(memos->V_HW(), nullptr);
    memos->PointerMoved(true);
    EXPECT_EQ(memos->V_HW(), nullptr);
}

// The distance is measured to the window and to the tab separately, and being near one of them is
// enough. The limit is exclusive: from the window's right side at 170, x 184 is still near and 185
// is not.
TEST_F(EdgeMemosTest, HoverBalloonWithinFifteenPixelsOfTheWindowOrTabWithItsTitle) {
    memos->HintStep(CommaTextEncode({"Title|body text"}));
    EXPECT_EQ(window->toolTip(), "Title"); // the desktop's hint: the part before "|"
    struct Case {
        QPoint pointer;
        bool shown;
    } cases[] = {
        {{100, 100}, true},  // inside the window
        {{184, 100}, true},  // 14 pixels right of the window (outside the tab's height)
        {{185, 20}, false},  // 15 pixels right of the window, not near the tab
        {{197, 310}, true},  // 14 right of the tab (tab right is 183)
        {{199, 310}, false}, // 16 right of the tab
        {{100, 415}, false}, // 15 below the window
    };
    for (const Case& c : cases) {
        // Without this, a balloon left by the row before could satisfy or spoil the next one.
        memos->FreeHoverBalloon();
        memos->HoverStep(c.pointer);
        // Either no balloon at all or a hidden one counts as not shown.
        EXPECT_EQ(memos->V_HW() != nullptr && memos->V_HW()->isVisible(), c.shown)
            << c.pointer.x() << "," << c.pointer.y();
    }
    memos->FreeHoverBalloon();
    memos->HoverStep({100, 100});
    ASSERT_NE(memos->V_HW(), nullptr);
    EXPECT_EQ(memos->V_HW()->Title(), "Title");
    EXPECT_EQ(memos->V_HW()->Hint(), "body text");
    // The measured rectangle moved 10 left of and 20 below the pointer.
    const QRect measured = memos->V_HW()->CalcHintRect(1024, memos->Hint());
    // From the pointer at (100, 100), 10 to the left and 20 down gives (90, 120), added to the
    // corner of the measured rectangle.
    EXPECT_EQ(memos->V_HW()->pos(), measured.topLeft() + QPoint(90, 120));
    // No hint, no balloon.
    memos->HintStep(QString());
    // The pointer is at a place that has just shown a balloon, so its absence is due to the empty
    // hint alone.
    memos->HoverStep({100, 100});
    EXPECT_EQ(memos->V_HW(), nullptr);
}

TEST_F(EdgeMemosTest, StartupPopupShowsTodaysLinesAndClosesByClickOrOnlyByX) {
    copyFixture(ORVANE_FIXTURES "/memo/20260315.ini", "20260315.ini");
    copyFixture(ORVANE_FIXTURES "/memo/00315.ini", "00315.ini");

    popupOn = false;
    // Both memo files for the day exist already, so the null result comes from the switched-off
    // option and not from missing lines.
    EXPECT_EQ(memos->ShowStartupPopup(mar15()), nullptr);
    popupOn = true;
    EXPECT_EQ(memos->ShowStartupPopup(EncodeDate(2026, 3, 14)), nullptr); // no memo that day

    // The pop-ups are not closed between the rounds; the count of four after the loop depends on
    // that.
    for (TSCBarEdge e : {abeLeft, abeTop, abeRight, abeBottom}) {
        edge = e;
        TPbBalloonHintControl* p = memos->ShowStartupPopup(mar15());
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->isVisible());
        // The lines of the yearly memo first, then the one-off memo.
        EXPECT_EQ(p->Hint(), "Orvane\r本日2026/03/15 のメモ\ra\r\nb\r\nx");
        const QRect tab(170, 300, 13, 60);
        // The expected place comes from the same pure function that has its own test above, fed
        // with the pop-up's own measured size.
        const PopupPlacement want = StartupPopupPlacement(e, tab, p->CalcHintRect(1024, p->Hint()));
        EXPECT_EQ(p->pos(), want.rect.topLeft()) << e;
        EXPECT_EQ(p->Layout(), want.layout);
    }
    // Several pop-ups may be open at once.
    EXPECT_EQ(memos->StartupPopups().size(), 4);

    // Any click closes a pop-up without the close button...
    TPbBalloonHintControl* plain = memos->StartupPopups().first();
    EXPECT_TRUE(plain->CloseButtonRect().isEmpty());
    clickAt(plain, QPoint(plain->width() / 2, plain->height() / 2));
    // The pop-up leaves the list while events are processed, not necessarily within the click,
    // hence the wait. The plain pointer must not be used after this.
    EXPECT_TRUE(pumpUntil([&] { return memos->StartupPopups().size() == 3; }));

    // ...with "×で閉じる" only its close button does.
    onlyByX = true;
    // The option is switched on before the pop-up is made, and this one then has a close button.
    // The three left from before play no further part.
    TPbBalloonHintControl* p = memos->ShowStartupPopup(mar15());
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(p->CloseButtonRect().isEmpty());
    clickAt(p, QPoint(p->width() / 2, p->height() / 2));
    EXPECT_TRUE(p->isVisible());
    // The button's rectangle counts from the client area, while the click needs a position in the
    // whole widget, so the client origin is added.
    clickAt(p, p->CloseButtonRect().center() + TPbHintControl::clientOrigin());
    // The pointer is only looked up in the list and never followed, so this holds even when the
    // pop-up has been deleted.
    EXPECT_TRUE(pumpUntil([&] { return !memos->StartupPopups().contains(p); }));
}

TEST_F(EdgeMemosTest, TheDialogHasItsControlsInPlace) {
    // The dialog is created but not shown or run, so its controls can be read directly. It has no
    // parent, and the unique_ptr is its owner.
    std::unique_ptr<TFRM_MEMO> d = memos->CreateMemoDialog(mar15());
    EXPECT_EQ(d->size(), QSize(420, 246));
    EXPECT_EQ(d->windowTitle(), "2026/03/15 のメモ - Orvane");
    EXPECT_EQ(d->LBL_K->Caption(), "毎年03/15 のメモ");
    EXPECT_EQ(d->parentWidget(), nullptr); // a window of its own, with its own taskbar entry
    EXPECT_TRUE(d->isModal());
    // The lower half repeats the upper one 134 pixels further down: the memo at 0 and 134, the
    // mark row at 90 and 224. The yearly caption has the same rectangle as the gradation control,
    // since the text lies on the gradient.
    struct Place {
        QWidget* w;
        QRect r;
    } places[] = {
        {d->MEMO, {0, 0, 351, 89}},           {d->CBO_MARK, {0, 90, 71, 20}},
        {d->PNL_MARKCOLOR, {72, 90, 40, 20}}, {d->BTN_CLEAR, {290, 90, 61, 20}},
        {d->Bevel1, {0, 112, 351, 4}},        {d->GradationControl, {0, 116, 351, 17}},
        {d->LBL_K, {0, 116, 351, 17}},        {d->KMEMO, {0, 134, 351, 89}},
        {d->CBO_KMARK, {0, 224, 71, 20}},     {d->PNL_KMARKCOLOR, {72, 224, 40, 20}},
        {d->BTN_KCLEAR, {290, 224, 61, 20}},  {d->BTN_OK, {356, 4, 61, 25}},
        {d->BTN_CANCEL, {356, 32, 61, 25}},
    };
    for (const Place& p : places) {
        EXPECT_EQ(p.w->geometry(), p.r) << p.w->objectName().toStdString();
    }
    EXPECT_EQ(d->BTN_CLEAR->Caption(), "ｸﾘｱ");
    EXPECT_EQ(d->BTN_CANCEL->Caption(), "ｷｬﾝｾﾙ");
    EXPECT_EQ(d->CBO_MARK->count(), 4);
    EXPECT_EQ(d->CBO_KMARK->itemText(3), "◇");
    EXPECT_EQ(d->GradationControl->StartColor(), ColorToRGB(clActiveCaption));
    // Without memo files: both halves empty, "△" in lime.
    EXPECT_TRUE(d->MEMO->toPlainText().isEmpty());
    EXPECT_EQ(d->CBO_MARK->currentText(), "△");
    EXPECT_EQ(d->CBO_KMARKCOLOR->ActiveColor(), clLime);

    // Clear empties its half and gives it the focus.
    d->show();
    d->KMEMO->setPlainText("x");
    clickMiddle(d->BTN_KCLEAR);
    EXPECT_TRUE(d->KMEMO->toPlainText().isEmpty());
    // Focus may arrive only after the window system's activation events have been processed, so
    // the test waits for it instead of checking at once.
    EXPECT_TRUE(pumpUntil([&] { return d->KMEMO->hasFocus(); }));
}

TEST_F(EdgeMemosTest, TheDialogIsFilledFromFilesInEitherEncoding) {
    copyFixture(ORVANE_FIXTURES "/memo/20260315.ini", "20260315.ini"); // CP932
    copyFixture(ORVANE_FIXTURES "/memo/00315.ini", "00315.ini");       // UTF-16LE
    copyFixture(ORVANE_FIXTURES "/memo_dialog/20260320.ini", "20260320.ini");
    std::unique_ptr<TFRM_MEMO> d = memos->CreateMemoDialog(mar15());
    EXPECT_EQ(d->MEMO->toPlainText(), "x");
    EXPECT_EQ(d->CBO_MARK->currentText(), "▽");
    EXPECT_EQ(d->CBO_MARKCOLOR->ActiveColor(), TColor(0x00FF0000));
    EXPECT_EQ(d->KMEMO->toPlainText(), "a\nb");
    EXPECT_EQ(d->CBO_KMARK->currentText(), "△");
    EXPECT_EQ(d->CBO_KMARKCOLOR->ActiveColor(), TColor(0x000000FF));

    // A stored mark that is none of the four leaves the list without selection, and saving
    // then writes an empty mark.
    const TDateTime mar20 = EncodeDate(2026, 3, 20);
    // The new dialog is built before the assignment destroys the first one, so for a moment both
    // exist.
    d = memos->CreateMemoDialog(mar20);
    EXPECT_EQ(d->CBO_MARK->currentIndex(), -1);
    EXPECT_EQ(d->MEMO->toPlainText(), "star");
    ASSERT_TRUE(memos->SaveMemoDialog(*d, mar20));
    // The fallback mark "?" differs from the expected empty one, which shows that the empty mark
    // was read from the file and is not the fallback.
    const TMemoEntry e = store->ReadMemoEntry(TMemoKind::OneOff, mar20, "?", clNone);
    EXPECT_EQ(e.Mark, "");
    EXPECT_EQ(e.Lines, QStringList({"star"}));
}

// Each row starts with the files the row before has left, so the order counts: the second row must
// delete the yearly file of the first, the third swaps the one-off file for a yearly one, and the
// last deletes what remains. A half left empty after trimming has no file and hands on an empty
// mark with clNone.
TEST_F(EdgeMemosTest, SavingWritesOrDeletesEachFileAndHandsTheDayToItsFrame) {
    struct Row {
        QString oneOff;
        QString yearly;
        QStringList files;
        FakeMemoCall call;
        // First row traced: "  o1\n\n o2 \n\n" is trimmed to "o1", "" and " o2". The yearly "y1"
        // follows, and as comma text this is o1,," o2",y1, where the empty line leaves two commas
        // together and the leading blank forces the quotes.
        QString status;
    } rows[] = {
        {"  o1\n\n o2 \n\n",
         "\ny1\n",
         {"00315.ini", "20260315.ini"},
         {15, "□", 0x0000FF, "o1,,\" o2\",y1", "◇", 0x00FF00},
         "o1,,\" o2\",y1"},
        {"o1", "  \n", {"20260315.ini"}, {15, "□", 0x0000FF, "o1", "", clNone}, "o1"},
        {"", "y1 y2", {"00315.ini"}, {15, "", clNone, "\"y1 y2\"", "◇", 0x00FF00}, "\"y1 y2\""},
        {" \u3000", "", {}, {15, "", clNone, "", "", clNone}, ""},
    };
    for (const Row& r : rows) {
        std::unique_ptr<TFRM_MEMO> d = memos->CreateMemoDialog(mar15());
        d->MEMO->setPlainText(r.oneOff);
        d->KMEMO->setPlainText(r.yearly);
        // Marks and colours are chosen in every row, also for a half without text. An empty mark
        // in the expected call therefore proves that the choice is dropped along with the text.
        TFRM_MEMO::SelectMark(d->CBO_MARK, "□");
        d->CBO_MARKCOLOR->SetActiveColor(0x0000FF);
        TFRM_MEMO::SelectMark(d->CBO_KMARK, "◇");
        d->CBO_KMARKCOLOR->SetActiveColor(0x00FF00);
        // Exactly one call is expected for each save, so the calls of earlier rows must go first.
        march2026()->MemoCalls.clear();
        ASSERT_TRUE(memos->SaveMemoDialog(*d, mar15()));

        EXPECT_EQ(memoFiles(), r.files) << r.oneOff.toStdString();
        ASSERT_EQ(march2026()->MemoCalls.size(), 1);
        const FakeMemoCall& c = march2026()->MemoCalls.first();
        EXPECT_EQ(c.Day, r.call.Day);
        EXPECT_EQ(c.Mark, r.call.Mark);
        EXPECT_EQ(c.MarkColor, r.call.MarkColor);
        EXPECT_EQ(c.Memo, r.call.Memo);
        EXPECT_EQ(c.Mark2, r.call.Mark2);
        EXPECT_EQ(c.MarkColor2, r.call.MarkColor2);
        EXPECT_EQ(cal->Status(), r.status);
        // What the frames were handed is what they will read from the files.
        const std::optional<TCALDayInfos> back = store->ReadDayMemo(mar15());
        // A day with neither file gives no record at all, not a record with empty text.
        EXPECT_EQ(back.has_value(), !r.status.isEmpty());
        if (back) {
            EXPECT_EQ(back->Memo, c.Memo);
        }
    }
}

TEST_F(EdgeMemosTest, CancelWritesNothingAndOkSaves) {
    copyFixture(ORVANE_FIXTURES "/memo/00315.ini", "00315.ini");
    // The bytes are kept, not the parsed memo, so even a rewrite of the file with the same content
    // in another encoding would be noticed.
    const QByteArray before = [&] {
        QFile f(QDir(memoFolder).filePath("00315.ini"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    bool sawOpen = false;
    // EditDayMemo returns only after the dialog has closed, so the steps in the dialog are queued
    // beforehand and run from its event loop. An ASSERT that fails in here leaves the lambda, not
    // the test.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(pumpUntil([&] { return memos->OpenDialog() && memos->OpenDialog()->isVisible(); }));
        sawOpen = memos->DialogOpen();
        memos->OpenDialog()->MEMO->setPlainText("typed");
        // Saved, this state would create 20260315.ini and delete 00315.ini. Both would show in the
        // checks of the folder below.
        memos->OpenDialog()->KMEMO->clear();
        keyClick(memos->OpenDialog(), Qt::Key_Escape);
    });
    memos->EditDayMemo(mar15());
    EXPECT_TRUE(sawOpen);
    EXPECT_FALSE(memos->DialogOpen());
    EXPECT_EQ(activations, 2); // before and after
    EXPECT_EQ(memoFiles(), QStringList({"00315.ini"}));
    QFile f(QDir(memoFolder).filePath("00315.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(EdgeMemosTest, AFailedSaveReportsTheFileAndKeepsTheDialogWithItsText) {
    // The memo folder cannot be made: a plain file stands in its place.
    ASSERT_TRUE(QDir(memoFolder).removeRecursively());
    {
        // Opening for writing creates the empty file, and the end of the block closes it before
        // the dialog is used.
        QFile block(memoFolder);
        ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    }
    bool stayedOpen = false;
    QString textAfterError;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(pumpUntil([&] { return memos->OpenDialog() && memos->OpenDialog()->isVisible(); }));
        TFRM_MEMO* d = memos->OpenDialog();
        d->MEMO->setPlainText("keep me");
        // The click is handled within the call, so the failed save and its report are over when
        // the next line checks that the same dialog is still open.
        clickMiddle(d->BTN_OK);
        stayedOpen = memos->OpenDialog() == d && d->isVisible();
        textAfterError = d->MEMO->toPlainText();
        // The folder becomes writable; OK now saves what was typed.
        QFile::remove(memoFolder);
        // The plain file had to go first, because a folder cannot be made under a name that is
        // taken.
        QDir().mkpath(memoFolder);
        // This save succeeds and closes the dialog, which lets EditDayMemo return. Without it the
        // test would hang here.
        clickMiddle(d->BTN_OK);
    });
    memos->EditDayMemo(mar15());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(textAfterError, "keep me");
    // Two clicks on OK but one message: only the first attempt failed.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("20260315.ini")) << errors.first().toStdString();
    EXPECT_EQ(store->ReadMemoEntry(TMemoKind::OneOff, mar15(), "", clNone).Lines, QStringList({"keep me"}));
}

TEST_F(EdgeMemosTest, FilesWrittenFromOutsideReachTheirDaysOnceWithinASecond) {
    // Watching starts while the folder is still empty, so both files copied next count as new.
    memos->WatchMemoFolder();
    // Another program writes a one-off and a yearly memo.
    copyFixture(ORVANE_FIXTURES "/memo/20260315.ini", "20260315.ini");
    copyFixture(ORVANE_FIXTURES "/memo/00315.ini", "00315.ini");
    auto* mar2027 = static_cast<FakeFrame_CAL*>(cal->Frame_CAL()[1]);
    ASSERT_TRUE(pumpUntil([&] { return !march2026()->MemoCalls.isEmpty() && !mar2027->MemoCalls.isEmpty(); }, 1000));
    // One re-read for the burst: the day of each month once.
    pumpUntil([] { return false; }, 400);
    ASSERT_EQ(march2026()->MemoCalls.size(), 1);
    // The one-off line x comes first, then the yearly a and b. The start-up pop-up shows them the
    // other way round.
    EXPECT_EQ(march2026()->MemoCalls.first().Memo, "x,a,b");
    EXPECT_EQ(march2026()->MemoCalls.first().Mark2, "△");
    ASSERT_EQ(mar2027->MemoCalls.size(), 1);
    // The one-off memo belongs to 2026, so the frame of 2027 gets the yearly lines alone.
    EXPECT_EQ(mar2027->MemoCalls.first().Memo, "a,b");

    // Removed from outside: the day loses its record.
    march2026()->MemoCalls.clear();
    QFile::remove(QDir(memoFolder).filePath("20260315.ini"));
    ASSERT_TRUE(pumpUntil([&] { return !march2026()->MemoCalls.isEmpty(); }, 1000));
    // Only the one-off part is gone; the yearly file still supplies its lines for the day.
    EXPECT_EQ(march2026()->MemoCalls.last().Memo, "a,b");
}

TEST_F(EdgeMemosTest, AMemoFolderMadeAfterStartIsWatchedToo) {
    // SetUp has made the folder, so it is removed to let the watch begin without one.
    ASSERT_TRUE(QDir(memoFolder).removeRecursively());
    memos->WatchMemoFolder();
    // A sync tool makes the folder and puts a memo into it.
    ASSERT_TRUE(QDir().mkpath(memoFolder));
    copyFixture(ORVANE_FIXTURES "/memo/20260315.ini", "20260315.ini");
    ASSERT_TRUE(pumpUntil([&] { return !march2026()->MemoCalls.isEmpty(); }, 1000));
    // The last call counts, because the new folder and the file in it may be noticed in separate
    // steps.
    EXPECT_EQ(march2026()->MemoCalls.last().Memo, "x");
    // Later files in the new folder are seen as well.
    march2026()->MemoCalls.clear();
    copyFixture(ORVANE_FIXTURES "/memo/00315.ini", "00315.ini");
    ASSERT_TRUE(pumpUntil([&] { return !march2026()->MemoCalls.isEmpty(); }, 1000));
    EXPECT_EQ(march2026()->MemoCalls.last().Memo, "x,a,b");
}

} // namespace
