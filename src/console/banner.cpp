#include "console/banner.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "common/version.hpp"
#include "console/big_text.hpp"
#include "console/display_width.hpp"
#include "console/print_centered.hpp"
#include "console/standard_output.hpp"
#include "console/styled_letter.hpp"
#include "console/text_style.hpp"

namespace kolvo {
namespace {

struct Attribution {
    std::string_view credit;
    std::string_view link;
};

// Who made the program and where to find it.
constexpr Attribution kAttribution{"Made by the Kolvo System contributors",
                                   "https://kolvo.example.org"};

constexpr int kRed = 31;
constexpr int kBlue = 34;
constexpr int kLightBlue = 94;

std::vector<StyledLetter> titleLetters() {
    std::vector<StyledLetter> letters;
    const auto add = [&](std::string_view text, int colour) {
        for (char c : text) {
            letters.push_back(StyledLetter{std::string(1, c), TextStyle{colour}});
        }
    };
    add("Kolvo ", kRed);
    add("System", kBlue);
    return letters;
}

}  // namespace

void printBanner() {
    printBanner(standardOutput(), [] { return consoleWidth(); });
}

void printBanner(TextOutput& output, const std::function<int()>& width) {
    output.write("\n\n");
    printCentered(renderBigText(titleLetters()), output, width);

    std::string attribution(kAttribution.credit);
    attribution += " (";
    attribution += colouredText(kLightBlue, kAttribution.link);
    attribution += ')';
    printCentered(attribution, output, width);

    printCentered("v" + std::string(kVersion), output, width);
    output.write("\n");
}

}  // namespace kolvo
