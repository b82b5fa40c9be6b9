#pragma once

#include <string>

/// Sets the one language of the process in which the metadata services are asked, such as "en".
/// Any thread may call it.
void SetCurrentLanguage(const std::string& language);

/// The language set last; empty until one has been set.
std::string GetCurrentLanguage();
