#pragma once

#include <map>
#include <string>
#include <string_view>

#include "base/utils/JsonValue.h"

namespace zantobase {

/// The options of a URL ("?a=1&b=2"): case-sensitive keys with their values, and the character that opened
/// them. A plain value. An empty key is ignored by every operation.
class CUrlOptions {
public:
    using OptionMap = std::map<std::string, CJsonValue>;

    /// Forgets the options and the separator.
    void Clear();

    const OptionMap& GetOptions() const { return m_options; }

    /// The percent-encoded pairs in key order, joined by "&"; a key with an empty value stands alone.
    /// The leading separator is the one that was parsed, else "?".
    std::string GetOptionsString(bool withLeadingSeparator = false) const;

    /// Stores one option, replacing an earlier value. A null C string stores nothing.
    void AddOption(const std::string& key, bool value) { Store(key, CJsonValue(value)); }
    void AddOption(const std::string& key, int value) { Store(key, CJsonValue(value)); }
    void AddOption(const std::string& key, double value) { Store(key, CJsonValue(value)); }
    void AddOption(const std::string& key, const std::string& value) { Store(key, CJsonValue(value)); }
    void AddOption(const std::string& key, const char* value);

    /// Takes over the keys of `other` that are not here yet.
    void AddOptions(const CUrlOptions& other);

    /// Stores every pair of an option text, decoded, as a string. A leading "?", "#", ";" or "|" becomes the
    /// separator.
    void AddOptions(std::string_view text);

    void RemoveOption(const std::string& key) { m_options.erase(key); }
    bool HasOption(const std::string& key) const { return m_options.contains(key); }

    /// Copies the option's value; false, with `value` untouched, when there is no such key.
    bool GetOption(const std::string& key, CJsonValue& value) const;

private:
    void Store(const std::string& key, CJsonValue value);

    OptionMap m_options;
    std::string m_separator;
};

}  // namespace zantobase
