#include "config/config.hpp"

namespace kolvo {

std::string config::horn(const std::string& key) const {
    auto found = Horn.find(key);
    return found == Horn.end() ? std::string() : found->second;
}

}  // namespace kolvo
