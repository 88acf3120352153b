#pragma once
// DPI scaling of the program's own windows.
//
// Qt's automatic high-DPI scaling is switched off before the application object exists
// (QT_ENABLE_HIGHDPI_SCALING=0), so one pixel is one device pixel and the windows, laid out for
// 96 DPI, are scaled here: from the DPI each window or control was last scaled to, to the DPI
// last measured. The DPI measured is the screen's logical DPI (which follows the X server's
// setting). The current DPI also names the per-display layer of the settings file.
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QScreen;
class QWidget;

// A control that keeps fonts of its own besides the font it inherits from its window implements
// this so that a DPI change scales them (TQenButton and TQenEdit are known by name and need not).
// `scaleHeight` maps a pixel height (negative: character height, positive: cell height) to the
// height for the new DPI. Such a control is left out of the generic font scaling of its window,
// so each font is scaled exactly once.
class IQenDpiFonts {
public:
    virtual ~IQenDpiFonts() = default;
    virtual void scaleDpiFonts(const std::function<int(int)>& scaleHeight) = 0;
};

class TQenHighDPI : public QObject {
    Q_OBJECT
public:
    // The DPI the program's windows are designed for.
    static constexpr int DesignPixelsPerInch = 96;

    explicit TQenHighDPI(QObject* AOwner = nullptr);
    ~TQenHighDPI() override;

    int DPI = 96;                // the DPI last measured
    double DPIX = 1.0;           // DPI / the owner form's design pixels per inch
    int DPISize = 100;           // DPIX as a percentage, rounded to nearest
    bool DPIChangeScale = false; // the owner's flag: a DPI or display change waits to be applied

    bool Enabled() const { return FEnabled; }

    // Takes over the scaling: true when one pixel is one device pixel for this process (Qt's own
    // scaling is off). Without it the windows are left unscaled, as the platform scales them.
    void EnableHighDPI();
    // DPI := the logical DPI of the screen nearest to the window.
    void GetWindowDPI(const QWidget* window);
    // DPI of the form's screen, with DPIX and DPISize against the form's design pixels per inch.
    void GetFormDPI(const QWidget* form);
    // DPI := the system DPI (the primary screen's logical DPI) whichever monitor is passed, so
    // that the main window's fonts and the display signature of its settings do not change when it
    // moves between monitors; DPIX and DPISize against the owner form.
    void GetMonitorDPI(const QScreen* monitor);

    // nNumber * nNumerator / nDenominator: an equal ratio leaves the value, an enlarging one
    // truncates toward zero, a shrinking one rounds toward plus infinity. A zero denominator
    // leaves the value unchanged; results beyond the integer range are clamped.
    static int MulDiv(int nNumber, int nNumerator, int nDenominator);
    static int MulDiv(int nNumber, long double nNumerator, long double nDenominator);

    // Scales Item and every object it owns, recursively, from the DPI each was last scaled to
    // (96 when never, or always when NewForm is true) to DPI. Nothing happens unless Enabled.
    void SetFontSettingsSize(QObject* Item) { SetFontSettingsSize(Item, false); }
    void SetFontSettingsSize(QObject* Item, bool NewForm);

    // The DPI Item was last scaled to by this component, or 0 when it never was (or when the
    // object it was recorded for has been destroyed).
    int LastDPI(const QObject* Item) const;

    // The logical DPI of a screen, rounded to a whole number (96 without a screen).
    static int ScreenDPI(const QScreen* screen);
    // The system DPI: that of the primary screen.
    static int SystemDPI();

private:
    struct LastScaled {
        QPointer<QObject> object; // null once the object is gone: its entry no longer applies
        int dpi = 0;
    };

    void scaleItem(QObject* item, bool newForm);
    void scaleControl(QWidget* control, bool newForm);
    void scaleForm(QWidget* form, int last);
    void recordDPI(QObject* item);
    int ownerPixelsPerInch() const;
    void setScaleFrom(int pixelsPerInch);

    bool FEnabled = false;
    // Keyed by address, but an entry counts only while its guard still points at the same live
    // object: a control created later at a recycled address starts from 96.
    QHash<const QObject*, LastScaled> SaveLastDPI;
};
