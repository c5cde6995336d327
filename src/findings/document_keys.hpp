// The top-level keys of a configuration file as written, which the decoded
// record cannot show: a key it does not know leaves no trace there. A file read
// by config::load has them already (ConfigFile::rootKeys); this parses the bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kolvo {

// The scalar keys of the first document's root mapping, in file order; the
// keys of mappings merged in with "<<" stand where the merge key stands.
// Nothing when the document does not parse or its root is not a mapping.
std::vector<std::string> topLevelKeys(std::string_view bytes);

}  // namespace kolvo
