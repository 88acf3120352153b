#pragma once
// A single-line text box that carries a typed value besides its text. It reformats and
// validates the text by an edit style, enforces a character limit and minimum and maximum values,
// shows a failed validation in error colours and a message, keeps a history of the last entered
// texts (Ctrl+D) and turns Enter into validation, change report and a move to the next control.
#include "platform/Color.h"
#include "platform/Font.h"
#include "widgets/QenHighDPI.h"

#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>

class QMenu;

enum TQenEditStyle { esNone, esNumeric, esZeroNum, esComma, esMoney, esDate, esTime };
enum TQenAutoTrim { eaNone, eaTrim, eaTrimLeft, eaTrimRight };
enum TQenChangeEventMode { cemNormal, cemNonKeydown };
enum TQenShowEnabledMode { semNormal, semOriginal };
enum TQenVAlignment { taTopJustify, taBottomJustify, taVCenter };
using TQenDecLimit = int; // 0 to 5 decimals

struct TQenEditLength {
    int MaxLength = 0; // 0: no limit
    TQenDecLimit DecLength = 0;
};

struct TQenEditOption {
    TQenEditStyle EditStyle = esNone;
    TQenEditLength Length;
    bool DoEmptyCheck = false;
};

// A failed validation. It travels only between the box's own routines and the code that
// assigned a text; the box's event handlers catch it and show its message.
class EQenEditError : public std::runtime_error {
public:
    explicit EQenEditError(const QString& msg) : std::runtime_error(msg.toStdString()), Msg(msg) {}
    QString Msg;
};

class TQenEdit : public QLineEdit, public IQenDpiFonts {
    Q_OBJECT
public:
    explicit TQenEdit(QWidget* parent = nullptr);
    ~TQenEdit() override;

    // A DPI change scales both the normal and the error font.
    void scaleDpiFonts(const std::function<int(int)>& scaleHeight) override;

    // --- appearance
    void SetAlignment(Qt::Alignment horizontal);
    TQenVAlignment VAlignment() const { return FVAlignment; }
    void SetVAlignment(TQenVAlignment v);
    int LeftMargins() const { return FLeftMargins; }
    int RightMargins() const { return FRightMargins; }
    void SetLeftMargins(int v);
    void SetRightMargins(int v);
    TColor Color() const { return FColor; }
    void SetColor(TColor c);
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& f);
    TColor ErrColor() const { return FErrColor; }
    void SetErrColor(TColor c);
    const TFont& ErrFont() const { return FErrFont; }
    void SetErrFont(const TFont& f);
    TColor MinusColor() const { return FMinusColor; }
    void SetMinusColor(TColor c);
    TColor ZeroColor() const { return FZeroColor; }
    void SetZeroColor(TColor c);
    bool ZeroDisplay() const { return FZeroDisplay; }
    void SetZeroDisplay(bool on) { FZeroDisplay = on; }
    TQenShowEnabledMode ShowEnabledMode() const { return FShowEnabledMode; }
    void SetShowEnabledMode(TQenShowEnabledMode m);
    bool ShowError() const { return FShowError; }
    void SetShowError(bool on);

    // --- behaviour
    bool AutoRound() const { return FAutoRound; }
    void SetAutoRound(bool on) { FAutoRound = on; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool on) { FAutoSize = on; }
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool on) { FAutoSelect = on; }
    TQenChangeEventMode ChangeEventMode() const { return FChangeEventMode; }
    void SetChangeEventMode(TQenChangeEventMode m) { FChangeEventMode = m; }
    QString DisplayDateTimeFormat() const { return FDisplayDateTimeFormat; }
    void SetDisplayDateTimeFormat(const QString& f) { FDisplayDateTimeFormat = f; }
    TQenEditOption& EditOption() { return FEditOption; }
    const TQenEditOption& EditOption() const { return FEditOption; }
    TQenAutoTrim ExitAutoTrim() const { return FExitAutoTrim; }
    void SetExitAutoTrim(TQenAutoTrim t) { FExitAutoTrim = t; }
    bool GoNextOnEnterKey() const { return FGoNextOnEnterKey; }
    void SetGoNextOnEnterKey(bool on) { FGoNextOnEnterKey = on; }
    QString MinValue() const { return FMinValue; }
    void SetMinValue(const QString& v) { FMinValue = v; }
    QString MaxValue() const { return FMaxValue; }
    void SetMaxValue(const QString& v) { FMaxValue = v; }
    QString NullValue() const { return FNullValue; }
    void SetNullValue(const QString& v) { FNullValue = v; }
    bool ShowMsg() const { return FShowMsg; }
    void SetShowMsg(bool on) { FShowMsg = on; }
    static QString Version() { return QStringLiteral("2.02.01"); }

    // While the owning form is being built, validation failures are silent and Value
    // assignments are ignored.
    void SetLoading(bool on) { FLoading = on; }

    // --- value and text
    // The typed value: a double for the numeric styles, a QDate or QTime for the date and time
    // styles (an empty string while empty), the text for esNone; NullValue while the text is
    // empty and NullValue is set.
    QVariant Value() const;
    // Assigns the value's text (reformatted and validated like SetText).
    void SetValue(const QVariant& v);
    // Assigns a text the way the box does it: cleaned, checked, formatted, stored. A failed
    // check throws EQenEditError to the caller (the raw text stays in the box).
    void SetText(const QString& t);
    QString Text() const { return text(); }

    // Validates the current text (as on leaving the box). False when it failed; a failure with a
    // message to show (no OnInvalid handler, ShowMsg on) also throws EQenEditError.
    virtual bool ValidateEdit();
    // Fires OnErrCheck; the box never calls it itself.
    virtual void ErrCheck();

    // The value history, newest first (at most 15 texts).
    QStringList History() const { return FHistory; }
    QMenu* HistoryMenu() const;
    void AddHistory(const QString& text);
    // Pastes the clipboard with every line break removed.
    void Paste();

    // --- events
    std::function<void(TQenEdit*)> OnChangeAtExit;
    std::function<void(TQenEdit*)> OnEnterKey;
    std::function<void(TQenEdit*)> OnErrCheck;
    std::function<void(TQenEdit*, const QString& msg)> OnInvalid;

protected:
    virtual void DoChangeAtExit();
    virtual void DoEnterKey();
    virtual void DoInvalid(const QString& msg);
    // Shows a raised validation message ("エラー", OK only).
    virtual void ShowMessage(const QString& msg);

    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString FormatText(const QString& t); // sets FValue, returns the new text; throws on failure
    QString FormatNumber(const QString& t);
    QString FormatDate(const QString& t);
    QString FormatTime(const QString& t);
    QString CleanText(const QString& t) const;
    void CheckLength(const QString& t) const;
    bool IsNumericStyle() const;
    void UpdateColors();
    void ApplyAlignment();
    void PopupHistory();
    void ChooseHistory(const QString& text);
    void StripLineBreaks(int oldLength);
    bool RunExit();
    void HandleEnter();
    template <typename F> bool Guarded(F&& f);

    Qt::Alignment FAlignment = Qt::AlignLeft;
    TQenVAlignment FVAlignment = taTopJustify;
    int FLeftMargins = 0;
    int FRightMargins = 0;
    bool FAutoRound = false;
    bool FAutoSize = false;
    bool FAutoSelect = true;
    TQenChangeEventMode FChangeEventMode = cemNormal;
    TColor FColor = clWindow;
    TFont FFont;
    TColor FErrColor = clRed;
    TFont FErrFont;
    TColor FMinusColor = clRed;
    TColor FZeroColor;
    bool FZeroDisplay = true;
    QString FDisplayDateTimeFormat;
    TQenEditOption FEditOption;
    TQenAutoTrim FExitAutoTrim = eaTrimRight;
    bool FGoNextOnEnterKey = false;
    QString FMinValue;
    QString FMaxValue;
    QString FNullValue;
    TQenShowEnabledMode FShowEnabledMode = semNormal;
    bool FShowError = false;
    bool FShowMsg = true;
    bool FLoading = false;

    QVariant FValue;
    QVariant FOldValue;         // the value when the box was entered or last reported
    bool FDoOnEnterKey = false; // Enter pressed, its report still pending
    bool FInKeydown = false;    // a key is being handled
    bool FFlg1 = false;         // suppresses the reports on leaving
    bool FExitDone = false;     // the leave sequence already ran for the focus move under way
    bool FValidating = false;   // ValidateEdit is storing its formatted text
    QStringList FHistory;
    mutable QMenu* FHistoryMenu = nullptr;
};
