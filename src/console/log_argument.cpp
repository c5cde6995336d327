#include "console/log_argument.hpp"

#include <cstddef>
#include <type_traits>

namespace kolvo {

std::string valueText(const LogValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
                std::string text = "[";
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i > 0) {
                        text += ' ';
                    }
                    text += v[i];
                }
                text += ']';
                return text;
            } else {
                return v.text;  // an Error's or a Markup's
            }
        },
        value);
}

std::vector<LogArgument> args(const std::vector<LogValue>& items) {
    std::vector<LogArgument> pairs;
    pairs.reserve((items.size() + 1) / 2);
    std::size_t i = 0;
    for (; i + 1 < items.size(); i += 2) {
        pairs.push_back(LogArgument{valueText(items[i]), items[i + 1]});
    }
    if (i < items.size()) {
        pairs.push_back(LogArgument{"ERROR: key_without_value", items[i]});
    }
    return pairs;
}

}  // namespace kolvo
