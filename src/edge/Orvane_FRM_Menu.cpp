// The context menu's commands. Each changes the window at once and writes its option at once
// (a refused write is reported and the choice stays in force for this run); "自動的に隠す" is
// never stored.
#include "edge/Orvane_FRM.h"

#include "edge/EdgeMenu.h"
#include "edge/EdgeSlider.h"
#include "edge/Guarded.h"
#include "edge/TAB_FRM.h"
#include "platform/os/Autostart.h"
#include "storage/IniVx.h"
#include "widgets/QenCommon.h"
#include "widgets/UserMessage.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QWindow>

#include <exception>

void TFRM_ORVANE::PopupMenu(QPoint GlobalPos) {
    FMenuPos = GlobalPos;
    TBXPopupMenu->popup(GlobalPos);
}

void TFRM_ORVANE::TBXPopupMenuPopup() {
    // Before any submenu of it can open.
    EdgeMenu::CompleteSpeedItems(*this);
    // A rejected text stays in its field until the menu opens again, then shows the value in force.
    EDT_ResponseTime->setText(QString::number(FLook.ResponseTime));
    EDT_SLIDETIME->setText(QString::number(FSlideTime));
}

void TFRM_ORVANE::toggleOption(QAction* item, SettingId id) {
    item->setChecked(!item->isChecked());
    guarded(this, [&] { FSettings->WriteBool(id, item->isChecked()); });
}

void TFRM_ORVANE::MNU_SLIDEClick() {
    // Read by the slide and the idle pass; a choice for this run only.
    MNU_SLIDE->setChecked(!MNU_SLIDE->isChecked());
}

void TFRM_ORVANE::MNU_POS_LEFTClick(QAction* Sender) {
    for (QAction* a : {MNU_POS_LEFT, MNU_POS_RIGHT, MNU_POS_TOP, MNU_POS_BOTTOM}) {
        a->setChecked(false);
    }
    const TSCBarEdge e = Sender == MNU_POS_RIGHT    ? abeRight
                         : Sender == MNU_POS_TOP    ? abeTop
                         : Sender == MNU_POS_BOTTOM ? abeBottom
                                                    : abeLeft;
    SetEdge(e);
    Sender->setChecked(true);
    // Also for the edge already chosen: the layout is applied again.
    ApplyEdgeLayout();
    FRM_TAB->SetMode(FEdge);
    // The tab turned for the new edge sits against the window again.
    AttachTab();
    guarded(this, [&] { FSettings->WriteStr(SettingId::Edge, edgeName(FEdge)); });
}

bool TFRM_ORVANE::acceptSpeed(const QString& text, int& value, QAction* caption, const QString& prefix, SettingId id) {
    const EdgeMenu::SpeedInput in = EdgeMenu::ParseSpeedInput(text);
    if (!in.value) {
        showErrorBox(this, in.error);
        return false;
    }
    value = *in.value;
    caption->setText(prefix + QString::number(value) + QStringLiteral("ms"));
    try {
        FSettings->WriteInt(id, value);
    } catch (const std::exception& e) {
        // The value stays in force for this run; the person is told it was not kept.
        LogError(QStringLiteral("settings:"), QString::fromUtf8(e.what()));
        showErrorBox(this, QString::fromUtf8(EdgeMenu::kNotAnInteger));
    }
    return true;
}

void TFRM_ORVANE::EDT_ResponseTimeAcceptText(QObject*, const QString& NewText) {
    // The dwell timer takes the new interval at the next entry.
    acceptSpeed(NewText, FLook.ResponseTime, MNU_ResponseTime, QStringLiteral("反応速度 "), SettingId::ResponseTime);
}

void TFRM_ORVANE::EDT_SLIDETIMEAcceptText(QObject*, const QString& NewText) {
    // The next slide takes the new duration.
    acceptSpeed(NewText, FSlideTime, MNU_SLIDETIME, QStringLiteral("開閉速度 "), SettingId::SlideTime);
}

void TFRM_ORVANE::MNU_FIXSIZEClick() {
    toggleOption(MNU_FIXSIZE, SettingId::FixSize);
    ApplyEdgeLayout();
    ClampTabToWindow();
}

void TFRM_ORVANE::MNU_STARTPOSClick() {
    toggleOption(MNU_STARTPOS, SettingId::StartPos);
    ApplyEdgeLayout();
    ClampTabToWindow();
}

void TFRM_ORVANE::MNU_TAGClick() {
    toggleOption(MNU_TAG, SettingId::Tag);
    const bool shown = MNU_TAG->isChecked();
    MNU_ONLYENTERTAG->setEnabled(shown);
    MNU_TAG_DATETIME->setEnabled(shown);
    if (shown) {
        AttachTab();
        FRM_TAB->show(); // without taking the activation (the tab never does)
        if (QWindow* t = FRM_TAB->windowHandle()) {
            windowService().raiseWindow(t->winId());
        }
    } else {
        FRM_TAB->hide();
        FRM_TAB->lower();
    }
    // The calendar above its tab.
    raiseOwnWindows();
}

void TFRM_ORVANE::MNU_ONLYENTERTAGClick() {
    // From the next slide back: no sliver while the tab is shown.
    toggleOption(MNU_ONLYENTERTAG, SettingId::OnlyEnterTag);
}

void TFRM_ORVANE::MNU_TAG_DATETIMEClick() {
    toggleOption(MNU_TAG_DATETIME, SettingId::TagDateTime);
    setTabCaption();
    FRM_TAB->SetMode(FEdge);
}

void TFRM_ORVANE::MNU_STARTUPPOPUPClick() {
    toggleOption(MNU_STARTUPPOPUP, SettingId::StartupPopup);
}

void TFRM_ORVANE::MNU_POPUPAUTOCLOSEClick() {
    toggleOption(MNU_POPUPAUTOCLOSE, SettingId::PopupAutoClose);
}

void TFRM_ORVANE::MNU_STARTUPClick() {
    const EdgeMenu::Notice n = EdgeMenu::RegisterAtLogin(QenCommon().RunIsAdmin(), QenCommon().GetUserName(), [this] {
        return autostart().registerProgram(FProgramFile, QStringLiteral("Orvane"), QString());
    });
    if (n.error) {
        showErrorBox(this, n.text);
    } else {
        showNotice(this, n.title, n.text);
    }
}

void TFRM_ORVANE::MNU_VERClick() {
    // Opened again once the menu that carried the click has closed.
    QTimer::singleShot(0, this, [this] { PopupMenu(FMenuPos); });
}
