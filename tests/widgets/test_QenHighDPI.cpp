// DPI measurement and the scaling of windows, their size limits and their fonts.
#include "platform/Font.h"
#include "widgets/QenButton.h"
#include "widgets/QenEdit.h"
#include "widgets/QenHighDPI.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <new>

namespace {

// Two offscreen monitors: 1920x1080 at 96 DPI (primary) and, to its right, 2560x1440 at 144 DPI.
// Set before the test main creates the application.
[[maybe_unused]] const bool kScreensConfigured = [] {
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + ORVANE_FIXTURES "/dpi/two_screens.json");
    return true;
}();

// An edit box with a font and an error font of its own, as the validating edit box has.
class FakeEdit : public QWidget, public IQenDpiFonts {
public:
    using QWidget::QWidget;
    TFont Font;
    TFont ErrFont;
    void scaleDpiFonts(const std::function<int(int)>& scaleHeight) override {
        Font.Height = scaleHeight(Font.Height);
        ErrFont.Height = scaleHeight(ErrFont.Height);
    }
};

struct Form {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLabel* label = nullptr;
    FakeEdit* edit = nullptr;
    QWidget* inherits = nullptr;

    Form() {
        window->setGeometry(100, 100, 290, 466);
        window->setMinimumWidth(120);
        // maximum height none, minimum height none, maximum width 600
        window->setMaximumWidth(600);
        QFont f(QStringLiteral("Tahoma"));
        f.setPixelSize(11);
        window->setFont(f);
        label = new QLabel(QStringLiteral("メッセージ..."), window.get());
        label->setGeometry(6, 21, 278, 13);
        QFont lf = label->font();
        lf.setPixelSize(13);
        label->setFont(lf);
        edit = new FakeEdit(window.get());
        edit->setGeometry(10, 40, 100, 20);
        edit->Font.Height = -13;
        edit->ErrFont.Height = -12;
        QFont ef = edit->font();
        ef.setPixelSize(13); // its own drawing font: the interface decides, not the generic rule
        edit->setFont(ef);
        inherits = new QWidget(window.get());
        inherits->setGeometry(0, 0, 10, 10);
    }
};

TEST(QenHighDPIMeasure, WindowDpiIsThatOfItsScreen) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    QScreen* right = QGuiApplication::screens().at(1);
    ASSERT_EQ(TQenHighDPI::ScreenDPI(right), 144);

    QWidget form;
    TQenHighDPI hd(&form);
    EXPECT_EQ(hd.DPI, 96);
    EXPECT_EQ(hd.DPISize, 100);

    form.setGeometry(2100, 100, 200, 200);
    hd.GetFormDPI(&form);
    EXPECT_EQ(hd.DPI, 144);
    EXPECT_DOUBLE_EQ(hd.DPIX, 1.5);
    EXPECT_EQ(hd.DPISize, 150);

    form.setGeometry(100, 100, 200, 200);
    hd.GetFormDPI(&form);
    EXPECT_EQ(hd.DPI, 96);
    EXPECT_EQ(hd.DPISize, 100);

    // A form designed at 120 pixels per inch measures its own scale against that.
    form.setProperty("PixelsPerInch", 120);
    form.setGeometry(2100, 100, 200, 200);
    hd.GetFormDPI(&form);
    EXPECT_EQ(hd.DPISize, 120);
}

TEST(QenHighDPIMeasure, MonitorDpiIsTheSystemDpiOnEveryMonitor) {
    // The main window's fonts and the display signature of its settings stay put when it moves
    // to the 144-DPI monitor; only dialogs measured with GetFormDPI follow their monitor.
    QWidget form;
    TQenHighDPI hd(&form);
    for (QScreen* s : QGuiApplication::screens()) {
        hd.GetMonitorDPI(s);
        EXPECT_EQ(hd.DPI, 96) << s->name().toStdString();
        EXPECT_EQ(hd.DPISize, 100);
    }
}

TEST(QenHighDPIScale, NothingIsScaledUntilEnabled) {
    Form f;
    TQenHighDPI hd(f.window.get());
    hd.DPI = 144;
    hd.SetFontSettingsSize(f.window.get());
    EXPECT_EQ(f.window->size(), QSize(290, 466));
    EXPECT_EQ(f.edit->Font.Height, -13);
    EXPECT_EQ(hd.LastDPI(f.window.get()), 0);

    hd.EnableHighDPI();
    EXPECT_TRUE(hd.Enabled());
    hd.SetFontSettingsSize(nullptr); // no item: nothing happens, nothing breaks
}

TEST(QenHighDPIScale, WindowControlsLimitsAndFontsGoUpAndBack) {
    Form f;
    TQenHighDPI hd(f.window.get());
    hd.EnableHighDPI();

    hd.DPI = 144;
    hd.SetFontSettingsSize(f.window.get());
    EXPECT_EQ(f.window->size(), QSize(435, 699));
    EXPECT_EQ(f.window->pos(), QPoint(100, 100)); // a window keeps its place
    EXPECT_EQ(f.window->minimumWidth(), 180);
    EXPECT_EQ(f.window->minimumHeight(), 0); // none stays none
    EXPECT_EQ(f.window->maximumWidth(), 900);
    EXPECT_EQ(f.window->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(f.window->font().pixelSize(), 16); // -11 -> -16.5 truncated
    EXPECT_EQ(f.label->geometry(), QRect(9, 31, 417, 19));
    EXPECT_EQ(f.label->font().pixelSize(), 19);    // -13 -> -19
    EXPECT_EQ(f.inherits->font().pixelSize(), 16); // follows the window
    EXPECT_EQ(f.edit->Font.Height, -19);
    EXPECT_EQ(f.edit->ErrFont.Height, -18);
    EXPECT_EQ(f.edit->font().pixelSize(), 13); // scaled by the control itself, not twice
    EXPECT_EQ(hd.LastDPI(f.window.get()), 144);
    EXPECT_EQ(hd.LastDPI(f.edit), 144);

    // Scaling again at the same DPI changes nothing.
    hd.SetFontSettingsSize(f.window.get());
    EXPECT_EQ(f.window->size(), QSize(435, 699));
    EXPECT_EQ(f.label->font().pixelSize(), 19);
    EXPECT_EQ(f.edit->Font.Height, -19);

    // Back to 96: the rule rounds shrinking up, so -19 comes back as -12, not -13.
    hd.DPI = 96;
    hd.SetFontSettingsSize(f.window.get());
    EXPECT_EQ(f.window->size(), QSize(290, 466));
    EXPECT_EQ(f.window->minimumWidth(), 120);
    EXPECT_EQ(f.window->maximumWidth(), 600);
    EXPECT_EQ(f.window->minimumHeight(), 0);
    EXPECT_EQ(f.edit->Font.Height, -12);
    EXPECT_EQ(f.edit->ErrFont.Height, -12);
    EXPECT_EQ(f.label->font().pixelSize(), 12);
    EXPECT_EQ(f.window->font().pixelSize(), 10); // -16 * 96 / 144 = -10.67 rounded up
}

TEST(QenHighDPIScale, ButtonAndEditFonts) {
    QWidget window;
    window.resize(200, 100);
    auto* edit = new TQenEdit(&window);
    TFont f = edit->Font();
    f.Height = -13;
    edit->SetFont(f);
    f.Height = -14;
    edit->SetErrFont(f);
    auto* own = new TQenButton(&window);
    f.Height = -13;
    own->Fonts().SetFont(f);
    own->SetParentFont(false);
    auto* follower = new TQenButton(&window);
    follower->SetParentFont(true);
    const int followerHeight = follower->Fonts().Font().Height;

    TQenHighDPI hd(&window);
    hd.EnableHighDPI();
    hd.DPI = 144;
    hd.SetFontSettingsSize(&window);
    EXPECT_EQ(edit->Font().Height, -19);
    EXPECT_EQ(edit->ErrFont().Height, -21);
    EXPECT_EQ(edit->font().pixelSize(), 19); // what it draws with
    EXPECT_EQ(own->Fonts().Font().Height, -19);
    EXPECT_EQ(follower->Fonts().Font().Height, followerHeight); // only through its parent

    hd.DPI = 96;
    hd.SetFontSettingsSize(&window);
    EXPECT_EQ(edit->Font().Height, -12);
    EXPECT_EQ(edit->ErrFont().Height, -14);
    EXPECT_EQ(own->Fonts().Font().Height, -12);
}

TEST(QenHighDPIScale, LayoutIsScaledAndWorksAgain) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    auto* child = new QWidget;
    child->setFixedHeight(20);
    layout->addWidget(child);
    window.resize(100, 100);

    TQenHighDPI hd(&window);
    hd.EnableHighDPI();
    hd.DPI = 192;
    hd.SetFontSettingsSize(&window);
    EXPECT_EQ(layout->contentsMargins(), QMargins(8, 8, 8, 8));
    EXPECT_EQ(layout->spacing(), 4);
    EXPECT_EQ(child->height(), 40);
    EXPECT_TRUE(layout->isEnabled());
    EXPECT_EQ(window.size(), QSize(200, 200));
}

TEST(QenHighDPIScale, NewFormScalesFromDesignDpiEvenWhenRecorded) {
    Form f;
    TQenHighDPI hd(f.window.get());
    hd.EnableHighDPI();
    hd.DPI = 144;
    hd.SetFontSettingsSize(f.window.get());
    ASSERT_EQ(f.edit->Font.Height, -19);

    // The dialog was rebuilt with design values at the same identity: NewForm ignores the record.
    f.edit->Font.Height = -13;
    f.window->resize(290, 466);
    hd.SetFontSettingsSize(f.window.get(), true);
    EXPECT_EQ(f.edit->Font.Height, -19);
    EXPECT_EQ(f.window->size(), QSize(435, 699));
}

TEST(QenHighDPIScale, RecordDoesNotOutliveItsControl) {
    TQenHighDPI hd;
    hd.EnableHighDPI();
    hd.DPI = 144;

    // Two controls built one after the other in the same storage share an address.
    alignas(FakeEdit) unsigned char storage[sizeof(FakeEdit)];
    auto* first = new (storage) FakeEdit;
    first->Font.Height = -13;
    hd.SetFontSettingsSize(first);
    ASSERT_EQ(first->Font.Height, -19);
    ASSERT_EQ(hd.LastDPI(first), 144);
    first->~FakeEdit();

    auto* second = new (storage) FakeEdit;
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    second->Font.Height = -13;
    EXPECT_EQ(hd.LastDPI(second), 0);
    hd.SetFontSettingsSize(second); // from 96, not "already at 144"
    EXPECT_EQ(second->Font.Height, -19);
    second->~FakeEdit();
}

} // namespace
