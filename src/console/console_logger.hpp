// Structured, coloured log lines on standard output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/log_argument.hpp"
#include "console/log_layout.hpp"

namespace kolvo {

class ConsoleLogger {
  public:
    explicit ConsoleLogger(LoggerSettings settings = programLoggerSettings());

    void info(std::string_view message, const std::vector<LogArgument>& arguments = {}) const;
    void error(std::string_view message, const std::vector<LogArgument>& arguments = {}) const;

    // Lays out one entry without writing it (no trailing line feed).
    std::string layout(int level, std::string_view message,
                       const std::vector<LogArgument>& arguments) const;

  private:
    void write(int level, std::string_view message,
               const std::vector<LogArgument>& arguments) const;

    LoggerSettings settings_;
};

}  // namespace kolvo
