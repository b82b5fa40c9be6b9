/*
 * Sets or unsets environment variables and has the library read them again, then does the same
 * with the former values at the end of the scope.
 */
#include "tests/support/ScopedSettings.h"

#include <cstdlib>

#include "base/platform/Process.h"
#include "base/utils/Settings.h"

namespace testsupport {
namespace {

void Apply(const std::vector<ScopedSettings::Variable>& variables) {
    for (const auto& [name, value] : variables) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    zantobase::Settings::Reload();
}

}  // namespace

ScopedSettings::ScopedSettings(std::initializer_list<Variable> variables) {
    // Everything is recorded before the first change, so a name listed twice is still restored to
    // its original value.
    for (const Variable& variable : variables) {
        m_previous.push_back({variable.name, platform::GetEnvironmentValue(variable.name.c_str())});
    }
    Apply(variables);
}

ScopedSettings::~ScopedSettings() {
    Apply(m_previous);
}

}  // namespace testsupport
