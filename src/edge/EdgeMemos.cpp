/*
 * Connects the calendar window with its stored memos: it shows memo text as a tooltip and hover
 * balloon, pops up today's memos, edits a day in a dialog and picks up changes in the memo folder.
 * The surroundings are reached through FHost, whose callbacks are tested before they are called.
 * Memo lines travel as comma text; HintStep decodes a status into FHint, which HoverStep then
 * displays. WatchMemoFolder has to run before file changes are noticed, as it sets up the watcher
 * and the listing that RereadChangedDays compares with. Saving and rereading both end by updating
 * calSetting and repainting the months.
 */
#include "edge/EdgeMemos.h"

#include "calendar/CALSetting.h"
#include "calendar/CustomFrame_CAL.h"
#include "edge/MEMO_FRM.h"
#include "platform/CommaText.h"
#include "platform/Exceptions.h"
#include "platform/FormatDateTime.h"
#include "storage/MemoStore.h"
#include "widgets/JmColorPicker.h"
#include "widgets/QenCommon.h"
#include "widgets/QenHighDPI.h"
#include "widgets/QenLabel.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QWidget>

#include <exception>

namespace {

// Within this many pixels around the calendar or its tab the pointer still counts as over it.
constexpr int kNearMargin = 15;
// Changes in the memo folder come in bursts (a write is a temporary file and a rename; a sync
// tool writes many files); they are read once, this long after the first.
constexpr int kRereadDelayMs = 200;

QString formatDate(const QString& fmt, TDateTime date) {
    QString out;
    FormatDateTime(fmt, date, out);
    return out;
}

} // namespace

// Used for both the hover hint and the start-up pop-up, so the same memo reads the same in both.
QString HintOfStatus(const QString& status) {
    return TQenCommon().CommaText2Text(status);
}

QString StartupPopupText(const QString& title, TDateTime today, const QStringList& lines) {
    // An empty result means there is nothing to announce; ShowStartupPopup then creates no
    // balloon.
    if (lines.isEmpty()) {
        return QString();
    }
    // The lines are shown as the hover hint shows them: parsed from comma text once, nothing
    // removed (a second un-quoting would eat the double quotes of a line).
    const QString t = HintOfStatus(CommaTextEncode(lines));
    // A carriage return separates the title, the line with the date and the memo text.
    const QChar cr(u'\r');
    return title + cr + QStringLiteral("本日") + formatDate(QStringLiteral("yyyy/mm/dd"), today) +
           QStringLiteral(" のメモ") + cr + t;
}

// Computes how far to shift the measured rectangle so that the balloon stands beside the tab on
// the side away from the docked edge. For the right edge, a balloon measured as 200 by 80 at 0,0
// and a tab at 1734,300 sized 20 by 100 give a shift of 1534,290: the balloon's right side meets
// the tab at 1734 and its bottom lies 30 px above the tab's.
PopupPlacement StartupPopupPlacement(TSCBarEdge edge, const QRect& tab, const QRect& measured) {
    // Right and bottom are exclusive, as the balloon measures them.
    const int rRight = measured.x() + measured.width();
    const int rBottom = measured.y() + measured.height();
    const int tRight = tab.x() + tab.width();
    const int tBottom = tab.y() + tab.height();
    PopupPlacement p;
    QPoint by;
    switch (edge) {
    case abeTop:
        by = QPoint(tab.x() + 30, tBottom);
        break;
    case abeRight:
        p.layout = TPbHintControl::tlBottom;
        p.alignment = TPbHintControl::taRightJustify;
        by = QPoint(tab.x() - rRight, tBottom - rBottom - 30);
        break;
    case abeBottom:
        p.layout = TPbHintControl::tlBottom;
        by = QPoint(tab.x() + 30, tab.y() - rBottom);
        break;
    case abeLeft:
    // An edge that is none of the four is placed like the left one.
    default:
        by = QPoint(tRight, tab.y() + 30);
        break;
    }
    p.rect = measured.translated(by);
    return p;
}

// The margin applies at all times here, unlike PointerAtCalendar, which grows its areas only while
// the mouse holds the calendar out. A hidden tab does not count, whatever its rectangle.
bool PointerNearCalendar(QPoint p, const QRect& window, const QRect& tab, bool tabShown) {
    const QMargins m(kNearMargin, kNearMargin, kNearMargin, kNearMargin);
    return window.marginsAdded(m).contains(p) || (tabShown && tab.marginsAdded(m).contains(p));
}

QStringList TrimmedMemoLines(const QString& editText) {
    const TQenCommon common;
    QString s = editText;
    // The order matters: all line ends are first reduced to a single LF and only then widened to
    // CR LF. Widening straight away would turn an existing CR LF into CR CR LF.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    s = common.TrimJ(s);
    // Removes empty lines at the end one by one. Two characters can be cut because each line end
    // is now CR LF, and trimming again exposes the next one: "a" followed by two line ends becomes
    // just "a". Empty lines between text are kept as empty entries.
    while (s.size() >= 2 && s.endsWith(QLatin1Char('\n'))) {
        s.chop(2);
        s = common.TrimJ(s);
    }
    // Splitting an empty string would give a list with one empty line, and SaveMemoDialog would
    // take that for a memo.
    if (s.isEmpty()) {
        return {};
    }
    return s.split(QStringLiteral("\r\n"));
}

// Compares two listings of file name to fingerprint. The first loop finds new and altered files,
// the second the removed ones, so no name can appear twice. From A:1, B:1 to B:2, C:1 the result
// is A, B, C.
QStringList ChangedMemoFiles(const QHash<QString, QString>& before, const QHash<QString, QString>& after) {
    QStringList changed;
    for (auto it = after.begin(); it != after.end(); ++it) {
        const auto old = before.find(it.key());
        if (old == before.end() || old.value() != it.value()) {
            changed << it.key();
        }
    }
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key())) {
            changed << it.key();
        }
    }
    // A QHash has no fixed order; sorting makes the result the same for the same change.
    changed.sort();
    return changed;
}

// ---------------------------------------------------------------------------------------------

EdgeMemos::EdgeMemos(Host host, QObject* parent) : QObject(parent), FHost(std::move(host)) {
    // While the memo dialog is open the message belongs to it, so that it appears over the dialog
    // and not behind it; otherwise the calendar window is the parent.
    ShowError = [this](const QString& message) {
        QWidget* over = FDialog ? static_cast<QWidget*>(FDialog) : FHost.window;
        QMessageBox::critical(over, QStringLiteral("エラー"), message, QMessageBox::Ok);
    };
    FRereadTimer.setSingleShot(true);
    FRereadTimer.setInterval(kRereadDelayMs);
    connect(&FRereadTimer, &QTimer::timeout, this, &EdgeMemos::RereadChangedDays);
}

EdgeMemos::~EdgeMemos() {
    // The pop-ups have no parent widget, so nothing else deletes those still open. A QPointer is
    // null once its balloon is gone, and deleting null does nothing.
    for (const QPointer<TPbBalloonHintControl>& p : std::as_const(FPopups)) {
        delete p.data();
    }
}

int EdgeMemos::monitorRight() const {
    // 1024 is the limit for measuring balloons when the host supplies none.
    return FHost.monitorRight ? FHost.monitorRight() : 1024;
}

// ---------------------------------------------------------------------------------------------
// Status, hint and hover balloon

void EdgeMemos::HintStep(const QString& status) {
    // The idle pass asks many times a second: the same status gives the same hint.
    if (FHintValid && status == FHintStatus) {
        return;
    }
    FHintValid = true;
    FHintStatus = status;
    const QString h = HintOfStatus(status);
    // A second test on the decoded text: a different status can still give the same hint, and then
    // the balloon on screen can stay.
    if (h == FHint) {
        return;
    }
    // The old balloon still carries the previous text. Removing it also lets HoverStep make one
    // with the new text, as it does nothing while FHW exists.
    FreeHoverBalloon();
    FHint = h;
    if (FHost.window) {
        // The desktop's own hint (shown while the calendar is active) carries the text before
        // the first "|" only; the hover balloon shows that part as its title.
        FHost.window->setToolTip(TPbHintControl::GetShortHint(h));
    }
}

void EdgeMemos::PointerMoved(bool applicationActive) {
    if (!FHint.isEmpty() && !applicationActive) {
        if (!FHW) {
            FHW = std::make_unique<TPbBalloonHintControl>(nullptr);
            FHW->setObjectName(QStringLiteral("V_HW"));
        }
    } else {
        FreeHoverBalloon();
    }
}

void EdgeMemos::FreeHoverBalloon() {
    FHW.reset();
}

void EdgeMemos::HoverStep(QPoint pointer) {
    const QRect window = FHost.windowRect ? FHost.windowRect() : QRect();
    const QRect tab = FHost.tabRect ? FHost.tabRect() : QRect();
    const bool tabShown = FHost.tabShown && FHost.tabShown();
    // Nothing happens away from the calendar, without a hint, or while a balloon exists, so
    // repeated calls do not rebuild it or make it follow the pointer.
    if (!PointerNearCalendar(pointer, window, tab, tabShown) || FHint.isEmpty() || FHW) {
        return;
    }
    FHW = std::make_unique<TPbBalloonHintControl>(nullptr);
    FHW->setObjectName(QStringLiteral("V_HW"));
    FHW->ActivateHint(QRect(), FHint);
    // The size depends on the text and on the monitor limit, so it is measured first; the
    // rectangle is then moved to 10 px left of and 20 px below the pointer, and the balloon is
    // activated again in its place.
    QRect r = FHW->CalcHintRect(monitorRight(), FHint);
    FHW->setLayout(TPbHintControl::tlTop);
    FHW->setAlignment(TPbHintControl::taLeftJustify);
    r.translate(pointer.x() - 10, pointer.y() + 20);
    FHW->ActivateHint(r, FHint);
}

// ---------------------------------------------------------------------------------------------
// Start-up pop-up

TPbBalloonHintControl* EdgeMemos::ShowStartupPopup(TDateTime today) {
    // Returns null when the pop-up is switched off, when there is no store, and further down when
    // the day has no memo. The caller does not own the returned balloon and must not keep the
    // plain pointer, since the balloon deletes itself after closing.
    if (!FHost.startupPopupOn || !FHost.startupPopupOn() || !FHost.store) {
        return nullptr;
    }
    const QString text =
        StartupPopupText(FHost.title ? FHost.title() : QString(), today, FHost.store->ReadDayMemoLines(today));
    if (text.isEmpty()) {
        return nullptr;
    }
    // Lives until it is closed; several may be open after more than one midnight.
    auto* popup = new TPbBalloonHintControl(nullptr);
    popup->setObjectName(QStringLiteral("StartupPopup"));
    popup->setAttribute(Qt::WA_DeleteOnClose, false);
    // Deletion waits for the event loop, so code still running inside the balloon when it closes
    // does not lose its object. Closing is the one trigger, which is why WA_DeleteOnClose is off.
    connect(popup, &TPbHintControl::Closed, popup, &QObject::deleteLater);
    // Clears out entries whose balloons have been deleted, so the list does not grow with each day
    // the program runs.
    FPopups.removeAll(nullptr);
    FPopups << popup;
    popup->ActivateHint(QRect(), text);
    if (FHost.popupCloseOnlyByX && FHost.popupCloseOnlyByX()) {
        // A click handler that does nothing: the balloon shows its close button and only that
        // closes it.
        popup->setOnClick([](QObject*) {});
    }
    // Measured only after the click handler is set, so that the size is taken from the balloon in
    // its final state.
    const QRect measured = popup->CalcHintRect(monitorRight(), text);
    const PopupPlacement p =
        StartupPopupPlacement(FHost.edge ? FHost.edge() : abeLeft, FHost.tabRect ? FHost.tabRect() : QRect(), measured);
    popup->setLayout(p.layout);
    popup->setAlignment(p.alignment);
    popup->ActivateHint(p.rect, text);
    if (FHost.refreshTab) {
        FHost.refreshTab();
    }
    return popup;
}

QList<TPbBalloonHintControl*> EdgeMemos::StartupPopups() const {
    QList<TPbBalloonHintControl*> open;
    for (const QPointer<TPbBalloonHintControl>& p : FPopups) {
        // A closed balloon can still be waiting for its deletion, so a pointer that is not null is
        // not enough; it also has to be visible.
        if (p && p->isVisible()) {
            open << p.data();
        }
    }
    return open;
}

// ---------------------------------------------------------------------------------------------
// The memo dialog

std::unique_ptr<TFRM_MEMO> EdgeMemos::CreateMemoDialog(TDateTime AtDate) {
    auto dialog = std::make_unique<TFRM_MEMO>(FHost.window);
    if (FHost.highDpi) {
        FHost.highDpi->SetFontSettingsSize(dialog.get(), true);
    }
    dialog->setWindowTitle(formatDate(QStringLiteral("yyyy/mm/dd"), AtDate) + QStringLiteral(" のメモ - ") +
                           (FHost.title ? FHost.title() : QString()));
    dialog->LBL_K->SetCaption(QStringLiteral("毎年") + formatDate(QStringLiteral("mm/dd"), AtDate) +
                              QStringLiteral(" のメモ"));
    // Without a store the dialog still has its titles, but its fields stay as the constructor left
    // them.
    if (!FHost.store) {
        return dialog;
    }
    // Both halves of the dialog are filled in the same way. The mark and colour the controls hold
    // at this moment are passed to the read, so this has to run before either is changed. Lines
    // are joined with LF here; TrimmedMemoLines splits them again on saving.
    auto fill = [&](TMemoKind kind, QPlainTextEdit* edit, QComboBox* marks, TColorPickCombo* color) {
        const TMemoEntry e = FHost.store->ReadMemoEntry(kind, AtDate, marks->currentText(), color->ActiveColor());
        edit->setPlainText(e.Lines.join(QLatin1Char('\n')));
        TFRM_MEMO::SelectMark(marks, e.Mark);
        color->SetActiveColor(e.MarkColor);
    };
    fill(TMemoKind::OneOff, dialog->MEMO, dialog->CBO_MARK, dialog->CBO_MARKCOLOR);
    fill(TMemoKind::Yearly, dialog->KMEMO, dialog->CBO_KMARK, dialog->CBO_KMARKCOLOR);
    return dialog;
}

// Serves as the dialog's OK handler: the result tells whether the dialog may close. Without a
// store there is nothing to write and it may.
bool EdgeMemos::SaveMemoDialog(TFRM_MEMO& dialog, TDateTime AtDate) {
    if (!FHost.store) {
        return true;
    }
    // All six values are taken from the controls before the first write, so both entries come from
    // the same state of the dialog.
    const QStringList oneOff = TrimmedMemoLines(dialog.MEMO->toPlainText());
    const QString mark = TFRM_MEMO::SelectedMark(dialog.CBO_MARK);
    const TColor color = dialog.CBO_MARKCOLOR->ActiveColor();
    const QStringList yearly = TrimmedMemoLines(dialog.KMEMO->toPlainText());
    const QString kmark = TFRM_MEMO::SelectedMark(dialog.CBO_KMARK);
    const TColor kcolor = dialog.CBO_KMARKCOLOR->ActiveColor();
    try {
        // If either write throws, the function returns before calSetting is touched, and the
        // calendar goes on showing what it had. Pressing OK again writes both entries anew.
        FHost.store->WriteMemoEntry(TMemoKind::Yearly, AtDate, yearly, kmark, kcolor);
        FHost.store->WriteMemoEntry(TMemoKind::OneOff, AtDate, oneOff, mark, color);
    } catch (const Exception& e) {
        // Nothing typed is lost: the dialog stays open with its text.
        if (ShowError) {
            ShowError(QStringLiteral("メモを保存できませんでした。\n") + e.Message());
        }
        return false;
    } catch (const std::exception& e) {
        if (ShowError) {
            ShowError(QStringLiteral("メモを保存できませんでした。\n") + QString::fromUtf8(e.what()));
        }
        return false;
    }

    // What reading the day's files would now give.
    QString memo;
    // One-off lines come before yearly ones in the shared text, while each kind keeps its own mark
    // and colour. A kind without text is passed with an empty mark and clNone, so a mark chosen
    // without any text is not shown.
    if (!oneOff.isEmpty() && !yearly.isEmpty()) {
        memo = CommaTextEncode(oneOff + yearly);
        FHost.calSetting->SetMemo(AtDate, mark, color, memo, kmark, kcolor);
    } else if (!oneOff.isEmpty()) {
        memo = CommaTextEncode(oneOff);
        FHost.calSetting->SetMemo(AtDate, mark, color, memo, QString(), clNone);
    } else if (!yearly.isEmpty()) {
        memo = CommaTextEncode(yearly);
        FHost.calSetting->SetMemo(AtDate, QString(), clNone, memo, kmark, kcolor);
    } else {
        FHost.calSetting->SetMemo(AtDate, QString(), clNone, QString(), QString(), clNone);
    }
    // With both texts empty memo is still an empty string, which clears the status as well.
    FHost.calSetting->SetStatus(memo);
    if (FHost.repaintMonths) {
        FHost.repaintMonths();
    }
    return true;
}

void EdgeMemos::EditDayMemo(TDateTime AtDate) {
    // exec runs its own event loop, so another request to edit can arrive while the dialog is
    // open; it is ignored and the open dialog keeps its text.
    if (FDialog) {
        return;
    }
    if (FHost.activate) {
        FHost.activate();
    }
    std::unique_ptr<TFRM_MEMO> dialog = CreateMemoDialog(AtDate);
    FDialog = dialog.get();
    FreeHoverBalloon();
    // The handler holds a plain pointer to the dialog, which is valid because the dialog outlives
    // exec and is destroyed only afterwards.
    dialog->OnOk = [this, d = dialog.get(), AtDate] { return SaveMemoDialog(*d, AtDate); };
    dialog->exec();
    // Whatever ended the dialog, the calendar is activated and held afterwards.
    FDialog = nullptr;
    dialog.reset();
    if (FHost.activate) {
        FHost.activate();
    }
}

// ---------------------------------------------------------------------------------------------
// Memo folder watch

void EdgeMemos::WatchMemoFolder() {
    if (!FHost.store || FHost.store->MemoFolder().isEmpty()) {
        return;
    }
    // The watcher is made once and kept, so a later call only renews the watched path and the
    // listing, without connecting the signal a second time.
    if (!FWatcher) {
        FWatcher = new QFileSystemWatcher(this);
        connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
            // A running timer is not restarted. Otherwise each event would push the read further
            // back, and a long sync would show nothing until it ended.
            if (!FRereadTimer.isActive()) {
                FRereadTimer.start();
            }
        });
    }
    watchFolderOrParent();
    // The state to compare with at the first change. Without it every file in the folder would
    // count as new then.
    FListing = listMemoFolder();
}

void EdgeMemos::watchFolderOrParent() {
    if (!FWatcher) {
        return;
    }
    // cleanPath removes a trailing slash, with which absolutePath below would give the folder
    // itself instead of its parent. It also keeps the spelling the same as in the watcher's list,
    // which is compared as text.
    const QString folder = QDir::cleanPath(FHost.store->MemoFolder());
    // Until the first memo makes the folder, its parent is watched for it to appear.
    const QString parent = QFileInfo(folder).absolutePath();
    const bool exists = QFileInfo(folder).isDir();
    const QStringList watched = FWatcher->directories();
    if (exists && !watched.contains(folder)) {
        FWatcher->addPath(folder);
    }
    // Once the folder exists its own events are enough; leaving the parent watched would start a
    // read for each unrelated change beside it. If the folder disappears again, the next branch
    // goes back to the parent.
    if (exists && watched.contains(parent)) {
        FWatcher->removePath(parent);
    } else if (!exists && !watched.contains(parent) && QFileInfo(parent).isDir()) {
        FWatcher->addPath(parent);
    }
}

QHash<QString, QString> EdgeMemos::listMemoFolder() const {
    QHash<QString, QString> listing;
    const QDir dir(FHost.store->MemoFolder());
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.ini")}, QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& f : files) {
        // The fingerprint joins size, modification time and metadata change time. The last one
        // catches a file that was replaced by one of equal size with its old modification time
        // restored.
        listing.insert(f.fileName(), QString::number(f.size()) + QLatin1Char(':') +
                                         QString::number(f.lastModified().toMSecsSinceEpoch()) + QLatin1Char(':') +
                                         QString::number(f.metadataChangeTime().toMSecsSinceEpoch()));
    }
    // A folder that does not exist gives an empty listing, so all files known before then count as
    // removed.
    return listing;
}

void EdgeMemos::RereadChangedDays() {
    if (!FHost.store || !FHost.calSetting) {
        return;
    }
    // A memo folder made since the last look is watched from now on.
    watchFolderOrParent();
    const QHash<QString, QString> now = listMemoFolder();
    const QStringList changed = ChangedMemoFiles(FListing, now);
    // Stored before the early return and before any day is read, so each change is handled once.
    // Files written by SaveMemoDialog arrive here too and merely load the same day again.
    FListing = now;
    if (changed.isEmpty()) {
        return;
    }
    // Done before the days are read below, so that they come from the changed files and not from
    // what the store remembers.
    FHost.store->InvalidateCache();
    static const QRegularExpression oneOffName(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})\\.ini$"),
                                               QRegularExpression::CaseInsensitiveOption);
    // A yearly name is a 0 followed by month and day: 00315.ini is 15 March. With five digits
    // against eight, no name fits both patterns, and a file that fits neither is passed over.
    static const QRegularExpression yearlyName(QStringLiteral("^0(\\d{2})(\\d{2})\\.ini$"),
                                               QRegularExpression::CaseInsensitiveOption);
    // The days to read again, each once (a one-off and a yearly file may name the same day).
    QList<TDateTime> days;
    auto addDay = [&days](TDateTime d) {
        if (!days.contains(d)) {
            days << d;
        }
    };
    for (const QString& name : changed) {
        if (const auto m = oneOffName.match(name); m.hasMatch()) {
            TDateTime d = 0;
            // Eight digits need not form a real date; month 13, for example, is dropped here.
            if (TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), d)) {
                addDay(d);
            }
        } else if (const auto y = yearlyName.match(name); y.hasMatch()) {
            // A yearly memo shows in every month frame of that month.
            const int month = y.captured(1).toInt();
            const int day = y.captured(2).toInt();
            for (TCustomFrame_CAL* f : std::as_const(FHost.calSetting->Frame_CAL())) {
                int fy = 0;
                int fm = 0;
                int fd = 0;
                DecodeDate(f->YM(), fy, fm, fd);
                TDateTime d = 0;
                // The file has no year, so it comes from each frame that shows the month. For 29
                // February, a frame of an ordinary year fails to encode and is skipped.
                if (fm == month && TryEncodeDate(fy, month, day, d)) {
                    addDay(d);
                }
            }
        }
    }
    for (TDateTime d : std::as_const(days)) {
        rereadDay(d);
    }
    // One repaint after all days are updated, however many files have changed.
    if (FHost.repaintMonths) {
        FHost.repaintMonths();
    }
}

void EdgeMemos::rereadDay(TDateTime date) {
    const std::optional<TCALDayInfos> r = FHost.store->ReadDayMemo(date);
    // No result means that the day has no memo left; the else branch then clears its text, marks
    // and colours, so that a deleted memo also disappears from the calendar.
    if (r) {
        FHost.calSetting->SetMemo(date, r->Mark, r->MarkColor, r->Memo, r->Mark2, r->MarkColor2);
    } else {
        FHost.calSetting->SetMemo(date, QString(), clNone, QString(), QString(), clNone);
    }
}
