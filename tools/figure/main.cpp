// vok-figure: writes the generated demo content into a folder, for a look at it outside the game.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/figure/generated.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: vok-figure OUT_DIR\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    for (const std::string& name : demo::GeneratedNames()) {
        const auto bytes = *demo::Generate(name);
        std::ofstream f(out / name, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!f) {
            std::cerr << "vok-figure: cannot write " << (out / name).string() << "\n";
            return 1;
        }
        std::cout << (out / name).string() << ": " << bytes.size() << " bytes\n";
    }
    return 0;
}
