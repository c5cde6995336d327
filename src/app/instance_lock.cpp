/*
 * Moves and ends a lock so that its handle is released once.
 */
#include "app/instance_lock.hpp"

namespace kolvo {

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : state_(other.state_), holder_(other.holder_), handle_(other.handle_) {
    // With -1 the moved-from object's destructor skips release().
    other.handle_ = -1;
}

InstanceLock::~InstanceLock() {
    if (handle_ != -1) {
        release(handle_);
    }
}

}  // namespace kolvo
