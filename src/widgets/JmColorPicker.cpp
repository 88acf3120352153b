/*
 * Lets the user pick a colour from a frameless palette window that the combos share, and hands the
 * choice back to the combo that opened it. A combo's showPopup calls DropDown, which places the
 * window, notes the combo and puts an event filter on the application; a click on a colour goes
 * through Choose, which marks the button, sets the combo's colour and closes the window. Escape, a
 * click elsewhere or the loss of activation closes it without a choice, except while the colour
 * dialog runs. The custom colours are read when the palette is made and written back when it is
 * destroyed.
 */
#include "widgets/JmColorPicker.h"

#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QWindow>

namespace {

constexpr int kPaletteWidth = 210;
constexpr int kPaletteHeight = 135;
constexpr int kCustomColorCount = 16;

TColorPickerForm*& theInstance() {
    static TColorPickerForm* form = nullptr;
    return form;
}

// Turns 0 into "ColorA" and 15 into "ColorP".
QString customColorName(int i) {
    return QStringLiteral("Color") + QChar(u'A' + i);
}

// The colour dialog's text for a custom colour: the colour value in hexadecimal (0xBBGGRR).
QString customColorText(const QColor& c) {
    // Padded with zeros to six digits, so pure red, 0x0000FF, becomes "0000FF" and not "FF".
    return QStringLiteral("%1").arg(fromQColor(c), 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// An entry's index fixes its place in the palette, so moving an entry moves its button.
// SetPickColor compares these raw values: 0xFF00000F matches that code and not a plain colour that
// happens to look the same.
const std::array<TColorPickerForm::Slot, TColorPickerForm::SlotCount> TColorPickerForm::Slots = {{
    {0x000000, "Black"},
    {0x000080, "Maroon"},
    {0x008000, "Green"},
    {0x008080, "Olive"},
    {0x800000, "Navy"},
    {0x800080, "Purple"},
    {0x808000, "Teal"},
    {0x808080, "Gray"},
    {0xC0C0C0, "Silver"},
    {0x0000FF, "Red"},
    {0x00FF00, "Lime"},
    {0x00FFFF, "Yellow"},
    {0xFF0000, "Blue"},
    {0xFF00FF, "Fuchsia"},
    {0xFFFF00, "Aqua"},
    {0xFFFFFF, "White"},
    {0xC0DCC0, "MoneyGreen"},
    {0xF0CAA6, "SkyBlue"},
    {0xF0FBFF, "Cream"},
    {0xA4A0A0, "MedGray"},
    {0xFF00000A, "Active Border"},
    {0xFF000002, "Active Caption"},
    {0xFF00000C, "Application Workspace"},
    {0xFF000001, "Background"},
    {0xFF00000F, "Button Face"},
    {0xFF000014, "Button Highlight"},
    {0xFF000010, "Button Shadow"},
    {0xFF000012, "ButtonText"},
    {0xFF000009, "Caption Text"},
    {0xFF00001B, "Gradient active Caption"},
    {0xFF00001C, "Gradient inactive Caption"},
    {0xFF000011, "Gray Text"},
    {0xFF00000D, "Highlight"},
    {0xFF00000E, "Highlight Text"},
    {0xFF00000B, "Inactive Border"},
    {0xFF000003, "Inactive Caption"},
    {0xFF000013, "Inactive Caption Text"},
    {0xFF000018, "Info Back"},
    {0xFF000017, "Info Text"},
    {0xFF000004, "Menu"},
    {0xFF000007, "Menu Text"},
    {0xFF000000, "Scroll Bar"},
    {0xFF000015, "3D Shadow"},
    {0xFF000016, "3D Light"},
    {0xFF000005, "Window"},
    {0xFF000006, "Window Frame"},
    {0xFF000008, "Window Text"},
    {clNone, nullptr},
    {clNone, nullptr},
    {clNone, "None"},
}};

// ---------------------------------------------------------------------------------------------

TColBtn::TColBtn(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    // A click toggles the check mark by itself; SetPickColor, reached from the click, then sets
    // the marks anew.
    setCheckable(true);
    // With no focus on the buttons, key presses reach the form, where Escape closes the palette.
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(14, 14));
    SetSqareColor(clBlack);
}

void TColBtn::SetSqareColor(TColor c) {
    FSqareColor = c;
    QPixmap glyph(14, 14);
    // The square is drawn on a transparent glyph, so it stays visible whatever the button's face.
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setBrush(toQColor(c));
    p.drawRect(0, 0, 13, 13);
    // The painter has to let go of the pixmap before the icon takes it.
    p.end();
    setIcon(QIcon(glyph));
}

// ---------------------------------------------------------------------------------------------

TColorPickerForm* TColorPickerForm::instance() {
    if (!theInstance()) {
        theInstance() = new TColorPickerForm();
        // A normal program end saves the custom colours as well.
        static bool hooked = false;
        // The connection outlives the palette: one made after releaseInstance() is covered by it
        // too and needs no second one.
        if (!hooked) {
            hooked = true;
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { releaseInstance(); });
        }
    }
    return theInstance();
}

void TColorPickerForm::releaseInstance() {
    if (TColorPickerForm* form = theInstance()) {
        // Cleared before the delete, so that the dying form can no longer be reached through the
        // pointer.
        theInstance() = nullptr;
        delete form;
    }
}

std::unique_ptr<QSettings> TColorPickerForm::customColorStore() {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\JmColorPicker"), QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("JmColorPicker"));
#endif
}

TColorPickerForm::TColorPickerForm() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("ColorPickerForm"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);

    ColorDialog = new QColorDialog(this);
    ColorDialog->setObjectName(QStringLiteral("ColorDialog"));
    ColorDialog->setOption(QColorDialog::DontUseNativeDialog);
    // OtherColBtn takes its first colour from here further down, so the custom button starts out
    // black.
    ColorDialog->setCurrentColor(Qt::black);
    LoadCustomColors();

    setFixedSize(kPaletteWidth, kPaletteHeight);

    for (int i = 1; i <= SlotCount; ++i) {
        const Slot& slot = Slots[i - 1];
        // Slots 48 and 49 are passed over and stay nullptr in ColBtns; slot 50 is clNone as well,
        // but there "None" is a real choice.
        if (slot.Color == clNone && i != SlotCount) {
            continue;
        }
        auto* b = new TColBtn(this);
        b->setObjectName(QStringLiteral("ColBtn%1").arg(i));
        // Ten buttons to a row, 20 pixels apart, inside a margin of 5: slot 1 sits at 5,5 and slot
        // 50 at 185,85. The five rows end at 105, above the custom row at 110.
        b->setGeometry(5 + ((i - 1) % 10) * 20, 5 + ((i - 1) / 10) * 20, 20, 20);
        b->SetSqareColor(slot.Color);
        b->setToolTip(QString::fromLatin1(slot.Hint));
        connect(b, &QToolButton::clicked, this, [this, b] { Choose(b->SqareColor()); });
        ColBtns[i - 1] = b;
    }

    OtherColBtn = new TColBtn(this);
    OtherColBtn->setObjectName(QStringLiteral("OtherColBtn"));
    OtherColBtn->setGeometry(5, 110, 20, 20);
    OtherColBtn->SetSqareColor(fromQColor(ColorDialog->currentColor()));
    OtherColBtn->setToolTip(QStringLiteral("Custom Color, from standard Windows Color Dialog"));
    // The colour is read at the click, since SetPickColor and the dialog change this button's
    // colour later on.
    connect(OtherColBtn, &QToolButton::clicked, this, [this] { Choose(OtherColBtn->SqareColor()); });

    OtherBtn = new QToolButton(this);
    OtherBtn->setObjectName(QStringLiteral("OtherBtn"));
    OtherBtn->setAutoRaise(true);
    OtherBtn->setFocusPolicy(Qt::NoFocus);
    OtherBtn->setGeometry(28, 110, kPaletteWidth - 33, 20);
    OtherBtn->setText(QStringLiteral("&Other colors..."));
    OtherBtn->setToolTip(QStringLiteral("Open standard Windows Color Dialog"));
    connect(OtherBtn, &QToolButton::clicked, this, &TColorPickerForm::OtherBtnClick);
}

TColorPickerForm::~TColorPickerForm() {
    qApp->removeEventFilter(this);
    SaveCustomColors();
}

// The text is kept as read even if it is no number, so saving writes the same text back. The
// dialog's colour is replaced just for a hexadecimal value up to FFFFFF; a missing value reads as
// empty text, fails the conversion and leaves that colour alone.
void TColorPickerForm::LoadCustomColors() {
    const auto store = customColorStore();
    store->beginGroup(QStringLiteral("CustomColors"));
    FCustomColors.clear();
    for (int i = 0; i < kCustomColorCount; ++i) {
        const QString text = store->value(customColorName(i)).toString();
        FCustomColors << customColorName(i) + u'=' + text;
        bool ok = false;
        const uint value = text.toUInt(&ok, 16);
        if (ok && value <= 0xFFFFFF) {
            QColorDialog::setCustomColor(i, toQColor(value));
        }
    }
}

// Each line holds a "=", since both methods that fill the list put one in: "ColorA=0000FF" is
// stored as 0000FF under ColorA.
void TColorPickerForm::SaveCustomColors() const {
    const auto store = customColorStore();
    store->beginGroup(QStringLiteral("CustomColors"));
    for (const QString& line : FCustomColors) {
        const qsizetype eq = line.indexOf(u'=');
        store->setValue(line.left(eq), line.mid(eq + 1));
    }
    store->endGroup();
    store->sync();
}

// Called once the dialog is accepted. After a cancel FCustomColors keeps its old lines, and those
// are what gets saved.
void TColorPickerForm::TakeCustomColorsFromDialog() {
    FCustomColors.clear();
    for (int i = 0; i < kCustomColorCount; ++i) {
        FCustomColors << customColorName(i) + u'=' + customColorText(QColorDialog::customColor(i));
    }
}

// The loop runs on after a match, because the other buttons must lose their mark. A colour found
// on no button, say 0x123456, goes into OtherColBtn, which is then checked; after a match
// OtherColBtn keeps the colour it had.
void TColorPickerForm::SetPickColor(TColor c) {
    FPickColor = c;
    bool matched = false;
    for (TColBtn* b : ColBtns) {
        if (b) {
            const bool on = b->SqareColor() == c;
            b->setChecked(on);
            matched = matched || on;
        }
    }
    if (!matched) {
        OtherColBtn->SetSqareColor(c);
    }
    OtherColBtn->setChecked(!matched);
}

void TColorPickerForm::DropDown(TColorPickCombo* combo) {
    QPoint pt = combo->mapToGlobal(QPoint(0, combo->height()));
    // The screen the combo is on bounds the palette (the primary screen's size would misplace it
    // on a second monitor).
    QScreen* screen = combo->screen() ? combo->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    if (pt.x() + width() > area.x() + area.width()) {
        pt.setX(area.x() + area.width() - width());
    }
    // No room below puts the palette above the combo. With the combo's bottom at 1000 on a screen
    // 1080 high, 1000 + 135 is too much; a combo 22 high then gives 1000 - 135 - 22 = 843, and the
    // palette ends at 978, the combo's top.
    if (pt.y() + height() > area.y() + area.height()) {
        pt.setY(pt.y() - height() - combo->height());
    }
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(combo->DropDnColor()));
    setPalette(pal);
    move(pt);
    // The palette belongs to the combo's window while it is open: under a modal dialog (the memo
    // dialog's colour boxes) a window of no one's would be blocked and take no click.
    if (QWidget* owner = combo->window(); owner && owner->windowHandle()) {
        // windowHandle() is null until the native window exists, so the window is created before
        // it gets its parent.
        create();
        windowHandle()->setTransientParent(owner->windowHandle());
    }
    AssignedColorPickCombo = combo;
    SetPickColor(combo->ActiveColor());
    OtherBtn->setText(combo->OtherBtnCaption());
    show();
    raise();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
    // Installing the same filter again does not double it; closing or hiding the palette takes it
    // off.
    qApp->installEventFilter(this);
}

void TColorPickerForm::Choose(TColor c) {
    SetPickColor(c);
    if (AssignedColorPickCombo) {
        // A new colour is reported through OnChanged in here, while the palette is still open.
        AssignedColorPickCombo->SetActiveColor(c);
    }
    ClosePalette();
}

void TColorPickerForm::OtherBtnClick() {
    // exec() runs its own event loop, in which the dialog takes the activation and the clicks.
    // Without the flag event() and eventFilter() would close the palette at that point.
    FDoingDialog = true;
    const int result = ColorDialog->exec();
    if (result == QDialog::Accepted) {
        TakeCustomColorsFromDialog();
        OtherColBtn->SetSqareColor(fromQColor(ColorDialog->currentColor()));
        FDoingDialog = false;
        Choose(OtherColBtn->SqareColor());
        return;
    }
    FDoingDialog = false;
    // After a cancel the palette takes the activation back, so that losing it later closes it.
    if (isVisible()) {
        activateWindow();
    }
}

void TColorPickerForm::ClosePalette() {
    qApp->removeEventFilter(this);
    hide();
}

void TColorPickerForm::hideEvent(QHideEvent* e) {
    // Covers a hide that does not come from ClosePalette; taking off a filter that is not
    // installed does nothing.
    qApp->removeEventFilter(this);
    QWidget::hideEvent(e);
}

bool TColorPickerForm::event(QEvent* e) {
    if (e->type() == QEvent::WindowDeactivate && isVisible() && !FDoingDialog) {
        ClosePalette();
    }
    return QWidget::event(e);
}

bool TColorPickerForm::eventFilter(QObject* watched, QEvent* e) {
    // A click anywhere outside the palette closes it without a choice, also where no window
    // manager moves the activation away.
    if (e->type() == QEvent::MouseButtonPress && !FDoingDialog && isVisible() && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->window() != this) {
            ClosePalette();
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TColorPickerForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        ClosePalette();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TColorPickerForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------------------------

TColorPickCombo::TColorPickCombo(QWidget* parent) : QComboBox(parent) {
    // A placeholder item: paintEvent draws the control without its label, so the "1" does not
    // appear.
    addItem(QStringLiteral("1"));
    setCurrentIndex(0);
    resize(40, 22);
}

// Setting the same colour again causes no report. The colour is stored before OnChanged runs, so
// the handler reads the new one through ActiveColor().
void TColorPickCombo::SetActiveColor(TColor c) {
    if (c == FActiveColor) {
        return;
    }
    FActiveColor = c;
    if (OnChanged) {
        OnChanged(this);
    }
    update();
}

void TColorPickCombo::SetColor(TColor c) {
    FColor = c;
    update();
}

void TColorPickCombo::showPopup() {
    TColorPickerForm::instance()->DropDown(this);
}

void TColorPickCombo::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect item = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    p.fillRect(item, toQColor(FColor));
    // A combo 22 high gives 22 / 9 = 2 pixels of FColor around the swatch.
    const int inset = height() / 9;
    const QRect swatch = item.adjusted(inset, inset, -inset, -inset);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setBrush(toQColor(FActiveColor));
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
}
