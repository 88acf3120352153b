// orvane-holidays FROM_YEAR TO_YEAR
// Prints every Japanese public holiday of the years FROM_YEAR to TO_YEAR (inclusive), one per
// line as "YYYY-MM-DD<TAB>name" (UTF-8), in date order.
#include "calendar/Holiday.h"

#include <QDate>
#include <QString>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;

bool parseYear(const char* text, int& year) {
    const std::string_view s(text);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), year);
    return ec == std::errc() && end == s.data() + s.size() && year >= kMinYear && year <= kMaxYear;
}

int usage() {
    std::fprintf(stderr,
                 "usage: orvane-holidays FROM_YEAR TO_YEAR\n"
                 "  prints the Japanese public holidays of the years FROM_YEAR..TO_YEAR\n"
                 "  (%d..%d, FROM_YEAR <= TO_YEAR), one per line: YYYY-MM-DD<TAB>name\n",
                 kMinYear, kMaxYear);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    int from = 0;
    int to = 0;
    if (argc != 3 || !parseYear(argv[1], from) || !parseYear(argv[2], to) || from > to) {
        return usage();
    }
    const QDate last(to, 12, 31);
    for (QDate d(from, 1, 1); d <= last; d = d.addDays(1)) {
        const QString name = HolidayName(toDateTime(d));
        if (name.isEmpty()) {
            continue;
        }
        const QByteArray utf8 = name.toUtf8();
        std::printf("%04d-%02d-%02d\t%s\n", d.year(), d.month(), d.day(), utf8.constData());
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "orvane-holidays: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
