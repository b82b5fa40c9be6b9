#pragma once

#include <map>
#include <string>

#include "base/utils/JsonValue.h"

namespace zantobase {

/// The fixed table of built-in named values. What a host can change is in `Settings`.
class CGlobalSettings {
public:
    /// A copy of the value, or null when there is no such key. Any thread.
    static CJsonValue GetSetting(const std::string& key);

private:
    CGlobalSettings();
    void LoadDefaults();

    static const CGlobalSettings s_instance;
    std::map<std::string, CJsonValue> m_values;
};

}  // namespace zantobase
