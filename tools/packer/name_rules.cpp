/*
 * Decides whether a single file or folder name may go into a package and words the reason when it
 * may not. The tests run in order and the first that fails gives the answer, so later ones can
 * rely on earlier ones.
 */
#include "packer/name_rules.h"

#include <cctype>

namespace {
bool IsDeviceName(const std::string& name)
{
    // CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an extension: Windows
    // opens the device instead of a file of that name.
    std::string base = name.substr(0, name.find('.'));
    // toupper is undefined for negative values, hence the cast through unsigned char.
    for (auto& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    // The length test lets COM10 through, while "com1.txt" is cut to COM1 and refused.
    if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
        base[3] >= '1' && base[3] <= '9')
        return true;
    return false;
}
}

std::string CheckEntryName(const std::string& name)
{
    if (name.empty())
        return "an empty name";
    if (name == "." || name == "..")
        return "the name \"" + name + "\"";
    if (name.size() >= 260)
        return "a name of 260 bytes or more";
    for (unsigned char c : name) {
        if (c >= 0x80)
            return "a name that is not ASCII";
        if (c < 0x20 || c == 0x7F)
            return "a control character in the name";
        if (std::string("\\/:<>|\"?*").find(static_cast<char>(c)) != std::string::npos)
            return std::string("the character '") + static_cast<char>(c) + "' in the name";
    }
    // back() needs a non-empty name, which the first test ensures.
    if (name.back() == '.' || name.back() == ' ')
        return "a name ending in a dot or a blank (Windows drops them)";
    if (IsDeviceName(name))
        return "a device name";
    return "";
}
