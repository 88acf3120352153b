// The context menu's commands through its real actions on the offscreen platform: what each
// writes to the settings file and in which layer, what it changes on the window, the enabled
// states, the speed fields with their errors, and the login entry.
#include "edge/EdgeMenu.h"

#include "FakeWindowService.h"
#include "PumpUntil.h"
#include "edge/Orvane_FRM.h"
#include "edge/TAB_FRM.h"
#include "platform/PrivateProfile.h"
#include "platform/os/SystemService.h"
#include "platform/x11/XdgAutostart.h"
#include "storage/IniVx.h"
#include "widgets/UserMessage.h"
#include "widgets/vyrLabel.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The plain section of the settings file. With the display signature appended, it names the
// section for one display arrangement.
const QString kSection = QStringLiteral("設定");

class EdgeMenuTest : public ::testing::Test {
protected:
    // Declared before the window so that it outlives it, also when the test ends early.
    FakeWindowService desk;
    QTemporaryDir dir;
    std::unique_ptr<TFRM_ORVANE> w;
    QStringList boxes; // "title|text" of every message box shown

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The fake service and the message hook must be in place before the window is built, so
        // that its constructor already meets them.
        setWindowServiceForTesting(&desk);
        setMessageHookForTesting([this](const QString& title, const QString& text) { boxes << title + u'|' + text; });
        w = std::make_unique<TFRM_ORVANE>(dir.filePath(QStringLiteral("orvane")));
        // What the shown window does after its first paint: the speed fields are there.
        EdgeMenu::CompleteSpeedItems(*w);
    }
    // The window goes first, while the fake service and the hook are still set. The hook captures
    // this fixture and has to be removed before the fixture is gone.
    void TearDown() override {
        w.reset();
        setMessageHookForTesting({});
        setWindowServiceForTesting(nullptr);
    }

    QString ini() const { return w->IniVx->FileName(); }
    QString displaySection() { return kSection + w->Settings().DisplaySignature(); }
    // The fallback "-" stands for a missing key, which keeps it apart from a stored "0" or an
    // empty value.
    QString plain(const QString& key) { return PrivateProfile::readString(ini(), kSection, key, QStringLiteral("-")); }
    // Reads the section of the current display alone, without falling back to the plain section,
    // so a test can tell in which of the two a key was written.
    QString inDisplay(const QString& key) {
        return PrivateProfile::readString(ini(), displaySection(), key, QStringLiteral("-"));
    }
    // setText replaces the whole content and applies nothing yet; the Return key does that. The
    // event goes straight to the field, so the menu does not have to be open.
    void type(QLineEdit* edit, const QString& text) {
        edit->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
    }
};

TEST_F(EdgeMenuTest, TheMenuHoldsEveryItemInOrder) {
    QStringList captions;
    for (QAction* a : w->TBXPopupMenu->actions()) {
        // A separator is listed as "-", so its place between the items is checked along with the
        // captions.
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    const QStringList expected = {"自動的に隠す",
                                  "-",
                                  "カレンダー設定",
                                  "-",
                                  "モニター番号",
                                  "表示位置",
                                  "反応速度 500ms",
                                  "開閉速度 120ms",
                                  "Screenの端まで使用",
                                  "座標(0,0)対策",
                                  "タグ",
                                  "起動時ポップアップ表示",
                                  "起動時ポップアップは×で閉じる",
                                  "-",
                                  "スタートアップに登録",
                                  "Orvane Ver 2.30.46",
                                  "隠す",
                                  "終了(&X)"};
    EXPECT_EQ(captions, expected);
    EXPECT_TRUE(w->MNU_SETTING->isEnabled());
    QStringList edges;
    for (QAction* a : w->MNU_POSCHANGE->actions()) {
        edges << a->text();
    }
    EXPECT_EQ(edges, QStringList({"左", "右", "上", "下"}));
    // Each speed submenu holds its edit field, right-aligned, captioned "設定変更：".
    for (QLineEdit* e : {w->EDT_ResponseTime, w->EDT_SLIDETIME}) {
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->alignment() & Qt::AlignRight);
        // The label is a sibling of the field, so it is looked up through their common parent.
        auto* label = e->parentWidget()->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "設定変更：");
    }
}

// Every check item: the mark toggles and its key is written at once with its scope; an
// instance-scoped key stays out of the display's section.
TEST_F(EdgeMenuTest, CheckItemsWriteTheirKeyWithTheirScope) {
    // The items are held as pointers to members and resolved on the window inside the loop, so the
    // table itself depends on no window.
    struct Case {
        QAction* TFRM_ORVANE::*item;
        const char* key;
        bool displayScoped;
    };
    const Case cases[] = {
        {&TFRM_ORVANE::MNU_FIXSIZE, "端まで使用", false},
        {&TFRM_ORVANE::MNU_STARTPOS, "座標対策", false},
        {&TFRM_ORVANE::MNU_ONLYENTERTAG, "タグのみに反応", false},
        {&TFRM_ORVANE::MNU_TAG_DATETIME, "タグ日付時刻表示", true},
        {&TFRM_ORVANE::MNU_STARTUPPOPUP, "起動時POPUP", false},
        {&TFRM_ORVANE::MNU_POPUPAUTOCLOSE, "起動時POPUPは×で閉じる", false},
        {&TFRM_ORVANE::MNU_TAG, "タグ表示", true},
    };
    for (const Case& c : cases) {
        QAction* a = (*w).*c.item;
        const QString key = QString::fromUtf8(c.key);
        // The second round puts the option back as it was. This matters for later rows, as some
        // items are enabled only while another option is on.
        for (int round = 0; round < 2; ++round) {
            const bool before = a->isChecked();
            a->trigger();
            EXPECT_NE(a->isChecked(), before) << c.key;
            const QString stored = a->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
            EXPECT_EQ(plain(key), stored) << c.key;
            // A display-scoped key is written twice, in the plain section and in the display's
            // own. For the other keys the display section has to stay without an entry, which
            // reads as "-".
            EXPECT_EQ(inDisplay(key), c.displayScoped ? stored : QStringLiteral("-")) << c.key;
        }
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

TEST_F(EdgeMenuTest, AutoHideIsNeverStored) {
    // The whole file is compared byte by byte, so a write under any key would be found. A file
    // that does not exist yet reads as empty on both sides.
    const QByteArray before = [&] {
        QFile f(ini());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    w->MNU_SLIDE->trigger();
    EXPECT_FALSE(w->MNU_SLIDE->isChecked());
    QFile f(ini());
    EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), before);
    w->MNU_SLIDE->trigger();
    EXPECT_TRUE(w->MNU_SLIDE->isChecked());
}

TEST_F(EdgeMenuTest, DependentItemsFollowTheirOption) {
    // The test toggles from the default, so it first makes sure that the option starts switched
    // on; otherwise all the expectations below would be reversed.
    ASSERT_TRUE(w->MNU_TAG->isChecked());
    w->MNU_TAG->trigger();
    EXPECT_FALSE(w->MNU_ONLYENTERTAG->isEnabled());
    EXPECT_FALSE(w->MNU_TAG_DATETIME->isEnabled());
    // Switching the tag off hides the tab window itself as well as disabling the two items that
    // depend on it.
    EXPECT_FALSE(w->FRM_TAB->isVisible());
    w->MNU_TAG->trigger();
    EXPECT_TRUE(w->MNU_ONLYENTERTAG->isEnabled());
    EXPECT_TRUE(w->MNU_TAG_DATETIME->isEnabled());
    EXPECT_TRUE(w->FRM_TAB->isVisible());

    ASSERT_TRUE(w->MNU_FIXSIZE->isChecked());
    EXPECT_TRUE(w->MNU_STARTPOS->isEnabled());
    w->MNU_FIXSIZE->trigger();
    EXPECT_FALSE(w->MNU_STARTPOS->isEnabled());
    w->MNU_FIXSIZE->trigger();
    EXPECT_TRUE(w->MNU_STARTPOS->isEnabled());
}

TEST_F(EdgeMenuTest, TagDateTimeSwitchesTheClockInTheCaption) {
    ASSERT_TRUE(w->MNU_TAG_DATETIME->isChecked());
    EXPECT_TRUE(w->FRM_TAB->ClockRunning());
    w->MNU_TAG_DATETIME->trigger();
    EXPECT_FALSE(w->FRM_TAB->ClockRunning());
    // Without the clock the bare title remains. With it only the beginning is compared, since the
    // rest changes with the time.
    EXPECT_EQ(w->FRM_TAB->LBL_TAB->Caption(), "Orvane");
    w->MNU_TAG_DATETIME->trigger();
    EXPECT_TRUE(w->FRM_TAB->LBL_TAB->Caption().startsWith("Orvane - "));
}

// Choosing an edge re-lays the window and the tab and stores the edge for this display; the
// edge already chosen is applied and written again.
TEST_F(EdgeMenuTest, EdgeItemsMoveTheWindowAndStoreTheEdge) {
    struct Case {
        QAction* TFRM_ORVANE::*item;
        TSCBarEdge edge;
        const char* name;
    };
    // The top edge stands here twice on purpose: the second time it is already chosen and must
    // still be applied and written.
    const Case cases[] = {{&TFRM_ORVANE::MNU_POS_TOP, abeTop, "abeTop"},
                          {&TFRM_ORVANE::MNU_POS_TOP, abeTop, "abeTop"},
                          {&TFRM_ORVANE::MNU_POS_RIGHT, abeRight, "abeRight"},
                          {&TFRM_ORVANE::MNU_POS_BOTTOM, abeBottom, "abeBottom"},
                          {&TFRM_ORVANE::MNU_POS_LEFT, abeLeft, "abeLeft"}};
    for (const Case& c : cases) {
        QAction* a = (*w).*c.item;
        // A value that is no edge is planted before each trigger. Finding the right name
        // afterwards proves a fresh write, even for the edge that was stored already.
        PrivateProfile::writeString(ini(), displaySection(), QStringLiteral("表示位置"), QStringLiteral("x"));
        a->trigger();
        EXPECT_EQ(w->Edge(), c.edge) << c.name;
        EXPECT_EQ(w->FRM_TAB->Edge, c.edge) << c.name;
        // Counting the marks proves that choosing one edge clears the others.
        int checked = 0;
        for (QAction* p : w->MNU_POSCHANGE->actions()) {
            checked += p->isChecked() ? 1 : 0;
        }
        EXPECT_EQ(checked, 1) << c.name;
        EXPECT_TRUE(a->isChecked()) << c.name;
        // The edge is stored as its enumerator's name, such as abeTop, so renaming an enumerator
        // would touch existing settings files.
        EXPECT_EQ(inDisplay(QStringLiteral("表示位置")), c.name);
        // Docked across its edge: a horizontal edge makes the window wider than high.
        const bool horizontal = c.edge == abeTop || c.edge == abeBottom;
        EXPECT_EQ(w->width() > w->height(), horizontal) << c.name << " " << w->width() << "x" << w->height();
    }
}

TEST_F(EdgeMenuTest, SpeedFieldsAcceptZeroAndRejectWhatIsNoCount) {
    struct Case {
        const char* text;
        const char* box; // nullptr: accepted
    };
    // The limits are those of a 32-bit int: 2147483647 is accepted, while 2147483648 is one too
    // many and counts as no integer, just like letters or an empty field. -1 is a valid integer
    // and gets the other message.
    const Case cases[] = {
        {"abc", EdgeMenu::kNotAnInteger},
        {"12345678901", EdgeMenu::kNotAnInteger},
        {"", EdgeMenu::kNotAnInteger},
        {"2147483648", EdgeMenu::kNotAnInteger},
        {"-1", EdgeMenu::kBelowZero},
        {"0", nullptr},
        {"250", nullptr},
        {"2147483647", nullptr},
    };
    struct Field {
        QLineEdit* TFRM_ORVANE::*edit;
        QAction* TFRM_ORVANE::*caption;
        const char* prefix;
        const char* key;
    };
    const Field fields[] = {
        {&TFRM_ORVANE::EDT_ResponseTime, &TFRM_ORVANE::MNU_ResponseTime, "反応速度 ", "反応速度"},
        {&TFRM_ORVANE::EDT_SLIDETIME, &TFRM_ORVANE::MNU_SLIDETIME, "開閉速度 ", "開閉速度"},
    };
    for (const Field& f : fields) {
        // These two carry the expected state from row to row. An accepted entry replaces them and
        // a rejected one leaves them, so each rejection is checked against the last accepted
        // value.
        QString caption = ((*w).*f.caption)->text();
        QString stored = plain(QString::fromUtf8(f.key));
        for (const Case& c : cases) {
            boxes.clear();
            type((*w).*f.edit, QString::fromUtf8(c.text));
            if (c.box) {
                EXPECT_EQ(boxes, QStringList(QStringLiteral("エラー|") + QString::fromUtf8(c.box))) << c.text;
                // The field keeps the rejected text; nothing else changed.
                EXPECT_EQ(((*w).*f.edit)->text(), QString::fromUtf8(c.text));
            } else {
                EXPECT_TRUE(boxes.isEmpty()) << c.text;
                caption = QString::fromUtf8(f.prefix) + QString::fromUtf8(c.text) + QStringLiteral("ms");
                // The text typed is also the text stored, without the "ms" that the caption adds.
                stored = QString::fromUtf8(c.text);
            }
            EXPECT_EQ(((*w).*f.caption)->text(), caption) << f.key << " " << c.text;
            EXPECT_EQ(plain(QString::fromUtf8(f.key)), stored) << f.key << " " << c.text;
            // The speeds belong to the plain section alone, whatever the display.
            EXPECT_EQ(inDisplay(QString::fromUtf8(f.key)), "-");
        }
    }
    // The last accepted row holds the largest int, so this value has reached both speeds without
    // being cut.
    EXPECT_EQ(w->ResponseTime(), 2147483647);
    EXPECT_EQ(w->SlideTime(), 2147483647);
}

TEST_F(EdgeMenuTest, OpeningTheMenuResetsTheFieldsToTheValuesInForce) {
    // The 0 is accepted and becomes the value in force. The -5 and the zz are rejected and only
    // remain as text in their fields.
    type(w->EDT_ResponseTime, QStringLiteral("0"));
    type(w->EDT_SLIDETIME, QStringLiteral("-5"));
    type(w->EDT_ResponseTime, QStringLiteral("zz"));
    EXPECT_EQ(w->EDT_ResponseTime->text(), "zz");
    // Opening the menu refills both fields: the response time shows the accepted 0 and the slide
    // time its untouched default of 120.
    w->PopupMenu(QPoint(40, 40));
    EXPECT_EQ(w->EDT_ResponseTime->text(), "0");
    EXPECT_EQ(w->EDT_SLIDETIME->text(), "120");
    EdgeMenu::CloseMenu(*w);
    EXPECT_FALSE(w->TBXPopupMenu->isVisible());
}

// The speed fields are added once the window has painted; a menu opened before that (a right
// click at once after the start) holds them all the same, showing the values in force, and they
// work as ever.
TEST_F(EdgeMenuTest, AMenuOpenedBeforeTheFirstPaintHoldsTheSpeedFields) {
    // A fresh window in place of the one from SetUp, which already has its speed fields.
    // CompleteSpeedItems has not been called for this one, so both field pointers are still null.
    w = std::make_unique<TFRM_ORVANE>(dir.filePath(QStringLiteral("orvane")));
    ASSERT_EQ(w->EDT_ResponseTime, nullptr);
    ASSERT_EQ(w->EDT_SLIDETIME, nullptr);
    w->PopupMenu(QPoint(40, 40));
    ASSERT_NE(w->EDT_ResponseTime, nullptr);
    ASSERT_NE(w->EDT_SLIDETIME, nullptr);
    EXPECT_EQ(w->EDT_ResponseTime->text(), "500");
    EXPECT_EQ(w->EDT_SLIDETIME->text(), "120");
    EXPECT_EQ(w->MNU_ResponseTime->menu()->actions().size(), 1);
    EXPECT_EQ(w->MNU_SLIDETIME->menu()->actions().size(), 1);
    EXPECT_TRUE(w->MNU_ResponseTime->menu()->isAncestorOf(w->EDT_ResponseTime));
    EXPECT_TRUE(w->MNU_SLIDETIME->menu()->isAncestorOf(w->EDT_SLIDETIME));
    // Completing again (after the first paint) adds nothing.
    QLineEdit* const response = w->EDT_ResponseTime;
    EdgeMenu::CompleteSpeedItems(*w);
    EXPECT_EQ(w->EDT_ResponseTime, response);
    EXPECT_EQ(w->MNU_ResponseTime->menu()->actions().size(), 1);
    EdgeMenu::CloseMenu(*w);
    // The field also works with the menu closed and takes effect at once on the value, the caption
    // and the settings file.
    type(w->EDT_SLIDETIME, QStringLiteral("40"));
    EXPECT_EQ(w->SlideTime(), 40);
    EXPECT_EQ(w->MNU_SLIDETIME->text(), "開閉速度 40ms");
    EXPECT_EQ(plain(QStringLiteral("開閉速度")), "40");
}

TEST_F(EdgeMenuTest, TheVersionItemOpensTheMenuAgainWhereItWasLastOpened) {
    const QPoint at(50, 60);
    w->PopupMenu(at);
    ASSERT_TRUE(w->TBXPopupMenu->isVisible());
    // Closed first, so that the visible menu found below can only be the one opened again by the
    // version item.
    EdgeMenu::CloseMenu(*w);
    w->MNU_VER->trigger();
    // The menu may open again only when later events are processed, so the test keeps them running
    // for up to five seconds.
    ASSERT_TRUE(pumpUntil([&] { return w->TBXPopupMenu->isVisible(); }, 5000)) << "the menu did not open again";
    EXPECT_EQ(w->TBXPopupMenu->pos(), at);
    EdgeMenu::CloseMenu(*w);
}

TEST_F(EdgeMenuTest, ARefusedSpeedWriteIsReportedAndTheValueStaysInForce) {
    // A folder where the file was refuses every write, also for the superuser.
    QFile::remove(ini());
    // The folder takes the very name of the settings file, so the file can be neither opened for
    // writing nor created.
    ASSERT_TRUE(QDir().mkpath(ini()));
    type(w->EDT_SLIDETIME, QStringLiteral("40"));
    EXPECT_EQ(boxes, QStringList(QStringLiteral("エラー|") + QString::fromUtf8(EdgeMenu::kNotAnInteger)));
    // The new speed is in force and in the caption although the file has refused it, so it holds
    // for the running window only.
    EXPECT_EQ(w->SlideTime(), 40);
    EXPECT_EQ(w->MNU_SLIDETIME->text(), "開閉速度 40ms");
    // A refused check option is reported too and stays as chosen.
    boxes.clear();
    w->MNU_STARTUPPOPUP->trigger();
    ASSERT_EQ(boxes.size(), 1);
    // The message names the settings file, so the user can see which file could not be written.
    EXPECT_TRUE(boxes.first().contains(ini())) << boxes.first().toStdString();
    EXPECT_FALSE(w->MNU_STARTUPPOPUP->isChecked());
}

// Only the administrator flag matters to the test, along with the user name, which appears in the
// refusal message. The other answers are neutral fillers that the interface demands.
struct FakeSystem : SystemService {
    bool admin = false;
    bool isAdministrator() override { return admin; }
    QString userName() override { return QStringLiteral("taro"); }
    QString computerName() override { return QStringLiteral("pc"); }
    SystemVersion version() override { return {}; }
    int lastErrorCode() override { return 0; }
    QString errorText(int) override { return {}; }
    QString shortPathName(const QString& p) override { return p; }
    QString longPathName(const QString& p) override { return p; }
    QString executablePath() override { return {}; }
};

TEST_F(EdgeMenuTest, StartupItemWritesTheLoginEntryOrSaysWhyNot) {
    FakeSystem system;
    // The autostart entry is built on a folder inside the temporary one, so the test never touches
    // the real login entries of whoever runs it.
    XdgAutostart entry(dir.filePath(QStringLiteral("config")));
    setSystemServiceForTesting(&system);
    setAutostartForTesting(&entry);
    const QString file = dir.filePath(QStringLiteral("config/autostart/Orvane.desktop"));

    // The administrator case runs first, while no entry exists, so the missing file proves that
    // the refusal wrote nothing.
    system.admin = true;
    w->MNU_STARTUP->trigger();
    EXPECT_EQ(
        boxes,
        QStringList("エラー|管理者として実行されているため、ログインユーザのスタートアップへの登録ができませんtaro"));
    EXPECT_FALSE(QFile::exists(file));

    system.admin = false;
    boxes.clear();
    w->MNU_STARTUP->trigger();
    EXPECT_EQ(boxes, QStringList("スタートアップに登録|登録しました"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The entry has to start the same path that was handed to the window in SetUp, and the line
    // break in the search text makes sure that nothing follows it.
    const QByteArray exec = "Exec=" + dir.filePath(QStringLiteral("orvane")).toUtf8() + '\n';
    EXPECT_TRUE(f.readAll().contains(exec));

    // Both hooks point to objects on this test's stack, so they are withdrawn before those objects
    // go out of scope.
    setAutostartForTesting(nullptr);
    setSystemServiceForTesting(nullptr);
}

} // namespace
