/*
 * Builds a block of start-up defaults and writes it to the path; any std::exception from the write
 * becomes a false return.
 */
#include "support/SettingsFile.h"

#include <exception>

#include "core/ConfigurationBlock.h"
#include "core/ConfigurationFile.h"

namespace vocomet::test {

bool WriteStartupSettingsFile(const std::string& path, const ApplicationSettings& app) {
    ConfigurationBlock block;
    FillStartupDefaults(block, app);
    try {
        block.Write(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace vocomet::test
