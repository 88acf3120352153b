#include "widgets/QenHighDPI.h"

#include "widgets/QenButton.h"
#include "widgets/QenEdit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <climits>
#include <cmath>

namespace {

int clampToInt(long double v) {
    if (v >= static_cast<long double>(INT_MAX)) {
        return INT_MAX;
    }
    if (v <= static_cast<long double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

int scaleByRule(int n, long double num, long double den) {
    if (num == den || den == 0) {
        // A zero denominator (say a stored desktop size of 0) has no meaningful ratio: keep the
        // value rather than produce an infinite one.
        return n;
    }
    const long double q = static_cast<long double>(n) * num / den;
    if (num > den) {
        return clampToInt(std::trunc(q));
    }
    return clampToInt(std::ceil(q));
}

// The largest size a widget may have when it has no maximum.
constexpr int NoMaximum = QWIDGETSIZE_MAX;

} // namespace

TQenHighDPI::TQenHighDPI(QObject* AOwner) : QObject(AOwner) {
    setObjectName(QStringLiteral("QenHighDPI"));
}

TQenHighDPI::~TQenHighDPI() = default;

int TQenHighDPI::MulDiv(int nNumber, int nNumerator, int nDenominator) {
    return scaleByRule(nNumber, nNumerator, nDenominator);
}

int TQenHighDPI::MulDiv(int nNumber, long double nNumerator, long double nDenominator) {
    return scaleByRule(nNumber, nNumerator, nDenominator);
}

int TQenHighDPI::ScreenDPI(const QScreen* screen) {
    if (screen == nullptr) {
        return DesignPixelsPerInch;
    }
    const int dpi = qRound(screen->logicalDotsPerInchY());
    return dpi > 0 ? dpi : DesignPixelsPerInch;
}

int TQenHighDPI::SystemDPI() {
    return ScreenDPI(QGuiApplication::primaryScreen());
}

void TQenHighDPI::EnableHighDPI() {
    // With Qt's scaling off every screen has a device pixel ratio of 1; if something turned it on
    // (the environment of a test run, a platform that insists), Qt scales and we must not.
    bool ownScaling = qgetenv("QT_ENABLE_HIGHDPI_SCALING") == "0";
    if (!ownScaling) {
        ownScaling = true;
        const auto screens = QGuiApplication::screens();
        for (const QScreen* s : screens) {
            if (s->devicePixelRatio() != 1.0) {
                ownScaling = false;
            }
        }
    }
    FEnabled = ownScaling;
}

void TQenHighDPI::GetWindowDPI(const QWidget* window) {
    const QScreen* screen = nullptr;
    if (window != nullptr) {
        const QWidget* top = window->window();
        screen = QGuiApplication::screenAt(top->geometry().center());
        if (screen == nullptr) {
            screen = top->screen();
        }
    }
    DPI = screen != nullptr ? ScreenDPI(screen) : SystemDPI();
}

// A form designed for another DPI says so in its "PixelsPerInch" property; ours are all 96.
static int formPixelsPerInch(const QWidget* form) {
    if (form != nullptr) {
        const QVariant ppi = form->property("PixelsPerInch");
        if (ppi.isValid() && ppi.toInt() > 0) {
            return ppi.toInt();
        }
    }
    return TQenHighDPI::DesignPixelsPerInch;
}

int TQenHighDPI::ownerPixelsPerInch() const {
    return formPixelsPerInch(qobject_cast<const QWidget*>(parent()));
}

void TQenHighDPI::setScaleFrom(int pixelsPerInch) {
    DPIX = static_cast<double>(DPI) / pixelsPerInch;
    DPISize = qRound(DPIX * 100.0);
}

void TQenHighDPI::GetFormDPI(const QWidget* form) {
    GetWindowDPI(form);
    setScaleFrom(formPixelsPerInch(form));
}

void TQenHighDPI::GetMonitorDPI(const QScreen* monitor) {
    Q_UNUSED(monitor);
    DPI = SystemDPI();
    setScaleFrom(ownerPixelsPerInch());
}

int TQenHighDPI::LastDPI(const QObject* Item) const {
    const auto it = SaveLastDPI.constFind(Item);
    if (it == SaveLastDPI.constEnd() || it->object.data() != Item) {
        return 0;
    }
    return it->dpi;
}

void TQenHighDPI::recordDPI(QObject* item) {
    SaveLastDPI.insert(item, LastScaled{QPointer<QObject>(item), DPI});
}

void TQenHighDPI::SetFontSettingsSize(QObject* Item, bool NewForm) {
    if (!FEnabled || Item == nullptr) {
        return;
    }
    // Drop the records of objects that are gone, so the table follows the living windows.
    for (auto it = SaveLastDPI.begin(); it != SaveLastDPI.end();) {
        it = it->object.isNull() ? SaveLastDPI.erase(it) : std::next(it);
    }
    scaleItem(Item, NewForm);
}

void TQenHighDPI::scaleItem(QObject* item, bool newForm) {
    // Menu actions draw with their menu's font, which is scaled with the menu (a widget); an
    // action therefore needs nothing of its own.
    if (auto* control = qobject_cast<QWidget*>(item)) {
        scaleControl(control, newForm);
    }
    const QObjectList owned = item->children();
    for (QObject* child : owned) {
        // A child may be deleted while its siblings are scaled (deleteLater runs later, but be safe).
        QPointer<QObject> guard(child);
        if (!guard.isNull()) {
            scaleItem(child, newForm);
        }
    }
}

namespace {

// Scales a widget font that was set on the widget itself with a pixel size; an inherited font
// follows its parent, and a point-size font is already converted by Qt with the screen's DPI.
void scaleOwnWidgetFont(QWidget* w, const std::function<int(int)>& scaleHeight) {
    if (!w->testAttribute(Qt::WA_SetFont)) {
        return;
    }
    QFont f = w->font();
    if (!(f.resolveMask() & QFont::SizeResolved) || f.pixelSize() <= 0) {
        return;
    }
    // The pixel size is the character height, stored as a negative height.
    f.setPixelSize(std::max(1, -scaleHeight(-f.pixelSize())));
    w->setFont(f);
}

// Controls whose fonts are scaled when they are visited themselves (scaleOwnFonts), not as part
// of their window.
bool keepsOwnFonts(QWidget* w) {
    return dynamic_cast<IQenDpiFonts*>(w) != nullptr || qobject_cast<TQenButton*>(w) != nullptr ||
           qobject_cast<TQenEdit*>(w) != nullptr;
}

void scaleFontHeight(TFont& f, const std::function<int(int)>& scaleHeight) {
    f.Height = scaleHeight(f.Height);
}

// The owner-drawn button: its fonts when it does not follow its parent's (a parent-following
// button takes the scaled font from its parent). The edit box: its font and its error font,
// whatever its parent does. Others say through IQenDpiFonts.
void scaleOwnFonts(QWidget* w, const std::function<int(int)>& scaleHeight) {
    if (auto* button = qobject_cast<TQenButton*>(w)) {
        if (!button->ParentFont()) {
            scaleOwnWidgetFont(button, scaleHeight);
            TFont f = button->Fonts().Font();
            scaleFontHeight(f, scaleHeight);
            button->Fonts().SetFont(f);
        }
    } else if (auto* edit = qobject_cast<TQenEdit*>(w)) {
        TFont f = edit->Font();
        scaleFontHeight(f, scaleHeight);
        TFont err = edit->ErrFont();
        scaleFontHeight(err, scaleHeight);
        edit->SetErrFont(err);
        edit->SetFont(f);
    } else if (auto* own = dynamic_cast<IQenDpiFonts*>(w)) {
        own->scaleDpiFonts(scaleHeight);
    }
}

int scaleLimit(int v, int none, const std::function<int(int)>& scale) {
    return v == none ? v : scale(v);
}

void scaleLayout(QLayout* layout, const std::function<int(int)>& scale) {
    const QMargins m = layout->contentsMargins();
    layout->setContentsMargins(scale(m.left()), scale(m.top()), scale(m.right()), scale(m.bottom()));
    if (layout->spacing() > 0) {
        layout->setSpacing(scale(layout->spacing()));
    }
    for (QObject* child : layout->children()) {
        if (auto* inner = qobject_cast<QLayout*>(child)) {
            scaleLayout(inner, scale);
        }
    }
}

// Scales the controls of a form for a new pixel density: positions, sizes, size limits, layout
// margins and the fonts each control set for itself. Child windows (dialogs,
// pop-up menus) are forms of their own and are scaled when they are visited.
void scaleChildren(QWidget* parent, const std::function<int(int)>& scale) {
    if (QLayout* layout = parent->layout()) {
        scaleLayout(layout, scale);
    }
    for (QObject* obj : parent->children()) {
        auto* w = qobject_cast<QWidget*>(obj);
        if (w == nullptr || w->isWindow()) {
            continue;
        }
        // The geometry is read before the limits change: a new minimum would first stretch a
        // control that is narrower than it, and that stretched size would then be scaled again.
        const QRect g = w->geometry();
        w->setMinimumSize(scaleLimit(w->minimumWidth(), 0, scale), scaleLimit(w->minimumHeight(), 0, scale));
        w->setMaximumSize(scaleLimit(w->maximumWidth(), NoMaximum, scale),
                          scaleLimit(w->maximumHeight(), NoMaximum, scale));
        w->setGeometry(scale(g.x()), scale(g.y()), scale(g.width()), scale(g.height()));
        if (!keepsOwnFonts(w)) {
            scaleOwnWidgetFont(w, scale);
        }
        scaleChildren(w, scale);
    }
}

} // namespace

void TQenHighDPI::scaleForm(QWidget* form, int last) {
    const int dpi = DPI;
    const std::function<int(int)> scale = [dpi, last](int v) { return MulDiv(v, dpi, last); };

    // Size limits: "none" (0 for a minimum, the largest size for a maximum) stays none.
    const int maxH = scaleLimit(form->maximumHeight(), NoMaximum, scale);
    const int maxW = scaleLimit(form->maximumWidth(), NoMaximum, scale);
    const int minH = scaleLimit(form->minimumHeight(), 0, scale);
    const int minW = scaleLimit(form->minimumWidth(), 0, scale);

    // Lift the limits and the layout while scaling, so neither clamps the intermediate sizes.
    QLayout* layout = form->layout();
    const bool layoutWasEnabled = layout != nullptr && layout->isEnabled();
    if (layout != nullptr) {
        layout->setEnabled(false);
    }
    form->setMaximumHeight(NoMaximum);
    form->setMaximumWidth(NoMaximum);
    form->setMinimumHeight(0);
    form->setMinimumWidth(0);

    form->resize(scale(form->width()), scale(form->height()));
    if (!keepsOwnFonts(form)) {
        scaleOwnWidgetFont(form, scale);
    }
    scaleChildren(form, scale);

    form->setMaximumHeight(maxH);
    form->setMaximumWidth(maxW);
    form->setMinimumHeight(minH);
    form->setMinimumWidth(minW);
    if (layout != nullptr && layoutWasEnabled) {
        layout->setEnabled(true);
        layout->activate();
    }
}

void TQenHighDPI::scaleControl(QWidget* control, bool newForm) {
    int last = DesignPixelsPerInch;
    if (!newForm) {
        const int recorded = LastDPI(control);
        if (recorded > 0) {
            last = recorded;
        }
    }
    if (last == DPI) {
        return;
    }
    if (control->isWindow()) {
        scaleForm(control, last);
    }
    if (keepsOwnFonts(control)) {
        const int dpi = DPI;
        scaleOwnFonts(control, [dpi, last](int height) { return MulDiv(height, dpi, last); });
    }
    recordDPI(control);
}
