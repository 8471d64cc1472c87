// settings_check FILE: loads a settings file as the headset library does
// (ParseSettings over its defaults); exit 0, or 1 with the library's message.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "settings.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: settings_check FILE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "settings_check: cannot open %s\n", argv[1]);
        return 2;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    diy::Settings settings;
    char error[256];
    if (!diy::ParseSettings(text.data(), text.size(), settings, error, sizeof error)) {
        std::fprintf(stderr, "KestoDevice_DLL.ini %s\n", error);
        return 1;
    }
    std::printf("port %s\n", settings.port);
    return 0;
}
