#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ssdp {

/// These remove blanks, tabs and line ends from `text` and return the result. Unlike the functions
/// of StringUtils they leave a text of nothing but white space as it is, which decides how peers
/// count the lines of a record.
std::string TrimLeft(std::string& text);
std::string TrimRight(std::string& text);
std::string Trim(std::string& text);

/// The pieces between any of the `delimiters`, each after Trim(), without the empty ones.
std::vector<std::string> Split(std::string_view text, std::string_view delimiters);

/// The port in decimal; "0" for a number that is no port.
std::string PortToString(unsigned port);

}  // namespace ssdp
