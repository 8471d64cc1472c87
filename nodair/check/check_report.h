// Output of NodairCheck: one line per check, on the console or whatever
// standard output is redirected to.
#ifndef NODAIR_CHECK_REPORT_H
#define NODAIR_CHECK_REPORT_H

enum CheckOutcome {
    CHECK_OK,
    CHECK_FAILED,   // Nodair would not start
    CHECK_WARNING,  // Nodair would start, but without the headset
    CHECK_SKIPPED,  // an earlier failure leaves nothing to check
};

// Prints "ok   ", "FAIL ", "WARN " or "skip " and the text, formatted like
// swprintf, then a line feed.
void Report(CheckOutcome outcome, const wchar_t* format, ...);

// Prints the text as a line of its own, without a mark.
void ReportHeading(const wchar_t* format, ...);

// Prints the text as an indented continuation line (a fix, a detail).
void ReportDetail(const wchar_t* format, ...);

#endif
