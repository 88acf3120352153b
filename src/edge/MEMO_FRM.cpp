/*
 * Builds the memo dialog at fixed coordinates and wires its buttons to clearing, accepting or
 * rejecting. The constructor makes both halves with the same helpers, connects the buttons, then
 * has FormCreate put the finished controls in their starting state. Marks pass in and out as
 * strings through SelectMark and SelectedMark, which rely on the item data that createMarkList
 * stores. Each showing centres the window again from the size it has at that moment.
 */
#include "edge/MEMO_FRM.h"

#include "platform/Font.h"
#include "widgets/GradationControl.h"
#include "widgets/JmColorPicker.h"
#include "widgets/QenButton.h"
#include "widgets/QenLabel.h"

#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>

namespace {

// The button column starts at x 356 and is 61 wide, so it ends at 417 and leaves 3 pixels. The
// lowest row ends at 224 + 20 = 244, leaving 2.
constexpr int kClientWidth = 420;
constexpr int kClientHeight = 246;

// Returned by value, so the heading can change the colour of its own copy without touching the
// other controls.
TFont dialogFont() {
    TFont f;
    f.Name = QStringLiteral("ＭＳ Ｐゴシック");
    f.Height = -12;
    f.Charset = SHIFTJIS_CHARSET;
    f.Color = clWindowText;
    return f;
}

} // namespace

// Built at the first call and shared by reference afterwards. The order matters: index 0, "△", is
// what FormCreate selects.
const QStringList& TFRM_MEMO::Marks() {
    static const QStringList marks{QStringLiteral("△"), QStringLiteral("▽"), QStringLiteral("□"), QStringLiteral("◇")};
    return marks;
}

TFRM_MEMO::TFRM_MEMO(QWidget* screenOf)
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FScreenOf(screenOf) {
    setObjectName(QStringLiteral("FRM_MEMO"));
    // Without a parent window the dialog gets a taskbar entry of its own; modality keeps the
    // calendar from being used meanwhile.
    setWindowModality(Qt::ApplicationModal);
    // Closing only hides the dialog, so its controls keep their contents. With no parent to delete
    // it, its creator must.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The calendar is a tool window, which does not keep the application running: closing this
    // dialog must not count as closing the last window.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(dialogFont().toQFont());
    // Laid out for 96 DPI; the opener scales it for the monitor. Not resizable.
    setFixedSize(kClientWidth, kClientHeight);

    // Tab order is creation order.
    MEMO = createMemoEdit("MEMO", 0);
    // Each row starts just below the previous one: the memo covers y 0 to 88, this row starts at
    // 90, the bevel at 112, the heading at 116 and the lower memo at 134.
    CBO_MARK = createMarkList("CBO_MARK", 90);
    CBO_MARKCOLOR = createColorPicker(PNL_MARKCOLOR, "PNL_MARKCOLOR", "CBO_MARKCOLOR", 90);
    BTN_CLEAR = createButton("BTN_CLEAR", QStringLiteral("ｸﾘｱ"), QRect(290, 90, 61, 20));

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(0, 112, 351, 4);
    // A line along its top: the lower half starts here.
    Bevel1->setFrameStyle(QFrame::NoFrame);
    Bevel1->setAutoFillBackground(false);
    auto* line = new QFrame(Bevel1);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setGeometry(0, 0, 351, 2);

    GradationControl = new TGradationControl(this);
    GradationControl->setObjectName(QStringLiteral("GradationControl"));
    GradationControl->setGeometry(0, 116, 351, 17);
    // Created after the gradation and given the same rectangle, so it lies on top; being
    // transparent, it lets the gradation show through behind the text.
    LBL_K = new TQenLabel(this, TQenLabel::FixedSize);
    LBL_K->setObjectName(QStringLiteral("LBL_K"));
    LBL_K->setGeometry(0, 116, 351, 17);
    LBL_K->SetTransparent(true);
    LBL_K->SetLeftMargins(5);
    LBL_K->SetTopMargins(3);
    TFont headingFont = dialogFont();
    headingFont.Color = clCaptionText;
    LBL_K->SetFont(headingFont);

    KMEMO = createMemoEdit("KMEMO", 134);
    CBO_KMARK = createMarkList("CBO_KMARK", 224);
    CBO_KMARKCOLOR = createColorPicker(PNL_KMARKCOLOR, "PNL_KMARKCOLOR", "CBO_KMARKCOLOR", 224);
    BTN_KCLEAR = createButton("BTN_KCLEAR", QStringLiteral("ｸﾘｱ"), QRect(290, 224, 61, 20));

    BTN_OK = createButton("BTN_OK", QStringLiteral("OK"), QRect(356, 4, 61, 25));
    BTN_CANCEL = createButton("BTN_CANCEL", QStringLiteral("ｷｬﾝｾﾙ"), QRect(356, 32, 61, 25));

    connect(BTN_CLEAR, &QAbstractButton::clicked, this, &TFRM_MEMO::BTN_CLEARClick);
    connect(BTN_KCLEAR, &QAbstractButton::clicked, this, &TFRM_MEMO::BTN_KCLEARClick);
    connect(BTN_OK, &QAbstractButton::clicked, this, &TFRM_MEMO::BTN_OKClick);
    // Esc reaches reject() through the dialog's own key handling, as this button does.
    connect(BTN_CANCEL, &QAbstractButton::clicked, this, &QDialog::reject);

    // Last, because it uses the edits, lists and gradation created above.
    FormCreate();
}

TFRM_MEMO::~TFRM_MEMO() = default;

// Index 0 is a real mark, so a list nobody touches reads as "△", not as empty.
void TFRM_MEMO::FormCreate() {
    GradationControl->SetStartColor(clActiveCaption);
    GradationControl->SetEndColor(clGradientActiveCaption);
    MEMO->clear();
    KMEMO->clear();
    CBO_MARK->setCurrentIndex(0);
    CBO_KMARK->setCurrentIndex(0);
}

QPlainTextEdit* TFRM_MEMO::createMemoEdit(const char* name, int top) {
    auto* e = new QPlainTextEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(0, top, 351, 89);
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Both scroll bars: lines run on instead of wrapping, as in the stored memo.
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves to the next control, so it cannot be typed into a memo.
    e->setTabChangesFocus(true);
    return e;
}

QComboBox* TFRM_MEMO::createMarkList(const char* name, int top) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(0, top, 71, 20);
    c->setEditable(false);
    for (const QString& m : Marks()) {
        // The mark is stored as text and as data: the text is shown, the data is what SelectMark
        // searches and SelectedMark returns.
        c->addItem(m, m);
    }
    return c;
}

// Hands the new panel back through the reference. The picker is the panel's child, so its 0, 0 is
// the panel's corner, one pixel right of the 71-wide mark list.
TColorPickCombo* TFRM_MEMO::createColorPicker(QWidget*& panel, const char* panelName, const char* name, int top) {
    panel = new QWidget(this);
    panel->setObjectName(QString::fromLatin1(panelName));
    panel->setGeometry(72, top, 40, 20);
    auto* c = new TColorPickCombo(panel);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(0, 0, 40, 20);
    c->SetActiveColor(clLime);
    c->SetDropDnColor(clBtnFace);
    c->SetOtherBtnCaption(QStringLiteral("&Other colors..."));
    return c;
}

TQenButton* TFRM_MEMO::createButton(const char* name, const QString& caption, QRect place) {
    auto* b = new TQenButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->SetCaption(caption);
    b->setGeometry(place);
    b->SetStyle(bsStd);
    b->SetShowFocus(true);
    // One font for all three states, so the caption does not change shape on focus or hover.
    const TFont f = dialogFont();
    b->Fonts().SetFont(f);
    b->Fonts().SetFocusFont(f);
    b->Fonts().SetMouseInFont(f);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

// findData gives -1 for an unknown mark, and setting that index is what clears the selection.
void TFRM_MEMO::SelectMark(QComboBox* list, const QString& mark) {
    list->setCurrentIndex(list->findData(mark));
}

QString TFRM_MEMO::SelectedMark(const QComboBox* list) {
    return list->currentIndex() < 0 ? QString() : list->currentData().toString();
}

// Empties the text only; the mark and its colour stay. Clearing also drops the edit's undo
// history, so the text cannot be brought back with undo.
void TFRM_MEMO::BTN_CLEARClick() {
    MEMO->clear();
    MEMO->setFocus();
}

void TFRM_MEMO::BTN_KCLEARClick() {
    KMEMO->clear();
    KMEMO->setFocus();
}

// An error thrown by OnOk also skips accept, so the dialog stays open then too.
void TFRM_MEMO::BTN_OKClick() {
    if (!OnOk || OnOk()) {
        accept();
    }
}

void TFRM_MEMO::showEvent(QShowEvent* e) {
    centreOnScreen();
    QDialog::showEvent(e);
}

// Reads the screen from FScreenOf at each showing, so that widget must outlive the dialog's use.
// Without any screen the position is left alone.
void TFRM_MEMO::centreOnScreen() {
    QScreen* s = FScreenOf ? FScreenOf->screen() : nullptr;
    if (!s) {
        s = QGuiApplication::primaryScreen();
    }
    if (!s) {
        return;
    }
    // The whole screen, not just the part free of taskbars. At 420 by 246 on a 1920 by 1080 screen
    // the offsets are 750 and 417.
    const QRect g = s->geometry();
    // The frame the window manager adds is not known before mapping; the client area is centred.
    move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
}
