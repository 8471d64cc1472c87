// Scenario reading and call-log writing for the Microsoft-ABI headset
// stand-in, on kernel32 alone: the scenario file named by NODAIR_SCENARIO,
// the call log named by NODAIR_CALL_LOG (the same formats as the other
// stand-ins).
#ifndef MSABI_TEXT_IO_H
#define MSABI_TEXT_IO_H

namespace msabi {

const int kMaxWords = 16;
const int kMaxWordLength = 63;

// One scenario line split into blank-separated words ('#' starts a comment).
struct ScenarioLine {
    int count;
    char words[kMaxWords][kMaxWordLength + 1];
};

// Calls visit(line, context) for every scenario line whose first word is
// owner, with that word removed, in file order.
void ForEachScenarioLine(const char* owner, void (*visit)(const ScenarioLine& line, void* context), void* context);

bool SameText(const char* a, const char* b);
float ParseFloat(const char* text);  // decimal with optional sign, fraction, exponent; nan, inf
int ParseInt(const char* text);

// A call-log line built piece by piece and appended with Write().
class LogLine {
public:
    LogLine& Text(const char* text);
    LogLine& Int(long value);
    void Write();

private:
    char text_[256] = {};
    unsigned int length_ = 0;
};

}  // namespace msabi

#endif
