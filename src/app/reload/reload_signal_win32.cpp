/*
 * Nothing to install and nothing to take: the poll always answers false.
 */
#include "app/reload/reload_signal.hpp"

namespace kolvo {

void listenForReloadSignal() {}

bool takeReloadSignal() {
    return false;
}

}  // namespace kolvo
