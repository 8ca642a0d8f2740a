#pragma once
// Settings files for tests that start from a given one.

#include <string>

#include "core/ApplicationSettings.h"

namespace vocomet::test {

// Writes a settings file that holds the start-up defaults of app (its
// placements, channel setups and recording-form settings among them), as a
// first start writes it. False when the write failed.
bool WriteStartupSettingsFile(const std::string& path, const ApplicationSettings& app);

}  // namespace vocomet::test
