// orvane-holidays FROM_YEAR TO_YEAR
// Prints every Japanese public holiday of the years FROM_YEAR to TO_YEAR (inclusive), one per
// line as "YYYY-MM-DD<TAB>name" (UTF-8), in date order.
#include "calendar/Holiday.h"
#include "platform/CommandLine.h"

#include <QDate>
#include <QString>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// Four digits hold each year in this range, so %04d in main gives dates of one fixed width.
constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;

// The whole text must be a number: "2024x" parses but stops at the x, so end falls short and the
// result is false. Empty text and values too large for int come back as an error in ec, while "0"
// or "-5" parse and then fail the range check. year may already be overwritten when this returns
// false.
bool parseYear(const QString& text, int& year) {
    const QByteArray bytes = text.toLatin1();
    // The view borrows the buffer of bytes, which must therefore stay alive until parsing is done.
    const std::string_view s(bytes.constData(), size_t(bytes.size()));
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), year);
    return ec == std::errc() && end == s.data() + s.size() && year >= kMinYear && year <= kMaxYear;
}

void printUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: orvane-holidays FROM_YEAR TO_YEAR\n"
                 "       orvane-holidays --help | --version\n"
                 "  prints the Japanese public holidays of the years FROM_YEAR..TO_YEAR\n"
                 "  (%d..%d, FROM_YEAR <= TO_YEAR), one per line: YYYY-MM-DD<TAB>name\n"
                 "  exit status: 0 done, 1 bad years or output error, 2 unknown option\n",
                 kMinYear, kMaxYear);
}

int usage() {
    // Going to stderr keeps stdout free of anything but holiday lines.
    printUsage(stderr);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const CommandLine cl = ParseCommandLine(argc, argv);
    switch (cl.action) {
    case CommandLineAction::Help:
        printUsage(stdout);
        return 0;
    case CommandLineAction::Version:
        std::printf("%s\n", VersionLine(QStringLiteral("orvane-holidays")).toLocal8Bit().constData());
        return 0;
    case CommandLineAction::Unknown:
        std::fprintf(stderr, "orvane-holidays: %s\n", CommandLineComplaint(cl).toLocal8Bit().constData());
        printUsage(stderr);
        return 2;
    case CommandLineAction::Run:
        break;
    }
    int from = 0;
    int to = 0;
    // The order matters: the count is checked before indexing, and from > to is compared only once
    // both have parsed. Equal years are accepted and give one year.
    if (cl.operands.size() != 2 || !parseYear(cl.operands[0], from) || !parseYear(cl.operands[1], to) || from > to) {
        return usage();
    }
    const QDate last(to, 12, 31);
    // Every day is tested in turn, 366 of them for "2024 2024", which is what puts the output in
    // date order.
    for (QDate d(from, 1, 1); d <= last; d = d.addDays(1)) {
        const QString name = HolidayName(toDateTime(d));
        if (name.isEmpty()) {
            continue;
        }
        const QByteArray utf8 = name.toUtf8();
        std::printf("%04d-%02d-%02d\t%s\n", d.year(), d.month(), d.day(), utf8.constData());
    }
    // Output is buffered, so a full disk may show only at the flush; ferror also catches a failure
    // in an earlier printf.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "orvane-holidays: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
