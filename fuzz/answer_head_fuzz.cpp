// Any bytes as the head of an answer, taken line by line as the transport
// receives it: never a crash, and a head that is taken says what it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "horn/answer_head.hpp"
#include "support/answer_head_lines.hpp"

namespace {

void check(bool property) {
    if (!property)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kolvo::AnswerHead head;
    kolvo::test::takeLines(head, bytes);

    if (head.fault()) {
        // A rejected head is never taken as complete.
        check(!head.complete());
        return 0;
    }
    if (head.complete() && head.statusCode() != 0) {
        // The status code has three digits and the status text starts with it.
        check(head.statusCode() >= 100 && head.statusCode() <= 999);
        const std::string code = std::to_string(head.statusCode());
        const std::string text = head.statusText();
        check(text.compare(0, 3, code) == 0);
        check(text.size() == 3 || text[3] == ' ');
    }
    // Fields hold no line end, and no name holds a colon.
    for (const auto& [name, value] : head.fields()) {
        check(name.find_first_of("\n:") == std::string::npos);
        check(value.find('\n') == std::string::npos);
    }

    return 0;
}
