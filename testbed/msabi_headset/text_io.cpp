/*
 * Reads the scenario file and writes the call log through kernel32 alone, using fixed buffers and
 * no heap. ForEachScenarioLine loads the file afresh on each call, cuts it into lines and words,
 * and passes on those that begin with the owner's name; the parsers then turn single words into
 * numbers. A LogLine collects one line in its own buffer, and Write sends it in one call. The log
 * is opened at the first Write and its handle kept for the later ones.
 */
#include "text_io.h"

#include "kernel32_calls.h"

namespace msabi {

namespace {

const unsigned int kMaxScenario = 64 * 1024;  // bytes read of the scenario file
const unsigned int kMaxPath = 1024;

char scenarioText[kMaxScenario];
HANDLE logFile = K32_INVALID_HANDLE;
bool logOpened = false;

bool EnvironmentValue(const char* name, char* buffer) {
    // The call returns 0 for an unset variable and the needed size when the buffer is too small,
    // so an overlong path counts as absent.
    const DWORD length = GetEnvironmentVariableA(name, buffer, kMaxPath);
    return length != 0 && length < kMaxPath;
}

// Reads the scenario file into scenarioText; returns its length.
unsigned int ReadScenario() {
    char path[kMaxPath];
    if (!EnvironmentValue("NODAIR_SCENARIO", path)) return 0;
    HANDLE file = CreateFileA(path, K32_GENERIC_READ, K32_FILE_SHARE_READ_WRITE, nullptr, K32_OPEN_EXISTING,
                              K32_FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == K32_INVALID_HANDLE) return 0;
    unsigned int length = 0;
    DWORD got = 0;
    // One read may deliver less than asked, so it repeats until nothing more comes. The last byte
    // is held back for the terminator, and text beyond that is ignored.
    while (length < kMaxScenario - 1 &&
           ReadFile(file, scenarioText + length, kMaxScenario - 1 - length, &got, nullptr) && got > 0) {
        length += got;
    }
    CloseHandle(file);
    scenarioText[length] = 0;
    return length;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits text[begin, end) into words; a quoted word may hold blanks.
void SplitLine(const char* text, unsigned int begin, unsigned int end, ScenarioLine& line) {
    line.count = 0;
    unsigned int i = begin;
    // Words past kMaxWords are dropped. An overlong word is cut, but its remaining characters are
    // still consumed and do not start a new word.
    while (i < end && line.count < kMaxWords) {
        while (i < end && IsBlank(text[i])) ++i;
        if (i >= end) break;
        char* word = line.words[line.count++];
        int n = 0;
        if (text[i] == '"') {
            for (++i; i < end && text[i] != '"'; ++i)
                if (n < kMaxWordLength) word[n++] = text[i];
            // Steps over the closing quote. Without one the word runs to the end of the line and i
            // lands on end + 1, which the loop's i < end test still stops.
            ++i;
        } else {
            for (; i < end && !IsBlank(text[i]); ++i)
                if (n < kMaxWordLength) word[n++] = text[i];
        }
        word[n] = 0;
    }
}

}  // namespace

void ForEachScenarioLine(const char* owner, void (*visit)(const ScenarioLine& line, void* context), void* context) {
    const unsigned int length = ReadScenario();
    // Refilled for each line, so a visitor must copy whatever it wants to keep.
    static ScenarioLine line;
    unsigned int start = 0;
    while (start < length) {
        unsigned int end = start;
        while (end < length && scenarioText[end] != '\n') ++end;
        // The cut comes before the split into words, so a # inside quotes starts a comment too.
        unsigned int stop = start;
        while (stop < end && scenarioText[stop] != '#') ++stop;
        SplitLine(scenarioText, start, stop, line);
        start = end + 1;
        if (line.count == 0 || !SameText(line.words[0], owner)) continue;
        // Shifts the owner out: "headset period 30" reaches the visitor as "period", "30" with a
        // count of 2.
        for (int w = 1; w < line.count; ++w) {
            int c = 0;
            for (; line.words[w][c] != 0; ++c) line.words[w - 1][c] = line.words[w][c];
            line.words[w - 1][c] = 0;
        }
        --line.count;
        visit(line, context);
    }
}

bool SameText(const char* a, const char* b) {
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// "-1.25e1" gathers digits 125 and scale -2, the exponent makes that -1, and 125 / 10 gives -12.5.
// Reading stops at the first character that does not fit; no digits give 0.
float ParseFloat(const char* text) {
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    if (SameText(text, "nan")) return negative ? -__builtin_nanf("") : __builtin_nanf("");
    if (SameText(text, "inf")) return negative ? -__builtin_inff() : __builtin_inff();
    // Up to 15 significant digits are exact in a double; later ones only scale.
    double digits = 0.0;
    int significant = 0;
    int scale = 0;  // power of ten applied to digits
    bool fraction = false;
    for (; (*text >= '0' && *text <= '9') || *text == '.'; ++text) {
        if (*text == '.') {
            fraction = true;
            continue;
        }
        if (significant < 15) {
            digits = digits * 10.0 + (*text - '0');
            // Leading zeros do not count as significant, so 0.001 keeps all 15 places for what
            // follows, with scale at -3.
            if (digits != 0.0) ++significant;
            if (fraction) --scale;
        } else if (!fraction) {
            ++scale;
        }
    }
    if (*text == 'e' || *text == 'E') scale += ParseInt(text + 1);
    double power = 1.0;
    for (int i = 0; i < (scale < 0 ? -scale : scale); ++i) power *= 10.0;
    // Dividing by a power of ten avoids multiplying by an inexact fraction such as 0.1.
    const double value = scale < 0 ? digits / power : digits * power;
    return static_cast<float>(negative ? -value : value);
}

int ParseInt(const char* text) {
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    int value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
    return negative ? -value : value;
}

LogLine& LogLine::Text(const char* text) {
    while (*text != 0 && length_ < sizeof(text_) - 1) text_[length_++] = *text++;
    return *this;
}

LogLine& LogLine::Int(long value) {
    char digits[12];
    int n = 0;
    // Negated as unsigned, because the most negative long has no positive counterpart.
    unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // The body runs at least once, so zero prints as "0". Digits come out lowest first and are
    // copied in reverse.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) Text("-");
    while (n > 0 && length_ < sizeof(text_) - 1) text_[length_++] = digits[--n];
    return *this;
}

void LogLine::Write() {
    if (!logOpened) {
        // Set before the attempt, so a missing path or failed open is not retried and later lines
        // are dropped.
        logOpened = true;
        char path[kMaxPath];
        if (EnvironmentValue("NODAIR_CALL_LOG", path)) {
            // Append-only: each line lands whole at the end, whatever the other
            // writers sharing the log do at the same time.
            logFile = CreateFileA(path, K32_FILE_APPEND_DATA, K32_FILE_SHARE_READ_WRITE, nullptr, K32_OPEN_ALWAYS,
                                  K32_FILE_ATTRIBUTE_NORMAL, nullptr);
        }
    }
    if (logFile == K32_INVALID_HANDLE) return;
    // The newline stays counted in length_, so a LogLine is meant for one Write.
    text_[length_++] = '\n';  // Text() keeps one byte free
    DWORD written = 0;
    WriteFile(logFile, text_, length_, &written, nullptr);
}

}  // namespace msabi
