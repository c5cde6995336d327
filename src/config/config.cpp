/*
 * Loading reads the whole file, decodes whatever bytes arrived into the record itself, and returns
 * both outcomes together in one ConfigFile.
 */
#include "config/config.hpp"

#include <new>
#include <stdexcept>
#include <utility>

namespace kolvo {
namespace {

// A file too large for memory is a read failure like any other.
FileContents readConfigFile(const std::string& path) {
    try {
        return readWholeFile(path);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return {{}, Error{"read " + path + ": out of memory"}, ReadFault::kOther};
}

}  // namespace

ConfigFile config::getConf() {
    return load(kConfigFileName);
}

ConfigFile config::load(const std::string& path) {
    FileContents file = readConfigFile(path);
    ConfigFile loaded;
    loaded.readError = std::move(file.error);
    loaded.readFault = file.fault;
    // Runs even after a failed read, so both errors can be set at once. The bytes are moved out
    // only afterwards, because decoding still views them here.
    loaded.decodeError = decodeConfig(file.bytes, *this, &loaded.rootKeys.emplace());
    loaded.bytes = std::move(file.bytes);
    return loaded;
}

std::string config::horn(const std::string& key) const {
    auto found = Horn.find(key);
    return found == Horn.end() ? std::string() : found->second;
}

}  // namespace kolvo
