#pragma once

#include <clocale>
#include <cstdlib>
#include <stdexcept>

#include "tests/support/Files.h"
#include "tests/support/Process.h"

namespace testsupport {

/// Puts the process in a German locale, compiled on the spot, until the end of the scope.
class DecimalCommaLocale {
public:
    DecimalCommaLocale() {
        RunCommand({"localedef", "-i", "de_DE", "-f", "ISO-8859-1", m_folder / "de_DE"});
        setenv("LOCPATH", m_folder.Path().c_str(), 1);
        const bool loaded = std::setlocale(LC_NUMERIC, "de_DE") != nullptr;
        unsetenv("LOCPATH");
        if (!loaded) {
            throw std::runtime_error("cannot build a German locale");
        }
    }
    ~DecimalCommaLocale() { std::setlocale(LC_NUMERIC, "C"); }

private:
    TempFolder m_folder;
};

}  // namespace testsupport
