// orvo_settings_doc: the caller settings' table as the documentation shows
// it, made from the caller core's table (docs/update_figures.py puts it in
// the pages and the shipped settings file).
//   --file-table     Markdown: key, default, meaning (the settings file's keys)
//   --option-table   Markdown: option and what it takes (the programs' options)
//   --ini            the settings file's lines: a comment, then key = default
// Defaults are those for real sensors (what the headset starts from).
#include <cstdio>
#include <cstring>
#include <string>

#include "caller_settings.h"
#include "orvo_project_version.h"

namespace {

const char* const kUsage =
    "Usage: orvo_settings_doc --file-table | --option-table | --ini | --help | --version\n"
    "Prints the caller settings' table for the documentation (defaults for real sensors).\n"
    "Exit codes: 0 printed, 2 a bad argument.\n";

std::string option_name(const char* name) {
    std::string option = std::string("--") + name;
    for (char& c : option)
        if (c == '_') c = '-';
    return option;
}

std::string meaning(const orvocall::SettingRow& entry) {
    char expected[96];
    orvocall::describe_setting(entry, expected, sizeof expected);
    std::string text = std::string(entry.help) + "; " + expected;
    if (entry.unit[0] != '\0') text += std::string(" (") + entry.unit + ")";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc == 2 ? argv[1] : "";
    if (what == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (what == "--version") {
        std::puts("orvo_settings_doc " ORVO_PROJECT_VERSION);
        return 0;
    }
    if (what != "--file-table" && what != "--option-table" && what != "--ini") {
        std::fprintf(stderr, "orvo_settings_doc: %s %s\n%s", argc == 2 ? "unknown option" : "expected one option, got",
                     argc == 2 ? argv[1] : "", kUsage);
        return 2;
    }
    const orvocall::CallerConfig defaults = orvocall::real_sensor_defaults();
    if (what == "--file-table") std::printf("| Key | Default | Meaning | Acts in |\n|---|---|---|---|\n");
    if (what == "--option-table") std::printf("| option | takes |\n|---|---|\n");
    for (std::size_t i = 0; i < orvocall::kCallerSettingCount; ++i) {
        const orvocall::SettingRow& entry = orvocall::kCallerSettings[i];
        char value[160];
        orvocall::format_setting(entry, defaults, value, sizeof value);
        if (what == "--file-table") {
            const std::string alias = entry.alias != nullptr ? std::string(" (also ") + entry.alias + ")" : "";
            std::printf("| `%s` | `%s` | %s%s | %s |\n", entry.name, value, meaning(entry).c_str(), alias.c_str(),
                        orvocall::place_name(entry.acts));
        } else if (what == "--option-table") {
            char expected[96];
            orvocall::describe_setting(entry, expected, sizeof expected);
            const std::string unit = entry.unit[0] != '\0' ? std::string(" (") + entry.unit + ")" : "";
            const std::string also =
                entry.alias != nullptr ? std::string(", `") + option_name(entry.alias) + "`" : std::string();
            std::printf("| `%s`%s | %s%s |\n", option_name(entry.name).c_str(), also.c_str(), expected, unit.c_str());
        } else {
            std::printf("; %s\n%s = %s\n", meaning(entry).c_str(), entry.name, value);
        }
    }
    return 0;
}
