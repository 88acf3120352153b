// The main window's side of the settings dialog on the offscreen platform: what OK takes over
// and writes, what Cancel leaves alone, the hot key after OK, and auto-hide around the dialog.
#include "edge/Orvane_FRM.h"

#include "FakeHotKeyService.h"
#include "FakeWindowService.h"
#include "calendar/CALSetting.h"
#include "calendar/CustomFrame_CAL.h"
#include "edge/TAB_FRM.h"
#include "platform/PrivateProfile.h"
#include "platform/ShortCut.h"
#include "settings/SettingCAL_FRM.h"
#include "settings/Setting_FRM.h"
#include "storage/IniVx.h"
#include "widgets/Hkhotkey.h"
#include "widgets/HotKeyEdit.h"
#include "widgets/JmColorPicker.h"
#include "widgets/QenButton.h"
#include "widgets/QenCommon.h"
#include "widgets/QenEdit.h"
#include "widgets/QenLabel.h"
#include "widgets/UserMessage.h"
#include "widgets/vyrLabel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SettingsCallerTest : public ::testing::Test {
protected:
    FakeWindowService desk;
    QTemporaryDir dir;
    std::unique_ptr<TFRM_ORVANE> w;
    std::shared_ptr<FakeHotKeyState> keys = std::make_shared<FakeHotKeyState>();
    QStringList messages;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setWindowServiceForTesting(&desk);
        setMessageHookForTesting([this](const QString&, const QString& text) { messages << text; });
        w = std::make_unique<TFRM_ORVANE>(dir.filePath(QStringLiteral("orvane")));
        // The hot key goes to a service the test can watch; it holds Ctrl+Q as at start.
        delete w->HookHotKey;
        w->HookHotKey = new THookHotKey(w.get(), std::make_unique<FakeHotKeyService>(keys));
        w->HookHotKey->Add(0, TextToShortCut("Ctrl+Q"));
        keys->log.clear();
        // The file as the first show leaves it.
        w->CurrentLook().save(w->Settings());
    }
    void TearDown() override {
        w.reset();
        TColorPickerForm::releaseInstance();
        setMessageHookForTesting({});
        setWindowServiceForTesting(nullptr);
    }
    QString iniPath() const { return w->IniVx->FileName(); }

    // Opens the dialog from the menu command; act runs inside its modal loop and ends it.
    void runDialog(const std::function<void(TFRM_SETTING&)>& act) {
        bool ran = false;
        QTimer::singleShot(0, w.get(), [&] {
            TFRM_SETTING* d = w->SettingDialog();
            ASSERT_NE(d, nullptr);
            act(*d);
            ran = true;
        });
        w->MNU_SETTINGClick();
        EXPECT_TRUE(ran);
        EXPECT_EQ(w->SettingDialog(), nullptr);
    }
    static void pickColour(TFRM_SETTING& d, TQenButton* button, TColor c) {
        button->click();
        d.CBO_COLOR->SetActiveColor(c);
    }
};

TEST_F(SettingsCallerTest, CancelLeavesTheWindowTheTabAndTheFileUnchanged) {
    const CalendarLook before = w->CurrentLook();
    const QByteArray file = readAll(iniPath());
    ASSERT_FALSE(file.isEmpty());
    const QString tabCaption = w->FRM_TAB->LBL_TAB->Caption();
    const TFont tabFont = w->FRM_TAB->LBL_TAB->Font();
    const QSize tabSize = w->FRM_TAB->size();
    runDialog([&](TFRM_SETTING& d) {
        pickColour(d, d.BTN_ColorSun, 0x00FF00);
        pickColour(d, d.BTN_BACKGROUNDCOLOR, 0xFFFFFF);
        d.FontDialogExecute = [](TFont& f, int) {
            f.Name = QStringLiteral("IPAMincho");
            return true;
        };
        d.BTN_FontTAG->click();
        d.BTN_FontDAY->click();
        d.EDT_FormatTAG->setText(QStringLiteral("hh"));
        d.EDT_FormatTAGEnterKey();
        d.EDT_Months->setText(QStringLiteral("3"));
        d.BTN_CANCEL->click();
    });
    EXPECT_EQ(w->CurrentLook(), before);
    EXPECT_EQ(w->CALSetting->Frame_CAL().size(), before.Months);
    EXPECT_EQ(w->FRM_TAB->LBL_TAB->Caption().left(9), tabCaption.left(9));
    EXPECT_EQ(w->FRM_TAB->LBL_TAB->Font(), tabFont);
    EXPECT_EQ(w->FRM_TAB->size(), tabSize);
    EXPECT_EQ(readAll(iniPath()), file);
    EXPECT_TRUE(keys->log.empty());
}

TEST_F(SettingsCallerTest, OkWithoutChangesKeepsTheLooksAndRegistersTheSameKey) {
    const CalendarLook before = w->CurrentLook();
    const QByteArray file = readAll(iniPath());
    const quint64 replaces = PrivateProfile::replaceCount();
    runDialog([](TFRM_SETTING& d) { d.BTN_OK->click(); });
    EXPECT_EQ(w->CurrentLook(), before);
    // Everything written holds what was there, so the file is not even replaced.
    EXPECT_EQ(readAll(iniPath()), file);
    EXPECT_EQ(PrivateProfile::replaceCount(), replaces);
    EXPECT_EQ(keys->log, (std::vector<std::string>{"unregister 0", "register 0"}));
    ASSERT_EQ(keys->registered.count(0), 1u);
    EXPECT_TRUE(fakePress(*keys, keys->registered.at(0).modifiers, 'Q'));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SettingsCallerTest, OkAppliesToTheCalendarTheTabAndTheFile) {
    const quint64 replaces = PrivateProfile::replaceCount();
    runDialog([&](TFRM_SETTING& d) {
        d.EDT_Months->setText(QStringLiteral("3"));
        d.CBO_StartDay->setCurrentIndex(1);
        d.CBO_StartDayClick();
        pickColour(d, d.BTN_ColorSat, 0x0080FF);
        pickColour(d, d.BTN_BACKGROUNDCOLOR, 0xFFFFFF);
        d.EDT_FormatTAG->setText(QStringLiteral("yyyy"));
        d.EDT_FormatTAGEnterKey();
        // Typed without Enter: still applied.
        d.EDT_AlphaBlendValue->setText(QStringLiteral("150"));
        d.HotKey->SetHotKey(TextToShortCut("Shift+Ctrl+Q"));
        d.BTN_OK->click();
    });
    TCALSetting& cal = *w->CALSetting;
    EXPECT_EQ(cal.Months(), 3);
    ASSERT_EQ(cal.Frame_CAL().size(), 3);
    for (TCustomFrame_CAL* f : cal.Frame_CAL()) {
        EXPECT_EQ(f->parentWidget(), w->PNL_CAL);
        EXPECT_FALSE(f->isHidden());
    }
    EXPECT_EQ(cal.StartDay(), 1);
    EXPECT_EQ(cal.ColorSat(), 0x0080FFu);
    // Not the preview's enlarged cells.
    EXPECT_EQ(cal.CellWidth(), 22);
    EXPECT_DOUBLE_EQ(w->windowOpacity(), 150 / 255.0);
    EXPECT_EQ(w->palette().color(QPalette::Window), toQColor(0xFFFFFF));
    const TColor barText = QenCommon().GetNotColor(0xFFFFFF);
    EXPECT_EQ(w->LBL_STATUS->Font().Color, barText);
    EXPECT_EQ(w->BTN_PAGE_LAST->Fonts().Font().Color, barText);
    EXPECT_EQ(w->BTN_PAGE_LAST->property("Hint").toString(), "3ヶ月前を表示");
    EXPECT_EQ(w->BTN_PAGE_NEXT->property("Hint").toString(), "3ヶ月後を表示");
    EXPECT_EQ(w->FRM_TAB->LBL_TAB->Caption(), QStringLiteral("Orvane - %1").arg(QDate::currentDate().year()));

    LayeredSettings& s = w->Settings();
    EXPECT_EQ(s.ReadInt(SettingId::Months), 3);
    EXPECT_EQ(s.ReadInt(SettingId::StartDay), 1);
    EXPECT_EQ(s.ReadInt(SettingId::AlphaBlendValue), 150);
    EXPECT_EQ(s.ReadColor(SettingId::ColorSat), 0x0080FFu);
    EXPECT_EQ(s.ReadColor(SettingId::BackColor), 0xFFFFFFu);
    EXPECT_EQ(s.ReadStr(SettingId::TagFormat), "yyyy");
    EXPECT_EQ(s.ReadStr(SettingId::HotKey), "Shift+Ctrl+Q");
    EXPECT_EQ(s.ReadInt(SettingId::CellWidth), 22);
    // Every changed key reached the file in one replace.
    EXPECT_EQ(PrivateProfile::replaceCount(), replaces + 1);

    // The new key is held; Ctrl+Q is not.
    ASSERT_EQ(keys->registered.count(0), 1u);
    const unsigned ctrl = THookHotKey::ModifierFlags(TextToShortCut("Ctrl+Q"));
    EXPECT_FALSE(fakePress(*keys, ctrl, 'Q'));
    EXPECT_TRUE(fakePress(*keys, THookHotKey::ModifierFlags(TextToShortCut("Shift+Ctrl+Q")), 'Q'));
}

// OK's write ends before the apply returns: the next write of the window builds on it, and a
// read from the disk finds both.
TEST_F(SettingsCallerTest, AWriteAfterOkKeepsWhatOkWrote) {
    const quint64 replaces = PrivateProfile::replaceCount();
    runDialog([](TFRM_SETTING& d) {
        d.EDT_Months->setText(QStringLiteral("4"));
        d.BTN_OK->click();
    });
    w->Settings().WriteInt(SettingId::AlphaBlendValue, 99);
    EXPECT_EQ(PrivateProfile::replaceCount(), replaces + 2);
    PrivateProfile::flush(iniPath());
    EXPECT_EQ(w->Settings().ReadInt(SettingId::Months), 4);
    EXPECT_EQ(w->Settings().ReadInt(SettingId::AlphaBlendValue), 99);
    EXPECT_TRUE(messages.isEmpty());
}

// The settings file cannot be replaced (a folder took its place, which refuses every write, for
// the superuser as well): OK still applies the looks, says once that the file could not be
// written, and the program goes on.
TEST_F(SettingsCallerTest, ARefusedWriteOnOkIsReportedOnceAndTheLooksStayInUse) {
    const QString ini = iniPath();
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_TRUE(QDir().mkpath(ini + QStringLiteral("/inside")));
    runDialog([&](TFRM_SETTING& d) {
        d.EDT_Months->setText(QStringLiteral("3"));
        pickColour(d, d.BTN_ColorSat, 0x0080FF);
        d.BTN_OK->click();
    });
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(ini)) << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains(QStringLiteral("書き込めません"))) << messages.first().toStdString();
    EXPECT_EQ(w->CALSetting->Months(), 3);
    EXPECT_EQ(w->CALSetting->Frame_CAL().size(), 3);
    EXPECT_EQ(w->CALSetting->ColorSat(), 0x0080FFu);
    EXPECT_TRUE(QFileInfo(ini).isDir());
    // The writers' lock is free again: another write is refused at once, not kept waiting.
    EXPECT_THROW(w->Settings().WriteInt(SettingId::AlphaBlendValue, 99), EIniFileException);
}

TEST_F(SettingsCallerTest, ALaterInstanceRegistersNoKey) {
    w->Tag = 1;
    runDialog([](TFRM_SETTING& d) {
        d.HotKey->SetHotKey(TextToShortCut("Ctrl+W"));
        d.BTN_OK->click();
    });
    EXPECT_TRUE(keys->log.empty());
    EXPECT_EQ(w->Settings().ReadStr(SettingId::HotKey), "Ctrl+W");
}

TEST_F(SettingsCallerTest, AKeyHeldByAnotherProgramIsReportedAndStillStored) {
    const TShortCut taken = TextToShortCut("Ctrl+Alt+T");
    keys->heldElsewhere.insert({THookHotKey::ModifierFlags(taken), 'T'});
    runDialog([&](TFRM_SETTING& d) {
        d.HotKey->SetHotKey(taken);
        d.BTN_OK->click();
    });
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains("Ctrl+Alt+T")) << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains("使用中")) << messages.first().toStdString();
    EXPECT_EQ(w->Settings().ReadStr(SettingId::HotKey), "Ctrl+Alt+T");
}

TEST_F(SettingsCallerTest, AutoHideIsOnWhileTheDialogIsOpenAndRestoredAfter) {
    w->MNU_SLIDE->setChecked(false);
    bool checkedDuring = false;
    bool blocksArming = false;
    runDialog([&](TFRM_SETTING& d) {
        checkedDuring = w->MNU_SLIDE->isChecked();
        blocksArming = w->SettingDialog() == &d;
        d.BTN_CANCEL->click();
    });
    EXPECT_TRUE(checkedDuring);
    EXPECT_TRUE(blocksArming);
    EXPECT_FALSE(w->MNU_SLIDE->isChecked());
    // Closed, the calendar is held out.
    EXPECT_TRUE(w->SCActive());

    // Checked before, it stays checked.
    w->MNU_SLIDE->setChecked(true);
    runDialog([](TFRM_SETTING& d) { d.BTN_CANCEL->click(); });
    EXPECT_TRUE(w->MNU_SLIDE->isChecked());
}

} // namespace
