// Which entry names a package may hold. The installer's reader refuses the
// same names, so a package that packs also unpacks, on any Windows.
#ifndef TOOLS_PACKER_NAME_RULES_H
#define TOOLS_PACKER_NAME_RULES_H

#include <string>

// Empty when the name is fine, else why it is refused.
std::string CheckEntryName(const std::string& name);

#endif
