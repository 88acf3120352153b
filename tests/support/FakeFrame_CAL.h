#pragma once
// A month frame that only records what its TCALSetting asks of it, so the settings model can be
// checked without the grid drawing.
#include "calendar/CustomFrame_CAL.h"
#include "calendar/MonthGeometry.h"

#include <QList>

struct FakeMemoCall {
    int Day;
    QString Mark;
    TColor MarkColor;
    QString Memo;
    QString Mark2;
    TColor MarkColor2;
};

class FakeFrame_CAL : public TCustomFrame_CAL {
public:
    explicit FakeFrame_CAL(QWidget* owner = nullptr) : TCustomFrame_CAL(owner) {}

    void SetYM(TDateTime x) override {
        if (x == FYM) {
            return;
        }
        FYM = StartOfTheMonth(x);
        ++Rebuilds;
        Repaint();
    }
    void Repaint() override { ++Repaints; }
    void SetMemo(int Day, const QString& P_Mark, TColor P_MarkColor, const QString& P_Memo, const QString& P_Mark2,
                 TColor P_MarkColor2) override {
        MemoCalls.append({Day, P_Mark, P_MarkColor, P_Memo, P_Mark2, P_MarkColor2});
    }

    int Rebuilds = 0;
    int Repaints = 0;
    QList<FakeMemoCall> MemoCalls;
};
