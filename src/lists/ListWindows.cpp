/*
 * Builds the two list windows, each from a ListDefinition filled by position: object name,
 * caption, table, column, label text.
 */
#include "lists/ListWindows.h"

namespace quorrin::lists {

using namespace Qt::StringLiterals;

std::unique_ptr<ListWindow> makeFrm部门管理() {
    return std::make_unique<ListWindow>(
        ListDefinition{u"frm部门管理"_s, u"部门管理"_s, u"部门管理"_s, u"部门名称"_s, u"部门名称:"_s});
}

std::unique_ptr<ListWindow> makeFrm员工职务() {
    return std::make_unique<ListWindow>(
        ListDefinition{u"frm员工职务"_s, u"员工职务"_s, u"员工职务"_s, u"员工职务"_s, u"员工职务:"_s});
}

} // namespace quorrin::lists
