/*
 * Keeps profile strings with a default-constructed QSettings, which takes its organisation and
 * application names from the application. Each section becomes a settings group, so a value is
 * stored under "section/key".
 */
#pragma once
// Profile strings kept with QSettings under the organisation "Halvern".

#include <QSettings>

#include "platform/ProfileStore.h"

namespace vocomet {

class QtProfileStore final : public platform::ProfileStore {
public:
    // A missing key gives an invalid QVariant, so the result is then an empty string.
    std::string ReadString(const std::string& section, const std::string& key) override {
        QSettings s;
        return s.value(QString::fromStdString(section + "/" + key)).toString().toStdString();
    }
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override {
        QSettings s;
        s.setValue(QString::fromStdString(section + "/" + key), QString::fromStdString(value));
        // Flushed at once, so status() reports a write error now instead of it being deferred.
        s.sync();
        return s.status() == QSettings::NoError;
    }
};

}  // namespace vocomet
