// Which of a folder's three lookup tables the tool makes and which it
// keeps, and what the console says of each before it is made or kept.
#pragma once

#include <array>
#include <string>

#include "formats/settings_fragment.hpp"
#include "rules/events.hpp"
#include "rules/folder.hpp"

namespace quorl {

struct TablePlan {
    TableKind kind;
    std::string name;  // FolderName plus the table's extension
    bool missing;      // no entry of that name: the table is made
};

// The three tables in the order the tool takes them, each asked about
// before any is written (each has a name of its own, so writing one
// changes no answer).
std::array<TablePlan, 3> table_plan(const Folder& folder, const std::string& folder_name);

// "NAME exists, skipping ... table creation" or "NAME not found,
// generating ... table".
Event table_event(const TablePlan& plan);

}  // namespace quorl
