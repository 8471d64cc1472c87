// Small text helpers for the settings file and the sensor lines.
#ifndef DIYHEADSET_TEXT_FIELDS_H
#define DIYHEADSET_TEXT_FIELDS_H

namespace diy {

// Skips leading and cuts trailing spaces, tabs and carriage returns.
char* Trim(char* text);

// A whole finite number with nothing else but surrounding blanks; not one
// that underflows to 0 ("1e-400").
bool ParseNumber(const char* text, double& value);

// A whole decimal integer.
bool ParseWhole(const char* text, long& value);

// Comma-separated numbers: their count, or -1 when a field is not a
// number or there are more than max_count fields.
int SplitNumbers(const char* text, double* values, int max_count);

}  // namespace diy

#endif
