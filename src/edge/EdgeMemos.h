#pragma once
// Everything the edge window does with memos besides drawing their marks:
//  - the status line and the window's hint (the memo lines and holiday of the day under the
//    pointer), worked out on every idle pass;
//  - the hover balloon that shows that hint beside the pointer while the calendar is out but not
//    active;
//  - the start-up pop-up: today's memo in a balloon beside the tab, at start and at midnight;
//  - the memo dialog opened by a double-clicked day (EditDayMemo), which saves both memo files of
//    the day and hands the new marks to the month frames;
//  - a watch on the memo folder, so memos written by another instance or a sync tool show up
//    without a restart.
// The window reaches these through a few calls; what they need of the window is in Host.
#include "edge/StatusLine.h"
#include "platform/Color.h"
#include "platform/DateTime.h"
#include "platform/Edge.h"
#include "widgets/PbHntCtl.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QFileSystemWatcher;
class QWidget;
class TCALSetting;
class TFRM_MEMO;
class TMemoStore;
class TQenHighDPI;

// ---------------------------------------------------------------------------------------------
// Pure text and placement rules.

// The window's hint for a status: one line per comma-text item, joined by CR LF.
QString HintOfStatus(const QString& status);
// The start-up pop-up's text: the title, "本日yyyy/mm/dd のメモ" and the memo lines, each on a
// line of its own (separated by CR). The lines appear exactly as stored, as in the hover hint.
// Empty when there are no lines.
QString StartupPopupText(const QString& title, TDateTime today, const QStringList& lines);

struct PopupPlacement {
    TPbHintControl::TTextLayout layout = TPbHintControl::tlTop;
    TPbHintControl::TAlignment alignment = TPbHintControl::taLeftJustify;
    QRect rect; // the measured rectangle moved into place
};
// Where the start-up pop-up stands against the tab for an edge: beside the tab on the calendar's
// side, its pointer towards the tab. measured: the rectangle CalcHintRect returned.
PopupPlacement StartupPopupPlacement(TSCBarEdge edge, const QRect& tab, const QRect& measured);

// True when p lies in the window's rectangle, or (tab shown) the tab's, each grown by 15 pixels.
bool PointerNearCalendar(QPoint p, const QRect& window, const QRect& tab, bool tabShown);

// The memo text of one dialog half as it is saved: leading and trailing blanks, ideographic
// spaces and empty lines go; inner empty lines stay. Line breaks in and out are LF.
QStringList TrimmedMemoLines(const QString& editText);

// The day's memo file names touched between two listings of the memo folder (name -> size and
// time stamp); a file whose stamp changed counts too.
QStringList ChangedMemoFiles(const QHash<QString, QString>& before, const QHash<QString, QString>& after);

// ---------------------------------------------------------------------------------------------

class EdgeMemos : public QObject {
    Q_OBJECT
public:
    // What the memos need of the edge window.
    struct Host {
        QWidget* window = nullptr; // the calendar window (its hint is set; the dialog centres on its screen)
        TCALSetting* calSetting = nullptr;
        TMemoStore* store = nullptr;
        TQenHighDPI* highDpi = nullptr;          // scales the memo dialog; none leaves it at 96 DPI
        std::function<QString()> title;          // the application title
        std::function<TSCBarEdge()> edge;        // the edge the calendar is docked to
        std::function<QRect()> windowRect;       // the calendar's rectangle on the screen
        std::function<QRect()> tabRect;          // the tab's rectangle
        std::function<bool()> tabShown;          // the tab is shown
        std::function<int()> monitorRight;       // right edge x of the calendar's monitor
        std::function<bool()> startupPopupOn;    // "起動時ポップアップ表示"
        std::function<bool()> popupCloseOnlyByX; // "起動時ポップアップは×で閉じる"
        std::function<void()> activate;          // the window's activation handler
        std::function<void()> refreshTab;        // re-applies the tab's visibility and z-order
        std::function<void()> repaintMonths;     // repaints the month frames after SetMemo
    };

    explicit EdgeMemos(Host host, QObject* parent = nullptr);
    ~EdgeMemos() override;

    // The window's hint: the status as plain lines.
    QString Hint() const { return FHint; }
    // The hover balloon, or none.
    TPbBalloonHintControl* V_HW() const { return FHW.get(); }

    // Idle step: the hint follows the status; a changed hint frees the hover balloon.
    void HintStep(const QString& status);
    // Message hook, on every pointer move: with a hint and the application inactive an unshown
    // balloon is made ready (so an old hint pops up only once it changes); otherwise the balloon
    // goes.
    void PointerMoved(bool applicationActive);
    // Idle step while the pointer is in the calendar and it is not active: shows the hint beside
    // the pointer when it is within 15 pixels of the calendar or its tab.
    void HoverStep(QPoint pointer);
    void FreeHoverBalloon();

    // Date-change step (after the months were re-laid): shows today's pop-up when the option is
    // on and today has memo lines. Returns the pop-up, or none.
    TPbBalloonHintControl* ShowStartupPopup(TDateTime today);
    // Pop-ups still open.
    QList<TPbBalloonHintControl*> StartupPopups() const;

    // The memo dialog for a date: filled from both files, modal; OK saves (a failed save shows the
    // error and keeps the dialog open), Cancel discards. While it is open DialogOpen() is true.
    void EditDayMemo(TDateTime AtDate);
    bool DialogOpen() const { return FDialog != nullptr; }
    TFRM_MEMO* OpenDialog() const { return FDialog; }

    // The parts of EditDayMemo, for the window's tests and benchmarks.
    std::unique_ptr<TFRM_MEMO> CreateMemoDialog(TDateTime AtDate);
    // Saves both halves and hands the result to the frames; false (after reporting) when a file
    // could not be written.
    bool SaveMemoDialog(TFRM_MEMO& dialog, TDateTime AtDate);

    // How a failed save is reported (a message box "エラー" by default).
    std::function<void(const QString& message)> ShowError;

    // Watches the memo folder (made when missing, so that it can be watched); changes are read
    // once per burst, within a second.
    void WatchMemoFolder();
    // The re-read after changes in the memo folder (also run by the watcher's timer).
    void RereadChangedDays();

private:
    void watchFolderOrParent();
    QHash<QString, QString> listMemoFolder() const;
    void rereadDay(TDateTime date);
    int monitorRight() const;

    Host FHost;
    QString FHint;
    QString FHintStatus; // the status FHint was made from
    bool FHintValid = false;
    std::unique_ptr<TPbBalloonHintControl> FHW;
    QList<QPointer<TPbBalloonHintControl>> FPopups;
    TFRM_MEMO* FDialog = nullptr;

    QFileSystemWatcher* FWatcher = nullptr;
    QTimer FRereadTimer;
    QHash<QString, QString> FListing;
};
