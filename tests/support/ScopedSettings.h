#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

/// The one way for a test to set the library's settings, until the end of the scope:
///
///     const ScopedSettings settings{{"CINEDEX_ROOT_PROFILE", Here("profile")}};
///
/// It serves the code linked into the test, a `LoadedLibrary` made afterwards, and child processes.
class ScopedSettings {
public:
    struct Variable {
        std::string name;
        std::optional<std::string> value;
    };

    ScopedSettings(std::initializer_list<Variable> variables);
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;
    ~ScopedSettings();

private:
    std::vector<Variable> m_previous;
};

}  // namespace testsupport
