// packer [--no-script-check] FOLDER OUT: turns a package folder into the
// installer's payload. The folder must hold PackageFiles/SetupScript.xml;
// everything in it is packed as it is, in name order, so the same tree gives
// the same bytes. --no-script-check skips the script's checks (for testing
// how the installer itself handles a bad script); names are always checked.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "packer/payload_writer.h"
#include "packer/script_check.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    bool checkScript = true;
    if (argc == 4 && std::string(argv[1]) == "--no-script-check") {
        checkScript = false;
        ++argv;
        --argc;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: packer [--no-script-check] PACKAGE_FOLDER OUTPUT_FILE\n");
        return 2;
    }
    const std::string root = argv[1], outPath = argv[2];
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        std::fprintf(stderr, "packer: %s is not a folder\n", root.c_str());
        return 1;
    }
    const fs::path script = fs::path(root) / "PackageFiles" / "SetupScript.xml";
    if (!fs::is_regular_file(script, ec)) {
        std::fprintf(stderr, "packer: %s has no PackageFiles/SetupScript.xml\n", root.c_str());
        return 1;
    }
    std::vector<std::string> problems;
    if (checkScript)
        problems = CheckSetupScript(script.string());
    if (!problems.empty()) {
        for (const auto& p : problems)
            std::fprintf(stderr, "packer: %s: %s\n", script.string().c_str(), p.c_str());
        return 1;
    }
    std::vector<uint8_t> payload;
    try {
        WritePayload(root, payload);
    } catch (const PackError& e) {
        std::fprintf(stderr, "packer: %s\n", e.message.c_str());
        return 1;
    } catch (const fs::filesystem_error& e) {
        std::fprintf(stderr, "packer: %s\n", e.what());
        return 1;
    }
    // Write beside, then rename: a failed run never leaves half a payload.
    const std::string tmp = outPath + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
        if (!out) {
            std::fprintf(stderr, "packer: cannot write %s\n", tmp.c_str());
            fs::remove(tmp, ec);
            return 1;
        }
    }
    fs::rename(tmp, outPath, ec);
    if (ec) {
        std::fprintf(stderr, "packer: cannot write %s: %s\n", outPath.c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}
