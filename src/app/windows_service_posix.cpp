/*
 * Answers nullopt at once, without looking at how the process started.
 */
#include "app/windows_service.hpp"

namespace kolvo {

std::optional<int> runAsServiceWhenStartedByManager() {
    return std::nullopt;
}

}  // namespace kolvo
