#pragma once
// The settings dialog's preview: a borderless window with one month frame and a status line that
// shows the text of the day under the pointer. The dialog's own calendar settings drive the
// frame; the window only keeps its width to the frame's and its status line readable on its
// background.
#include "platform/Color.h"

#include <QWidget>

class TFrame_CAL;
class TQenLabel;

class TFRM_SETTINGCAL : public QWidget {
    Q_OBJECT
public:
    explicit TFRM_SETTINGCAL(QWidget* AOwner = nullptr);
    ~TFRM_SETTINGCAL() override;

    TQenLabel* LBL_STATUS = nullptr;
    TFrame_CAL* Frame_CAL = nullptr;

    // The preview's background (what becomes the calendar's background on OK).
    TColor Color() const { return FColor; }
    void SetColor(TColor c);
    // Opacity: on with a value below 255.
    int AlphaBlendValue() const { return FAlphaBlendValue; }
    bool AlphaBlend() const { return FAlphaBlend; }
    void SetAlphaBlend(bool on, int value);
    // Sizes the window to its content: the frame's width plus 4, the status line above the frame.
    void SetAutoSize(bool on);
    bool AutoSize() const { return FAutoSize; }

    // Status line colour from the background, its height from the weekday font, the width from
    // the frame. Runs only once the frame exists.
    void FormResize();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void fitToContent();

    TColor FColor = clBtnFace;
    int FAlphaBlendValue = 255;
    bool FAlphaBlend = true;
    bool FAutoSize = false;
    bool FInResize = false;
};
