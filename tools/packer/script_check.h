// Checks a package's setup script the way the installer reads it, so a bad
// script is found when packing and not on the user's machine.
#ifndef TOOLS_PACKER_SCRIPT_CHECK_H
#define TOOLS_PACKER_SCRIPT_CHECK_H

#include <string>
#include <vector>

// Empty when fine, else one message per problem.
std::vector<std::string> CheckSetupScript(const std::string& path);

#endif
