// Linked into the exit-code test's "noadmin" installer only: the
// controller's administrator check answers no.
#include "app/setup_app.h"
#include "setup/setup_controller.h"

namespace {
BOOL NotAdmin() { return FALSE; }
void NoAdmin(CSetupController* controller)
{
    CSetupController::Hooks hooks = {NotAdmin, nullptr, nullptr, nullptr};
    controller->SetHooks(&hooks);
}
struct Seam {
    Seam() { SetAppControllerSeamForTests(NoAdmin); }
} g_seam;
}
