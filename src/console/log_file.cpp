#include "console/log_file.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>
#include <utility>

namespace kolvo {
namespace {

std::string utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

}  // namespace

std::uintmax_t rotateBytesFrom(const char* value) {
    if (value == nullptr) {
        return kDefaultRotateBytes;
    }
    const std::string_view text(value);
    std::uintmax_t bytes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    if (error != std::errc{} || end != text.data() + text.size() || bytes == 0) {
        return kDefaultRotateBytes;
    }
    return bytes;
}

std::string withWindowsLineEnds(std::string_view entry) {
    std::string text;
    text.reserve(entry.size() + 16);
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (entry[i] == '\n' && (i == 0 || entry[i - 1] != '\r')) {
            text += '\r';
        }
        text += entry[i];
    }
    text += "\r\n";
    return text;
}

std::filesystem::path keptLogPath(const std::filesystem::path& path, int n) {
    std::u8string name = path.stem().u8string();
    name += u8".";
    const std::string number = std::to_string(n);
    name.append(number.begin(), number.end());
    name += path.extension().u8string();
    std::filesystem::path kept = path;
    kept.replace_filename(name);
    return kept;
}

RotatingLogFile::RotatingLogFile(std::filesystem::path path, std::uintmax_t rotateBytes, int kept)
    : path_(std::move(path)), rotateBytes_(rotateBytes), kept_(kept) {}

Result<void> RotatingLogFile::openIfClosed() {
    if (file_.is_open()) {
        return {};
    }
    errno = 0;
    file_.open(path_, std::ios::binary | std::ios::app);
    if (!file_.is_open()) {
        const int cause = errno;
        return Error{"open " + utf8Text(path_) + ": " +
                     (cause != 0 ? std::generic_category().message(cause) : "cannot open")};
    }
    std::error_code ignored;
    const std::uintmax_t size = std::filesystem::file_size(path_, ignored);
    size_ = ignored ? 0 : size;
    return {};
}

void RotatingLogFile::rotate() {
    file_.close();
    std::error_code ignored;
    std::filesystem::remove(keptLogPath(path_, kept_), ignored);
    for (int n = kept_ - 1; n >= 1; --n) {
        std::filesystem::rename(keptLogPath(path_, n), keptLogPath(path_, n + 1), ignored);
    }
    std::error_code moved;
    std::filesystem::rename(path_, keptLogPath(path_, 1), moved);
    // Not moved: written on, and tried again after the next entry.
    (void)moved;
}

Result<void> RotatingLogFile::append(std::string_view bytes) {
    const std::lock_guard hold(lock_);
    if (Result<void> opened = openIfClosed(); !opened) {
        return opened;
    }
    file_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file_.flush();
    if (!file_) {
        file_.close();
        return Error{"write " + utf8Text(path_)};
    }
    size_ += bytes.size();
    if (size_ > rotateBytes_) {
        rotate();
    }
    return {};
}

}  // namespace kolvo
