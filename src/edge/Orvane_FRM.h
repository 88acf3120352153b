#pragma once
// The main window: the calendar that belongs to one edge of a monitor, waits behind it with a
// 2-pixel sliver and a tab, slides out when the pointer rests there or the hot key is pressed,
// and slides back when the pointer leaves. Where it stands and how large it is comes from the
// pure functions of EdgeGeometry; this class applies them to the widgets and drives the states
// (hidden, arming, out by mouse, held).
#include "edge/EdgeGeometry.h"
#include "edge/StatusLine.h"
#include "platform/Color.h"
#include "platform/DateTime.h"
#include "platform/Edge.h"
#include "platform/Font.h"
#include "platform/Version.h"
#include "platform/os/WindowService.h"
#include "storage/CalendarLook.h"
#include "storage/LayeredSettings.h"
#include "widgets/DrawnAhead.h"
#include "widgets/QenLabel.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

class QAction;
class QuietTicker;
class QLabel;
class QLineEdit;
class QMenu;
class QScreen;
class EdgeMemos;
class EdgeSlider;
class IdleScheduler;
class TCALSetting;
class TFindControl;
class TFRM_SETTING;
class TFRM_TAB;
class THookHotKey;
class TIniVx;
class TMemoStore;
class TQenButton;
class TQenHighDPI;

// The version shown in the menu and, until the first pointer move, in the status line.
inline constexpr char kOrvaneVersion[] = "Ver " ORVANE_VERSION;

class TFRM_ORVANE : public QWidget, public ISettingsHost {
    Q_OBJECT
public:
    // Creates the window completely (StartBeforeWidgets and FormCreate run here): data folder,
    // instance letter, settings, tab, calendar, placement, hot key. programFilePath: the running
    // program (its folder decides where the data lives).
    explicit TFRM_ORVANE(const QString& programFilePath);
    ~TFRM_ORVANE() override;

    // ISettingsHost
    int instanceNumber() const override { return Tag; }
    QRect selectedMonitorRect() const override;
    int displayDpi() const override;
    QSize desktopSize() const override;
    int monitorCount() const override;

    // Components of the form.
    QLabel* LBL_SIZE_T = nullptr;
    QLabel* LBL_SIZE_L = nullptr;
    QLabel* LBL_SIZE_R = nullptr;
    QLabel* LBL_SIZE_B = nullptr;
    QWidget* PNL_CTRLBAR = nullptr;
    TQenButton* BTN_YEAR_LAST = nullptr;
    TQenButton* BTN_PAGE_LAST = nullptr;
    TQenButton* BTN_MONTH_LAST = nullptr;
    TQenButton* BTN_NOW = nullptr;
    TQenButton* BTN_MONTH_NEXT = nullptr;
    TQenButton* BTN_PAGE_NEXT = nullptr;
    TQenButton* BTN_YEAR_NEXT = nullptr;
    TQenLabel* LBL_STATUS = nullptr;
    QWidget* PNL_CAL = nullptr;
    TIniVx* IniVx = nullptr;
    TIniVx* IniVx_MEMO = nullptr;
    QTimer* Timer = nullptr;
    THookHotKey* HookHotKey = nullptr;
    TFindControl* FC = nullptr;
    TQenHighDPI* QenHighDPI = nullptr;
    IdleScheduler* ApplicationEvents = nullptr;

    QMenu* TBXPopupMenu = nullptr;
    QAction* MNU_SLIDE = nullptr;
    QAction* MNU_SETTING = nullptr;
    QAction* MNU_FIXSIZE = nullptr;
    QAction* MNU_STARTPOS = nullptr;
    QAction* MNU_TAG = nullptr;
    QAction* MNU_ONLYENTERTAG = nullptr;
    QAction* MNU_TAG_DATETIME = nullptr;
    QAction* MNU_STARTUPPOPUP = nullptr;
    QAction* MNU_POPUPAUTOCLOSE = nullptr;
    QMenu* MNU_MONITOR = nullptr;
    int MNU_MONITOR_Tag = 1; // the selected monitor number (1-based)
    QMenu* MNU_POSCHANGE = nullptr;
    QAction* MNU_POS_LEFT = nullptr;
    QAction* MNU_POS_TOP = nullptr;
    QAction* MNU_POS_RIGHT = nullptr;
    QAction* MNU_POS_BOTTOM = nullptr;
    QAction* MNU_ResponseTime = nullptr; // the submenu's item: its caption shows the value
    QAction* MNU_SLIDETIME = nullptr;
    QLineEdit* EDT_ResponseTime = nullptr; // the edit items inside the two speed submenus
    QLineEdit* EDT_SLIDETIME = nullptr;
    QAction* MNU_STARTUP = nullptr;
    QAction* MNU_VER = nullptr;
    QAction* MNU_CLOSE = nullptr;
    QAction* MNU_EXIT = nullptr;

    std::unique_ptr<TCALSetting> CALSetting;
    std::unique_ptr<TFRM_TAB> FRM_TAB;
    // The memo files, and what the window does with them (status and hints, pop-ups, dialog).
    TMemoStore* MemoStore() const { return FMemoStore.get(); }
    EdgeMemos* Memos = nullptr;
    // 0 for the first running instance, 1..26 for "A".."Z", 27 when every letter is taken.
    int Tag = 0;

    // Where the settings and memos live (chosen at start).
    QString DataFolder() const { return FDataFolder; }
    QString MemoFolder() const { return FMemoFolder; }
    LayeredSettings& Settings() { return *FSettings; }

    // State of the edge machinery.
    TSCBarEdge Edge() const { return FEdge; }
    void SetEdge(TSCBarEdge value);
    bool MouseIn() const { return FMouseIn; }
    bool SCActive() const { return FSCActive; }
    int SlideTime() const { return FSlideTime; }
    int ResponseTime() const { return FLook.ResponseTime; }
    bool AutoHideAvailable() const;

    // The monitor the window belongs to.
    QScreen* SelectedMonitor() const;
    DockParams dockParams() const;
    // The density the window was last scaled to (96 until it is), and its grips, bar and status
    // line at that density.
    int formDpi() const;
    EdgeFormMetrics formMetrics() const;
    int DockedPosition() const { return ::DockedPosition(dockParams()); }
    int DockedWidth() const { return ::DockedWidth(dockParams()); }
    int DockedHeight() const { return ::DockedHeight(dockParams()); }

    // The looks the calendar has now (what the settings dialog starts from).
    CalendarLook CurrentLook() const;

    void ApplyEdgeLayout();
    void ApplyCalendarLayout();
    void UpdateAutoHideAvailability();
    void RebuildMonitorMenu();

    void SlideOpen();
    void SlideClose();
    // Slides the window out (opening) or back behind its edge; arrived runs at the final
    // position.
    void AnimateSlide(bool opening, std::function<void()> arrived = {});
    bool Sliding() const;
    void AttachTab();
    // The tab to its place beside the window, without repainting it; false when it is not shown.
    bool moveTabWithWindow();
    void ClampTabToWindow();

    // Commands.
    void MNU_BEFORE_01Click(QObject* Sender);
    void MNU_CLOSEClick();
    void MNU_EXITClick();
    // The context menu's commands (Orvane_FRM_Menu.cpp): each changes the window at once and
    // stores its option at once.
    void PopupMenu(QPoint GlobalPos);
    void TBXPopupMenuPopup();
    void MNU_SLIDEClick();
    void MNU_POS_LEFTClick(QAction* Sender);
    void EDT_ResponseTimeAcceptText(QObject* Sender, const QString& NewText);
    void EDT_SLIDETIMEAcceptText(QObject* Sender, const QString& NewText);
    void MNU_FIXSIZEClick();
    void MNU_STARTPOSClick();
    void MNU_TAGClick();
    void MNU_ONLYENTERTAGClick();
    void MNU_TAG_DATETIMEClick();
    // Settings dialog (Orvane_FRM_Settings.cpp): opens it modally with its preview; OK applies.
    void MNU_SETTINGClick();
    // The settings dialog while it is open (the edge then neither arms nor holds), else null.
    TFRM_SETTING* SettingDialog() const { return FRM_SETTING; }
    // Takes over what a confirmed dialog edited, lays the window out, saves the looks and
    // registers the hot key again.
    void ApplySettingsDialog(const TFRM_SETTING& dialog);
    void MNU_STARTUPPOPUPClick();
    void MNU_POPUPAUTOCLOSEClick();
    void MNU_STARTUPClick();
    void MNU_VERClick();
    void HookHotKeyHotKey(int Index);
    // A monitor item of MNU_MONITOR: moves the window to that monitor (the item's data is its
    // 1-based number).
    void MNU_MONITOR_ITEMClick(QAction* Sender);

    // The drag along the edge (press on the form, the status line or the calendar panel) and
    // the resize by the inner size grip; both run our own loop with the pointer grabbed.
    void FormMouseDown(Qt::MouseButton Button, QPoint GlobalPos);
    void FormMouseMove(QPoint GlobalPos);
    void FormMouseUp();
    void LBL_SIZE_LMouseDown(QWidget* Grip, Qt::MouseButton Button, QPoint GlobalPos);
    void LBL_SIZE_LMouseMove(QPoint GlobalPos);
    bool Dragging() const;
    bool Sizing() const;

    // Placement of every hint of the application: pos (20 px below the pointer) moves 10 px to
    // the left; an empty hint is not shown (false). The balloon re-reads its text every 100 ms.
    static bool ApplicationEventsShowHint(const QString& HintStr, QPoint& pos);

    // OnDayDblClick of the months: the memo dialog of that day.
    void EditDayMemo(TDateTime AtDate);

    // The application's activation handlers (run by Qt's application state, and by the hot key).
    void ApplicationEventsActivate();
    void ApplicationEventsDeactivate();
    // One idle pass.
    void ApplicationEventsIdle();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    // The parts without a caption (files, timers, hot key, window finder, density), then the
    // widgets.
    void createServices();
    void createComponents();
    friend class EdgeSlider;
    // The start's steps that need no widget: the program file, the data folder and the instance
    // letter; FormCreate does the rest once the widgets and the menu exist.
    void StartBeforeWidgets(const QString& programFilePath);
    void FormCreate();
    // The steps of FormCreate, in their order.
    void CreateTabAndCalendar();
    void ReadEdge();
    void ScaleForMonitor();
    void LoadLooks();
    void ReadMenuOptions();
    void PlaceOnMonitor();
    void PrepareTab();
    // The hot key's grab goes out before the window is mapped (it holds from then on); the
    // display server's answer is read after the first paint (ReadHotKeyAnswer), or before the
    // window closes, whichever comes first.
    void RegisterHotKey();
    void ReadHotKeyAnswer();
    std::function<bool()> FHotKeyAnswer;
    void ConnectApplication();
    void ResolveDataFolder(const QString& programFilePath);
    void AssignInstanceLetter();
    void ConvertLegacyPlacement();
    void FormShow();
    // Writes what the start held back (see FormCreate).
    void CommitStartWrites();
    void FormActivate();
    bool FormCloseQuery();
    void FormResize();
    void PNL_CTRLBARResize();
    void layoutChildren();
    void displayRelayout();
    int readMonitorNumber();
    // The placement stored for this display, and the parts of it brought onto the monitor now.
    StoredPlacement readStoredPlacement();
    void applyScaledCells(const ScaledPlacement& placed);
    // Brings the sizes the window keeps of its own from one density to another.
    void scaleOwnSizes(int fromDpi, int toDpi);
    // The least size: the scaled arrow buttons side by side, the bars and a few cells below.
    void applyMinimumSize();
    // The cell size to store: a size that was only made smaller to fit the monitor is stored as
    // it was read, until the person sizes the calendar.
    CellSize cellsToStore() const;
    // The looks as they are stored: the cells the person chose, not those clamped to this monitor.
    CalendarLook lookToStore() const;
    void applyScaledPosition(const ScaledPlacement& placed);
    int windowMonitorIndex() const;
    void TimerTimer();
    void edgeMouseLeave();
    void pollPointer();
    // The tab's clock showed a new second.
    void tabClockTicked();
    bool hiddenLookWanted() const;
    // Hidden or held (not sliding, not out by the pointer, which is looked at between seconds):
    // a second of the clocks changes nothing else, and may be shown as drawn ahead.
    bool tickAheadWanted() const;
    // The status line shows the clock, up to date but for the second: a tick must bring it on.
    bool statusLineClockTicks() const;
    void finishHiddenLook();
    // The next look at the pointer while out by the pointer (see armPointerPoll in the edge code).
    void armPointerPoll();
    // The hidden poll runs on its own timer only while no tab clock ticks.
    void armHiddenPoll();
    void updateStatusLine(bool evenWhenHidden = false);
    // The status line's clock draws the rest of the minute ahead after a second that changed
    // nothing but the clock; each tab clock tick then shows the next one (false: the full way).
    void drawStatusLineAhead(qint64 second, bool admin);
    // The status line's text for a status at now, and its shorter form where the administrator
    // mark would not fit whole (empty: the text itself).
    std::pair<QString, QString> statusLineTexts(const QString& status, TDateTime now, bool admin) const;
    bool showStatusLineAhead();
    // The status line's second drawn ahead for second, shown by the line and in the window's
    // picture (the caller puts it on the screen, then calls statusAheadShown); nullptr when it
    // is not in turn or cannot be shown (the ones left are then forgotten).
    const TQenLabel::DrawnAhead* statusAheadFor(qint64 second);
    void statusAheadShown(qint64 second);
    // After a tick that changed nothing but the clocks' seconds, the rest of the minute's
    // seconds drawn ahead are shown from a thread of their own (with the look at the pointer
    // that follows them while hidden), so that the main thread sleeps; before it delivers any
    // event, it stops that thread and takes over from the last second shown.
    void handOverSeconds();
    void takeOverSeconds(bool withStatusLine);
    void setTabCaption();
    // Every move of the window goes through here: while held, the window is kept on its edge and
    // inside the monitor.
    void moveWindowTo(QPoint p);
    void setWindowGeometry(const EdgeRect& r);
    EdgeRect windowRect() const;
    EdgeRect tabRect() const;
    bool tabShown() const;
    void applyWindowHints();
    // The calendar on top, the tab directly below it, an open menu above both.
    void raiseOwnWindows();
    QWidget* gripOf(QObject* o) const;
    TDateTime today() const;
    // Settings dialog (Orvane_FRM_Settings.cpp).
    void centreOnSelectedMonitor(QWidget* dialog) const;

    void createMemos();
    // A check item's option: the mark toggled and written under id.
    void toggleOption(QAction* item, SettingId id);
    // A typed speed: stored in value and shown in caption when valid; false when refused.
    bool acceptSpeed(const QString& text, int& value, QAction* caption, const QString& prefix, SettingId id);

    std::unique_ptr<LayeredSettings> FSettings;
    std::unique_ptr<TMemoStore> FMemoStore;
    QString FDataFolder;
    QString FMemoFolder;
    bool FSCActive = false;
    WindowId FSCActiveHWND = 0;
    bool FMouseDown = false;
    bool FMouseIn = false;
    int FSlideTime = 120;
    TSCBarEdge FEdge = abeLeft;
    TDateTime V_DATE = 0;
    QString V_BLANKSTATUS;
    // The looks as read at the start; the calendar's own part lives on in CALSetting.
    CalendarLook FLook;
    int loadDesktopH = 0;
    int loadDesktopW = 0;
    // A stored cell size too large for the monitor: what it was brought to and what it was.
    bool FCellsClamped = false;
    CellSize FClampedCells;
    CellSize FUnclampedCells;
    bool FResizing = false; // OnResize detached
    bool FCreating = true;  // FormCreate runs
    bool FHintsApplied = false;
    bool FShown = false;  // FormShow runs at the first show only
    QPoint FMenuPos;      // where the context menu was last opened
    QString FProgramFile; // the running program (what the login entry starts)
    QTimer FHiddenPoll;   // catches a missed enter notification while hidden
    bool FHiddenLookQueued = false;
    QString FLastStatus;
    // What the status line was made from: its text is made anew only when one of them changed.
    QString FLastStatusSource;
    QString FLastBlankStatus;
    qint64 FLastStatusSecond = -1;
    AheadSeconds<TQenLabel::DrawnAhead> FStatusAhead;
    std::unique_ptr<QuietTicker> FQuiet;
    // Today as the idle pass last looked it up, and the clock's second then.
    TDateTime FToday = 0;
    qint64 FTodaySecond = std::numeric_limits<qint64>::min();
    // The slide and the pointer loops (a child object).
    EdgeSlider* FSlider = nullptr;
    // Settings dialog: set while it is open.
    TFRM_SETTING* FRM_SETTING = nullptr;
};
