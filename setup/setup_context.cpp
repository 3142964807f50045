/*
 * Gives a fresh context its starting values before a controller fills it.
 */
#include "setup/setup_context.h"

CSetupContext::CSetupContext() : m_mode(SETUP_MODE_INSTALL), m_silent(0)
{
    m_version.major = m_version.minor = m_version.build = m_version.revision = 0;
}
