// The edge window's side of the memos: it owns the memo store and hands it to the months, and
// wires EdgeMemos to its own state.
#include "edge/Orvane_FRM.h"

#include "calendar/CALSetting.h"
#include "calendar/CustomFrame_CAL.h"
#include "edge/EdgeMemos.h"
#include "edge/TAB_FRM.h"
#include "storage/MemoStore.h"

#include <QAction>
#include <QScreen>

void TFRM_ORVANE::createMemos() {
    FMemoStore = std::make_unique<TMemoStore>(FMemoFolder, IniVx_MEMO);
    // Every month reads the marks of its days from the memo files.
    CALSetting->SetMemoSource(FMemoStore.get());
    CALSetting->SetOnDayDblClick([this](QObject*, TDateTime AtDate) { EditDayMemo(AtDate); });

    EdgeMemos::Host host;
    host.window = this;
    host.calSetting = CALSetting.get();
    host.store = FMemoStore.get();
    host.highDpi = QenHighDPI;
    host.title = [this] { return windowTitle(); };
    host.edge = [this] { return FEdge; };
    host.windowRect = [this] { return geometry(); };
    host.tabRect = [this] { return FRM_TAB ? FRM_TAB->geometry() : QRect(); };
    host.tabShown = [this] { return tabShown(); };
    host.monitorRight = [this] {
        const QRect m = selectedMonitorRect();
        return m.x() + m.width();
    };
    host.startupPopupOn = [this] { return MNU_STARTUPPOPUP->isChecked(); };
    host.popupCloseOnlyByX = [this] { return MNU_POPUPAUTOCLOSE->isChecked(); };
    // Activated as by a press: the calendar is held out, also after the dialog.
    host.activate = [this] {
        activateWindow();
        raise();
        FMouseDown = true;
        ApplicationEventsActivate();
    };
    host.refreshTab = [this] {
        if (tabShown()) {
            FRM_TAB->raise();
        }
    };
    host.repaintMonths = [this] {
        for (TCustomFrame_CAL* f : std::as_const(CALSetting->Frame_CAL())) {
            f->update();
        }
    };
    Memos = new EdgeMemos(std::move(host), this);
    Memos->setObjectName(QStringLiteral("Memos"));
    Memos->WatchMemoFolder();
}

void TFRM_ORVANE::EditDayMemo(TDateTime AtDate) {
    Memos->EditDayMemo(AtDate);
}
