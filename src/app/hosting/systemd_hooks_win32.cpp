/*
 * Gives no hooks, since Windows has no systemd to notify.
 */
#include "app/hosting/systemd_hooks.hpp"

namespace kolvo {

std::unique_ptr<ServiceHooks> systemdHooks() {
    return nullptr;
}

}  // namespace kolvo
