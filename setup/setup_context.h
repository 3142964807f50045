// The facts of a run: mode, product facts from the script and the folders.
// The controller embeds one and fills it; every action receives it.
#ifndef SETUP_SETUP_CONTEXT_H
#define SETUP_SETUP_CONTEXT_H

#include <stdint.h>

#include "setup/multi_code_string.h"
#include "setup/ref_object.h"
#include "setup/version_parts.h"

// The run mode, set by the controller from the command line.
typedef int32_t SetupMode;
#define SETUP_MODE_NONE -1
#define SETUP_MODE_INSTALL 0
#define SETUP_MODE_REPAIR 1
#define SETUP_MODE_UPGRADE 2
#define SETUP_MODE_UNINSTALL_LAUNCHER 3
#define SETUP_MODE_UNINSTALL 4

class CSetupContext : public CRefObject {
public:
    // Mode 0, not silent, version 0.0.0.0, every string empty (65001).
    CSetupContext();
    virtual ~CSetupContext() {}

    SetupMode m_mode;
    uint32_t m_silent;               // 1 when a silent switch was given
    MultiCodeString m_sessionId;     // UUID text made with the controller
    MultiCodeString m_productCode;   // script item "ProductCode"
    MultiCodeString m_productName;   // script item "ProductName"
    MultiCodeString m_publisher;     // script item "Publisher"
    VersionParts m_version;          // script item "Version"
    MultiCodeString m_installDir;    // script item "InstallDir"
    MultiCodeString m_packageDir;    // the unpacked package's folder
};

#endif
