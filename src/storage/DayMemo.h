#pragma once
// The memo record of one day as the month frames use it, and the read-only source the frames
// take it from. The memo store implements the source; tests and the settings preview may use
// their own (or none).
#include "platform/Color.h"
#include "platform/DateTime.h"

#include <QString>

#include <optional>

// What a frame attaches to a day cell that has memo text.
struct TCALDayInfos {
    QString Mark;               // one-off mark: "△", "▽", "□", "◇"; any other text draws nothing
    TColor MarkColor = clNone;  // clNone draws no mark
    QString Memo;               // the day's memo lines as comma text: one-off lines, then yearly
    QString Mark2;              // yearly mark
    TColor MarkColor2 = clNone; // yearly mark colour

    bool operator==(const TCALDayInfos&) const = default;
};

class TDayMemoSource {
public:
    virtual ~TDayMemoSource() = default;
    // The memo record of a date (time of day ignored), or none when the date has no memo file.
    // Called for every day of a month each time a frame rebuilds its grid, so it must be cheap
    // for days without memos.
    virtual std::optional<TCALDayInfos> ReadDayMemo(TDateTime date) = 0;
};
