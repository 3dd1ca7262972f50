/*
 * Decides by name alone which tables are to be made: table_plan asks the folder about each, and
 * table_event words the answer from the stored missing flag, without asking again.
 */
#include "rules/table_rules.hpp"

namespace quorl {

std::array<TablePlan, 3> table_plan(const Folder& folder, const std::string& folder_name) {
    std::array<TablePlan, 3> plan;
    for (size_t k = 0; k < plan.size(); ++k) {
        const TableKind kind = kTableKinds[k];
        std::string name = folder_name + table_extension(kind);
        const bool missing = !folder.has(name);
        // The name is moved away here, so the folder must have been asked about it before.
        plan[k] = TablePlan{kind, std::move(name), missing};
    }
    return plan;
}

Event table_event(const TablePlan& plan) {
    const char* what = plan.kind == TableKind::kTranslucency ? "translucency"
                       : plan.kind == TableKind::kAlpha      ? "alpha blend"
                                                             : "luminance";
    if (!plan.missing) return {Event::Kind::kText, plan.name + " exists, skipping " + what + " table creation\n"};
    return {Event::Kind::kText, plan.name + " not found, generating " + what + " table\n"};
}

}  // namespace quorl
