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

std::string renameCause(const std::error_code& error) {
    if (error == std::errc::device_or_resource_busy) {
        return "another program holds the file open without letting it be renamed";
    }
    return error.message();
}

RotatingLogFile::RotatingLogFile(std::filesystem::path path, std::uintmax_t rotateBytes, int kept,
                                 LogFileSystem system)
    : path_(std::move(path)), rotateBytes_(rotateBytes), kept_(kept), system_(std::move(system)) {}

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
    if (size_ == 0) {
        file_.write(kUtf8ByteOrderMark.data(),
                    static_cast<std::streamsize>(kUtf8ByteOrderMark.size()));
        size_ = kUtf8ByteOrderMark.size();
    }
    return {};
}

std::optional<RotationTrouble> RotatingLogFile::move(const std::filesystem::path& from,
                                                     const std::filesystem::path& to) {
    std::error_code ignored;
    if (std::filesystem::exists(to, ignored)) {
        return RotationTrouble{to, "it is in the way of " + utf8Text(from.filename())};
    }
    if (const std::error_code error = system_.rename(from, to)) {
        return RotationTrouble{from, renameCause(error)};
    }
    return std::nullopt;
}

// Makes kolvo.1.log free: the kept files below the first free number move up
// one; when every number is taken, the oldest moves to the number after the
// last, deleted once the rotation is done.
std::optional<RotationTrouble> RotatingLogFile::shiftKept() {
    std::error_code ignored;
    int free = 1;
    while (free <= kept_ && std::filesystem::exists(keptLogPath(path_, free), ignored)) {
        ++free;
    }
    if (free > kept_) {
        // The oldest waits under the next number until the rotation is done.
        const std::filesystem::path leaving = keptLogPath(path_, kept_ + 1);
        std::error_code removed;
        std::filesystem::remove(leaving, removed);
        if (removed) {
            return RotationTrouble{leaving, removed.message()};
        }
        if (auto trouble = move(keptLogPath(path_, kept_), leaving)) {
            return trouble;
        }
        free = kept_;
    }
    for (int n = free - 1; n >= 1; --n) {
        if (auto trouble = move(keptLogPath(path_, n), keptLogPath(path_, n + 1))) {
            return trouble;
        }
    }
    return std::nullopt;
}

std::optional<RotationTrouble> RotatingLogFile::rotate() {
    file_.close();
    const std::filesystem::path staged = keptLogPath(path_, 0);
    std::error_code ignored;
    // Left by a rotation cut short (the power went): the newest kept file.
    if (std::filesystem::exists(staged, ignored)) {
        if (auto trouble = shiftKept()) {
            return trouble;
        }
        if (auto trouble = move(staged, keptLogPath(path_, 1))) {
            return trouble;
        }
    }
    // The live file first: when another program keeps it from moving, nothing has moved.
    if (auto trouble = move(path_, staged)) {
        return trouble;
    }
    std::optional<RotationTrouble> trouble = shiftKept();
    if (!trouble) {
        trouble = move(staged, keptLogPath(path_, 1));
    }
    if (trouble) {
        // Written on under its own name; should even this fail, the next
        // rotation takes kolvo.0.log up first.
        move(staged, path_);
        return trouble;
    }
    std::filesystem::remove(keptLogPath(path_, kept_ + 1), ignored);
    return std::nullopt;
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
    if (size_ > rotateBytes_ && system_.now() >= nextTry_) {
        if (std::optional<RotationTrouble> trouble = rotate()) {
            nextTry_ = system_.now() + kRotateRetryInterval;
            if (!failing_) {
                trouble_ = std::move(trouble);
            }
            failing_ = true;
        } else {
            failing_ = false;
        }
    }
    return {};
}

std::optional<RotationTrouble> RotatingLogFile::takeRotationTrouble() {
    const std::lock_guard hold(lock_);
    return std::exchange(trouble_, std::nullopt);
}

}  // namespace kolvo
