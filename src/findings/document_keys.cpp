#include "findings/document_keys.hpp"

#include "config/config.hpp"
#include "config/yaml_tree.hpp"

namespace kolvo {

std::vector<std::string> topLevelKeys(std::string_view bytes) {
    Result<yaml::Document> parsed = yaml::parseFirstDocument(bytes);
    if (!parsed) {
        return {};
    }
    return rootKeys(parsed.value());
}

}  // namespace kolvo
