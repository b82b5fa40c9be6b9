#pragma once

#include <span>
#include <string_view>

/// The functions and data that stand in for the system's in the libraries under "special://apphome/".
/// Names are matched exactly, whichever library an import names. Any thread may call.
class DllExportTable {
public:
    struct Row {
        std::string_view name;
        void* function;
        void* tracking;  ///< A variant that also reports to DllTracker, or null.
    };

    static std::span<const Row> Rows();

    /// The function of the row with that name, or null.
    static void* Find(std::string_view name);

    /// What stands in for an import, given the name it has on this system ("open64"); null for none.
    static void* FindReplacement(std::string_view importName);
};
