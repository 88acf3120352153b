#pragma once
// A small drop-down box showing one colour swatch. Dropping it down opens the palette window
// shared by every combo of the process: 48 colour buttons, a custom-colour button and a button
// for the desktop's colour dialog. The colour dialog's 16 custom colours are kept between runs.
#include "platform/Color.h"

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QColorDialog;
class QSettings;
class TColorPickCombo;

// A flat speed button whose glyph is a 14 x 14 square of its colour.
class TColBtn : public QToolButton {
    Q_OBJECT
public:
    explicit TColBtn(QWidget* parent = nullptr);
    TColor SqareColor() const { return FSqareColor; }
    void SetSqareColor(TColor c);

private:
    TColor FSqareColor = clBlack;
};

class TColorPickerForm : public QWidget {
    Q_OBJECT
public:
    struct Slot {
        TColor Color;
        const char* Hint; // nullptr: the slot gets no button
    };
    static constexpr int SlotCount = 50;
    static const std::array<Slot, SlotCount> Slots;

    // The one palette of the process, made on first use (it reads the custom colours then).
    static TColorPickerForm* instance();
    // Writes the custom colours back and frees the palette (at program end; the next
    // instance() starts afresh, as a new run would).
    static void releaseInstance();
    // Where the custom colours live: the registry key on Windows, a native settings file in
    // the user's configuration folder elsewhere; group "CustomColors", values "ColorA".."ColorP".
    static std::unique_ptr<QSettings> customColorStore();

    TColor PickColor() const { return FPickColor; }
    void SetPickColor(TColor c);

    // Opens the palette under (or above) the combo; the combo receives the chosen colour.
    void DropDown(TColorPickCombo* combo);

    // The colour dialog's custom colours as "ColorA=<hex>" ... "ColorP=<hex>" lines.
    QStringList CustomColors() const { return FCustomColors; }

    TColBtn* OtherColBtn = nullptr;
    std::array<TColBtn*, SlotCount> ColBtns{}; // nullptr where the slot has no button
    QToolButton* OtherBtn = nullptr;
    QColorDialog* ColorDialog = nullptr;
    TColorPickCombo* AssignedColorPickCombo = nullptr;
    bool FDoingDialog = false;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    TColorPickerForm();
    ~TColorPickerForm() override;
    void Choose(TColor c);
    void OtherBtnClick();
    void ClosePalette();
    void LoadCustomColors();
    void SaveCustomColors() const;
    void TakeCustomColorsFromDialog();

    TColor FPickColor = clBlack;
    QStringList FCustomColors;
};

class TColorPickCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TColorPickCombo(QWidget* parent = nullptr);

    TColor ActiveColor() const { return FActiveColor; }
    // A new colour is stored, reported through OnChanged and drawn.
    void SetActiveColor(TColor c);
    TColor DropDnColor() const { return FDropDnColor; }
    void SetDropDnColor(TColor c) { FDropDnColor = c; }
    QString OtherBtnCaption() const { return FOtherBtnCaption; }
    void SetOtherBtnCaption(const QString& s) { FOtherBtnCaption = s; }
    // The background of the item area.
    TColor Color() const { return FColor; }
    void SetColor(TColor c);
    int Tag() const { return FTag; }
    void SetTag(int t) { FTag = t; }

    std::function<void(TColorPickCombo* sender)> OnChanged;

    void showPopup() override;
    void hidePopup() override {}

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TColor FActiveColor = 0x0000FF;
    TColor FDropDnColor = clBtnFace;
    TColor FColor = clWindow;
    QString FOtherBtnCaption = QStringLiteral("&Other colors...");
    int FTag = 0;
};
