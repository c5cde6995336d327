#include "console/journal_sink.hpp"

namespace kolvo {

std::unique_ptr<LineSink> journalSinkForStandardOutput() {
    return nullptr;
}

}  // namespace kolvo
