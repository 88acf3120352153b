// The colour picker combo and its shared palette on the offscreen platform. The custom colours
// are kept in a settings folder of the test's own, never the user's.
#include "widgets/JmColorPicker.h"

#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Keeps processing events until ms have elapsed, and at least once even for 0, so that shows,
// moves and repaints are delivered before a test looks at the widgets.
void pump(int ms = 20) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < ms);
}

class ColorPickerTest : public ::testing::Test {
protected:
    // The paths are set before any store is opened, because QSettings::setPath has no effect on
    // settings objects that already exist.
    static void SetUpTestSuite() {
        configDir = new QTemporaryDir();
        ASSERT_TRUE(configDir->isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configDir->path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configDir->path());
    }
    // The palette goes before the folder, since its custom colours have to be in the store once it
    // is released.
    static void TearDownTestSuite() {
        TColorPickerForm::releaseInstance();
        delete configDir;
        configDir = nullptr;
    }
    void SetUp() override {
        // The shared palette is released before the store is cleared, so nothing an earlier test
        // left in it can reach the store afterwards. Each test then builds a new palette from
        // empty settings.
        TColorPickerForm::releaseInstance();
        auto store = TColorPickerForm::customColorStore();
        store->clear();
        store->sync();
    }
    void TearDown() override { TColorPickerForm::releaseInstance(); }

    // A window holding one combo at `at` (screen coordinates of the window's top-left).
    struct Host {
        QWidget window;
        // Owned by window as its child, so it is destroyed with the Host.
        TColorPickCombo* combo;
        int changes = 0;
        explicit Host(QPoint at) {
            window.setGeometry(QRect(at, QSize(60, 30)));
            combo = new TColorPickCombo(&window);
            combo->move(5, 4);
            // The callback captures this, so a Host has to stay at one address while its combo
            // lives. It counts reported changes, which lets tests tell a new choice from a
            // repeated one.
            combo->OnChanged = [this](TColorPickCombo*) { ++changes; };
            window.show();
            pump();
        }
    };

    static QTemporaryDir* configDir;
};
QTemporaryDir* ColorPickerTest::configDir = nullptr;

TEST_F(ColorPickerTest, PaletteLaysOutFortyEightSlotsTheNoneButtonAndTheDialogRow) {
    TColorPickerForm* form = TColorPickerForm::instance();
    EXPECT_EQ(form->size(), QSize(210, 135));
    int made = 0;
    // Slots are numbered from 1 but ColBtns is indexed from 0. Slots 48 and 49 are gaps that hold
    // a null pointer, so code walking the array has to check each entry.
    for (int i = 1; i <= TColorPickerForm::SlotCount; ++i) {
        TColBtn* b = form->ColBtns[i - 1];
        if (i == 48 || i == 49) {
            EXPECT_EQ(b, nullptr) << "slot " << i;
            continue;
        }
        ASSERT_NE(b, nullptr) << "slot " << i;
        ++made;
        // Ten 20-pixel buttons to a row, starting at (5, 5). Slot 33 has index 32, so column 2 and
        // row 3, which puts it at (45, 65).
        EXPECT_EQ(b->geometry(), QRect(5 + ((i - 1) % 10) * 20, 5 + ((i - 1) / 10) * 20, 20, 20)) << "slot " << i;
        EXPECT_EQ(b->SqareColor(), TColorPickerForm::Slots[i - 1].Color);
    }
    EXPECT_EQ(made, 48);
    EXPECT_EQ(form->ColBtns[0]->toolTip(), QStringLiteral("Black"));
    EXPECT_EQ(form->ColBtns[9]->toolTip(), QStringLiteral("Red"));
    // The button keeps the system colour constant itself, not the RGB value it stands for on this
    // desktop.
    EXPECT_EQ(form->ColBtns[32]->SqareColor(), clHighlight);
    EXPECT_EQ(form->ColBtns[32]->toolTip(), QStringLiteral("Highlight"));
    EXPECT_EQ(form->ColBtns[49]->geometry(), QRect(185, 85, 20, 20));
    EXPECT_EQ(form->ColBtns[49]->toolTip(), QStringLiteral("None"));
    EXPECT_EQ(form->OtherColBtn->geometry(), QRect(5, 110, 20, 20));
    EXPECT_EQ(form->OtherColBtn->toolTip(), QStringLiteral("Custom Color, from standard Windows Color Dialog"));
    EXPECT_EQ(form->OtherBtn->geometry(), QRect(28, 110, 177, 20));
    EXPECT_EQ(form->OtherBtn->toolTip(), QStringLiteral("Open standard Windows Color Dialog"));
}

struct PressedCase {
    const char* name;
    TColor color;
    int pressedSlot; // 0: the custom-colour button
};

// Inherits the fixture's private settings folder and palette release, and adds one PressedCase per
// run.
class PressedButtonTest : public ColorPickerTest, public ::testing::WithParamInterface<PressedCase> {};

TEST_P(PressedButtonTest, DroppingDownPressesTheButtonOfTheActiveColour) {
    const PressedCase& c = GetParam();
    Host host(QPoint(100, 100));
    // The colour is set before the popup opens, as the pressed button is expected to follow the
    // combo's colour at the moment of dropping down.
    host.combo->SetActiveColor(c.color);
    host.combo->showPopup();
    TColorPickerForm* form = TColorPickerForm::instance();
    ASSERT_TRUE(form->isVisible());
    for (int i = 1; i <= TColorPickerForm::SlotCount; ++i) {
        if (TColBtn* b = form->ColBtns[i - 1]) {
            EXPECT_EQ(b->isChecked(), i == c.pressedSlot) << "slot " << i;
        }
    }
    // Exactly one button is down in every case: the slot of the colour, or the custom-colour
    // button when no slot has it. 0x123456 is in no slot, so that button has to take on the colour
    // as well.
    EXPECT_EQ(form->OtherColBtn->isChecked(), c.pressedSlot == 0);
    if (c.pressedSlot == 0) {
        EXPECT_EQ(form->OtherColBtn->SqareColor(), c.color);
    }
    EXPECT_EQ(form->PickColor(), c.color);
}

// The last argument turns each case's name into the test's suffix, so names may hold only letters,
// digits and underscores and must differ from each other.
INSTANTIATE_TEST_SUITE_P(Colours, PressedButtonTest,
                         ::testing::Values(PressedCase{"red", 0x0000FF, 10}, PressedCase{"highlight", clHighlight, 33},
                                           PressedCase{"none", clNone, 50}, PressedCase{"not_in_table", 0x123456, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ColorPickerTest, OpensBelowTheComboNormallyAndAboveItNearTheBottomRightCorner) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    {
        Host host(QPoint(100, 100));
        host.combo->showPopup();
        const QPoint comboBottomLeft = host.combo->mapToGlobal(QPoint(0, host.combo->height()));
        EXPECT_EQ(TColorPickerForm::instance()->pos(), comboBottomLeft);
        // The palette is shared and outlives this Host, so it is closed before the combo that
        // opened it is destroyed.
        TColorPickerForm::instance()->hide();
    }
    // The combo's left edge lands 66 pixels short of the screen's right side and its top 37 pixels
    // above the bottom. A palette of 210 by 135 fits neither to the right nor below, so both
    // corrections are exercised at once.
    Host host(screen.bottomRight() - QPoint(70, 40));
    host.combo->showPopup();
    const QPoint comboBottomLeft = host.combo->mapToGlobal(QPoint(0, host.combo->height()));
    TColorPickerForm* form = TColorPickerForm::instance();
    EXPECT_EQ(form->x(), screen.x() + screen.width() - 210); // flush with the right edge
    // Above the combo, the palette's lower edge meets the combo's top: the combo's bottom less its
    // own height less 135.
    EXPECT_EQ(form->y(), comboBottomLeft.y() - 135 - host.combo->height());
    EXPECT_LE(form->geometry().bottom(), screen.bottom());
}

TEST_F(ColorPickerTest, ChoosingSetsTheComboAndClosesTheSameColourReportsNothing) {
    Host host(QPoint(100, 100));
    host.combo->showPopup();
    TColorPickerForm* form = TColorPickerForm::instance();
    form->ColBtns[12]->click(); // Blue
    // TColor holds red in the lowest byte and blue in the third, so blue is 0xFF0000 and red is
    // 0x0000FF.
    EXPECT_EQ(host.combo->ActiveColor(), TColor(0xFF0000));
    EXPECT_EQ(host.changes, 1);
    EXPECT_FALSE(form->isVisible());

    host.combo->showPopup();
    EXPECT_TRUE(form->ColBtns[12]->isChecked());
    // Clicking the button that is already down must still close the palette, though the colour
    // stays and OnChanged is not called.
    form->ColBtns[12]->click();
    EXPECT_EQ(host.changes, 1);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ColorPickerTest, ClickOutsideOrEscClosesWithoutAChange) {
    Host host(QPoint(100, 100));
    QWidget elsewhere;
    elsewhere.setGeometry(400, 100, 50, 50);
    elsewhere.show();
    pump();
    host.combo->showPopup();
    TColorPickerForm* form = TColorPickerForm::instance();
    ASSERT_TRUE(form->isVisible());
    // The press goes to another window, not to the palette, which still has to notice it and
    // close. At x = 400 that window lies clear of the palette, which spans 210 pixels from about x
    // = 105.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), elsewhere.mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&elsewhere, &press);
    EXPECT_FALSE(form->isVisible());

    host.combo->showPopup();
    ASSERT_TRUE(form->isVisible());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form, &esc);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(host.changes, 0);
    // Red is the colour a new combo starts with, and both ways of closing leave it alone.
    EXPECT_EQ(host.combo->ActiveColor(), TColor(0x0000FF));
}

TEST_F(ColorPickerTest, ComboShowsTheActiveColourSwatch) {
    Host host(QPoint(100, 100));
    // A white background keeps the combo's own colour from being mistaken for the lime swatch.
    host.combo->SetColor(clWhite);
    host.combo->SetActiveColor(0x00FF00);
    const QImage img = host.combo->grab().toImage();
    // The swatch fills the item area less 22 / 9 = 2 pixels on every side: its middle is lime.
    bool lime = false;
    for (int x = 4; x < 16 && !lime; ++x) {
        lime = img.pixelColor(x, 11) == QColor(0, 255, 0);
    }
    EXPECT_TRUE(lime);
}

// Accepts the colour dialog once it is up, after adding a custom colour in it as a user would.
void acceptColorDialogWith(QColor picked, QColor custom) {
    // Has to be started before the click that opens the dialog: that click does not return until
    // the dialog closes, so only a timer running in the dialog's own event loop can operate it.
    // The timer has no parent and deletes itself once it has accepted a dialog.
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, picked, custom] {
        if (auto* dlg = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            // QColorDialog keeps custom colours for the whole process, so this works through the
            // class and is done before accept() hands control back to the palette.
            QColorDialog::setCustomColor(0, custom);
            dlg->setCurrentColor(picked);
            dlg->accept();
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

TEST_F(ColorPickerTest, OtherColoursDialogChoosesAndCustomColoursSurviveARestart) {
    // A first run: nothing stored yet, yet every value exists after the program ends.
    TColorPickerForm::instance();
    // Creating and releasing the palette without any choice must already leave all sixteen
    // entries, ColorA to ColorP, in the store.
    TColorPickerForm::releaseInstance();
    {
        auto store = TColorPickerForm::customColorStore();
        store->beginGroup(QStringLiteral("CustomColors"));
        EXPECT_EQ(store->childKeys().size(), 16);
        EXPECT_TRUE(store->contains(QStringLiteral("ColorA")));
        EXPECT_TRUE(store->contains(QStringLiteral("ColorP")));
    }

    Host host(QPoint(100, 100));
    host.combo->showPopup();
    TColorPickerForm* form = TColorPickerForm::instance();
    EXPECT_EQ(form->OtherBtn->text(), QStringLiteral("&Other colors..."));
    acceptColorDialogWith(QColor(0x33, 0x66, 0x99), QColor(0x12, 0x34, 0x56));
    form->OtherBtn->click();
    // By the time click() returns the dialog has been accepted, so the flag has to be down again,
    // the colour passed on and the palette closed.
    EXPECT_FALSE(form->FDoingDialog);
    EXPECT_EQ(host.combo->ActiveColor(), rgbColor(0x33, 0x66, 0x99));
    EXPECT_EQ(form->OtherColBtn->SqareColor(), rgbColor(0x33, 0x66, 0x99));
    EXPECT_EQ(host.changes, 1);
    EXPECT_FALSE(form->isVisible());

    // Program end, then a new run with a fresh settings object.
    TColorPickerForm::releaseInstance();
    {
        auto store = TColorPickerForm::customColorStore();
        // Stored as hexadecimal in blue, green, red order: red 12, green 34, blue 56 becomes
        // 563412.
        EXPECT_EQ(store->value(QStringLiteral("CustomColors/ColorA")).toString(), QStringLiteral("563412"));
        EXPECT_EQ(store->allKeys().filter(QStringLiteral("CustomColors/Color")).size(), 16);
    }
    // The dialog's colours survive the palette's release within one process, so slot 0 is
    // overwritten first. Only a new palette reading the store can bring the old colour back.
    QColorDialog::setCustomColor(0, Qt::white);
    TColorPickerForm::instance();
    EXPECT_EQ(QColorDialog::customColor(0), QColor(0x12, 0x34, 0x56));
    EXPECT_TRUE(TColorPickerForm::instance()->CustomColors().contains(QStringLiteral("ColorA=563412")));
}

} // namespace
