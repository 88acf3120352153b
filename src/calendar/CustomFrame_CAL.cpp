/*
 * Keeps the link between a frame and its settings object consistent on both sides, through
 * construction, reassignment and destruction.
 */
#include "calendar/CustomFrame_CAL.h"

#include "calendar/CALSetting.h"

#include <cmath>

TCustomFrame_CAL::TCustomFrame_CAL(QWidget* AOwner) : QWidget(AOwner) {}

TCustomFrame_CAL::~TCustomFrame_CAL() {
    if (FCALSetting) {
        FCALSetting->detachFrame(this);
    }
}

void TCustomFrame_CAL::SetCALSetting(TCALSetting* value) {
    if (FCALSetting == value) {
        return;
    }
    if (FCALSetting) {
        // This also removes the frame from the old object's display list; attachFrame below does
        // not add it to the new one's.
        FCALSetting->detachFrame(this);
    }
    FCALSetting = value;
    if (FCALSetting) {
        FCALSetting->attachFrame(this);
    }
}

TDateTime TCustomFrame_CAL::Today() const {
    return FToday == -1 ? Date() : FToday;
}
